// Every graph type drawn onto a bitmap: pixels at computed points and the
// hit regions of the elements.
#include <algorithm>
#include <cmath>
#include <set>

#include "graph_fixture.h"
#include "graph_samples.h"
#include "graphs/graph_pies.h"
#include "graphs/graph_series.h"

namespace krv::test {
namespace {

class GraphPaintTest : public GraphTest {
protected:
    static const THitRegion* First(int id) {
        for (const THitRegion& r : HitRegions)
            if (r.id == id) return &r;
        return nullptr;
    }
    static int MapY(double v) {
        int x = 0, y = 0;
        MapPoint(x, y, GraphState.XMin, v);
        return GraphState.PlotTop + y;
    }
    static int MapX(double v) {
        int x = 0, y = 0;
        MapPoint(x, y, v, GraphState.YMin);
        return GraphState.PlotLeft + x;
    }
};

TEST_F(GraphPaintTest, EveryTypeFillsTheCanvasAndRecordsItsElements) {
    struct Case {
        int type;
        std::set<int> ids; // besides the graph, titles and legend
    } cases[] = {
        {0, {8, 13, 14, -1, -2, -3}}, {1, {8, 13, 14, 1, 2, 3}},  {2, {}},
        {3, {8, 13, 14, 1, 2, 3}},    {4, {8, 13, 14, -1, -2, -3}}, {5, {8, 13, 14, -1, -2, -3}},
        {6, {8, 13, 14, -1, -2}},     {7, {8, 6, 13, -1, -2, -3}}, {8, {8, 13, 14}},
        {9, {8, 13, 14, -1, -2, -3}}, {10, {8, 6, 13, -1, -2, -3}}, {11, {8, 13, 14}},
        {12, {8, 13, 14}},            {13, {8, 13, 14}},           {14, {}},
        {15, {}},                     {16, {8, 13, 14, 1, 2, 3}},  {17, {8, 13, 14, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        FillSampleGraph(k.type, k.type == 13 ? 36 : 12);
        const TGraphRec before = CurGraph;
        const QImage img = Draw(700, 350);
        int unpainted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) unpainted += At(img, x, y) == Unpainted;
        EXPECT_EQ(unpainted, 0) << "type " << k.type;
        EXPECT_EQ(At(img, 1, 1), clWhite) << "type " << k.type; // the graph's background
        for (int id : {7, 9, 10, 11, 12, 15}) EXPECT_TRUE(Has(id)) << "type " << k.type << " id " << id;
        for (int id : k.ids) EXPECT_TRUE(Has(id)) << "type " << k.type << " id " << id;
        if (GraphState.WithAxes && k.type != 13) {
            // The plot area's own colour shows inside its double frame.
            const THitRegion* plot = First(8);
            ASSERT_TRUE(plot);
            EXPECT_EQ(At(img, plot->a + 1, plot->b + 1), FillColour(8)) << "type " << k.type;
        }
        EXPECT_EQ(std::memcmp(&before, &CurGraph, sizeof before), 0) << "type " << k.type;
    }
}

TEST_F(GraphPaintTest, BarsOfTwoSeriesStandSideBySideOnTheirCategory) {
    Series({1, 2, 3}, {{4, 6, 8}, {}, {2, 3, 5}});
    CurGraph.SeriesRange[1] = {};
    CurGraph.GraphType = 1;
    const QImage img = Draw(700, 350);
    std::vector<THitRegion> bars1, bars3;
    for (const THitRegion& r : HitRegions) {
        if (r.id == 1) bars1.push_back(r);
        if (r.id == 3) bars3.push_back(r);
    }
    ASSERT_EQ(bars1.size(), 3u);
    ASSERT_EQ(bars3.size(), 3u);
    const int barW = Walk.BarW;
    EXPECT_EQ(barW, RoundPx((RoundPx(GraphState.PlotW / 4.0)) / 2.0));
    for (int i = 0; i < 3; ++i) {
        const int centre = MapX(1.5 + i);
        EXPECT_EQ(bars1[i].a, centre - barW) << i;
        EXPECT_EQ(bars3[i].a, centre) << i;
        EXPECT_EQ(bars1[i].c - bars1[i].a, barW);
        EXPECT_EQ(bars1[i].b, MapY(4 + 2 * i));
        // Inside the front face: the series' solid fill.
        EXPECT_EQ(At(img, bars1[i].a + barW / 2, (bars1[i].b + bars1[i].d) / 2), FillColour(1)) << i;
    }
}

TEST_F(GraphPaintTest, StackedBarsPutTheHigherSeriesUnderneath) {
    Series({1, 2}, {{3, 0}, {5, 0}});
    CurGraph.GraphType = 3;
    Draw(700, 350);
    const THitRegion* s1 = First(1);
    const THitRegion* s2 = First(2);
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s2->d, Walk.BaseY);
    EXPECT_EQ(s2->b, MapY(5));
    EXPECT_EQ(s1->d, s2->b); // series 1 sits on top of series 2
    EXPECT_EQ(s1->d - s1->b, MapY(0) - MapY(3));
}

TEST_F(GraphPaintTest, LinesBreakAtMissingCellsAndCumulate) {
    // XY with an empty X cell in the middle: two separate lines.
    Series({1, 2, 3, 4, 5}, {{1, 2, 3, 4, 5}});
    FreeAllCells();
    Column(0, 0, {1, 2});
    Column(0, 3, {4, 5});
    Column(1, 0, {1, 2, 3, 4, 5});
    CurGraph.GraphType = 0;
    Draw(700, 350);
    EXPECT_EQ(Count(-1), 2);
    // Cum of 1, 2, 3 plots 1, 3, 6.
    FreeAllCells();
    Series({1, 2, 3}, {{1, 2, 3}});
    CurGraph.GraphType = 5;
    CurGraph.Show[0] = 1;
    const QImage img = Draw(700, 350);
    std::vector<int> ys;
    for (const THitRegion& r : HitRegions)
        if (r.id == -1) ys.push_back(r.d);
    EXPECT_EQ(ys, (std::vector<int>{MapY(3), MapY(6)}));
    const THitRegion* seg = First(-1);
    EXPECT_EQ(At(img, (seg->a + seg->c) / 2, (seg->b + seg->d) / 2), FillColour(1));
}

TEST_F(GraphPaintTest, PieSlicesTurnCounterClockwiseFromTheRight) {
    Series({1, 2, 3}, {{1, 1, 2}});
    CurGraph.GraphType = 2;
    std::fill(std::begin(CurGraph.Hatch), std::end(CurGraph.Hatch), 1); // solid slices
    QImage img = Draw(700, 350);
    const int R = RoundPx(GraphState.PlotH * 0.5), cx = GraphState.CentreX, cy = GraphState.CentreY;
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        return At(img, cx + RoundPx(0.6 * R * std::cos(a)), cy - RoundPx(0.6 * R * std::sin(a)));
    };
    EXPECT_EQ(at(45), PieColours[0]);  // 0..90
    EXPECT_EQ(at(135), PieColours[1]); // 90..180
    EXPECT_EQ(at(270), PieColours[2]); // 180..360
    // Series 2 explodes the second slice by a fifth of the radius; 101 hides it.
    Column(2, 0, {0, 20, 0});
    CurGraph.SeriesRange[1] = Range(2, 0, 2, 2);
    img = Draw(700, 350);
    const double mid = 135 * M_PI / 180;
    EXPECT_EQ(At(img, cx + RoundPx(0.1 * R * std::cos(mid)), cy - RoundPx(0.1 * R * std::sin(mid))), FillColour(7));
    EXPECT_EQ(At(img, cx + RoundPx(1.1 * R * std::cos(mid)), cy - RoundPx(1.1 * R * std::sin(mid))), PieColours[1]);
    PutCellNumber(1, 2, 101);
    img = Draw(700, 350);
    EXPECT_NE(at(135), PieColours[1]);
    EXPECT_EQ(at(45), PieColours[0]);
}

// Bars stand on 0: their heights are in the ratio of their values, and the
// smallest bar and a lone bar show.
TEST_F(GraphPaintTest, BarHeightsAreInTheRatioOfTheValues) {
    struct Case {
        int type;
        std::vector<double> values;
    } cases[] = {{1, {10, 20, 30, 40, 50}}, {1, {7}}, {16, {10, 20, 30, 40, 50}}, {3, {10, 20, 30, 40, 50}}};
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        std::vector<double> x(k.values.size());
        for (size_t i = 0; i < x.size(); ++i) x[i] = double(i + 1);
        Series(x, {k.values});
        CurGraph.GraphType = uint8_t(k.type);
        Draw(700, 350);
        std::vector<std::pair<int, int>> bars; // left, height
        for (const THitRegion& r : HitRegions)
            if (r.id == 1) bars.emplace_back(r.a, r.d - r.b);
        std::sort(bars.begin(), bars.end());
        std::vector<int> heights;
        for (const auto& bar : bars) heights.push_back(bar.second);
        ASSERT_EQ(heights.size(), k.values.size()) << k.type;
        const double perUnit = double(GraphState.PlotH) / k.values.back();
        for (size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR(heights[i], k.values[i] * perUnit, 1.5) << "type " << k.type << " bar " << i;
    }
}

// The shares are of the slices drawn: negative values and values without an
// X cell take no angle and no part of the whole.
TEST_F(GraphPaintTest, PieSharesAreOfTheSlicesDrawn) {
    const double none = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> x, values;
        std::vector<std::pair<double, int>> colourAt; // degrees, index into PieColours
    } cases[] = {
        {"negative values", {1, 2, 3, 4, 5}, {-1, 3, -2, 4, 1}, {{67, 1}, {225, 3}, {337, 4}}},
        {"a missing X cell", {1, none, 3}, {1, 1, 2}, {{100, 0}, {130, 1}, {350, 1}}},
        {"all positive", {1, 2, 3}, {1, 1, 2}, {{45, 0}, {135, 1}, {270, 2}}},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        Series(k.x, {k.values});
        for (size_t i = 0; i < k.x.size(); ++i)
            if (std::isnan(k.x[i])) UnlinkAndFreeCell(FindCell(int(i), 0));
        CurGraph.GraphType = 2;
        std::fill(std::begin(CurGraph.Hatch), std::end(CurGraph.Hatch), 1); // solid slices
        const QImage img = Draw(700, 350);
        const int R = RoundPx(GraphState.PlotH * 0.5), cx = GraphState.CentreX, cy = GraphState.CentreY;
        for (const auto& [deg, colour] : k.colourAt) {
            const double a = deg * M_PI / 180;
            EXPECT_EQ(At(img, cx + RoundPx(0.6 * R * std::cos(a)), cy - RoundPx(0.6 * R * std::sin(a))),
                      PieColours[colour])
                << k.what << " at " << deg;
        }
    }
}

