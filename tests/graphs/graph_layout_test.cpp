/*
 * Checks the numbers a graph is laid out with, before anything is painted: axis limits, margins,
 * scales and the mapping from values to pixels. Series fills the cells and CurGraph, Scales
 * derives the limits for a type, and Layout fits them to a canvas size, in that order. Results are
 * read from the global GraphState, which the next call overwrites, and partly from CurGraph, where
 * the step counts are kept.
 */
#include "graphs/graph_layout.h"

#include <cmath>
#include <limits>

#include "graph_fixture.h"

namespace krv::test {
namespace {

class GraphLayoutTest : public GraphTest {
protected:
    // The flags follow from the type and are set first, so that the limits are computed for this
    // type and not for the one before.
    void Scales(int type) {
        CurGraph.GraphType = uint8_t(type);
        SetTypeFlags();
        ComputeScales();
    }
    // Works from the limits left by Scales. The bitmap is never painted or read; it just gives the
    // layout a canvas.
    void Layout(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        TCanvas c(&img);
        ComputeLayout(c, w, h);
    }
};

TEST_F(GraphLayoutTest, CategoryBandsRunFromOneToCellsPlusOne) {
    Series({10, 20, 30, 40, 50}, {{1, 2, 3, 4, 5}});
    Scales(4); // line
    EXPECT_EQ(GraphState.XMin, 1);
    // Five cells make five bands of width 1, so the axis ends at 6, one past the last cell; the X
    // values 10 to 50 play no part.
    EXPECT_EQ(GraphState.XMax, 6);
    EXPECT_EQ(GraphState.YMin, 1);
    EXPECT_EQ(GraphState.YMax, 5);
    EXPECT_EQ(GraphState.SeriesCount, 1);
    // A numeric type takes the X values themselves.
    Scales(0);
    EXPECT_EQ(GraphState.XMin, 10);
    EXPECT_EQ(GraphState.XMax, 50);
    EXPECT_EQ(GraphState.XSpan, 40);
}

// Bars, stacks and areas are lengths from the axis: the automatic scale
// reaches 0. Other types, manual and logarithmic scales keep their limits.
TEST_F(GraphLayoutTest, AutomaticScalesOfLengthsIncludeZero) {
    struct Case {
        const char* what;
        int type;
        std::vector<std::vector<double>> series;
        double low, high;
        bool manual = false, log = false;
    } cases[] = {
        {"bar", 1, {{10, 20, 30, 40, 50}}, 0, 50},
        {"one-point bar", 1, {{7}}, 0, 7},
        {"negative bars", 1, {{-10, -50}}, -50, 0},
        {"bars either side of 0", 1, {{-10, 20}}, -10, 20},
        {"stack", 3, {{3, 6, 9}, {12, 15, 13}}, 0, 24},
        {"area", 8, {{3, 6, 9}, {12, 15, 13}}, 0, 24},
        {"3-D bar", 16, {{10, 20}}, 0, 20},
        {"3-D stack", 17, {{3, 6, 9}, {12, 15, 13}}, 0, 24},
        {"line", 4, {{10, 20, 30}}, 10, 30},
        {"XY", 0, {{10, 20, 30}}, 10, 30},
        {"3-D strip", 11, {{10, 20, 30}}, 10, 30},
        {"manual bar scale", 1, {{10, 20, 30}}, 5, 60, true},
        {"logarithmic bars", 1, {{10, 20, 30}}, 10, 100, false, true},
    };
    for (const Case& k : cases) {
        // Cells and record are cleared for each case, or the second series of a stack would stay
        // in the cases after it.
        FreeAllCells();
        ResetGraphSettings();
        std::vector<double> x(k.series[0].size());
        for (size_t i = 0; i < x.size(); ++i) x[i] = double(i + 1);
        Series(x, k.series);
        CurGraph.YManual = k.manual;
        // Set in every case, though the manual one alone may use them; an automatic scale that
        // read them would fail its check.
        CurGraph.YLow = 5;
        CurGraph.YHigh = 60;
        CurGraph.AxisFlags = k.log ? 0x40 : 0;
        Scales(k.type);
        EXPECT_DOUBLE_EQ(GraphState.YMin, k.low) << k.what;
        EXPECT_DOUBLE_EQ(GraphState.YMax, k.high) << k.what;
    }
}

TEST_F(GraphLayoutTest, LogarithmicLimitsEndOnDecades) {
    struct Case {
        double yMax;
        double low, high;
        int decades;
    } cases[] = {{850, 1, 1000, 3}, {1005, 1, 1000, 3}, {1020, 1, 10000, 4}};
    // The upper limit has a small tolerance: 1005 still ends at 1000, giving three decades, while
    // 1020 moves on to 10000 and four.
    for (const Case& k : cases) {
        Series({1, 2, 3}, {{3, 40, k.yMax}});
        CurGraph.AxisFlags = 0x40;
        Scales(0);
        EXPECT_DOUBLE_EQ(GraphState.YMin, k.low) << k.yMax;
        EXPECT_DOUBLE_EQ(GraphState.YMax, k.high) << k.yMax;
        EXPECT_EQ(CurGraph.YStep, k.decades) << k.yMax;
    }
    // The X rule has no tolerance: the decade of 80 is 100, that of 50 is 10.
    for (double xMax : {80.0, 50.0}) {
        Series({2, 5, xMax}, {{1, 2, 3}});
        CurGraph.AxisFlags = 0x80;
        Scales(0);
        EXPECT_DOUBLE_EQ(GraphState.XMax, 100) << xMax;
        EXPECT_DOUBLE_EQ(GraphState.XMin, 1) << xMax;
        // Both maxima end at 100, and from 1 to 100 is two decades, which is stored as the step
        // count.
        EXPECT_EQ(CurGraph.XStep, 2) << xMax;
    }
    // Zero has no logarithm, so both helpers answer 1 for it.
    EXPECT_EQ(DecadeOf(0), 1);
    EXPECT_EQ(LnAbs(0), 1);
}

TEST_F(GraphLayoutTest, StackedLimitsAreSumsOfTheSeriesExtremes) {
    Series({1, 2, 3}, {{-5, 2, 7}, {-1, 4, 3}});
    Scales(3); // stack
    EXPECT_EQ(GraphState.YMin, -6);
    // Each series adds its own highest value, whichever row it is in: 7 + 4 = 11, although the
    // largest sum within one row is 7 + 3 = 10.
    EXPECT_EQ(GraphState.YMax, 11);
    // Cum: the running total.
    Series({1, 2, 3}, {{1, 2, 3}});
    // Series sets just the ranges it is given, so the second one left from the stack must be
    // emptied by hand.
    CurGraph.SeriesRange[1] = {};
    Scales(5);
    // The last running total is 1 + 2 + 3 = 6.
    EXPECT_EQ(GraphState.YMax, 6);
    EXPECT_EQ(GraphState.YMin, 1); // the first series sets the low limit
    // Manual limits win.
    CurGraph.YManual = 1;
    CurGraph.YLow = -2;
    CurGraph.YHigh = 9;
    Scales(5);
    EXPECT_EQ(GraphState.YMin, -2);
    EXPECT_EQ(GraphState.YMax, 9);
}

TEST_F(GraphLayoutTest, LayoutScalesWithTheCanvasHeight) {
    Series({1, 2, 3}, {{1, 2, 3}});
    Scales(4);
    Layout(700, 350);
    const TGraphState a = GraphState;
    // The factor is 1/350, so at this height one layout unit is one pixel and the margins below
    // can be read as plain pixel counts.
    EXPECT_DOUBLE_EQ(a.LayoutUnit, 350 * 0.002857142857142857);
    EXPECT_EQ(a.Gap3, 3);
    EXPECT_EQ(a.TextPx[1], 24);
    EXPECT_EQ(a.TextPx[7], 8);
    EXPECT_EQ(a.PlotTop, 24 + 18);
    EXPECT_EQ(a.PlotBottom, 350 - (12 + 16 * 3 / 2 + 8));
    EXPECT_EQ(a.PlotW, a.PlotRight - a.PlotLeft);
    EXPECT_EQ(a.CentreY, (a.PlotTop + a.PlotBottom) / 2);
    // Pixels per unit: Y runs from 1 to 3, a span of 2, while X runs from 1 to 4 for three bands,
    // a span of 3.
    EXPECT_DOUBLE_EQ(a.YScale, double(a.PlotH) / 2);
    EXPECT_DOUBLE_EQ(a.XScale, double(a.PlotW) / 3);
    Layout(1400, 700);
    EXPECT_EQ(GraphState.PlotTop, 2 * a.PlotTop);
    EXPECT_EQ(GraphState.PlotBottom, 2 * a.PlotBottom);
    // Zoom scales the text-dependent margins only.
    SheetZoom = 200;
    Layout(700, 350);
    // Top and bottom margins double from 42 and 44, while the canvas height stays 350.
    EXPECT_EQ(GraphState.PlotTop, 2 * 42);
    EXPECT_EQ(GraphState.PlotBottom, 350 - 2 * 44);
}

TEST_F(GraphLayoutTest, ThreeDGraphsGetDepthAndBackPlaneOffsets) {
    Series({1, 2, 3}, {{1, 2, 3}});
    Scales(16);
    Layout(700, 350);
    EXPECT_EQ(GraphState.Depth3D, 20);
    EXPECT_EQ(GraphState.Lift3D, 6);
    EXPECT_EQ(GraphState.DX3, 18);  // 20 cos 30 + 0.5, rounded
    EXPECT_EQ(GraphState.DY3, -10); // -9.5 ties to even
    // The usual top margin of 42 grows by the 10 pixels of depth offset and the lift of 6.
    EXPECT_EQ(GraphState.PlotTop, 42 + 10 + 6);
    EXPECT_EQ(GraphState.PlotBottom, 350 - 12 - 44);
    // Both results fit adding a half and rounding ties to even: 3.5 gives 4, 4.5 gives 4 and 5.5
    // gives 6.
    EXPECT_EQ(ProjectDepth(3, 4, 0), (TPoint{4, 4}));
    EXPECT_EQ(ProjectDepth(4, 5, 0), (TPoint{4, 6}));
}

TEST_F(GraphLayoutTest, ManyXStepsPutLabelsOnTwoRows) {
    Series({1, 2, 3}, {{1, 2, 3}});
    Scales(0);
    Layout(700, 350);
    const int bottom = GraphState.PlotBottom;
    // Changed after the scales were computed, and only the layout is run again, so the lost 12
    // pixels come from the second label row.
    CurGraph.XStep = 11;
    Layout(700, 350);
    EXPECT_EQ(GraphState.LabelRows, 2);
    EXPECT_EQ(GraphState.PlotBottom, bottom - 12);
}

TEST_F(GraphLayoutTest, ZeroSpansAndDamagedLimitsNeverReachTheIntegers) {
    Series({1, 1, 1}, {{4, 4, 4}});
    Scales(0);
    Layout(700, 350);
    // Equal values give a span of 0; the scale is then 0 instead of a division by zero, and points
    // can still be mapped.
    EXPECT_EQ(GraphState.XScale, 0);
    EXPECT_EQ(GraphState.YScale, 0);
    int x = -1, y = -1;
    ASSERT_TRUE(MapPoint(x, y, 1, 4));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, GraphState.PlotH); // the low edge
    EXPECT_FALSE(GraphState.EmptyPlot);

