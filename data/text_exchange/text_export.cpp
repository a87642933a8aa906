#include "data/text_exchange/text_export.h"

#include "data/exchange_file.h"
#include "data/tool_state.h"
#include "engine/store/cell_walk.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

void ExportCellText(PoolRef cell, std::string& s) {
    s.clear();
    if (!cell) return;
    const uint8_t kind = Cell(cell)->kind;
    if (CellKind(kind) == KindBlank) return;
    if (IsValueKind(CellKind(kind)) && !KindHasError(kind)) {
        ExactNumberText(s, CellNumber(cell));
    } else {
        CellDisplayText(cell, s);
        if (!s.empty()) s.erase(0, 1);
        if (s.size() > ExportTextMax) s.resize(ExportTextMax);
    }
    TrimSpaces(s);
    if (s.size() > ExportTextMax) s.resize(ExportTextMax);
}

namespace {

// The field in double quotes, a quote inside doubled: in quoted mode always,
// otherwise only where a reader would split the field or end the line.
void AppendField(std::string& line, const std::string& field, bool quoted) {
    if (!quoted && field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

void ExportDelimitedStream(TRecordOutput& out, int mode, const TRangeRec& range) {
    if (!IsValidRange(range)) return;
    const TRangeRec r = Normalised(range);
    std::string line, field;
    for (int row = r.row1; row <= r.row2; ++row) {
        line.clear();
        // One walk along the row's list instead of a search per field; a
        // column without a cell is an empty field.
        int col = r.col1;
        const auto put = [&](PoolRef p) {
            ExportCellText(p, field);
            AppendField(line, field, mode == ExportQuoted);
            if (col < r.col2) line += ',';
            ++col;
        };
        for (const TWalkCell c : CellsOfRow(row, r.col1, r.col2)) {
            while (col < c.col) put(0);
            put(c.cell);
        }
        while (col <= r.col2) put(0);
        line += "\r\n";
        out.Bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    }
}

bool ExportDelimited(const std::string& name, int mode, const TRangeRec& range) {
    TReplacingFile file(name);
    if (file.File()) {
        {
            TRecordOutput out(file.File());
            ExportDelimitedStream(out, mode, range);
            if (!out.Flush()) file.Failed();
        }
        if (file.Commit()) return true;
    }
    CalcError = 1;
    ShowError(file.FailureText());
    return false;
}

} // namespace krv
