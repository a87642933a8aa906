/*
 * Turns the points of a pie series and the cells of a contour matrix into shapes on the canvas.
 * The series walk leaves each point in Walk; a flat slice is painted at once, while slices of the
 * turned 3-D types are only recorded in PieSlices and painted together when the walk has ended.
 * SliceEnd carries the angle from one slice to the next, so it has to be zero when a series
 * starts. A contour cell becomes four corner levels, and a recursive fill paints the parts of it
 * that fall in the current band.
 */
#include "graphs/graph_pies.h"

#include <algorithm>
#include <cmath>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/files/graph_record.h"
#include "engine/values/value_format.h"
#include "graphs/graph_axes.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_primitives.h"
#include "graphs/graph_series.h"

namespace krv {

double SliceEnd = 0;
std::vector<TPieSlice> PieSlices;
int ContourBandLow = 0, ContourBandHigh = 0;

namespace {

constexpr double TwoPi = 2 * M_PI;

// Angles are in radians and R is in pixels; e is the outward shift in percent of R.
struct TSlice {
    double start = 0, end = 0, fraction = 0;
    int e = 0, R = 0;
    TColor colour = 0;
};

// The common part of both pie plotters; false when the slice is not drawn.
bool NextSlice(TSlice& sl) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    // An all-zero pie has no slices; negative values take no angle.
    if (!(g.PieTotal > 0)) return false;
    sl.fraction = SafeDiv(w.CurYValue, g.PieTotal);
    // DrawSliceLabel later prints this share, so the X value of the walk is replaced here.
    w.CurXValue = sl.fraction;
    sl.start = SliceEnd;
    // A value of 50 in a total of 200 has the share 0.25 and takes a quarter turn. The upper bound
    // keeps summed rounding errors from passing the full circle.
    sl.end = std::min(sl.start + std::max(0.0, sl.fraction) * TwoPi, TwoPi);
    // The angle moves on even if the shift below rejects the slice, so the slices after it keep
    // their places.
    SliceEnd = sl.end;
    sl.R = RoundPx(g.PlotH * 0.5);
    // DrawSeries walks series 3 and 2 before series 1, so the colours and shifts are already
    // stored when the slices are drawn.
    sl.e = PointLevelAt(w.PointIndex);
    const int i = w.PointIndex;
    const uint32_t own = PointColourAt(i);
    // A stored colour of 0 means none was given. PointIndex starts at 1, so slice 1 takes entry 0
    // and slice 17 takes it again.
    sl.colour = own ? own : PieColours[(i - 1) % 16];
    return sl.end > sl.start && sl.e >= 0 && sl.e <= 100;
}

int HatchOfSlice(int i) { return CurGraph.Hatch[(i - 1) % 6]; }

int Cos(double r, double a) { return RoundPx(r * std::cos(a)); }
int Sin(double r, double a) { return RoundPx(r * std::sin(a)); }

int Degrees(double a) { return RoundPx(a * 180 / M_PI); }

// Neighbours share the same radian angle and so round to the same degree, which leaves no gap
// between them. Slices beyond MaxPieSlices are dropped. A slice from 0 to 90 degrees has its
// middle at 45 and stores 71 for both sine and cosine.
void RecordSlice(double a0, double a1, int e, TColor colour) {
    if (int(PieSlices.size()) >= MaxPieSlices) return;
    TPieSlice p;
    p.start = Degrees(a0);
    p.end = Degrees(a1);
    p.explosion = e;
    const double mid = (p.start + p.end) / 2.0 * M_PI / 180;
    p.cos100 = Cos(100, mid);
    p.sin100 = Sin(100, mid);
    p.colour = colour;
    PieSlices.push_back(p);
}

// Twice the signed area of a screen polygon; negative faces the viewer.
int64_t SignedArea(const std::vector<TPoint>& p) {
    int64_t sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPoint& a = p[i];
        const TPoint& b = p[(i + 1) % p.size()];
        // The products are widened before multiplying so that they cannot overflow. The corners
        // (0,0), (0,10), (10,10), (10,0) give -200.
        sum += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    return sum;
}

// The order of the corners decides visibility: listing a face the other way round would show it
// from its other side. Faces seen edge-on have no area and are skipped.
void VisibleFace(TCanvas& canvas, const std::vector<TPoint>& face) {
    if (SignedArea(face) < 0) canvas.Polygon(face);
}

} // namespace

