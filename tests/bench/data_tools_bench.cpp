// What users wait for with the data tools: sorting, extracting, filling,
// counting into bins, what-if tables and curve fits on sheets as large as a
// sheet goes (8192 rows).
#include <benchmark/benchmark.h>

#include <cfenv>
#include <random>
#include <string>

#include "data/fill_parse.h"
#include "data/query.h"
#include "data/regression.h"
#include "data/sort.h"
#include "data/tool_state.h"
#include "data/what_if.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/store/memory_pool.h"
#include "engine/files/settings_file.h"
#include "engine/sheet/undo.h"

namespace {

using namespace krv;

constexpr int Rows = MaxRows;

void StartEngine() {
    InitDefaults();
    InitPool();
    InitEngine();
    UndoEnabled = 1;
    int doc = 0;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    ActiveSettings.labelPrefix = '\'';
}

void StopEngine() {
    FreeAllSheetDocs();
    ClosePool();
}

TRangeRec Range(int col1, int row1, int col2, int row2) {
    TRangeRec r;
    MakeRange(r, col1, row1, col2, row2);
    return r;
}

// 8192 rows of 5 columns, sorted on two keys: a key with 100 values, then a
// random number; every iteration sorts freshly shuffled keys.
void BM_Sort8192Rows5ColsTwoKeys(benchmark::State& state) {
    StartEngine();
    std::mt19937 gen(1);
    for (int r = 0; r < Rows; ++r)
        for (int c = 2; c < 5; ++c) PutCellNumber(r, c, r * 5 + c);
    ActiveSettings.ranges[RngSort] = Range(0, 0, 4, Rows - 1);
    ActiveSettings.ranges[RngSortKey1] = Range(0, 0, 0, 0);
    ActiveSettings.ranges[RngSortKey2] = Range(1, 0, 1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 0; r < Rows; ++r) {
            PutCellNumber(r, 0, double(gen() % 100));
            PutCellNumber(r, 1, double(gen() % 1000000));
        }
        state.ResumeTiming();
        DataSort();
    }
    for (int r = 1; r < Rows; ++r)
        if (CellNumber(FindCell(r - 1, 0)) > CellNumber(FindCell(r, 0))) state.SkipWithError("not sorted");
    state.SetItemsProcessed(state.iterations() * Rows);
    StopEngine();
}
BENCHMARK(BM_Sort8192Rows5ColsTwoKeys)->Unit(benchmark::kMillisecond);

// 8191 records of name, value and city; the criterion S* matches a quarter.
void BM_ExtractFrom8191Records(benchmark::State& state) {
    StartEngine();
    const char* first[] = {"'Smith", "'Jones", "'Brown", "'Miller"};
    PutCellText("'Name", 0, 0);
    PutCellText("'Value", 0, 1);
    PutCellText("'City", 0, 2);
    for (int r = 1; r < Rows; ++r) {
        PutCellText(std::string(first[r % 4]) + std::to_string(r), r, 0);
        PutCellNumber(r, 1, r);
        PutCellText(r % 3 ? "'Paris" : "'Rome", r, 2);
    }
    PutCellText("'Name", 0, 4);
    PutCellText("'S*", 1, 4);
    PutCellText("'Name", 0, 6);
    PutCellText("'Value", 0, 7);
    for (auto _ : state) DataQuery(Range(0, 0, 2, Rows - 1), Range(4, 0, 4, 1), Range(6, 0, 7, 0), QueryExtract);
    if (CellNumber(FindCell(2047, 7)) != 8188 || FindCell(2048, 7)) state.SkipWithError("wrong records");
    state.SetItemsProcessed(state.iterations() * (Rows - 1));
    StopEngine();
}
BENCHMARK(BM_ExtractFrom8191Records)->Unit(benchmark::kMillisecond);

