// A whole run in one process, for timing beside other programs:
//   whole_run IN OUT                   opens IN, recalculates it and saves it as OUT,
//                                      as a user who opens a sheet, presses Calc and saves;
//   whole_run make SHAPE ROWS OUT [fold] [alike]
//                                      writes a sheet of one shape with ROWS rows;
//                                      folded, two sheets of ROWS / 2 rows side by side;
//                                      alike, the same work in a form that other programs
//                                      compute as we do (bench_sheets.h);
//   whole_run values IN OUT            writes the values IN holds, as read (no
//                                      recalculation), as comma-delimited text
//                                      from A1 to the last cell: what a run
//                                      computed, beside another program's.
// Shapes: onecell, sliding, windowchain, remaining, running, twosums, onelist,
// runningpair (two running ranges in one list), seventeen (ROWS rows of 17
// numbers and of 17 running totals, one over each column of numbers),
// bigranges (ROWS rows of 122 numbers, and 1,000 formulas that each sum the
// whole block: 499,712 numbers at 4,096 rows), and the sheets the open's
// benchmarks read: numbers and cells (ROWS rows of 64 numbers, or of
// numbers, labels and formulas; folded, half the rows of 128), fan (100,000
// formulas on A1, ROWS to a column), chained, mixed.
// Exits 0 when every step succeeded.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "bench_sheets.h"
#include "data/file_ops.h"
#include "data/text_exchange/text_export.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/formula/link_cache.h"
#include "engine/formula/recalc.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"

