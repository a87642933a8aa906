// Copying one formula down a whole column: each copy reads a range that
// grows by a row (running totals) or stays one cell.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "sheetview/sheet_operations.h"

namespace {

using namespace krv;

// Times CopyMove alone: each round builds a new sheet with the timer paused, copies B1 down to the
// last row, and throws the sheet away untimed. Column A holds the numbers 0 to rows - 1, which the
// copied formulas sum. Undo is switched on, so the copy is measured in that state.
void CopyDown(benchmark::State& state, const std::string& formula) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        InitDefaults();
        InitPool();
        InitEngine();
        int d = 0;
        OpenSheetDoc("COPY.WKS", d);
        MakeDocCurrent(d);
        InitWorksheetDefaults();
        UndoEnabled = 1;
        for (int r = 0; r < rows; ++r) PutCellText(std::to_string(r), r, 0);
        PutCellText(formula, 0, 1);
        state.ResumeTiming();
        CopyMove(false, TRangeRec{1, 0, 1, 0}, TRangeRec{1, 1, 1, int16_t(rows - 1)});
        state.PauseTiming();
        FreeAllSheetDocs();
        ClosePool();
        state.ResumeTiming();
    }
}

// The absolute start stays while the end moves, so row 8,192 sums $A$1..A8192. Over that many rows
// the ranges cover 8192 * 8193 / 2 = 33,558,528 cells.
void BM_CopyRunningTotalDown(benchmark::State& state) { CopyDown(state, "@SUM($A$1..A1)"); }
BENCHMARK(BM_CopyRunningTotalDown)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_CopyOneCellSumDown(benchmark::State& state) { CopyDown(state, "@SUM(A1..A1)"); }
BENCHMARK(BM_CopyOneCellSumDown)->Arg(8192)->Unit(benchmark::kMillisecond);

} // namespace