// 100,000 new cells: 25 columns of 4000 rows, column by column.
void BM_Fill100kCells(benchmark::State& state) {
    StartEngine();
    for (auto _ : state) {
        state.PauseTiming();
        RestoreUndo(false);
        FreeAllCells();
        state.ResumeTiming();
        DataFill(Range(0, 0, 24, 3999), FillLinear, false, 1, 1);
    }
    if (CellNumber(FindCell(3999, 24)) != 100000) state.SkipWithError("wrong fill");
    state.SetItemsProcessed(state.iterations() * 100000);
    StopEngine();
}
BENCHMARK(BM_Fill100kCells)->Unit(benchmark::kMillisecond);

// 8192 values (a whole column) into 100 bins.
void BM_Frequency8192Values100Bins(benchmark::State& state) {
    StartEngine();
    std::mt19937 gen(2);
    for (int r = 0; r < Rows; ++r) PutCellNumber(r, 0, double(gen() % 1000));
    for (int b = 0; b < 100; ++b) PutCellNumber(b, 2, b * 10 + 10);
    for (auto _ : state) DataBin(Range(0, 0, 0, Rows - 1), Range(2, 0, 2, 99));
    if (CellNumber(FindCell(100, 3)) != 0) state.SkipWithError("values above the last bin");
    state.SetItemsProcessed(state.iterations() * Rows);
    StopEngine();
}
BENCHMARK(BM_Frequency8192Values100Bins)->Unit(benchmark::kMillisecond);

// A 50 x 50 two-input table over a model of 1000 formulas: a chain of 500
// from each input, the corner formula reading both ends. Argument 1: with a
// floating-point flag left raised by other code before the table runs.
void BM_WhatIf50x50Over1000Formulas(benchmark::State& state) {
    StartEngine();
    PutCellNumber(0, 0, 1);
    PutCellNumber(0, 1, 1);
    std::string a, b;
    for (int i = 1; i <= 500; ++i) {
        CellAddrShort(i - 1, 0, a);
        CellAddrShort(i - 1, 1, b);
        PutCellText("+" + a + "*1.001+1", i, 0);
        PutCellText("+" + b + "*0.999-1", i, 1);
    }
    PutCellText("+A501+B501", 0, 3);
    for (int i = 1; i <= 50; ++i) {
        PutCellNumber(i, 3, i);
        PutCellNumber(0, 3 + i, i * 2);
    }
    ActiveSettings.ranges[RngTableInput1] = Range(0, 0, 0, 0);
    ActiveSettings.ranges[RngTableInput2] = Range(1, 0, 1, 0);
    ActiveSettings.ranges[RngTableOutput] = Range(3, 0, 53, 50);
    if (state.range(0)) std::feraiseexcept(FE_INVALID);
    for (auto _ : state) WhatIfTable(2);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (CellKindOf(FindCell(50, 53)) != KindReal) state.SkipWithError("no result");
    state.SetItemsProcessed(state.iterations() * 2500);
    StopEngine();
}
BENCHMARK(BM_WhatIf50x50Over1000Formulas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// All nine terms of one variable over 8192 rows.
void BM_NineTermFit8192Rows(benchmark::State& state) {
    StartEngine();
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    for (int r = 0; r < Rows; ++r) {
        const double x = u(gen);
        PutCellNumber(r, 0, x);
        PutCellNumber(r, 1, 1 + x - x * x + std::log(x));
    }
    RegressionTerms = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ActiveSettings.ranges[RngRegression1] = Range(0, 0, 0, Rows - 1);
    ActiveSettings.ranges[RngRegression2] = Range(1, 0, 1, Rows - 1);
    for (auto _ : state) {
        CurRange = Range(3, 0, 3, 0);
        DataRegressionFit();
    }
    if (!FindCell(11, 4)) state.SkipWithError("no fit");
    state.SetItemsProcessed(state.iterations() * Rows);
    StopEngine();
}
BENCHMARK(BM_NineTermFit8192Rows)->Unit(benchmark::kMillisecond);

} // namespace
