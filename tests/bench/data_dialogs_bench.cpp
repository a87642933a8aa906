// What users wait for in the find and properties dialogs: a search through
// half a million cells, a Replace All of ten thousand hits, and the
// properties of a whole-width selection applied at Ok.
#include <benchmark/benchmark.h>

#include <string>

#include "data/cell_properties.h"
#include "data/find_replace.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"

namespace {

using namespace krv;

void StartEngine() {
    InitDefaults();
    InitPool();
    InitEngine();
    UndoEnabled = 1;
    int doc = 0;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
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

// 62 columns of 8192 rows (507,904 cells): numbers and labels, every tenth a formula.
void FillHalfMillion() {
    for (int r = 0; r < MaxRows; ++r)
        for (int c = 0; c < 62; ++c) {
            const int k = r * 62 + c;
            if (k % 10 == 0)
                PutCellText("+A1*2", r, c);
            else if (k % 2)
                PutCellNumber(r, c, k * 0.5);
            else
                PutCellText("'item " + std::to_string(k % 1000), r, c);
        }
}

void BM_FindThroughHalfAMillionCells(benchmark::State& state) {
    StartEngine();
    FillHalfMillion();
    TFindRequest q;
    q.find = "absent text";
    for (auto _ : state) {
        NewSearch = true;
        benchmark::DoNotOptimize(FindNextHit(q));
    }
    state.counters["cells"] = 62.0 * MaxRows;
    StopEngine();
}
BENCHMARK(BM_FindThroughHalfAMillionCells)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllTenThousandHits(benchmark::State& state) {
    StartEngine();
    for (int r = 0; r < 10000; ++r) PutCellText("'part x of the list", r % MaxRows, r / MaxRows);
    TFindRequest there, back;
    there.find = "x of";
    there.replacement = "y of";
    back.find = "y of";
    back.replacement = "x of";
    bool forth = true;
    int changed = 0;
    for (auto _ : state) {
        NewSearch = true;
        changed = ReplaceAll(forth ? there : back);
        forth = !forth;
    }
    if (changed != 10000) state.SkipWithError("not every hit was replaced");
    StopEngine();
}
BENCHMARK(BM_ReplaceAllTenThousandHits)->Unit(benchmark::kMillisecond);

TCellProperties Thick() {
    TCellProperties p;
    p.format = 0x02;
    p.shade = 0x00C0FFFF;
    p.borderPattern = 0xAA;
    p.borderApply = BorderOut;
    return p;
}

// 256 x 2,048 cells, all there after the first Ok: the largest whole-width
// block the pool holds with its undo copy; undo snapshot included.
void BM_PropertiesOn256x2048(benchmark::State& state) {
    StartEngine();
    const TRangeRec range = Range(0, 0, 255, 2047);
    ApplyCellProperties(range, Thick(), PropFormat);
    for (auto _ : state) benchmark::DoNotOptimize(ApplyCellProperties(range, Thick(), PropFormat | PropShade | PropBorder));
    StopEngine();
}
BENCHMARK(BM_PropertiesOn256x2048)->Unit(benchmark::kMillisecond);

// 256 x 8,192 over a sheet of 100,000 cells: the 2 million cells would not
// fit the pool, so Ok answers "Out of Memory" having changed nothing.
void BM_PropertiesOn256x8192(benchmark::State& state) {
    StartEngine();
    for (int k = 0; k < 100000; ++k) PutCellNumber(k / 32, k % 32, k);
    const TRangeRec range = Range(0, 0, 255, MaxRows - 1);
    bool applied = true;
    for (auto _ : state) applied = ApplyCellProperties(range, Thick(), PropFormat | PropShade | PropBorder);
    if (applied) state.SkipWithError("the selection was expected not to fit");
    StopEngine();
}
BENCHMARK(BM_PropertiesOn256x8192)->Unit(benchmark::kMillisecond);

} // namespace