// n counts X cells column by column, the missing ones too, because SeriesPosition finds the
// partner cell from it. With three X rows, n = 4 is the second row of the second series column.
double PieShareTotal(const TGraphRange& xr, const TGraphRange& sr) {
    double total = 0;
    int64_t n = 0;
    for (int col = xr.col1; col <= xr.col2; ++col)
        for (int row = xr.row1; row <= xr.row2; ++row, ++n) {
            int srow = 0, scol = 0;
            if (!FindCell(row, col) || !SeriesPosition(sr, xr.Rows(), n, srow, scol)) continue;
            const PoolRef sc = FindCell(srow, scol);
            if (sc && IsValueCell(sc) && CellNumber(sc) > 0) total += CellNumber(sc);
        }
    return total;
}

void DrawSliceLabel(TCanvas& canvas, int x, int y, int cx, int cy) {
    canvas.SetBrush(TBrush::Clear());
    std::string text, value;
    CellLabelText(Walk.XCell, false, text);
    FormatValue(7, CurGraph.YFormat, value, Walk.CurXValue);
    text += " (" + value + ")";
    if (text.size() > 80) text.resize(80);
    if (x < cx) x -= canvas.TextWidth(text + "X");
    if (y < cy) y -= canvas.TextHeight();
    DrawTextAt(canvas, text, x, y);
}

void PlotPieSlice(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    TSlice sl;
    if (!NextSlice(sl)) return;
    const int i = w.PointIndex;
    const double mid = (sl.start + sl.end) / 2;
    // A shift of 20 at a radius of 150 moves the slice 30 pixels along its middle angle.
    const int off = sl.e * sl.R / 100;
    const int cx = g.CentreX + Cos(off, mid), cy = g.CentreY - Sin(off, mid);
    canvas.SetBkColor(Palette16[(i + 1) % 16]);
    canvas.SetBkMode(TBkMode::Opaque);
    canvas.SetBrush(BrushFill(HatchOfSlice(i), sl.colour, Palette16[(i + 1) % 16]));
    TPen pen = canvas.Pen();
    pen.style = TPenStyle::Solid;
    canvas.SetPen(pen);
    const int R = sl.R;
    const TPoint from{cx + Cos(R, sl.start), cy - Sin(R, sl.start)}, to{cx + Cos(R, sl.end), cy - Sin(R, sl.end)};
    // A full pie also has equal end points and must still reach Pie, so the angle is tested as
    // well.
    if (from == to && sl.end - sl.start < M_PI)
        // Thinner than a pixel at the rim: equal end points would fill the whole circle.
        canvas.Line(cx, cy, from.x, from.y);
    else
        canvas.Pie({cx - R, cy - R, cx + R, cy + R}, from, to);
    canvas.SetBkMode(TBkMode::Transparent);
    // CollectLabel reads this point after the slice is plotted and places the data label there.
    w.CurPoint = {cx + Cos(0.75 * R, mid), cy - Sin(0.75 * R, mid)};
    const int hY = canvas.TextHeight(QStringLiteral("Y"));
    DrawSliceLabel(canvas, cx + Cos(R + hY, mid), cy - Sin(R + hY, mid), cx, cy);
}

