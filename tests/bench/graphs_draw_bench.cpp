// Drawing every graph type with 8,192 points per series on a 1,600 x 1,000
// canvas, a damaged record whose X range is the whole sheet, and repainting
// the graph window for a 1,000-point line graph.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/store/memory_pool.h"
#include "engine/files/settings_file.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_window.h"
#include "graphs/graph_samples.h" // tests/graphs

namespace {

using namespace krv;

const char* const TypeNames[18] = {"XY",     "Bar",     "Pie",     "Stack",   "Line",  "Cum",
                                   "Hilo",   "Radar",   "Area",    "Delta",   "Polar", "3DStrip",
                                   "3DWall", "Contour", "3DPie",   "Donut",   "3DBar", "3DStack"};

struct Sheet {
    Sheet() {
        InitDefaults();
        InitPool();
        InitEngine();
        int doc = 0;
        OpenSheetDoc("BENCH.WKS", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    ~Sheet() {
        FreeAllSheetDocs();
        ClosePool();
    }
};

void BM_DrawGraph(benchmark::State& state) {
    const int type = int(state.range(0));
    Sheet sheet;
    test::FillSampleGraph(type, 8192);
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        TCanvas canvas(&image);
        DrawGraph(canvas, 1600, 1000, -1);
    }
    state.SetLabel(TypeNames[type]);
    state.counters["regions"] = double(HitRegions.size());
}
BENCHMARK(BM_DrawGraph)->DenseRange(0, 17)->Unit(benchmark::kMillisecond);

// Type byte 255 over the whole sheet: two million category bands on an axis
// of some 1,400 pixels.
void BM_DrawDamagedRecord(benchmark::State& state) {
    Sheet sheet;
    test::FillSampleGraph(4, 8192);
    CurGraph.GraphType = 255;
    CurGraph.XRange = test::SampleRange(0, 0, 255, 8191);
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        TCanvas canvas(&image);
        DrawGraph(canvas, 1600, 1000, -1);
    }
    state.counters["regions"] = double(HitRegions.size());
}
BENCHMARK(BM_DrawDamagedRecord)->Unit(benchmark::kMillisecond);

void BM_RepaintLineGraphWindow(benchmark::State& state) {
    Sheet sheet;
    test::FillSampleGraph(4, 1000);
    TGraphView view;
    view.resize(1000, 700);
    view.show();
    for (auto _ : state) view.Pbox1->Repaint();
}
BENCHMARK(BM_RepaintLineGraphWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