    CurGraph.YManual = 1;
    CurGraph.YLow = -std::numeric_limits<double>::infinity();
    CurGraph.YHigh = std::numeric_limits<double>::quiet_NaN();
    Scales(0);
    // Limits that are not finite empty the plot and leave a span of 0, so they do not spread into
    // the pixel sums.
    EXPECT_TRUE(GraphState.EmptyPlot);
    EXPECT_EQ(GraphState.YSpan, 0);
    EXPECT_FALSE(MapPoint(x, y, std::numeric_limits<double>::infinity(), 1));

    // Huge values are held near the canvas, in 32 bits.
    Layout(10000, 350);
    EXPECT_EQ(RoundPx(1e300), PixelLimit());
    EXPECT_EQ(RoundPx(-1e300), -PixelLimit());
    // The bound must lie beyond 16 bits, or a point on a very wide canvas would be pulled in;
    // 40000.4 passes as 40000.
    EXPECT_GT(PixelLimit(), 32767);
    EXPECT_EQ(RoundPx(std::nan("")), 0);
    EXPECT_EQ(RoundPx(2.5), 2);
    EXPECT_EQ(RoundPx(40000.4), 40000);
}

TEST_F(GraphLayoutTest, DamagedRangesAreClampedToTheSheet) {
    TGraphRange r;
    // A negative first column marks an empty range, so nothing is clamped here.
    EXPECT_FALSE(GraphRangeOf(Range(-1, 0, 4, 4), r));
    // The corners are put in order and then cut to columns 0 to 255 and rows 0 to 8191.
    ASSERT_TRUE(GraphRangeOf(Range(300, 9000, -20, -5), r));
    EXPECT_EQ(r.col1, 0);
    EXPECT_EQ(r.col2, 255);
    EXPECT_EQ(r.row1, 0);
    EXPECT_EQ(r.row2, 8191);
    // Both columns lie to the right of the sheet, so the range is refused instead of being pressed
    // into the last column.
    EXPECT_FALSE(GraphRangeOf(Range(300, 0, 400, 3), r));
}

} // namespace
} // namespace krv::test