// A slice thinner than a pixel at the rim has equal end points, which would
// fill the whole circle over the slices before it.
TEST_F(GraphPaintTest, HairlineSlicesDoNotPaintTheWholeCircle) {
    Series({1, 2, 3}, {{1000, 0.0001, 1000}});
    CurGraph.GraphType = 2;
    std::fill(std::begin(CurGraph.Hatch), std::end(CurGraph.Hatch), 1);
    QImage img = Draw(700, 350);
    const int R = RoundPx(GraphState.PlotH * 0.5), cx = GraphState.CentreX, cy = GraphState.CentreY;
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        return At(img, cx + RoundPx(0.6 * R * std::cos(a)), cy - RoundPx(0.6 * R * std::sin(a)));
    };
    EXPECT_EQ(at(90), PieColours[0]);  // 0..180
    EXPECT_EQ(at(270), PieColours[2]); // 180..360, after the hairline
}

TEST_F(GraphPaintTest, ThreeDPieSlicesOverHalfATurnAreRecordedTwice) {
    Series({1, 2}, {{200, 160}});
    CurGraph.GraphType = 14;
    FreeHitRegions();
    SetTypeFlags();
    ComputeScales();
    QImage img(700, 350, QImage::Format_RGB32);
    TCanvas c(&img);
    ComputeLayout(c, 700, 350);
    PieSlices.clear();
    SliceEnd = 0;
    Walk.PointIndex = 1;
    Walk.CurYValue = 200;
    Plot3DPieSlice(c);
    ASSERT_EQ(PieSlices.size(), 2u);
    EXPECT_EQ(PieSlices[0].start, 0);
    EXPECT_EQ(PieSlices[0].end, 100);
    EXPECT_EQ(PieSlices[1].start, 100);
    EXPECT_EQ(PieSlices[1].end, 200);
    PieSlices.clear();
}

