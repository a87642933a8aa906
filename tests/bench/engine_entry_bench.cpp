// What users wait for when they fill and change large sheets: typing 100,000
// entries, recalculating 100,000 formulas, and the recalculation after a
// change at the root of 16,000 dependents, fanned out and chained.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_sheets.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/values/text_routines.h"

namespace krv {
namespace {

std::string Addr(int row, int col) {
    std::string s;
    CellAddrText(row, col, false, s, false);
    return s;
}

std::string Num(int n) {
    std::string s;
    IntText(n, s);
    return s;
}

void OpenBenchDoc() {
    int doc = 0;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    ActiveSettings.labelPrefix = '\'';
}

void StartEngine() {
    InitPool();
    InitEngine();
    OpenBenchDoc();
}

void StopEngine() {
    FreeAllSheetDocs();
    ClosePool();
}

// 1000 rows of 100 entries: numbers and reals in the even columns, formulas
// reading the cells to their left and above in the odd ones.
struct Entry {
    std::string text;
    int row, col;
};

std::vector<Entry> EntryMix() {
    std::vector<Entry> entries;
    entries.reserve(100000);
    for (int r = 0; r < 1000; ++r) {
        for (int c = 0; c < 100; ++c) {
            if (c % 2 == 0)
                entries.push_back({(c % 4 ? Num(r * 100 + c) + ".25" : Num(r + c)), r, c});
            else if (r == 0)
                entries.push_back({"+" + Addr(r, c - 1) + "*2", r, c});
            else
                entries.push_back({"+" + Addr(r, c - 1) + "*2+" + Addr(r - 1, c), r, c});
        }
    }
    return entries;
}

// Each round types the entries into a fresh document.
void TimeEntries(benchmark::State& state, const std::vector<Entry>& entries) {
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreeAllSheetDocs();
        OpenBenchDoc();
        state.ResumeTiming();
        for (const Entry& e : entries) {
            PutCellText(e.text, e.row, e.col);
            failures += CalcError;
        }
    }
    if (failures) state.SkipWithError("an entry failed");
    state.SetItemsProcessed(state.iterations() * int64_t(entries.size()));
}

void BM_EnterCells(benchmark::State& state) {
    StartEngine();
    const std::vector<Entry> entries = EntryMix();
    TimeEntries(state, entries);
    StopEngine();
}
BENCHMARK(BM_EnterCells)->Unit(benchmark::kMillisecond);

// A changed A1 without a recalculation, then the whole sheet, each round;
// the number of rounds.
int RecalcWholeAfterHeadChanges(benchmark::State& state) {
    int step = 0;
    for (auto _ : state) {
        NoEntryRecalc = 1;
        PutCellNumber(0, 0, ++step);
        NoEntryRecalc = 0;
        RecalcWorksheet();
    }
    return step;
}

// Column A holds numbers; every row continues with 100 formulas, each
// reading the one before it.
void BM_RecalcAll100k(benchmark::State& state) {
    StartEngine();
    for (int r = 0; r < 1000; ++r) {
        PutCellText(Num(r), r, 0);
        for (int c = 1; c <= 100; ++c) PutCellText("+" + Addr(r, c - 1) + "+1", r, c);
    }
    const int step = RecalcWholeAfterHeadChanges(state);
    // A list too short for the sheet leaves formulas stale: no figure then.
    if (RecalcOverflow || RecalcListCount() != 100000)
        state.SkipWithError("the recalculation list did not take every formula");
    else if (CellNumber(FindCell(0, 100)) != step + 100)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * 100000);
    StopEngine();
}
BENCHMARK(BM_RecalcAll100k)->Unit(benchmark::kMillisecond);

constexpr int Dependents = 16000;

void RecalcAfterRootChange(benchmark::State& state, int lastRow, int lastCol, double expected) {
    const PoolRef root = FindCell(0, 0);
    int step = 0;
    for (auto _ : state) {
        StoreCellNumber(root, ++step);
        RecalcFromCell(root);
    }
    if (CellNumber(FindCell(lastRow, lastCol)) != expected + step) state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * Dependents);
}

// 16,000 formulas that all read A1.
void BM_RecalcFan16000(benchmark::State& state) {
    StartEngine();
    PutCellText("0", 0, 0);
    for (int i = 0; i < Dependents; ++i) PutCellText("+$A$1*2-" + Addr(0, 0), 1 + i / 100, i % 100);
    const int last = Dependents - 1;
    RecalcAfterRootChange(state, 1 + last / 100, last % 100, 0);
    StopEngine();
}
BENCHMARK(BM_RecalcFan16000)->Unit(benchmark::kMillisecond);