namespace {

using namespace krv;

std::string At(int col, int row, bool absolute = false) { return krv_bench::CellName(row, col, absolute); }

// Column base holds numbers, base + 2 more numbers, base + 3 the formulas;
// alike, every reference absolute.
using TShape = std::function<std::string(int row, int rows, int base, bool alike)>;

const std::map<std::string, TShape>& Shapes() {
    static const std::map<std::string, TShape> shapes{
        {"sliding",
         [](int r, int, int b, bool a) {
             return "@SUM(" + At(b, std::max(0, r - 99), a) + ".." + At(b, r, a) + ")";
         }},
        {"windowchain",
         [](int r, int, int b, bool a) {
             return r ? "@AVG(" + At(b + 3, std::max(0, r - 100), a) + ".." + At(b + 3, r - 1, a) + ")+" + At(b, r, a)
                      : "+" + At(b, r, a);
         }},
        {"remaining",
         [](int r, int n, int b, bool a) { return "@SUM(" + At(b, r, a) + ".." + At(b, n - 1, true) + ")"; }},
        {"running", [](int r, int, int b, bool a) { return "@SUM(" + At(b, 0, true) + ".." + At(b, r, a) + ")"; }},
        {"twosums",
         [](int r, int n, int b, bool a) {
             return "@SUM(" + At(b + 2, 0, true) + ".." + At(b + 2, r, a) + ")+@SUM(" + At(b, 0, true) + ".." +
                    At(b, n - 1, true) + ")";
         }},
        {"runningpair",
         [](int r, int, int b, bool a) {
             return "@SUM(" + At(b, 0, true) + ".." + At(b, r, a) + "," + At(b + 2, 0, true) + ".." + At(b + 2, r, a) +
                    ")";
         }},
        {"onelist",
         [](int r, int n, int b, bool a) {
             return "@SUM(" + At(b, 0, true) + ".." + At(b, n - 1, true) + "," + At(b + 2, 0, true) + ".." +
                    At(b + 2, r, a) + ")";
         }},
    };
    return shapes;
}

void StartEngine() {
    InitDefaults();
    InitPool();
    InitEngine();
    InstallLinkFunctions();
    InitWorksheetFiles();
    MakeBackups = 0;
    int doc = 0;
    OpenSheetDoc("SHEET1.WKS", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
}

int Make(const std::string& shape, int rows, const std::string& out, bool fold, bool alike) {
    StartEngine();
    ActiveSettings.manualRecalc = 1;
    if (shape == "onecell") {
        PutCellNumber(0, 0, 1);
        return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
    }
    if (shape == "bigranges") {
        constexpr int blockCols = 122, sums = 1000;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < blockCols; ++c) PutCellNumber(r, c, (r + c) % 97 + 1);
        std::string block;
        CellAddrText(rows - 1, blockCols - 1, alike, block, alike);
        const std::string first = alike ? "$A$1" : "A1";
        for (int k = 0; k < sums; ++k) {
            PutCellText("@SUM(" + first + ".." + block + ")+" + std::to_string(k), k % rows, blockCols + 1 + k / rows);
            if (CalcError) return 1;
        }
        RecalcWorksheet();
        return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
    }
    if (shape == "seventeen") {
        constexpr int ranges = 17;
        const int copies = fold ? 2 : 1, n = fold ? rows / 2 : rows;
        for (int k = 0; k < copies; ++k) {
            const int base = (2 * ranges + 1) * k;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < ranges; ++c) PutCellNumber(r, base + c, (r + 7 * c) % 97 + 1);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < ranges; ++c) {
                    PutCellText("@SUM(" + At(base + c, 0, true) + ".." + At(base + c, r, alike) + ")", r,
                                base + ranges + c);
                    if (CalcError) return 1;
                }
        }
        RecalcWorksheet();
        return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
    }
    if (shape == "numbers" || shape == "cells") {
        const krv_bench::Mix mix = shape == "numbers" ? krv_bench::Mix::Numbers : krv_bench::Mix::Mixed;
        krv_bench::PutManyCells(mix, fold ? (rows + 1) / 2 : rows, krv_bench::ManyCellsCols * (fold ? 2 : 1), alike);
        return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
    }
    if (shape == "fan" || shape == "chained" || shape == "mixed") {
        const int n = fold ? rows / 2 : rows;
        if (shape == "fan") {
            krv_bench::PutFan(n);
        } else {
            const auto put = shape == "chained" ? krv_bench::PutChainedSums : krv_bench::PutMixedSheet;
            for (int k = 0; k < (fold ? 2 : 1); ++k) put(n, 10 * k, alike);
        }
        RecalcWorksheet();
        return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
    }
    const auto s = Shapes().find(shape);
    if (s == Shapes().end() || rows < 1) return 2;
    const int copies = fold ? 2 : 1, n = fold ? rows / 2 : rows;
    for (int k = 0; k < copies; ++k) {
        const int base = 5 * k;
        for (int r = 0; r < n; ++r) {
            PutCellNumber(r, base, r % 97 + 1);
            PutCellNumber(r, base + 2, (r + 7) % 97 + 1);
        }
        for (int r = 0; r < n; ++r) {
            PutCellText(s->second(r, n, base, alike), r, base + 3);
            if (CalcError) return 1;
        }
    }
    RecalcWorksheet();
    return WriteWorksheetFile(out, false, TRangeRec{}) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "make") {
        const auto given = [&](const std::string& word) { return std::find(argv + 5, argv + argc, word) != argv + argc; };
        return Make(argv[2], std::atoi(argv[3]), argv[4], given("fold"), given("alike"));
    }
    if (argc == 4 && std::string(argv[1]) == "values") {
        StartEngine();
        ReadWorksheetFile(argv[2], 0, TRangeRec{0, 0, 0, 0}, "");
        if (CalcError) return 1;
        return ExportDelimited(argv[3], 0, TRangeRec{0, 0, LastCol, LastRow}) ? 0 : 1;
    }
    if (argc != 3) return 2;
    StartEngine();
    ReadWorksheetFile(argv[1], 0, TRangeRec{0, 0, 0, 0}, "");
    if (CalcError) return 1;
    RecalcWorksheet();
    return WriteWorksheetFile(argv[2], false, TRangeRec{}) ? 0 : 1;
}