TEST_F(GraphPaintTest, ContourCellsFillTheirBandsAndAFlatMatrixOneLevel) {
    // 3 x 3: four cells, levels 0..200 from the top-left corner down.
    for (int r = 0; r < 3; ++r) Column(r, 0, {0, 50.0 * r, 100.0 * r});
    CurGraph.XRange = Range(0, 0, 2, 2);
    CurGraph.SeriesRange[0] = CurGraph.XRange;
    CurGraph.GraphType = 13;
    QImage img = Draw(700, 350);
    const TGraphState& g = GraphState;
    EXPECT_EQ(g.ContourMin, 0);
    EXPECT_EQ(g.ContourMax, 200);
    std::set<TColor> bands;
    for (int y = g.PlotTop + 2; y < g.PlotBottom - 2; y += 3)
        for (int x = g.PlotLeft + 2; x < g.PlotRight - 2; x += 3) bands.insert(At(img, x, y));
    for (int m = 1; m <= 4; ++m) EXPECT_TRUE(bands.count(Palette16[m])) << m;
    EXPECT_FALSE(bands.count(Palette16[5]));
    // A flat matrix: one level everywhere, no division by zero.
    for (int r = 0; r < 3; ++r) Column(r, 0, {7, 7, 7});
    img = Draw(700, 350);
    EXPECT_EQ(At(img, g.CentreX + 5, g.CentreY + 5), Palette16[1]);
    EXPECT_EQ(At(img, g.PlotLeft + 4, g.PlotBottom - 4), Palette16[1]);
}

