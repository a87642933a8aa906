// Damaged records and awkward data draw something sensible, never hang or crash.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "graph_fixture.h"
#include "graphs/graph_series.h"

namespace krv::test {
namespace {

class GraphBadInputTest : public GraphTest {
protected:
    // Draws and checks the record comes back unchanged.
    void DrawChecked(const char* what, int w = 400, int h = 250) {
        const TGraphRec before = CurGraph;
        Draw(w, h);
        EXPECT_EQ(std::memcmp(&before, &CurGraph, sizeof before), 0) << what;
    }
};

TEST_F(GraphBadInputTest, AwkwardDataDrawsOrLeavesAnEmptyPlot) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"text in the series", [] { for (int r = 0; r < 4; ++r) Label(1, r, "'abc"); }},
        {"series longer than X", [] { CurGraph.SeriesRange[0] = Range(1, 0, 1, 400); }},
        {"X range of text", [] { for (int r = 0; r < 4; ++r) Label(0, r, "'x"); }},
        {"negative values on log axes", [] {
             Column(1, 0, {-5, -1, -300, 0});
             Column(0, 0, {-2, 0, 3, 7});
             CurGraph.AxisFlags = 0xC0;
         }},
        {"all-zero pie", [] {
             Column(1, 0, {0, 0, 0, 0});
             CurGraph.GraphType = 2;
         }},
        {"negative pie", [] {
             Column(1, 0, {-1, 3, -2, 4});
             CurGraph.GraphType = 14;
         }},
        {"huge values", [] { Column(1, 0, {1e300, -1e300, 1e-300, 0}); }},
        {"huge values on bars", [] {
             Column(1, 0, {1e300, -1e300, 1e-300, 0});
             CurGraph.GraphType = 17;
         }},
        {"infinite manual limits", [&] {
             CurGraph.YManual = CurGraph.XManual = 1;
             CurGraph.YHigh = inf;
             CurGraph.XLow = -inf;
         }},
        {"a vast zoom", [] {
             CurGraph.YManual = 1;
             CurGraph.YLow = 0;
             CurGraph.YHigh = 1e-300;
         }},
        {"radar rings finer than a pixel", [] {
             CurGraph.GraphType = 7;
             CurGraph.YStep = 255;
             CurGraph.XStep = 255;
             CurGraph.Options = 3;
         }},
        {"polar graph of zeros", [] {
             Column(1, 0, {0, 0, 0, 0});
             CurGraph.GraphType = 10;
             CurGraph.Options = 1;
         }},
        {"flat contour", [] {
             for (int c = 0; c < 3; ++c) Column(c, 0, {2, 2, 2, 2});
             CurGraph.XRange = Range(0, 0, 2, 3);
             CurGraph.GraphType = 13;
         }},
        {"codes out of range", [] {
             CurGraph.GraphType = 200;
             std::memset(CurGraph.Hatch, 99, 6);
             std::memset(CurGraph.Marker, 99, 6);
             std::memset(CurGraph.LineStyle, 0, 6);
             std::memset(CurGraph.Thickness, 200, 6);
             std::memset(CurGraph.LabelPlace, 9, 6);
             std::memset(CurGraph.ColourIndex, 255, 15);
             std::memset(CurGraph.TextSize, 255, 7);
             CurGraph.XStep = CurGraph.YStep = 255;
             CurGraph.Divisions = 0xFFFF;
         }},
        {"many divisions on a bar graph", [] {
             CurGraph.GraphType = 16;
             CurGraph.Divisions = 0xFFFF;
             CurGraph.Options = 0x47;
         }},
        {"ranges past the sheet", [] {
             CurGraph.XRange = Range(250, 8000, 400, 20000);
             CurGraph.SeriesRange[1] = Range(-300, -9, 3, 30000);
             CurGraph.LabelRange[1] = Range(0, 0, 255, 8191);
         }},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        Series({1, 2, 3, 4}, {{4, 3, 2, 1}});
        CurGraph.GraphType = 4;
        k.setUp();
        DrawChecked(k.what);
        DrawChecked(k.what, 37, 9);
    }
}

