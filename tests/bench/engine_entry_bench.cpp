// What users wait for when they fill and change large sheets: typing 100,000
// entries, recalculating 100,000 formulas, and the recalculation after a
// change at the root of 16,000 dependents, fanned out and chained.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/store/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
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

} // namespace
} // namespace krv