TEST_F(GraphPaintTest, AnUndefinedGraphSaysSoAndChangesNothing) {
    Series({1, 2}, {{1, 2}});
    CurGraph.XRange = {};
    const TGraphRec before = CurGraph;
    const QImage img = Draw(400, 200);
    EXPECT_TRUE(HitRegions.empty());
    EXPECT_EQ(std::memcmp(&before, &CurGraph, sizeof before), 0);
    int ink = 0;
    for (int y = 100; y < 114; ++y)
        for (int x = 150; x < 250; ++x) ink += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(ink, 40);
    // A canvas with no area draws nothing.
    CurGraph.XRange = Range(0, 0, 0, 1);
    Draw(1, 1);
    Draw(2, 700);
    QImage empty(0, 0, QImage::Format_RGB32);
    TCanvas c(&empty);
    DrawGraph(c, 0, 0, -1);
    DrawGraph(c, 300, -4, -1);
}

TEST_F(GraphPaintTest, AnOverlayNamingItselfDrawsTwiceMoreThenStops) {
    Series({1, 2, 3}, {{1, 2, 3}});
    std::string("AXES").copy(CurGraph.Titles[3], 40);
    CurGraph.OverlayName.set("SELF");
    ASSERT_EQ(SaveGraphAs("SELF"), 1);
    Draw(700, 350);
    EXPECT_EQ(Count(12), 3); // the Y title of the base graph and of two overlays
    EXPECT_EQ(Count(9), 1);  // titles of the base graph only
    EXPECT_EQ(CurGraph.Name.str(), "SELF");
}