TEST_F(GraphBadInputTest, ZeroScalesAndFlatPiesPlotNothing) {
    // An all-zero pie has no total: no slices, no labels at the rim.
    Series({1, 2, 3}, {{0, 0, 0}});
    CurGraph.GraphType = 2;
    QImage img = Draw(400, 250);
    const int cx = GraphState.CentreX, cy = GraphState.CentreY;
    EXPECT_EQ(At(img, cx + 20, cy - 20), FillColour(7));
    // A polar graph whose largest value is 0 has no radius to plot at.
    CurGraph.GraphType = 10;
    Draw(400, 250);
    EXPECT_EQ(Count(-1), 0);
}

TEST_F(GraphBadInputTest, FarOffPointsAreClampedNotWrapped) {
    // The second bar's top lies some 40000 pixels above the plot: a 16-bit
    // coordinate would wrap it below the plot.
    Series({1, 2}, {{1, 200}});
    CurGraph.GraphType = 1;
    CurGraph.YManual = 1;
    CurGraph.YHigh = 1;
    std::fill(std::begin(CurGraph.Hatch), std::end(CurGraph.Hatch), 1);
    const QImage img = Draw(700, 350);
    const THitRegion* bar = nullptr;
    for (const THitRegion& r : HitRegions)
        if (r.id == 1) bar = &r; // the first drawn is the newest: the last bar
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->b, GraphState.PlotTop - PixelLimit());
    const int x = (bar->a + bar->c) / 2;
    EXPECT_EQ(At(img, x, GraphState.PlotTop + 3), FillColour(1));
    EXPECT_EQ(At(img, x, GraphState.PlotBottom - 3), FillColour(1));
}

// Random records, some with ranges over a small sheet, drawn for a bounded time.
TEST_F(GraphBadInputTest, RandomRecordsAlwaysFinishDrawing) {
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 8; ++c) {
            if ((r + c) % 7 == 3)
                Label(c, r, "'t");
            else
                PutCellNumber(r, c, (r - 4) * (c + 1) * 1.5);
        }
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> byte(0, 255);
    uint8_t raw[GraphRecSize];
    const auto start = std::chrono::steady_clock::now();
    double slowest = 0;
    int drawn = 0;
    // A fixed set of records, cut short on a very busy machine.
    while (drawn < 80 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        for (uint8_t& b : raw) b = uint8_t(byte(rng));
        GraphRecFromBytes(raw, CurGraph);
        // Typefaces from a few damaged names: each new name costs a font
        // lookup, which would make the run measure fontconfig.
        static const char* const faces[] = {"", "Arial", "\x01\xFFzz", "Courier New"};
        for (auto& face : CurGraph.FontName) face.set(faces[byte(rng) % 4]);
        if (drawn % 2 == 0) {
            // Ranges that reach the data, so the plotters run.
            auto near = [&] {
                const int c1 = byte(rng) % 8, r1 = byte(rng) % 12;
                return Range(c1, r1, c1 + byte(rng) % 3, r1 + byte(rng) % 14);
            };
            CurGraph.XRange = near();
            for (int s = 0; s < 6; ++s) {
                CurGraph.SeriesRange[s] = byte(rng) % 3 ? near() : TRangeRec{};
                CurGraph.LabelRange[s] = byte(rng) % 2 ? near() : TRangeRec{};
            }
            CurGraph.GraphType = uint8_t(byte(rng) % 19);
            if (byte(rng) % 2) CurGraph.OverlayName.set(byte(rng) % 2 ? "" : "X");
        }
        const int w = 20 + byte(rng) * 2, h = 10 + byte(rng);
        const auto t0 = std::chrono::steady_clock::now();
        DrawChecked("random", w, h);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++drawn;
        if (HasFailure()) break;
    }
    EXPECT_GT(drawn, 0);
    std::printf("%d random records drawn, the slowest in %.3f s\n", drawn, slowest);
    // A bound for a hang, not a speed target: the machine may be busy.
    EXPECT_LT(slowest, 10.0) << "one drawing took " << slowest << " s";
}

} // namespace
} // namespace krv::test