// A chain of 16,000 formulas, each reading the one before it, row by row.
void BM_RecalcChain16000(benchmark::State& state) {
    StartEngine();
    PutCellText("0", 0, 0);
    int prevRow = 0, prevCol = 0;
    for (int i = 1; i <= Dependents; ++i) {
        const int row = i / 100, col = i % 100;
        PutCellText("+" + Addr(prevRow, prevCol) + "+1", row, col);
        prevRow = row;
        prevCol = col;
    }
    RecalcAfterRootChange(state, prevRow, prevCol, Dependents);
    StopEngine();
}
BENCHMARK(BM_RecalcChain16000)->Unit(benchmark::kMillisecond);

// A chain of 65,536 formulas, four times deeper than the walk after one
// change goes, recalculated whole (F9) after its head changed: one pass.
void BM_RecalcWholeChain65536(benchmark::State& state) {
    StartEngine();
    constexpr int formulas = 65536, columns = 16;
    PutCellText("0", 0, 0);
    for (int i = 1; i <= formulas; ++i)
        PutCellText("+" + Addr((i - 1) / columns, (i - 1) % columns) + "+1", i / columns, i % columns);
    const int step = RecalcWholeAfterHeadChanges(state);
    if (RecalcOverflow || CellNumber(FindCell(formulas / columns, formulas % columns)) != step + formulas)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * formulas);
    StopEngine();
}
BENCHMARK(BM_RecalcWholeChain65536)->Unit(benchmark::kMillisecond);

// The sheets of the open's benchmarks recalculated whole (F9): the walk
// goes over every cell, and most have no readers. right() checks the
// results.
template <class Put, class Right> void RecalcWholeSheet(benchmark::State& state, Put put, Right right) {
    StartEngine();
    ActiveSettings.manualRecalc = 1;
    put();
    for (auto _ : state) RecalcWorksheet();
    if (RecalcOverflow || !right()) state.SkipWithError("wrong result");
    StopEngine();
}

// 500,032 numbers, 64 to a row.
void BM_RecalcManyNumbers(benchmark::State& state) {
    RecalcWholeSheet(
        state, [] { krv_bench::PutManyCells(krv_bench::Mix::Numbers); }, [] { return RecalcListCount() == 0; });
}
BENCHMARK(BM_RecalcManyNumbers)->Unit(benchmark::kMillisecond);

// 500,032 cells: numbers, labels and formulas that double a number of their row.
void BM_RecalcManyCells(benchmark::State& state) {
    RecalcWholeSheet(
        state, [] { krv_bench::PutManyCells(krv_bench::Mix::Mixed); },
        [] { return RecalcListCount() == 21 * krv_bench::ManyCellsRows && CellNumber(FindCell(100, 2)) == 50; });
}
BENCHMARK(BM_RecalcManyCells)->Unit(benchmark::kMillisecond);

// 1,000 sums, each over the whole block of 500,032 numbers.
void BM_RecalcBigRangeSums(benchmark::State& state) {
    constexpr int sums = 1000;
    RecalcWholeSheet(
        state, [] { krv_bench::PutBigRangeSums(sums); },
        [] {
            double block = 0; // quarters: every order adds them exactly
            for (int r = 0; r < krv_bench::ManyCellsRows; ++r)
                for (int c = 0; c < krv_bench::ManyCellsCols; ++c) block += r * 0.25 + c;
            return CellNumber(FindCell(sums - 1, krv_bench::ManyCellsCols)) == block + (sums - 1);
        });
}
BENCHMARK(BM_RecalcBigRangeSums)->Unit(benchmark::kMillisecond);