TEST_F(GraphPaintTest, LegendsTakeSlotsInARowAndLinesInATable) {
    Series({1, 2, 3}, {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
    std::memset(CurGraph.Legends, 0, sizeof CurGraph.Legends);
    std::string("One").copy(CurGraph.Legends[0], 20);
    std::string("Three").copy(CurGraph.Legends[2], 20);
    CurGraph.GraphType = 1;
    std::fill(std::begin(CurGraph.Hatch), std::end(CurGraph.Hatch), 1);
    QImage img(700, 350, QImage::Format_RGB32);
    {
        TCanvas c(&img);
        DrawGraph(c, 700, 350, -1);
    }
    // Row: two slots of (width - 3 h7) / 2, swatches near each slot's start.
    const int h = GraphState.TextPx[7], h7 = h * 7 / 10;
    const int slot = (700 - 3 * h7) / 2;
    const THitRegion* legend = First(15);
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->b, 350 - h * 11 / 8);
    const int sy = legend->b + h / 2;
    const int sym = 3 * h7 / 2, t = sym / 2;
    for (int k = 0; k < 2; ++k) {
        const int c = k * slot + 3 * h7 + 2 * h7 - sym - t;
        EXPECT_EQ(At(img, c, sy), FillColour(k == 0 ? 1 : 3)) << k;
    }
    // Table: a box of two entries at the right; the plot ends left of it.
    CurGraph.Options |= 8;
    img.fill(Qt::white);
    {
        TCanvas c(&img);
        DrawGraph(c, 700, 350, -1);
    }
    legend = First(15);
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->c, 700 - h7 / 2);
    EXPECT_EQ(GraphState.PlotRight, legend->a - 3 * h7 / 2);
    EXPECT_EQ(legend->b, GraphState.PlotTop);
    EXPECT_EQ(legend->d, GraphState.PlotTop + (16 * h) / 2); // down to the third line
    // Entries 1 and 3 on the first and third lines: the third's swatch.
    const int line3 = (2 * h * 5) / 2 + GraphState.PlotTop + (5 * h) / 4 + h / 2;
    const int cx = (legend->a + legend->c) / 2 + 2 * h7 - sym - t;
    EXPECT_EQ(At(img, cx, line3), FillColour(3));
    EXPECT_EQ(At(img, cx, (h * 5) / 2 + GraphState.PlotTop + (5 * h) / 4 + h / 2), FillColour(7));
}

TEST_F(GraphPaintTest, YScaleLabelsZeroLineAndLogDecades) {
    Series({1, 2, 3}, {{-50, 10, 50}});
    CurGraph.GraphType = 4;
    Draw(700, 350);
    EXPECT_EQ(Count(14), 5);
    std::vector<int> tops;
    for (const THitRegion& r : HitRegions)
        if (r.id == 14) tops.push_back(r.b);
    for (size_t i = 1; i < tops.size(); ++i) EXPECT_GT(tops[i], tops[i - 1]); // from 50 down to -50
    // The zero line, across the plot on the back plane.
    QImage img = Draw(700, 350);
    const int y0 = MapY(0);
    EXPECT_EQ(At(img, GraphState.PlotLeft + 40, y0), clBlack);
    // Log Y from 1 to 1000: four labels.
    Series({1, 2, 3}, {{1, 40, 1000}});
    CurGraph.AxisFlags = 0x40;
    Draw(700, 350);
    EXPECT_EQ(Count(14), 4);
    EXPECT_EQ(CurGraph.YStep, 4); // the record is put back after drawing
}

