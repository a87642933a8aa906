// Laying out and printing worksheet pages: counting the pages of a full used
// area, printing 100 pages of cells to a PDF file, rendering one preview page.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"
#include "graphs/graph_window.h"
#include "graphs/print_engine.h"
#include "sheetview/sheet_host.h"
#include "sheetview/worksheet_window.h"

namespace {

using namespace krv;

// A worksheet window with rows x cols of labels and numbers, printing to a PDF file.
struct Sheet {
    Sheet(int rows, int cols) {
        InitDefaults();
        InitPool();
        InitEngine();
        // The host is in place before the window is created, and the destructor takes it away
        // again before the member itself goes.
        SetEngineHost(&host);
        area.resize(900, 640);
        area.show();
        form = TForm2::CreateNamed(&area, "BENCH.WKS");
        area.setActiveSubWindow(form->SubWindow());
        QApplication::processEvents();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Columns 0, 3, 6 and so on hold labels and the others numbers: row 0, column 1
                // gets 1 * 37.25 + 1 = 38.25.
                if (c % 3 == 0)
                    PutCellText("Item " + std::to_string(r + 1), r, c);
                else
                    PutCellNumber(r, c, (r + 1) * 37.25 + c);
            }
        ActiveSettings.header.set("Page # of ^F");
        ActiveSettings.footer.set("^D||^T");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(dir.filePath(QStringLiteral("bench.pdf")));
        SetGraphPrinter(&printer);
    }
    ~Sheet() {
        // Members are destroyed only after this body has run, so the printer and host pointers
        // given out by the constructor are withdrawn here, while both objects still exist.
        SetGraphPrinter(nullptr);
        CloseAllMode = 2;
        area.closeAllSubWindows();
        // No event loop is running at this point to carry out deferred deletions. They are forced
        // now, before the documents and the pool that the windows may still use are freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseAllMode = 0;
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }
    TSheetHost host;
    QMdiArea area;
    TForm2* form = nullptr;
    // Members are destroyed in reverse order, so the printer goes before the directory that holds
    // its output file.
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
};

void BM_CountPagesOfFullUsedArea(benchmark::State& state) {
    Sheet s(1, 1);
    // Corners make the used area 8,192 rows by 256 columns; a label every 64 rows.
    for (int r = 0; r < MaxRows; r += 64) PutCellText("Row " + std::to_string(r), r, 0);
    // One number in the last cell stretches the used area to the whole sheet, while only 128
    // labels fill column A.
    PutCellNumber(MaxRows - 1, MaxCols - 1, 1);
    int pages = 0;
    for (auto _ : state) pages = PrintPages(0, 0, 0, false, nullptr, 0, 0, 0);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CountPagesOfFullUsedArea)->Unit(benchmark::kMillisecond);

void BM_Print100PagesToPdf(benchmark::State& state) {
    Sheet s(1, 1);
    // Rows per page are measured rather than assumed: a one-cell sheet is laid out, then the body
    // height is divided by the height of row 0 and cut to a whole number. The result holds as long
    // as the other rows are as high as row 0.
    const int perPage = [&] {
        PutCellText("x", 0, 0);
        PrintPages(0, 0, 0, false, nullptr, 0, 0, 0);
        return PrintMetrics.bodyH / s.form->ActivePane()->RowHeight(0);
    }();
    // At 50 rows to a page, for example, this fills 5,000 rows. Row 0 also overwrites the "x" used
    // for measuring.
    for (int r = 0; r < 100 * perPage; ++r)
        for (int c = 0; c < 8; ++c) {
            if (c % 3 == 0)
                PutCellText("Item " + std::to_string(r + 1), r, c);
            else
                PutCellNumber(r, c, (r + 1) * 37.25 + c);
        }
    int pages = 0;
    for (auto _ : state) pages = PrintSheetRange(false);
    state.counters["pages"] = pages;
}
// The round count is fixed at three, so the library does not repeat this long job until it has
// enough running time.
BENCHMARK(BM_Print100PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderPreviewPage(benchmark::State& state) {
    Sheet s(400, 10);
    QImage page(640, 820, QImage::Format_RGB32);
    TCanvas canvas(&page);
    for (auto _ : state) {
        // A new QImage has undefined pixels, and every round draws on the same one, so the page is
        // wiped first. The wipe is part of the measured time.
        canvas.FillRect({0, 0, 640, 820}, clWhite);
        PrintPages(0, 2, 4, false, &canvas, 812, 632, 4);
    }
}
BENCHMARK(BM_RenderPreviewPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first.
    // With "offscreen" the windows need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
