/*
 * Turns the current graph record into the numbers that drawing works with: type flags, axis
 * limits, pixel positions and scale factors, all kept in the shared GraphState. SetTypeFlags comes
 * first, then ComputeScales, then ComputeLayout, as each uses the results before it. MapPoint then
 * converts data values to pixels with those scales. Some results, such as the step counts of
 * logarithmic axes, go back into CurGraph itself, so a caller that wants its record unchanged must
 * save it.
 */
#include "graphs/graph_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/values/addresses.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/functions_stats.h"
#include "engine/values/value_format.h"
#include "graphs/graph_pies.h"
#include "graphs/graph_primitives.h"
#include "platform/canvas.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// Holds the graph measured last: an overlay overwrites the values of its base graph, and nothing
// puts them back.
TGraphState GraphState;

namespace {

// Turns a natural logarithm into a decimal one: ln 1000 = 6.908, times this, is 3.
constexpr double Log10E = 0.4342944819032510;

// The type classes by code.
constexpr bool In(int type, std::initializer_list<int> set) {
    for (int t : set)
        if (t == type) return true;
    return false;
}

void Statistics(const TGraphRange& r, double& mn, double& mx, int32_t& count, double& sum) {
    TRangeRec rec;
    rec.col1 = int16_t(r.col1);
    rec.row1 = int16_t(r.row1);
    rec.col2 = int16_t(r.col2);
    rec.row2 = int16_t(r.row2);
    double sumSq = 0;
    StatFirst = true;
    RangeStatistics(rec, mn, mx, count, sum, sumSq);
}

// A decade count for the byte the record keeps it in.
uint8_t DecadeCount(double span) {
    const double d = span * Log10E + 1e-16;
    // Written as a negation so that a NaN span gives 0 as well.
    if (!(d > 0)) return 0;
    return uint8_t(std::min(255, RoundPx(d)));
}

} // namespace

bool GraphRangeOf(const TRangeRec& r, TGraphRange& out) {
    out = {};
    if (!IsValidRange(r)) return false;
    // The corners are sorted before they are clipped to the sheet. A range wholly outside then
    // ends with its start past its end and is refused, leaving out in its cleared state.
    int c1 = r.col1, c2 = r.col2, r1 = r.row1, r2 = r.row2;
    if (c2 < c1) std::swap(c1, c2);
    if (r2 < r1) std::swap(r1, r2);
    c1 = std::max(c1, 0);
    r1 = std::max(r1, 0);
    c2 = std::min(c2, MaxCols - 1);
    r2 = std::min(r2, MaxRows - 1);
    if (c1 > c2 || r1 > r2) return false;
    out = {r1, c1, r2, c2};
    return true;
}

int PixelLimit() {
    const TGraphState& g = GraphState;
    // Far enough outside the picture for lines to leave it at about the right slope, yet small
    // enough for integer arithmetic. A graph of 800 by 600 gives 4 * 800 + 4096 = 7296.
    return 4 * std::max({g.GraphW, g.GraphH, 256}) + 4096;
}

int RoundPx(double x) {
    // Converting a NaN or an oversized double to int is undefined, so NaN becomes 0 and large
    // values, infinities included, stop at the limit.
    if (std::isnan(x)) return 0;
    const double lim = PixelLimit();
    if (x >= lim) return int(lim);
    if (x <= -lim) return -int(lim);
    return int(std::nearbyint(x)); // the default rounding mode: ties to even
}

// Zero has no logarithm and gives 1.0 instead; the sign of x is dropped.
double LnAbs(double x) { return x == 0 ? 1.0 : std::log(std::fabs(x)); }

double DecadeOf(double x) {
    const double l = LnAbs(std::fabs(x)) * Log10E;
    if (!std::isfinite(l)) return 1.0;
    // Cuts the exponent towards zero after a slack of 0.1, so the result can lie on either side of
    // x: 500 gives 100, 850 gives 1000 and 0.005 gives 0.01. Callers compare it with x and move
    // one decade where needed.
    const double c = l >= 0 ? std::floor(l + 0.1) : -std::floor(std::fabs(l) + 0.1);
    return Power(10, c);
}

void SetTypeFlags() {
    TGraphState& g = GraphState;
    const int t = CurGraph.GraphType;
    // The classes overlap: type 3, for one, is stacked, banded, a bar type and has axes.
    g.Stacked = In(t, {3, 8, 17});
    g.NumericX = In(t, {0, 5, 7, 9, 10, 13});
    g.WithAxes = !In(t, {2, 14, 15});
    g.Circular = In(t, {7, 10});
    g.Banded = In(t, {1, 3, 4, 6, 8, 11, 12});
    g.BarType = In(t, {1, 3, 16, 17});
    g.Is3D = In(t, {11, 12, 14, 15, 16, 17});
    if (!g.Is3D) g.LineKind = In(t, {0, 4, 5, 6, 7, 9, 10});
}

