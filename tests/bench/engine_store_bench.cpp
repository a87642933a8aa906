// What users wait for in the store: creating and freeing many cells,
// finding a cell in a full row, and walking the cells of a block.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/files/doc_globals.h"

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

// The cells of C1..X8192 in a sheet whose rows hold every other column of
// A..Z: 90,112 cells, walked with CellsIn (range 1) and with the loop along
// each row's list it stands for (range 0).
void BM_WalkBlock(benchmark::State& state) {
    InitPool();
    int doc;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    for (int r = 0; r < MaxRows; ++r)
        for (int c = 0; c < 26; c += 2) Cell(GetCell(r, c))->format = uint8_t(r + c);
    const TRangeRec block{2, 0, 23, MaxRows - 1};
    const bool walk = state.range(0) != 0;
    for (auto _ : state) {
        unsigned sum = 0;
        if (walk) {
            for (const TWalkCell c : CellsIn(block)) sum += Cell(c.cell)->format + unsigned(c.col);
        } else {
            for (int r = block.row1; r <= block.row2; ++r)
                for (PoolRef p = FindCellPos(r, block.col1); p && Cell(p)->column <= block.col2; p = Cell(p)->next)
                    sum += Cell(p)->format + Cell(p)->column;
        }
        benchmark::DoNotOptimize(sum);
    }
    FreeAllSheetDocs();
    ClosePool();
}
BENCHMARK(BM_WalkBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