// A column of running totals, row n summing A1..An: a change in A1
// recalculates every total.
void BM_RecalcRunningTotalsFromTop(benchmark::State& state) {
    StartEngine();
    const int rows = int(state.range(0));
    ActiveSettings.manualRecalc = 1;
    bool refused = false;
    for (int r = 0; r < rows; ++r) {
        PutCellText(Num(r), r, 0);
        PutCellText("@SUM($A$1.." + Addr(r, 0) + ")", r, 1);
        refused = refused || CalcError;
    }
    const PoolRef root = FindCell(0, 0);
    int step = 0;
    for (auto _ : state) {
        StoreCellNumber(root, ++step);
        RecalcFromCell(root);
    }
    if (refused)
        state.SkipWithError("the pool did not take the totals");
    else if (CellNumber(FindCell(rows - 1, 1)) != double(rows) * (rows - 1) / 2 + step)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * rows);
    StopEngine();
}
BENCHMARK(BM_RecalcRunningTotalsFromTop)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
// Rows of a number and three formulas over short ranges of their row and
// the rows above, typed one by one, each entry recalculated: every range a
// user enters joins the index without its column sets built again.
void BM_EnterShortRangeFormulas(benchmark::State& state) {
    StartEngine();
    const int rows = int(state.range(0));
    std::vector<Entry> entries;
    for (int r = 0; r < rows; ++r) {
        const std::string up2 = Num(std::max(r - 1, 1)), up1 = Num(std::max(r, 1)), n = Num(r + 1);
        entries.push_back({Num(r % 97 + 1), r, 0});
        entries.push_back({"@SUM(A" + up2 + "..A" + n + ")", r, 1});
        entries.push_back({"@SUM(A" + n + "..B" + n + ")", r, 2});
        entries.push_back({"@MAX(C" + up1 + "..C" + n + ")", r, 3});
    }
    TimeEntries(state, entries);
    StopEngine();
}
BENCHMARK(BM_EnterShortRangeFormulas)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

// A formula over 100,000 cells that do not exist yet: each is made. Over
// the whole sheet (two million cells, more than the pool
// holds) the same entry is refused.
void EnterOverEmptyRange(benchmark::State& state, const std::string& formula, bool refused) {
    StartEngine();
    bool wrong = false;
    for (auto _ : state) {
        state.PauseTiming();
        FreeAllSheetDocs();
        OpenBenchDoc();
        state.ResumeTiming();
        PutCellText(formula, 0, 30);
        wrong = wrong || CalcError != (refused ? 1 : 0);
    }
    if (wrong) state.SkipWithError(refused ? "the entry was not refused" : "the entry failed");
    StopEngine();
}

void BM_EnterSumOver100kEmptyCells(benchmark::State& state) { EnterOverEmptyRange(state, "@SUM(A1..Y4000)", false); }
BENCHMARK(BM_EnterSumOver100kEmptyCells)->Unit(benchmark::kMillisecond);

void BM_EnterSumOverTheWholeSheet(benchmark::State& state) { EnterOverEmptyRange(state, "@SUM(A1..IV8192)", true); }
BENCHMARK(BM_EnterSumOverTheWholeSheet)->Unit(benchmark::kMillisecond);

// Sheets of long ranges, recalculated whole (F9): column A holds numbers,
// column B the formulas of one shape, one a row. Whole numbers add without
// rounding; tenths (decimals) round at every step.
double SheetNumber(int row, bool decimals) { return decimals ? (row % 97 + 1) / 10.0 : row % 97 + 1; }

std::string Col(int col, int row, bool absolute = false) {
    return (absolute ? "$" : "") + std::string(1, char('A' + col)) + (absolute ? "$" : "") + Num(row + 1);
}

// The plain sum of column col's numbers from row1 to row2, in the sheet's order.
double PlainSum(int col, int row1, int row2) {
    double sum = 0;
    for (int r = row1; r <= row2; ++r) sum += CellNumber(FindCell(r, col));
    return sum;
}

template <class Formula, class Want>
void RecalcShape(benchmark::State& state, int rows, bool decimals, Formula formula, Want want) {
    StartEngine();
    ActiveSettings.manualRecalc = 1;
    bool refused = false;
    for (int r = 0; r < rows; ++r) {
        PutCellNumber(r, 0, SheetNumber(r, decimals));
        PutCellNumber(r, 2, SheetNumber(r + 7, decimals));
    }
    for (int r = 0; r < rows; ++r) {
        PutCellText(formula(r), r, 3);
        refused = refused || CalcError;
    }
    for (auto _ : state) RecalcWorksheet();
    bool right = !refused;
    for (int r = 0; right && r < rows; r += std::max(1, rows / 64)) right = CellNumber(FindCell(r, 3)) == want(r);
    if (refused)
        state.SkipWithError("the pool did not take the formulas");
    else if (!right)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * rows);
    StopEngine();
}