void ComputeScales() {
    TGraphState& g = GraphState;
    TGraphRec& gr = CurGraph;
    const int type = gr.GraphType;
    g.XLog = (gr.AxisFlags & 0x80) != 0;
    g.YLog = (gr.AxisFlags & 0x40) != 0;
    g.XMin = gr.XLow;
    g.XMax = gr.XHigh;
    TGraphRange xr;
    const bool hasX = GraphRangeOf(gr.XRange, xr);
    if (!g.NumericX) {
        // Without numeric X each cell takes a slot one unit wide: 12 cells run from 1 to 13.
        g.XMin = 1;
        g.XMax = double(hasX ? xr.Cells() : 0) + 1;
    }
    // For type 13 the X range holds the heights, so its extremes are needed even when the X limits
    // are manual.
    if ((g.NumericX && !gr.XManual) || type == 13) {
        double mn = 0, mx = 0, sum = 0;
        int32_t count = 0;
        if (hasX) Statistics(xr, mn, mx, count, sum);
        if (type != 13) {
            g.XMax = mx;
            g.XMin = mn;
        } else {
            g.ContourMax = mx;
            g.ContourMin = mn;
        }
    }
    if (type == 13 && !gr.XManual) {
        // The X axis of type 13 counts columns from 0, so five columns run from 0 to 4.
        g.XMax = hasX ? xr.col2 - xr.col1 : 0;
        g.XMin = 0;
    }
    g.XSpan = g.XMax - g.XMin;
    if (g.XLog && g.NumericX) {
        double d = DecadeOf(g.XMax);
        // Widens the limits to whole decades: 0.005 to 500 becomes 0.001 to 1000. The span is then
        // ln 1000000 = 13.8 and the step count 6.
        g.XMax = d < g.XMax ? 10 * d : d;
        d = DecadeOf(g.XMin);
        g.XMin = d > g.XMin ? 0.1 * d : d;
        g.XSpan = LnAbs(SafeDiv(g.XMax, g.XMin));
        gr.XStep = DecadeCount(g.XSpan);
    }

    g.SeriesCount = 0;
    bool first = true;
    double sumMax = 0, sumMin = 0;
    g.PieTotal = 0;
    g.YMin = g.YMax = 0;
    for (int s = 0; s < 6; ++s) {
        TGraphRange sr;
        if (!GraphRangeOf(gr.SeriesRange[s], sr)) continue;
        ++g.SeriesCount;
        double mn = 0, mx = 0, sum = 0;
        int32_t count = 0;
        Statistics(sr, mn, mx, count, sum);
        sumMax += mx;
        sumMin += mn;
        if (type == 5) {
            // Type 5 reaches the total of its series: 3, 4 and 5 need a top of 12.
            mx = sum;
            g.YMin = 0;
        }
        if (first) {
            // Only the first usable series sets the total, and without axes it alone sets the Y
            // limits too.
            g.PieTotal = g.WithAxes ? sum : PieShareTotal(xr, sr);
            g.YMax = mx;
            g.YMin = mn;
            first = false;
        } else if (g.WithAxes) {
            g.YMax = std::max(g.YMax, mx);
            g.YMin = std::min(g.YMin, mn);
        }
    }
    if (g.Stacked) {
        // Adding up the maxima leaves room even if they all fall in the same place: 10, 20 and 5
        // give 35.
        g.YMax = sumMax;
        g.YMin = sumMin;
    }
    // Bars and areas are lengths from 0: a scale without 0 would misstate them.
    if ((g.BarType || type == 8) && !g.YLog) {
        g.YMin = std::min(g.YMin, 0.0);
        g.YMax = std::max(g.YMax, 0.0);
    }
    // Manual limits come after the rule about 0 and so override it; the row count of type 13 below
    // overrides them in turn.
    if (gr.YManual) {
        g.YMax = gr.YHigh;
        g.YMin = gr.YLow;
    }
    if (type == 13) {
        g.YMax = hasX ? xr.row2 - xr.row1 : 0;
        g.YMin = 0;
    }
    g.YSpan = g.YMax - g.YMin;
    if (g.YLog && g.WithAxes) {
        double d = DecadeOf(g.YMax);
        // One percent of tolerance spares a nearly empty decade: 1005 stays at 1000, while 500
        // goes up to 1000.
        g.YMax = 1.01 * d >= g.YMax ? d : 10 * d;
        d = DecadeOf(g.YMin);
        g.YMin = 1.01 * g.YMin >= d ? d : 0.1 * d;
        g.YSpan = LnAbs(SafeDiv(g.YMax, g.YMin));
        gr.YStep = DecadeCount(g.YSpan);
    }
    // Limits from a damaged record or overflowing sums: nothing to plot.
    g.EmptyPlot = false;
    // The spans are checked too, since two finite limits can overflow when subtracted. Zeros keep
    // the layout arithmetic finite.
    for (double* v : {&g.XMin, &g.XMax, &g.XSpan, &g.YMin, &g.YMax, &g.YSpan}) {
        if (!std::isfinite(*v)) {
            *v = 0;
            g.EmptyPlot = true;
        }
    }
}

