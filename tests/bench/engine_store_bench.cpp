// What users wait for in the store: creating and freeing many cells, and
// finding a cell in a full row.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/store/cell_store.h"

namespace {

using namespace krv;

void BM_AllocFree500kCells(benchmark::State& state) {
    InitPool();
    uint16_t key;
    NewPoolKey(key);
    SetPoolKey(key);
    std::vector<PoolRef> refs(500000);
    for (auto _ : state) {
        for (auto& r : refs) PoolGetMem(r, sizeof(TCellRec));
        for (auto r : refs) PoolFreeMem(r, sizeof(TCellRec));
    }
    ClosePool();
}
BENCHMARK(BM_AllocFree500kCells)->Unit(benchmark::kMillisecond);

// Every request once the pool is full, as a load that runs out of memory
// keeps asking.
void BM_RefusedRequestOnAFullPool(benchmark::State& state) {
    InitPool();
    uint16_t key;
    NewPoolKey(key);
    SetPoolKey(key);
    for (PoolRef p = 1; p;) PoolGetMem(p, sizeof(TCellRec));
    for (auto _ : state) {
        PoolRef p;
        PoolGetMem(p, sizeof(TCellRec));
        benchmark::DoNotOptimize(p);
    }
    ClosePool();
}
BENCHMARK(BM_RefusedRequestOnAFullPool);

void BM_FindCellInFullRow(benchmark::State& state) {
    InitPool();
    int doc;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    for (int c = 0; c < MaxCols; ++c) GetCell(7, c);
    int col = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindCell(7, col));
        col = (col + 97) & 255;
    }
    FreeAllSheetDocs();
    ClosePool();
}
BENCHMARK(BM_FindCellInFullRow);

} // namespace