void Plot3DPieSlice(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    TSlice sl;
    if (!NextSlice(sl)) return;
    const double mid = (sl.start + sl.end) / 2;
    const int R = sl.R;
    w.CurPoint = {g.CentreX + Cos(0.75 * R, mid), g.CentreY - Sin(0.75 * R, mid)};
    // A slice of more than half a turn is recorded as two, each sorted by its own middle angle; it
    // uses two of the MaxPieSlices places.
    if (sl.end - sl.start > M_PI) {
        RecordSlice(sl.start, mid, sl.e, sl.colour);
        RecordSlice(mid, sl.end, sl.e, sl.colour);
    } else {
        RecordSlice(sl.start, sl.end, sl.e, sl.colour);
    }
    const int off = sl.e * R / 100;
    const int hY = canvas.TextHeight(QStringLiteral("Y"));
    // Draw3DPies ends its leader line at 5/4 of the radius on the top face, R / 8 high; the label
    // starts one text height further out.
    const double C = hY + (5 * R) / 4;
    const TRotated p =
        RotatePoint3D(Cos(off, mid) + RoundPx(std::cos(mid) * C), -Sin(off, mid) - RoundPx(std::sin(mid) * C), R / 8);
    const TPoint at = RotatedScreen(p);
    DrawSliceLabel(canvas, at.x, at.y, g.CentreX, g.CentreY);
}

void Draw3DPies(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    std::stable_sort(PieSlices.begin(), PieSlices.end(),
                     [](const TPieSlice& a, const TPieSlice& b) { return a.sin100 > b.sin100; });
    const int R = RoundPx(g.PlotH * 0.5);
    const int T = R / 8;
    // The hole is a percentage of the radius. At 0 the inner rim shrinks to the tip, and its wall
    // faces have no area.
    const int hole = CurGraph.GraphType == 15 ? 50 : 0;
    SetRotation(g.CentreX, g.CentreY);
    auto screen = [](int x, int y, int z) { return RotatedScreen(RotatePoint3D(x, y, z)); };
    for (const TPieSlice& sl : PieSlices) {
        const TColor side = Shade34(sl.colour);
        const double a0 = sl.start * M_PI / 180, a1 = sl.end * M_PI / 180;
        const double mid = (a0 + a1) / 2;
        const int off = sl.explosion * R / 100;
        const int ox = Cos(off, mid), oy = -Sin(off, mid);
        // One step covers about 6 degrees, so 90 degrees take 15 steps. At least two are needed to
        // keep the first and last step apart.
        const int f = std::max(2, RoundPx((sl.end - sl.start) / 6.0));
        const int r34 = 3 * R / 4, r54 = 5 * R / 4;
        const TPoint lead1 = screen(Cos(r34, mid) + ox, oy - Sin(r34, mid), T);
        const TPoint lead2 = screen(Cos(r54, mid) + ox, oy - Sin(r54, mid), T);
        std::vector<TPoint> TopPoints;
        TPoint pIT, pIB, pOB, pOT;
        for (int j = 0; j <= f; ++j) {
            const double a = a0 + (a1 - a0) * j / f;
            const int xo = ox + Cos(R, a), yo = oy - Sin(R, a);
            const int xi = ox + (xo - ox) * hole / 100, yi = oy + (yo - oy) * hole / 100;
            const TPoint IT = screen(xi, yi, T), IB = screen(xi, yi, -T), OB = screen(xo, yo, -T),
                         OT = screen(xo, yo, T);
            canvas.SetPen({clBlack, 1, TPenStyle::Clear});
            canvas.SetBrush(TBrush::Solid(side));
            if (j > 0) {
                VisibleFace(canvas, {pOB, OB, OT, pOT});
                VisibleFace(canvas, {pIT, IT, IB, pIB});
            }
            if (j == 0) {
                // The two cut faces look in opposite directions, so their corners are listed in
                // opposite order.
                VisibleFace(canvas, {IT, IB, OB, OT});
                TopPoints.push_back(IT);
                TopPoints.push_back(OT);
            } else if (j == f) {
                VisibleFace(canvas, {OT, OB, IB, IT});
                if (TopPoints.size() < MaxTopPoints) TopPoints.push_back(OT);
                if (TopPoints.size() < MaxTopPoints) TopPoints.push_back(IT);
            } else if (TopPoints.size() + 2 <= MaxTopPoints) {
                TopPoints.push_back(OT);
                // Inner points go in at the front and outer ones at the back, so the list runs
                // once around the outline without crossing itself.
                TopPoints.insert(TopPoints.begin(), IT);
            }
            pIT = IT;
            pIB = IB;
            pOB = OB;
            pOT = OT;
        }
        // The top is painted after the walls so that it covers their upper edges.
        canvas.SetBrush(TBrush::Solid(sl.colour));
        canvas.Polygon(TopPoints);
        canvas.SetPen({clBlack});
        canvas.Line(lead1.x, lead1.y, lead2.x, lead2.y);
    }
    PieSlices.clear();
}