void ComputeLayout(TCanvas& canvas, int width, int height) {
    TGraphState& g = GraphState;
    const TGraphRec& gr = CurGraph;
    g.GraphW = width;
    g.GraphH = height;
    // The factor is 1/350, so sizes in the record grow with the height: at 700 pixels the unit is
    // 2 and a text size of 12 becomes 24 pixels.
    g.LayoutUnit = height * 0.002857142857142857;
    const double unit = g.LayoutUnit;
    g.Gap3 = RoundPx(3 * unit);
    if (g.Is3D) {
        g.Depth3D = RoundPx(20 * unit);
        g.Lift3D = RoundPx(6 * unit);
        // The projected far corner gives the shift from the front face to the back wall.
        const TPoint p = ProjectDepth(0, 0, g.Depth3D);
        g.DX3 = p.x;
        g.DY3 = p.y;
    } else {
        g.Depth3D = g.Lift3D = g.DX3 = g.DY3 = 0;
    }
    for (int i = 1; i <= 7; ++i)
        g.TextPx[i] = RoundPx(gr.TextSize[i - 1] * unit);
    SetGraphFont(canvas, 4);
    const int hg = canvas.TextHeight(QStringLiteral("Hg"));
    SetGraphFont(canvas, 5);
    std::string label;
    FormatValue(2, gr.YFormat, label, gr.YHigh);
    // Y labels get the width of the formatted upper limit and three more digits, at both sides of
    // the plot.
    g.LabelW = canvas.TextWidth(label + "000");
    g.PlotLeft = g.LabelW + hg + g.Lift3D;
    g.PlotRight = g.GraphW - g.LabelW - g.DX3 - g.Lift3D;
    // Leaves room for the vertical title that an overlay draws at the right.
    if (MergeGraphIndex != 0) g.PlotRight -= hg;
    g.PlotTop = (g.TextPx[1] + g.TextPx[2]) * SheetZoom / 100 - g.DY3 + g.Lift3D;
    g.LabelRows = gr.XStep > 10 ? 2 : 1;
    // Room below the plot goes to the X labels, the third title at one and a half heights, and the
    // legend row. With text heights 20, 24 and 20, one label row, zoom 100 and no lift, that is 76
    // pixels.
    g.PlotBottom = g.GraphH - 2 * g.Lift3D -
                   (g.TextPx[5] * g.LabelRows + (3 * g.TextPx[3]) / 2 + g.TextPx[7]) * SheetZoom / 100;
    g.PlotW = g.PlotRight - g.PlotLeft;
    g.PlotH = g.PlotBottom - g.PlotTop;
    g.CentreX = (g.PlotRight + g.PlotLeft) / 2;
    g.CentreY = (g.PlotTop + g.PlotBottom) / 2;
    SetRotation(g.CentreX, g.CentreY);
    // An empty span gets scale 0, which puts all values at one position instead of dividing by
    // zero. On a logarithmic axis the scale is pixels per unit of natural logarithm.
    g.YScale = std::fabs(g.YSpan) > 0 ? SafeDiv(g.PlotH, g.YSpan) : 0;
    g.XScale = std::fabs(g.XSpan) > 0 ? SafeDiv(g.PlotW, g.XSpan) : 0;
    // One number holds both counts, X in the low byte and Y above it: 0x0A05 means 5 and 10.
    CurGraph.XDivisions = CurGraph.Divisions & 0xFF;
    CurGraph.YDivisions = CurGraph.Divisions >> 8;
    g.TickLen = 0;
}

bool MapPoint(int& px, int& py, double x, double y) {
    const TGraphState& g = GraphState;
    double xmin = g.XMin, ymin = g.YMin;
    if (g.XLog && g.NumericX) {
        x = LnAbs(x);
        xmin = LnAbs(xmin);
    }
    if (g.YLog) {
        y = LnAbs(y);
        ymin = LnAbs(ymin);
    }
    const double fx = (x - xmin) * g.XScale;
    // Pixels count down from the top of the plot area, not of the canvas. With PlotH 400 and Y
    // from 0 to 100, the value 25 maps to 400 - 25 * 4 = 300.
    const double fy = g.PlotH - (y - ymin) * g.YScale;
    // A value that cannot be placed returns false and leaves px and py untouched.
    if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    px = RoundPx(fx);
    py = RoundPx(fy);
    return true;
}

} // namespace krv
