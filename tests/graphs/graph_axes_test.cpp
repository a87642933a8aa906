// The scale labels: one for an axis of no span, labels that fit beside the
// plot whatever the values, and no more labels than the axis has pixels.
#include "graphs/graph_axes.h"

#include <climits>

#include "graph_fixture.h"

namespace krv::test {
namespace {

class GraphAxesTest : public GraphTest {
protected:
    static std::vector<THitRegion> Regions(int id) {
        std::vector<THitRegion> out;
        for (const THitRegion& r : HitRegions)
            if (r.id == id) out.push_back(r);
        return out;
    }
};

TEST_F(GraphAxesTest, AYAxisOfNoSpanDrawsOneLabel) {
    struct Case {
        const char* what;
        int type;
        std::vector<double> values;
        uint8_t axisFlags;
        bool manual = false; // from 5 to 5
    } cases[] = {
        {"a flat line", 4, {7, 7, 7}, 0},
        {"bars of 0", 1, {0, 0, 0}, 0},
        {"a flat line on a logarithmic axis", 4, {100, 100, 100}, 0x40},
        {"a manual scale of no span", 4, {1, 2, 3}, 0, true},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        Series({1, 2, 3}, {k.values});
        CurGraph.GraphType = uint8_t(k.type);
        CurGraph.AxisFlags = k.axisFlags;
        CurGraph.YManual = k.manual;
        CurGraph.YLow = CurGraph.YHigh = 5;
        Draw(500, 300);
        EXPECT_EQ(Count(14), 1) << k.what;
    }
}

TEST_F(GraphAxesTest, YLabelsFitBesideThePlot) {
    struct Case {
        const char* what;
        std::vector<double> values;
        TFormatCode format;
    } cases[] = {
        {"1e300, fixed", {1e300, 5e299, 2e299}, 0x01},
        {"-1e300 to 1e300, fixed", {1e300, -1e300, 0}, 0x02},
        {"1e15, comma", {1e15, 2e15, 3e15}, 0x42},
        {"1e20, currency", {1e20, 2e20, 3e20}, 0x22},
        {"ordinary values", {10, 30, 50}, 0x01},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        Series({1, 2, 3}, {k.values});
        CurGraph.GraphType = 4;
        CurGraph.YFormat = k.format;
        Draw(500, 300);
        const std::vector<THitRegion> labels = Regions(14);
        EXPECT_EQ(labels.size(), 5u) << k.what;
        for (const THitRegion& r : labels) {
            EXPECT_GE(r.a, 0) << k.what;
            EXPECT_LE(r.c, GraphState.PlotLeft) << k.what;
        }
    }
    // Ordinary values keep the axis's format: "50.0" and its blank.
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    SetGraphFont(c, 5);
    const THitRegion top = Regions(14).front(); // the first drawn: the highest value
    EXPECT_EQ(top.c - top.a, c.TextWidth(std::string("50.0 ")));
}

TEST_F(GraphAxesTest, AnAxisDrawsNoMoreLabelsThanItHasPixels) {
    struct Case {
        const char* what;
        int type;
        TRangeRec x;
        int cells;
    } cases[] = {
        {"a damaged record over the whole sheet", 255, Range(0, 0, 255, 8191), 3000},
        {"a line over a whole column", 4, Range(0, 0, 0, 8191), 8192},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        ResetGraphSettings();
        for (int row = 0; row < k.cells; ++row) {
            PutCellNumber(row, 0, row);
            PutCellNumber(row, 1, row % 7);
        }
        CurGraph.GraphType = uint8_t(k.type);
        CurGraph.XRange = k.x;
        CurGraph.SeriesRange[0] = Range(1, 0, 1, k.cells - 1);
        Draw(400, 250);
        EXPECT_GT(Count(13), 0) << k.what;
        EXPECT_LE(Count(13), GraphState.PlotW) << k.what;
    }
}

// Category labels closer than a blank's width to the one before them in
// their row are left out, so that many categories stay readable rather than
// one band, or one string of digits, at every size of the graph.
TEST_F(GraphAxesTest, XLabelsThatDoNotFitAreLeftOut) {
    struct Case {
        const char* what;
        int type;
        int cells;
    } cases[] = {{"a line of 8192 categories", 4, 8192}, {"bars of 8192", 1, 8192}, {"a line of 40", 4, 40},
                 {"bars of 3", 1, 3}};
    const struct {
        int w, h;
    } sizes[] = {{400, 250}, {640, 480}, {1300, 1000}};
    for (const Case& k : cases)
        for (const auto& size : sizes) {
            const std::string what = std::string(k.what) + " at " + std::to_string(size.w);
            FreeAllCells();
            ResetGraphSettings();
            for (int row = 0; row < k.cells; ++row) {
                PutCellNumber(row, 0, 1000 + row);
                PutCellNumber(row, 1, row % 7);
            }
            CurGraph.GraphType = uint8_t(k.type);
            CurGraph.XRange = Range(0, 0, 0, k.cells - 1);
            CurGraph.SeriesRange[0] = Range(1, 0, 1, k.cells - 1);
            Draw(size.w, size.h);
            // A blank in the scale labels' font of this drawing.
            QImage scratch(8, 8, QImage::Format_RGB32);
            TCanvas c(&scratch);
            SetGraphFont(c, 5);
            const int blank = c.TextWidth(std::string_view(" "));
            ASSERT_GT(blank, 0) << what;
            std::vector<THitRegion> labels = Regions(13);
            ASSERT_FALSE(labels.empty()) << what;
            if (k.cells <= 3) {
                EXPECT_EQ(labels.size(), size_t(k.cells)) << what; // room for all
            }
            if (k.cells == 8192) {
                EXPECT_GT(labels.size(), size_t(2)) << what;
            }
            // Labels are drawn left to right: each stands a blank or more right of the last in its row.
            int closest = INT_MAX;
            size_t at = 0;
            for (size_t i = 0; i < labels.size(); ++i)
                for (size_t j = i + 1; j < labels.size(); ++j) {
                    const THitRegion &a = labels[i], &b = labels[j];
                    if (a.b == b.b && b.a - a.c < closest) closest = b.a - a.c, at = j;
                }
            EXPECT_GE(closest, blank) << what << ": label " << at << " stands " << closest
                                      << " pixels from one before it";
        }
}

} // namespace
} // namespace krv::test
