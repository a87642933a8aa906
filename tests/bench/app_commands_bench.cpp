// The format bar's commands over a whole-sheet selection and the status
// line's update on every cursor move, in the running main window.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "app/format_commands.h"
#include "app/main_window.h"
#include "app_bench_main.h"
#include "app/message_boxes.h"
#include "app/startup.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace {

using namespace krv;

// Set by RunWithMainWindow, through the reference main passes, before a benchmark runs; it dangles
// once that call has deleted the window.
TForm1* Form = nullptr;
constexpr int FilledCols = 32;

// The library may call a benchmark function several times, so the flag lets only the first call in
// the process write the 8,192 x 32 cells.
void FillSheet() {
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    for (int r = 0; r < 8192; ++r)
        for (int c = 0; c < FilledCols; ++c)
            StoreCellNumber(GetCell(r, c), r + c);
}

void BM_FormatBoxOverTheWholeSheet(benchmark::State& state) {
    FillSheet();
    // The order is column, row, column, row: 256 columns by 8,192 rows, of which only the first 32
    // columns are filled.
    SetGridSelection(TRangeRec{0, 0, 255, 8191});
    int i = 0;
    for (auto _ : state) {
        // Item 3 on even passes and 0 on odd ones, so consecutive passes never choose the same
        // item.
        Form->Formatbox->SetItemindex(i++ % 2 ? 0 : 3);
        Form->Formatbox->Onchange(*Form->Formatbox);
    }
}
BENCHMARK(BM_FormatBoxOverTheWholeSheet)->Unit(benchmark::kMillisecond);

void BM_BoldOverEveryRowOfTheFilledColumns(benchmark::State& state) {
    FillSheet();
    for (auto _ : state)
        SetRangeStyle(TRangeRec{0, 0, FilledCols - 1, 8191}, -1, -1, uint8_t(state.iterations() & 1));
    // Cells per pass, 262,144, not a rate.
    state.counters["cells"] = FilledCols * 8192;
}
BENCHMARK(BM_BoldOverEveryRowOfTheFilledColumns)->Unit(benchmark::kMillisecond);

void BM_StatusLineOnACursorMove(benchmark::State& state) {
    FillSheet();
    TGrid* g = ActiveGrid();
    int r = 0;
    for (auto _ : state) {
        // Cycles through rows 0 to 99 of column 3, so every move lands on a filled cell.
        g->MoveTo(r++ % 100, 3);
        Form->UpdateStatusAtCursor();
    }
}
BENCHMARK(BM_StatusLineOnACursorMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return krv::bench::RunWithMainWindow(argc, argv, Form); }
