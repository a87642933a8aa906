/*
 * Writes series, split labels and bin counts into cells through the shared entry routines, after
 * saving undo. Fill and count watch CalcError after their writes, and the fill PoolOutOfMemory
 * too, while parsing learns of cut fields through a flag. BinCount takes its ranges from
 * ActiveSettings, so DataBin must store them there before calling it.
 */
#include "data/fill_parse.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/tool_host.h"
#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/sheet/undo.h"

namespace krv {

namespace {

// The whole-number series runs in integers so that long fills add exactly;
// 64 bits, so that a 32-bit start and step cannot wrap within the sheet.
bool IsWhole32(double x) { return x == std::nearbyint(x) && std::fabs(x) <= 2147483647.0; }

} // namespace

void DataFill(const TRangeRec& range, int type, bool byRows, double start, double step) {
    if (!IsValidRange(range)) return;
    const TRangeRec r = Normalised(range);
    SaveUndo();
    const int32_t total = RangeRows(r) * RangeCols(r);
    int32_t done = 0;
    // The flag stays set through the writes and the one RecalcWorksheet at the end; a return added
    // in between would leave it on for later entries.
    NoEntryRecalc = 1;
    constexpr int WholeAdd = 4;
    int64_t is = 0, id = 0;
    if (type == FillLinear && IsWhole32(start) && IsWhole32(step)) {
        type = WholeAdd;
        is = int64_t(start);
        id = int64_t(step);
    }
    BeginToolWrites();
    PoolOutOfMemory = 0;
    double v = start;
    bool writeFailed = false, seriesFailed = false;
    // The inner loop runs along the series: for 2 rows by 3 columns, byRows gives outer 2 and
    // inner 3, so i = 1, j = 0 takes the fourth value to the second row's first column.
    const int outer = byRows ? RangeRows(r) : RangeCols(r);
    const int inner = byRows ? RangeCols(r) : RangeRows(r);
    for (int i = 0; i < outer && !writeFailed && !seriesFailed; ++i) {
        for (int j = 0; j < inner; ++j) {
            const int row = r.row1 + (byRows ? i : j);
            const int col = r.col1 + (byRows ? j : i);
            PutCellNumber(row, col, v);
            if (CalcError || PoolOutOfMemory) {
                writeFailed = true;
                break;
            }
            ++done;
            if ((done & 2047) == 1) ToolHost().ShowProgress(done, total);
            switch (type) {
            case FillLinear: v += step; break;
            case FillMultiply: v *= step; break;
            case FillPower: v = Power(v, step); break;
            case WholeAdd:
                is += id;
                v = double(is);
                break;
            default: break;
            }
            // Tested after the cell is written: the values already in place stay, and the one that
            // failed is not entered.
            if (CalcError || !std::isfinite(v)) {
                seriesFailed = true;
                break;
            }
        }
    }
    if (PoolOutOfMemory)
        ShowError("Out of Memory");
    else if (writeFailed)
        ReportFailedWrite();
    else if (seriesFailed)
        ShowError("Calc Error");
    ToolHost().ShowProgress(0, 1);
    RecalcWorksheet();
    NoEntryRecalc = 0;
}

void DataParse(const TRangeRec& range) {
    if (!IsValidRange(range)) return;
    const TRangeRec r = Normalised(range);
    SaveUndo();
    std::string text;
    bool anyCut = false;
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            const PoolRef cell = FindCell(row, col);
            if (!IsLabelCell(cell)) continue;
            CellRawText(cell, text);
            bool cut = false;
            // The first character of the raw text is dropped; the test for empty is needed because
            // substr(1) throws on an empty string. Fields land from this column rightwards, so a
            // label among them that lies within the range is met later by this loop and split too.
            PutDelimitedLine(text.empty() ? text : text.substr(1, MaxTextLen), row, col, EntryRule::AsTyped, cut);
            anyCut = anyCut || cut;
        }
    // Fields past column IV: one message for the whole range.
    if (anyCut) ShowError("Out of Range");
}

void BinCount() {
    SaveUndo();
    WorkRange = ActiveSettings.ranges[RngTableOutput];
    const TRangeRec binRange = ActiveSettings.ranges[RngTableInput1];
    if (!IsValidRange(WorkRange) || !IsValidRange(binRange)) return;
    const TRangeRec a = Normalised(WorkRange);
    const TRangeRec b = Normalised(binRange);
    BeginToolWrites();
    // Counts rows, not cells: a row without a cell falls in no bin but stays in rest and in the
    // divisor.
    double rest = RangeRows(a);
    const double f = 1 / rest;
    // The values are read before any count is written: an output column that
    // overlaps the analysis column must not count the counts.
    std::vector<double> values;
    values.reserve(size_t(RangeRows(a)));
    for (int i = a.row1; i <= a.row2; ++i)
        if (const PoolRef cell = FindCell(i, a.col1)) values.push_back(CellNumber(cell));
    const bool lowerClosed = ActiveSettings.binOption != 0;
    double prev = 0;
    for (int row = b.row1; row <= b.row2; ++row) {
        const double bin = CellNumber(FindCell(row, b.col1));
        const bool first = row == b.row1;
        int m = 0;
        // A bin reaches from the previous bin value to its own, so bins must ascend. With bins 5
        // and 10, a value of 5 counts in the first when binOption is 0 and in the second
        // otherwise. The first bin has no lower limit.
        for (const double x : values) {
            const bool counts = lowerClosed ? ((first || prev <= x) && x < bin) : ((first || prev < x) && x <= bin);
            m += counts;
        }
        PutCellNumber(row, b.col1 + 1, m);
        PutCellNumber(row, b.col1 + 2, m * f);
        if (CalcError) {
            ReportFailedWrite();
            return;
        }
        rest -= m;
        prev = bin;
    }
    // With 8 rows and counts of 3 and 4, rest is 1 and its fraction 0.125.
    PutCellNumber(b.row2 + 1, b.col1 + 1, rest);
    PutCellNumber(b.row2 + 1, b.col1 + 2, rest * f);
    ReportFailedWrite();
}

void DataBin(const TRangeRec& analysis, const TRangeRec& bins) {
    ActiveSettings.ranges[RngTableOutput] = analysis;
    ActiveSettings.ranges[RngTableInput1] = bins;
    BinCount();
}

} // namespace krv
