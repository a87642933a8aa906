// What users wait for in sheet operations: inserting and deleting a row at
// the top of a large sheet with its ranges and names, copying and moving a
// block of formulas.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/graph_record.h"
#include "engine/store/range_names.h"
#include "engine/files/settings_file.h"
#include "sheetview/sheet_operations.h"

namespace {

using namespace krv;

constexpr int BenchRows = 7813;
constexpr int BenchCols = 64; // 500,032 cells

void NewSheet() {
    InitDefaults();
    InitPool();
    InitEngine();
    int d = 0;
    OpenSheetDoc("OPS.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    ActiveSettings.manualRecalc = 1;
    UndoEnabled = 1;
}

void CloseSheet() {
    FreeAllSheetDocs();
    ClosePool();
}

// Numbers with every eighth cell a formula on the number beside it, ranges
// in the settings and the graph, and 200 range names down the sheet.
void BuildLargeSheet() {
    NewSheet();
    for (int r = 0; r < BenchRows; ++r)
        for (int c = 0; c < BenchCols; ++c) {
            if (c % 8 == 7) {
                std::string ref;
                CellAddrText(r, c - 1, false, ref, false);
                PutCellText("+" + ref + "*2", r, c);
            } else {
                PutCellText(std::to_string(r + c), r, c);
            }
        }
    for (int i = 0; i < 12; ++i) ActiveSettings.ranges[i] = TRangeRec{int16_t(i), int16_t(i * 10), int16_t(i + 3), int16_t(i * 10 + 500)};
    CurGraph.XRange = TRangeRec{0, 5, 0, 4000};
    for (int i = 0; i < 200; ++i) {
        const std::string name = "N" + std::to_string(1000 + i);
        InsertRangeName(name, TRangeRec{int16_t(i % 64), int16_t(i * 30), int16_t(i % 64), int16_t(i * 30 + 20)},
                        -SearchRangeName(name, 1, RangeNameCount), RangeNameCount);
    }
}

const TRangeRec TopRow{0, 0, 0, 0};

void BM_InsertRowAtTop500k(benchmark::State& state) {
    BuildLargeSheet();
    for (auto _ : state) {
        InsertDelete(0, TopRow, InsDelKindRows, true);
        state.PauseTiming();
        InsertDelete(0, TopRow, InsDelKindRows, false);
        state.ResumeTiming();
    }
    CloseSheet();
}
BENCHMARK(BM_InsertRowAtTop500k)->Unit(benchmark::kMillisecond);

void BM_DeleteRowAtTop500k(benchmark::State& state) {
    BuildLargeSheet();
    for (auto _ : state) {
        state.PauseTiming();
        InsertDelete(0, TopRow, InsDelKindRows, true);
        state.ResumeTiming();
        InsertDelete(0, TopRow, InsDelKindRows, false);
    }
    CloseSheet();
}
BENCHMARK(BM_DeleteRowAtTop500k)->Unit(benchmark::kMillisecond);

// 100 x 100 formulas, each on the cell to its left and the one above.
void BuildFormulaBlock() {
    NewSheet();
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) {
            std::string left, up;
            CellAddrText(r + 1, c, false, left, false);
            CellAddrText(r, c + 1, false, up, false);
            PutCellText("+" + left + "+" + up + "*2", r + 1, c + 1);
        }
}

void BM_Copy100x100Formulas(benchmark::State& state) {
    BuildFormulaBlock();
    const TRangeRec source{1, 1, 100, 100}, target{120, 200, 120, 200};
    for (auto _ : state) CopyMove(false, source, target);
    CloseSheet();
}
BENCHMARK(BM_Copy100x100Formulas)->Unit(benchmark::kMillisecond);

void BM_Move100x100Formulas(benchmark::State& state) {
    BuildFormulaBlock();
    TRangeRec at{1, 1, 100, 100};
    bool down = true;
    for (auto _ : state) {
        // Back and forth between two places.
        const TRangeRec to = down ? TRangeRec{120, 300, 120, 300} : TRangeRec{1, 1, 1, 1};
        CopyMove(true, at, to);
        at = TRangeRec{to.col1, to.row1, int16_t(to.col1 + 99), int16_t(to.row1 + 99)};
        down = !down;
    }
    CloseSheet();
}
BENCHMARK(BM_Move100x100Formulas)->Unit(benchmark::kMillisecond);

} // namespace
