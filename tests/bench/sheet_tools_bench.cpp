// The sheet tools on large inputs in the running main window: the audit tree
// of a cell that 10,000 formulas refer to, and justifying 1,000 labels.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "app/main_window.h"
#include "app_bench_main.h"
#include "app/message_boxes.h"
#include "app/startup.h"
#include "dialogs/audit_dialog.h"
#include "dialogs/justify_tool.h"
#include "controls/labelled_entry.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"

namespace {

using namespace krv;

// Times the audit tree and label justifying on the one sheet that the benchmarks in this process
// share. Each benchmark frees all cells and fills in its own, so none depends on which ran before
// it. main hands Form to RunWithMainWindow, and the audit dialog is opened on it.
TForm1* Form = nullptr;
constexpr int Dependents = 10000;
constexpr int LabelsPerColumn = 500;

void ReferToA1() {
    FreeAllCells();
    PutCellText("1", 0, 0);
    // Formulas run down 5,000 rows to a column, starting at B: number 4,999 lands in B5000 and
    // number 5,000 in C1.
    for (int i = 0; i < Dependents; ++i) PutCellText("+A1", i % 5000, 1 + i / 5000);
}

void BM_AuditTreeOfACellWith10000Dependents(benchmark::State& state) {
    ReferToA1();
    SetGridSelection(TRangeRec{0, 0, 0, 0});
    ShowAuditDialog(Form);
    // Fetched only after the dialog has been shown, since the pointer is used without a null
    // check. Opening the dialog stays outside the timing.
    TAuditDlg* d = AuditDialogIfMade();
    for (auto _ : state) d->BuildTree();
    // A1 itself plus its dependents, worked out from the constant and not counted in the tree.
    state.counters["items"] = double(Dependents + 1);
    d->hide();
}
BENCHMARK(BM_AuditTreeOfACellWith10000Dependents)->Unit(benchmark::kMillisecond);

void BM_AuditWalkOfACellWith10000Dependents(benchmark::State& state) {
    ReferToA1();
    for (auto _ : state) benchmark::DoNotOptimize(AuditTree(0, 0, 3).items.size());
}
BENCHMARK(BM_AuditWalkOfACellWith10000Dependents)->Unit(benchmark::kMillisecond);

void FillLabels() {
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < LabelsPerColumn; ++r) PutCellText("'lorem ipsum dolor " + std::to_string(r), r, c);
}

void BM_Justify1000Labels(benchmark::State& state) {
    FreeAllCells();
    for (auto _ : state) {
        // Justifying rewrites the labels, so each round needs them fresh, and refilling is kept
        // off the clock.
        state.PauseTiming();
        FillLabels();
        state.ResumeTiming();
        // A range holds 500 cells at most: two columns of 500 labels.
        for (int c = 0; c < 2; ++c) JustifyRange(TRangeRec{int16_t(c), 0, int16_t(c), LabelsPerColumn - 1}, 320, false);
    }
    state.counters["labels"] = 2 * LabelsPerColumn;
}
BENCHMARK(BM_Justify1000Labels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return krv::bench::RunWithMainWindow(argc, argv, Form); }