// Sliding windows: Dn = @SUM(A(n-99)..An).
void BM_RecalcSlidingWindows(benchmark::State& state) {
    RecalcShape(
        state, int(state.range(0)), false,
        [](int r) { return "@SUM(" + Col(0, std::max(0, r - 99)) + ".." + Col(0, r) + ")"; },
        [](int r) { return PlainSum(0, std::max(0, r - 99), r); });
}
BENCHMARK(BM_RecalcSlidingWindows)->Arg(8192)->Unit(benchmark::kMillisecond);

// A chain of windows: Dn = @AVG(D(n-100)..D(n-1))+An, each over the
// formulas above it.
void BM_RecalcWindowChain(benchmark::State& state) {
    std::vector<double> d;
    RecalcShape(
        state, int(state.range(0)), false,
        [](int r) {
            return r == 0 ? std::string("+A1")
                          : "@AVG(" + Col(3, std::max(0, r - 100)) + ".." + Col(3, r - 1) + ")+" + Col(0, r);
        },
        [&d](int r) {
            // Every row up to r, from the top, as the sheet computes them.
            for (int i = int(d.size()); i <= r; ++i) {
                double x = CellNumber(FindCell(i, 0));
                if (i > 0) {
                    double sum = 0;
                    int n = 0;
                    for (int k = std::max(0, i - 100); k < i; ++k, ++n) sum += d[size_t(k)];
                    x = sum / n + x;
                }
                d.push_back(x);
            }
            return d[size_t(r)];
        });
}
BENCHMARK(BM_RecalcWindowChain)->Arg(8192)->Unit(benchmark::kMillisecond);

// Remaining totals: Dn = @SUM(An..$A$N), each to the end of the column.
void BM_RecalcRemainingTotals(benchmark::State& state) {
    const int rows = int(state.range(0));
    RecalcShape(
        state, rows, false, [rows](int r) { return "@SUM(" + Col(0, r) + ".." + Col(0, rows - 1, true) + ")"; },
        [rows](int r) { return PlainSum(0, r, rows - 1); });
}
BENCHMARK(BM_RecalcRemainingTotals)->Arg(4096)->Unit(benchmark::kMillisecond);

// Two long ranges in one formula, as two sums and as one list (gathered
// from the last argument): Dn = @SUM($C$1..Cn)+@SUM($A$1..$A$N) and
// Dn = @SUM($A$1..$A$N,$C$1..Cn); whole numbers or decimals.
void TwoLongRanges(benchmark::State& state, bool oneList, bool decimals) {
    const int rows = int(state.range(0));
    const std::string column = Col(0, 0, true) + ".." + Col(0, rows - 1, true);
    RecalcShape(
        state, rows, decimals,
        [&](int r) {
            const std::string running = Col(2, 0, true) + ".." + Col(2, r);
            return oneList ? "@SUM(" + column + "," + running + ")" : "@SUM(" + running + ")+@SUM(" + column + ")";
        },
        [&](int r) {
            if (!oneList) return PlainSum(2, 0, r) + PlainSum(0, 0, rows - 1);
            double sum = PlainSum(2, 0, r);
            for (int k = 0; k < rows; ++k) sum += CellNumber(FindCell(k, 0));
            return sum;
        });
}
void BM_RecalcTwoLongRangesTwoSums(benchmark::State& state) { TwoLongRanges(state, false, false); }
BENCHMARK(BM_RecalcTwoLongRangesTwoSums)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);
void BM_RecalcTwoLongRangesOneList(benchmark::State& state) { TwoLongRanges(state, true, false); }
BENCHMARK(BM_RecalcTwoLongRangesOneList)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);
void BM_RecalcTwoLongRangesOneListDecimals(benchmark::State& state) { TwoLongRanges(state, true, true); }
BENCHMARK(BM_RecalcTwoLongRangesOneListDecimals)->Arg(4096)->Unit(benchmark::kMillisecond);

// Running totals: Dn = @SUM($A$1..An).
void BM_RecalcRunningTotals(benchmark::State& state) {
    RecalcShape(
        state, int(state.range(0)), false, [](int r) { return "@SUM(" + Col(0, 0, true) + ".." + Col(0, r) + ")"; },
        [](int r) { return PlainSum(0, 0, r); });
}
BENCHMARK(BM_RecalcRunningTotals)->Arg(8192)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace krv