TEST_F(GraphPaintTest, MonochromeTextIsBlackButFillsKeepTheirColours) {
    Series({1, 2}, {{3, 4}});
    CurGraph.GraphType = 1;
    CurGraph.YManual = 1;
    CurGraph.YHigh = 5;
    CurGraph.ColourIndex[8] = 12; // main title red
    MonoOutput = true;
    QImage img = Draw(700, 350);
    MonoOutput = false;
    const THitRegion* title = First(9);
    ASSERT_TRUE(title);
    std::set<TColor> ink;
    for (int y = title->b; y < title->d; ++y)
        for (int x = title->a; x < title->c; ++x) ink.insert(At(img, x, y));
    EXPECT_TRUE(ink.count(clBlack));
    EXPECT_FALSE(ink.count(Palette16[12]));
    const THitRegion* bar = First(1);
    EXPECT_EQ(At(img, (bar->a + bar->c) / 2, (bar->b + bar->d) / 2), FillColour(1));
    EXPECT_EQ(At(img, 2, 2), clWhite);
}

TEST_F(GraphPaintTest, MarkersKeepAMinimumHalfSize) {
    for (int h : {350, 100}) {
        QImage img(100, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        GraphState.LayoutUnit = h * 0.002857142857142857;
        TCanvas c(&img);
        c.SetPen({clRed});
        DrawMarker(c, 6, 50, h / 2); // a filled square of half size 3
        EXPECT_EQ(At(img, 47, h / 2 - 3), clBlack) << h;
        EXPECT_EQ(At(img, 50, h / 2), clRed) << h;
        EXPECT_EQ(At(img, 46, h / 2), clWhite) << h;
        EXPECT_EQ(At(img, 54, h / 2), clWhite) << h;
    }
}

TEST_F(GraphPaintTest, BarsCloserThanAPixelKeepTheirRegionsAndAnOddOneShows) {
    // 2,000 categories on 400 pixels: neighbouring bars fall on one another.
    std::vector<double> x(2000);
    for (int i = 0; i < 2000; ++i) x[size_t(i)] = i + 1;
    auto bars = [&](int type, int spike, QImage* img) {
        FreeAllCells();
        FreeHitRegions();
        std::vector<double> v(2000, 5.0);
        if (spike >= 0) v[size_t(spike)] = 9;
        Series(x, {v});
        CurGraph.GraphType = uint8_t(type);
        *img = Draw(400, 300);
        std::vector<THitRegion> found;
        for (const THitRegion& r : HitRegions)
            if (r.id == 1) found.push_back(r);
        return found;
    };
    for (int type : {1, 16}) {
        QImage img;
        const std::vector<THitRegion> flat = bars(type, -1, &img);
        ASSERT_EQ(flat.size(), 2000u) << "type " << type;
        // A bar in the same column as the one before it: the same bar, drawn once.
        int k = 1000;
        while (k < 1999 && flat[size_t(k)].a != flat[size_t(k) - 1].a) ++k;
        const THitRegion &before = flat[size_t(k) - 1], &same = flat[size_t(k)];
        ASSERT_TRUE(before.a == same.a && before.b == same.b && before.c == same.c && before.d == same.d);
        // Made higher, it shows among its equals.
        const std::vector<THitRegion> spiked = bars(type, k, &img);
        ASSERT_EQ(spiked.size(), 2000u) << "type " << type;
        const THitRegion& spike = spiked[size_t(k)];
        EXPECT_EQ(spike.a, before.a) << "type " << type;
        EXPECT_EQ(spike.b, MapY(9)) << "type " << type;
        if (type == 16) // the spike's side face, above its neighbours
            EXPECT_EQ(At(img, spike.c + 2, spike.b + 4), ScaleColour(FillColour(1), 50));
        else // its outline, where the plot area shows beside the others
            EXPECT_EQ(At(img, spike.a, spike.b + 2), clBlack);
    }
}

} // namespace
} // namespace krv::test