void DrawContourCell(TCanvas& canvas, int r1, int c1, int r2, int c2, int row, int col) {
    const TGraphState& g = GraphState;
    const int W = c2 - c1, H = r2 - r1;
    if (W < 1 || H < 1) return;
    // Cell sizes are kept in eighths of a pixel to limit rounding drift. A plot 300 wide with 7
    // cells gives 342, and the fourth column starts at 1026 / 8 = 128 instead of 3 * 42 = 126.
    const int cw = g.PlotW * 8 / W, ch = g.PlotH * 8 / H;
    const int ox = cw * (col - c1), oy = ch * (row - r1);
    const double span = g.ContourMax - g.ContourMin;
    if (!(span > 0)) {
        // A flat matrix has one level: the first band's colour everywhere.
        canvas.SetPen({clBlack, 1, TPenStyle::Clear});
        canvas.SetBrush(TBrush::Solid(Palette16[1]));
        const int left = g.PlotLeft + ox / 8, top = g.PlotTop + oy / 8;
        canvas.Rectangle({left, top, left + cw / 8 + 1, top + ch / 8 + 1});
        canvas.SetPen({clBlack});
        return;
    }
    // Scales a value to 0..200: with a range of 10 to 30, the value 15 gives 50. A missing cell
    // counts as the value 0.
    auto level = [&](int r, int c) {
        const PoolRef p = FindCell(r, c);
        const double v = p ? CellNumber(p) : 0;
        const double l = (v - g.ContourMin) * 200 / span;
        return std::isfinite(l) ? std::clamp(RoundPx(l), 0, 200) : 0;
    };
    const int tl = level(row, col), bl = level(row + 1, col), tr = level(row, col + 1), br = level(row + 1, col + 1);
    canvas.SetPen({clBlack, 1, TPenStyle::Clear});
    constexpr int n = 4, step = 200 / n;
    int lo = 0;
    for (int m = 1; m <= n + 1; ++m) {
        canvas.SetBrush(TBrush::Solid(Palette16[(m - 1) % 6 + 1]));
        ContourBandLow = lo;
        ContourBandHigh = lo + step;
        FillContourPatch(canvas, tl, bl, tr, br, g.PlotLeft + ox / 8, g.PlotTop + oy / 8, cw / 8, ch / 8);
        lo += step;
    }
    canvas.SetPen({clBlack});
}

// A patch wholly inside the band is filled and one wholly outside is left; a mixed one is split in
// four with averaged corner levels. Halves are rounded up, so a width of 5 gives two overlapping
// 3s, and sizes still shrink to 1, where the recursion ends.
void FillContourPatch(TCanvas& canvas, int tl, int bl, int tr, int br, int left, int top, int width, int height) {
    if (width < 2 && height < 2) return;
    const int lo = std::min({tl, bl, tr, br}), hi = std::max({tl, bl, tr, br});
    if (ContourBandHigh <= lo || ContourBandLow >= hi) return;
    if (lo < ContourBandLow || hi > ContourBandHigh) {
        const int w2 = (width + 1) / 2, h2 = (height + 1) / 2;
        const int l = (tl + bl) / 2, t = (tl + tr) / 2, r = (tr + br) / 2, b = (bl + br) / 2;
        const int c = (tl + bl + tr + br + 2) / 4;
        FillContourPatch(canvas, tl, l, t, c, left, top, w2, h2);
        FillContourPatch(canvas, l, bl, c, b, left, top + h2, w2, h2);
        FillContourPatch(canvas, t, c, tr, r, left + w2, top, w2, h2);
        FillContourPatch(canvas, c, b, r, br, left + w2, top + h2, w2, h2);
        return;
    }
    canvas.Rectangle({left, top, left + width + 1, top + height + 1});
}

} // namespace krv
