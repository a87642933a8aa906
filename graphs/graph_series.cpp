#include "graphs/graph_series.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "engine/store/cell_store.h"
#include "engine/files/graph_record.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "graphs/graph_axes.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_pies.h"
#include "graphs/graph_primitives.h"

namespace krv {

TSeriesWalk Walk;

bool SeriesPosition(const TGraphRange& sr, int xRows, int64_t n, int& row, int& col) {
    const int64_t r = sr.row1 + n % xRows, c = sr.col1 + n / xRows;
    if (r > sr.row2 || c > sr.col2) return false;
    row = int(r);
    col = int(c);
    return true;
}

int32_t PointLevelAt(int i) { return i >= 0 && i < MaxPointLevels ? Walk.PointLevel[i] : 1; }
void SetPointLevel(int i, int32_t v) {
    if (i >= 0 && i < MaxPointLevels) Walk.PointLevel[i] = v;
}
uint32_t PointColourAt(int i) { return i >= 0 && i < MaxPointLevels ? Walk.PointColour[i] : 1; }
void SetPointColour(int i, uint32_t v) {
    if (i >= 0 && i < MaxPointLevels) Walk.PointColour[i] = v;
}

namespace {

int Thickness(int s) { return std::clamp<int>(CurGraph.Thickness[s - 1], 1, 5); }

TPen SeriesPen(int s) { return {FillColour(s), Thickness(s), TPenStyle::Solid, TPenMode::Copy}; }

// The back-plane shift of lines and symbols of 3-D types.
TPoint LineShift() {
    const TGraphState& g = GraphState;
    return g.Is3D && !g.Circular ? TPoint{g.DX3, g.DY3} : TPoint{};
}

void FlushArea(TCanvas& canvas, int s) {
    auto& pts = Walk.AreaPoints;
    if (pts.size() * 2 > 2) {
        std::vector<TPoint> poly;
        poly.reserve(pts.size() * 2 + 1);
        for (auto it = pts.rbegin(); it != pts.rend(); ++it) poly.push_back(it->first);
        for (const auto& p : pts) poly.push_back(p.second);
        poly.push_back(pts.back().first);
        canvas.SetPen({clBlack});
        FillPolygonHatched(canvas, poly, s);
    }
    pts.clear();
}

void StripSegment(TCanvas& canvas, int s) {
    const TGraphState& g = GraphState;
    const int n = std::max(1, g.SeriesCount);
    const int a = g.DX3 / n, l = -g.DY3 / n, f = (s - 1) * g.DX3 / n, d = (1 - s) * g.DY3 / n;
    const TPoint p = Walk.PrevPoint, c = Walk.CurPoint;
    // Points closer than a pixel give the strip just drawn again.
    if (Walk.StripDrawn && Walk.StripFrom == p && Walk.StripTo == c) return;
    Walk.StripDrawn = true;
    Walk.StripFrom = p;
    Walk.StripTo = c;
    canvas.SetBrush(TBrush::Solid(Shade34(Palette16[(8 + s) & 15])));
    canvas.SetPen(SeriesPen(s));
    canvas.Polygon({{p.x + f, p.y + d}, {p.x + f + a, p.y + d - l}, {c.x + f + a, c.y + d - l}, {c.x + f, c.y + d}});
}

void FlushWall(TCanvas& canvas, int s) {
    const TGraphState& g = GraphState;
    auto& pts = Walk.WallPoints;
    if (pts.size() > 1) {
        Walk.StripDrawn = false;
        std::vector<TPoint> poly = pts;
        poly.push_back({pts.back().x, pts.front().y});
        canvas.SetPen({clBlack});
        FillPolygonHatched(canvas, poly, s);
        const TPoint last = pts.back();
        PolyPoints.clear();
        AddProjectedPoint(last.x, Walk.BaseY, 0);
        AddProjectedPoint(last.x, last.y, 0);
        AddProjectedPoint(last.x, last.y, g.Depth3D);
        AddProjectedPoint(last.x, Walk.BaseY, g.Depth3D);
        canvas.SetBrush(TBrush::Solid(clRed));
        canvas.Polygon(PolyPoints);
    }
    pts.clear();
}

// DrawBar once the series' fill style is set.
void DrawBarFaces(TCanvas& canvas, int s, const TRect& bar) {
    const TGraphState& g = GraphState;
    const int left = bar.left, y = bar.top, right = bar.right, bottom = bar.bottom;
    canvas.Polygon({{left, bottom}, {left, y}, {right, y}, {right, bottom}});
    canvas.SetBkMode(TBkMode::Transparent);
    if (!g.Is3D) return;
    const TColor fill = FillColour(s);
    PolyPoints.clear();
    AddProjectedPoint(right, bottom, 0);
    AddProjectedPoint(right, y, 0);
    AddProjectedPoint(right, y, g.Depth3D);
    AddProjectedPoint(right, bottom, g.Depth3D);
    canvas.SetBrush(TBrush::Solid(ScaleColour(fill, 50)));
    canvas.Polygon(PolyPoints);
    PolyPoints.clear();
    AddProjectedPoint(left, y, 0);
    AddProjectedPoint(left, y, g.Depth3D);
    AddProjectedPoint(right, y, g.Depth3D);
    AddProjectedPoint(right, y, 0);
    canvas.SetBrush(TBrush::Solid(ScaleColour(fill, 33)));
    canvas.Polygon(PolyPoints);
}

// What of a 3-D bar still shows once the next bar is drawn over it.
struct TBarCover {
    bool hidden = false;  // nothing: the next bar sets every pixel this one sets
    int rowsEnd = 0;      // else the rows above this one,
    bool further = false; // and when the next bar stands further on:
    int baseFrom = 0;     // the rows from this one on,
    int columnsEnd = 0;   // and left of this column the rows between
};

// The next bar on the same base differs from this one at its top and, a
// column or more further on, at its front box and its side face's left
// edge. Every corner that depends on a top lies within a row of it
// (ProjectDepth rounds), so from two rows below the lower top both bars
// cross each row with the same edges. In the same place they set the same
// pixels there; further on, down to the rows of the base's back corners,
// the next side face fills from its left edge to its back edge, which
// reaches at least as far as this bar's.
// Both rasterizers work in whole pixels from whole-pixel corners, so a bar
// in the same place whose corners all lie the same whole rows lower sets
// the next one's pixels moved down: in every column rows that the next,
// taller one sets from its top edge to its base.
std::optional<TBarCover> CoverByNext(TCanvas& canvas, const TRect& bar, const TRect& next) {
    const TGraphState& g = GraphState;
    const int D = g.Depth3D;
    auto row = [](int y, int d) { return ProjectDepth(0, y, d).y; };
    auto column = [](int x, int d) { return ProjectDepth(x, 0, d).x; };
    if (!g.Is3D || bar.Width() != next.Width() || bar.bottom != next.bottom || bar.top > bar.bottom ||
        next.top > next.bottom || next.left < bar.left)
        return std::nullopt;
    TBarCover c;
    c.rowsEnd = std::max(bar.top, next.top) + 2;
    if (next.left == bar.left) {
        const int down = row(bar.top, 0) - row(next.top, 0);
        // A clear front box sets only its outline, which the next box would not cover.
        const bool solidFront = bar.Width() == 0 || !canvas.Brush().IsClear();
        c.hidden = solidFront && next.top < bar.top && down >= 1 && row(bar.top, D) - row(next.top, D) == down &&
                   c.rowsEnd < row(bar.bottom, D);
        return c;
    }
    c.further = true;
    c.baseFrom = row(bar.bottom, D) - 1;
    c.columnsEnd = column(next.right, 0) + 1;
    if (c.rowsEnd >= c.baseFrom || c.columnsEnd > column(bar.right, D) || column(next.right, D) < column(bar.right, D))
        return std::nullopt;
    return c;
}

enum class TBarPart { Top, Middle, Base };

// Draws a part of a 3-D bar (the canvas clipped to it) from a copy of
// another bar's; false when it has to be drawn. Bars whose side face Qt
// fills look alike at the top, in the rows between their corners and at
// the base whatever their height: both rasterizers work in whole pixels
// from whole-pixel corners, and Qt's outline joins only neighbouring edges.
// So each part of one tall bar of each shape (its corners rounding as this
// one's), drawn once on a transparent image, stands for the others.
bool DrawBarPart(TCanvas& canvas, int s, const TRect& bar, TBarPart part, const TBarCover& cover) {
    const TGraphState& g = GraphState;
    const int D = g.Depth3D, W = bar.Width();
    constexpr int Band = 16, Middle = 1024, Tall = 4096;
    const int baseRow = ProjectDepth(0, bar.bottom, D).y;
    // Only bars of no width: their front box and top face are outlines
    // alone, drawn from whole pixels (a wider top face is filled in
    // fractions, and a pattern is fixed to the device origin, not to the bar).
    if (W != 0 || cover.rowsEnd - bar.top > Band || cover.rowsEnd + 2 >= baseRow ||
        (part == TBarPart::Middle && cover.baseFrom - cover.rowsEnd > Middle))
        return false;
    const TBrush front = canvas.Brush();
    canvas.SetBrush(TBrush::Solid(ScaleColour(FillColour(s), 50)));
    const bool qtFills = !canvas.FillsPolygon({ProjectDepth(bar.right, bar.bottom, 0), ProjectDepth(bar.right, bar.top, 0),
                                               ProjectDepth(bar.right, bar.top, D), ProjectDepth(bar.right, bar.bottom, D)});
    canvas.SetBrush(front);
    if (!qtFills) return false;
    // Where the bar's right and its top or base stand on the image: the same parities as here.
    auto aligned = [](int least, int v) { return least + ((v - least) & 1); };
    const int rx = aligned(W + 2, bar.right);
    int ry = 0, height = Middle;
    TRect tall;
    switch (part) {
    case TBarPart::Top:
        ry = aligned(bar.top - ProjectDepth(0, bar.top, D).y + 4, bar.top);
        height = ry + Band + 2;
        tall = {rx - W, ry, rx, ry + Tall};
        break;
    case TBarPart::Middle: tall = {rx - W, -Tall, rx, 2 * Tall}; break;
    case TBarPart::Base:
        ry = aligned(bar.bottom - cover.baseFrom + 4, bar.bottom);
        height = ry + 4;
        tall = {rx - W, ry - Tall, rx, ry};
        break;
    }
    using Key = std::tuple<TBarPart, int, int, int, int, bool, TColor, TColor>;
    static std::map<Key, QImage> parts;
    const Key key{part, W, rx, ry, D, front.IsClear(), front.Color(), FillColour(s)};
    auto it = parts.find(key);
    if (it == parts.end()) {
        if (parts.size() > 64) parts.clear();
        QImage img(rx + g.DX3 + 4, height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            TCanvas c(&img);
            SetFillStyle(c, s);
            DrawBarFaces(c, s, tall);
        }
        it = parts.emplace(key, img).first;
    }
    const int y = part == TBarPart::Top ? bar.top - ry : part == TBarPart::Base ? bar.bottom - ry : cover.rowsEnd;
    canvas.Draw(bar.right - rx, y, it->second);
    return true;
}

// Draws the pending bar; next is the bar drawn straight after it, if any.
void FlushBar(TCanvas& canvas, int s, const TRect* next) {
    TSeriesWalk& w = Walk;
    if (!w.BarPending) return;
    w.BarPending = false;
    SetFillStyle(canvas, s);
    const std::optional<TBarCover> cover = next ? CoverByNext(canvas, w.LastBar, *next) : std::nullopt;
    // Only where logical rows are device rows: a scaled picture rounds its clip.
    if (!cover || canvas.Scaled()) {
        DrawBarFaces(canvas, s, w.LastBar);
        return;
    }
    if (cover->hidden) return;
    // The next bar sets every other pixel of this one again. A clip of one
    // rectangle at a time keeps each face with the rasterizer it has unclipped.
    const QRegion saved = canvas.ClipRegion();
    const TRect whole = TRect::FromQRect(saved.boundingRect());
    const TPoint o = ClipOrigin;
    TRect above = whole, base = whole, left = whole;
    above.bottom = std::min(whole.bottom, cover->rowsEnd + o.y);
    std::vector<std::pair<TRect, TBarPart>> parts{{above, TBarPart::Top}};
    if (cover->further) {
        base.top = std::max(whole.top, cover->baseFrom + o.y);
        left.top = above.bottom;
        left.bottom = base.top;
        left.right = std::min(whole.right, cover->columnsEnd + o.x);
        parts.push_back({base, TBarPart::Base});
        parts.push_back({left, TBarPart::Middle});
    }
    for (const auto& [r, part] : parts) {
        if (r.IsEmpty()) continue;
        canvas.SetClipRegion(saved.intersected(r.ToQRect()));
        if (!DrawBarPart(canvas, s, w.LastBar, part, *cover)) {
            DrawBarFaces(canvas, s, w.LastBar);
            SetFillStyle(canvas, s);
        }
    }
    canvas.SetClipRegion(saved);
}

bool PlotBar(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    int x, y;
    if (!ComputePoint(x, y, xc, sc)) return false;
    int bottom = w.BaseY;
    const int i = w.PointIndex;
    if (g.Stacked && i < MaxPointLevels) {
        const int level = PointLevelAt(i);
        bottom = w.BaseY + level;
        const int own = y - w.BaseY;
        y += level;
        SetPointLevel(i, level + own);
    }
    bottom = std::min(bottom, g.PlotBottom);
    const int left = g.Stacked ? x - w.BarW / 2 : x + (w.SeriesSlot - 1) * w.BarW - (g.SeriesCount * w.BarW) / 2;
    const int right = left + w.BarW;
    AddHitRect(s, left, y, bottom, right);
    w.CurPoint = {left, y};
    // Points closer than a pixel give the bar just plotted again: its faces
    // would put the same colours on the same pixels.
    const TRect bar{left, y, right, bottom};
    if (w.BarPending && w.LastBar == bar) return true;
    FlushBar(canvas, s, &bar);
    w.LastBar = bar;
    w.BarPending = true;
    return true;
}

bool PlotArea(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    TSeriesWalk& w = Walk;
    int x, y;
    if (!ComputePoint(x, y, xc, sc)) return false;
    const int i = w.PointIndex;
    const int level = PointLevelAt(i);
    const TPoint base{x, w.ZeroY - level};
    const TPoint top{x, y - level};
    SetPointLevel(i, level + (w.ZeroY - y));
    w.CurPoint = top;
    if (w.PenUp) FlushArea(canvas, s);
    w.AreaPoints.push_back({base, top});
    if (w.AreaPoints.size() * 2 > MaxAreaPoints - 1) {
        FlushArea(canvas, s);
        w.AreaPoints.push_back({base, top});
    }
    if (w.LastPoint) FlushArea(canvas, s);
    return true;
}

constexpr TPen HiloPen{Palette16[1], 4};

void FlushHiloBar(TCanvas& canvas) {
    TSeriesWalk& w = Walk;
    if (!w.HiloPending) return;
    w.HiloPending = false;
    const TPen saved = canvas.Pen();
    canvas.SetPen(HiloPen);
    canvas.Line(w.HiloX, w.HiloTop, w.HiloX, w.HiloBottom);
    canvas.SetPen(saved);
}

// Bars of one colour may be drawn in any order, and two that overlap in one
// column cover the pixels of the one bar over both (the caps of the inner
// ends lie within the other band). So a point's bar joins the one gathered,
// and the gathered bar is drawn once, before anything else could touch it.
void HiloBar(TCanvas& canvas, int x, int from, int to) {
    TSeriesWalk& w = Walk;
    if (from == to) return; // a line of no length draws nothing
    const int top = std::min(from, to), bottom = std::max(from, to);
    if (w.HiloPending && w.HiloX == x && top <= w.HiloBottom && w.HiloTop <= bottom) {
        w.HiloTop = std::min(w.HiloTop, top);
        w.HiloBottom = std::max(w.HiloBottom, bottom);
        return;
    }
    FlushHiloBar(canvas);
    if (!canvas.DrawsLines()) {
        canvas.Line(x, from, x, to);
        return;
    }
    w.HiloX = x, w.HiloTop = top, w.HiloBottom = bottom;
    w.HiloPending = true;
}

// A text blends with what lies beneath it, so the gathered bar goes first
// unless the text's pixels are all clear of it.
void DrawHiloText(TCanvas& canvas, const std::string& t, int x, int y) {
    const TSeriesWalk& w = Walk;
    if (w.HiloPending) {
        const int reach = HiloPen.width / 2 + 1;
        const TRect bar = TRect{w.HiloX, w.HiloTop, w.HiloX + 1, w.HiloBottom + 1}.Inflated(reach, reach);
        TRect ink;
        if (!canvas.TextInk(x, y, t, ink) || !ink.Intersected(bar).IsEmpty()) FlushHiloBar(canvas);
    }
    DrawTextAt(canvas, t, x, y);
}

bool PlotHilo(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    TSeriesWalk& w = Walk;
    int x, y;
    if (!ComputePoint(x, y, xc, sc)) return false;
    if (w.ShowFlags & 2) {
        std::string t;
        FormatValue(7, CurGraph.YFormat, t, w.CurYValue);
        TrimSpaces(t);
        if (w.CurYValue < 0) t = " " + t;
        DrawHiloText(canvas, t, x + CurFontH7, y - CurFontH / 2);
    }
    const TPen saved = canvas.Pen();
    canvas.SetPen(HiloPen);
    const int i = w.PointIndex;
    if (!w.FirstColumn) {
        const int from = PointLevelAt(i);
        HiloBar(canvas, x, from, y);
        AddHitSegment(-s, x, from, x, y);
    }
    const int t = s == 3 ? -CurFontH7 : s == 4 ? CurFontH7 : 0;
    canvas.Line(x, y, x + t / 2, y);
    canvas.SetPen(saved);
    SetPointLevel(i, y);
    return true;
}

bool PlotCircular(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    int x, y;
    if (!ComputePoint(x, y, xc, sc)) return false;
    // A zero scale has no radius to plot at.
    if (g.YMax == 0) return false;
    const double r = w.CurYValue / g.YMax * w.PolarR;
    const double a = w.CurXValue;
    double px, py;
    if (CurGraph.GraphType == 7) {
        px = g.CentreX + r * std::cos(a - M_PI / 2);
        py = g.CentreY + r * std::sin(a - M_PI / 2);
    } else {
        px = g.CentreX + r * std::cos(a);
        py = g.CentreY - r * std::sin(a);
    }
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    w.CurPoint = {RoundPx(px), RoundPx(py)};
    DrawPointMarker(canvas);
    if (!w.PenUp) {
        if (CurGraph.Hatch[s - 1] != 0) {
            canvas.SetPen({clBlack});
            FillPolygonHatched(canvas, {w.PrevPoint, w.CurPoint, {g.CentreX, g.CentreY}, w.PrevPoint}, s);
            canvas.SetPen(SeriesPen(s));
        }
        DrawSegment(canvas);
    }
    return true;
}

bool PlotWall(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    int x, y;
    if (!ComputePoint(x, y, xc, sc)) return false;
    const int n = std::max(1, g.SeriesCount);
    const int a = (s - 1) * g.DX3 / n, d = (s - 1) * g.DY3 / n;
    if (w.PenUp) {
        FlushWall(canvas, s);
        w.WallPoints.push_back({x + a, w.BaseY - d});
    }
    if (w.WallPoints.size() < MaxAreaPoints) w.WallPoints.push_back({x + a, y - d});
    if (!w.PenUp) StripSegment(canvas, s);
    if (w.LastPoint) FlushWall(canvas, s);
    return true;
}

// Plots the point of the current cells; false when nothing was plotted.
bool PlotPoint(TCanvas& canvas, int s, PoolRef xc, PoolRef sc) {
    TSeriesWalk& w = Walk;
    int x, y;
    switch (CurGraph.GraphType) {
    case 0:
    case 5:
        if (!ComputePoint(x, y, xc, sc)) return false;
        if (!w.PenUp) DrawSegment(canvas);
        DrawPointMarker(canvas);
        return true;
    case 4:
    case 11:
        if (!ComputePoint(x, y, xc, sc)) return false;
        if (CurGraph.GraphType == 4) DrawPointMarker(canvas);
        if (!w.PenUp) {
            if (CurGraph.GraphType == 11)
                StripSegment(canvas, s);
            else
                DrawSegment(canvas);
        }
        return true;
    case 9:
        if (!ComputePoint(x, y, xc, sc)) return false;
        DrawPointMarker(canvas);
        if (!w.PenUp && (w.ShowFlags & 1)) {
            canvas.SetPen(SeriesPen(s));
            const TPoint p = w.PrevPoint, c = w.CurPoint;
            canvas.Line(p.x, p.y, c.x, p.y);
            AddHitSegment(-s, p.x, p.y, c.x, p.y);
            canvas.Line(c.x, p.y, c.x, c.y);
            AddHitSegment(-s, c.x, p.y, c.x, c.y);
        }
        return true;
    case 6: return PlotHilo(canvas, s, xc, sc);
    case 7:
    case 10: return PlotCircular(canvas, s, xc, sc);
    case 8: return PlotArea(canvas, s, xc, sc);
    case 1:
    case 3:
    case 16:
    case 17: return PlotBar(canvas, s, xc, sc);
    case 12: return PlotWall(canvas, s, xc, sc);
    case 2:
    case 14:
    case 15:
        if (!ComputePoint(x, y, xc, sc)) return false;
        if (s == 2) {
            SetPointLevel(w.PointIndex, RoundPx(w.CurYValue));
        } else if (s == 3) {
            const double c = std::nearbyint(w.CurYValue);
            SetPointColour(w.PointIndex, c >= 0 && c <= 0xFFFFFF ? uint32_t(c) : 0);
        } else if (s == 1) {
            w.XCell = xc;
            if (CurGraph.GraphType == 2)
                PlotPieSlice(canvas);
            else
                Plot3DPieSlice(canvas);
        }
        return true;
    default: return false; // damaged type codes plot nothing
    }
}

void CollectLabel(int s, int64_t n) {
    const TGraphRec& gr = CurGraph;
    TSeriesWalk& w = Walk;
    TGraphRange lr;
    if (!GraphRangeOf(gr.LabelRange[s - 1], lr) || gr.LabelPlace[s - 1] == 5) return;
    if (w.DataLabels.size() >= MaxDataLabels) return;
    const int64_t row = lr.row1 + n % lr.Rows(), col = lr.col1 + n / lr.Rows();
    if (row > lr.row2 || col > lr.col2) return;
    if (!FindCell(int(row), int(col))) return;
    TDataLabel l{w.CurPoint.x, w.CurPoint.y, int(row), int(col), s};
    const int place = gr.LabelPlace[s - 1];
    if (GraphState.BarType) {
        if (place == 1 || place == 2) l.x += w.BarW / 2;
        if (place == 4) l.x += w.BarW;
    }
    w.DataLabels.push_back(l);
}

void WalkSeries(TCanvas& canvas, int s, const TGraphRange& xr, const TGraphRange& sr, bool contour) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    const int h = xr.Rows();
    const int64_t lastCell = xr.Cells() - 1;
    for (int col = xr.col1; col <= xr.col2; ++col) {
        bool any = false;
        for (int row = xr.row1; row <= xr.row2; ++row) {
            const int64_t n = w.CellCounter++;
            const PoolRef xc = FindCell(row, col);
            if (!xc) {
                w.PenUp = true;
                continue;
            }
            ++w.PointIndex;
            any = true;
            if (CurGraph.GraphType == 13) {
                if (contour && row < xr.row2 && col < xr.col2)
                    DrawContourCell(canvas, xr.row1, xr.col1, xr.row2, xr.col2, row, col);
                continue;
            }
            int srow = 0, scol = 0;
            if (!SeriesPosition(sr, h, n, srow, scol)) continue;
            w.LastPoint = n == lastCell;
            w.CurXValue += 1;
            const PoolRef sc = FindCell(srow, scol);
            if (!g.EmptyPlot && sc && IsValueCell(sc) && PlotPoint(canvas, s, xc, sc)) {
                w.PrevPoint = w.CurPoint;
                w.PenUp = false;
            } else {
                w.PenUp = true;
            }
            CollectLabel(s, n);
        }
        if (any) w.FirstColumn = false;
    }
    // An area or wall whose last point is not the X range's last cell.
    if (CurGraph.GraphType == 8) FlushArea(canvas, s);
    if (CurGraph.GraphType == 12) FlushWall(canvas, s);
    FlushBar(canvas, s, nullptr);
    FlushHiloBar(canvas);
}

} // namespace

void DrawBar(TCanvas& canvas, int s, const TRect& bar) {
    SetFillStyle(canvas, s);
    DrawBarFaces(canvas, s, bar);
}

bool ComputePoint(int& x, int& y, PoolRef xCell, PoolRef seriesCell) {
    const TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    if (!g.BarType && !g.Banded) w.CurXValue = CellNumber(xCell);
    w.CurYValue = CellNumber(seriesCell);
    if (CurGraph.GraphType == 5) w.CurYValue += w.RunSum;
    w.RunSum = w.CurYValue;
    if (!MapPoint(x, y, w.CurXValue, w.CurYValue)) return false;
    x += g.PlotLeft;
    y += g.PlotTop;
    w.CurPoint = {x, y};
    return true;
}

void DrawSegment(TCanvas& canvas) {
    TSeriesWalk& w = Walk;
    if (!(w.ShowFlags & 1)) return;
    const int s = w.CurSeries;
    const TPoint d = LineShift();
    canvas.SetPen({FillColour(s), Thickness(s), LineStylePen(CurGraph.LineStyle[s - 1])});
    const TPoint a{w.PrevPoint.x + d.x, w.PrevPoint.y + d.y}, b{w.CurPoint.x + d.x, w.CurPoint.y + d.y};
    canvas.Line(a.x, a.y, b.x, b.y);
    canvas.SetPen({FillColour(s), 1, TPenStyle::Solid});
    AddHitSegment(-s, a.x, a.y, b.x, b.y);
}

void DrawPointMarker(TCanvas& canvas) {
    TSeriesWalk& w = Walk;
    if (!(w.ShowFlags & 2)) return;
    const TPoint d = LineShift();
    DrawMarker(canvas, CurGraph.Marker[w.CurSeries - 1], w.CurPoint.x + d.x, w.CurPoint.y + d.y);
}

void DrawDataLabels(TCanvas& canvas) {
    SetGraphFont(canvas, 6);
    std::string text;
    const int wX = canvas.TextWidth(std::string_view("X"));
    const int h = canvas.TextHeight(QStringLiteral("Xg"));
    for (const TDataLabel& l : Walk.DataLabels) {
        CellLabelText(FindCell(l.row, l.col), true, text);
        const int w = canvas.TextWidth(text);
        int x = l.x, y = l.y + h / 2;
        switch (CurGraph.LabelPlace[l.series - 1]) {
        case 1:
            y -= (3 * h) / 2;
            x -= w / 2;
            break;
        case 2:
            y += h / 2;
            x -= w / 2;
            break;
        case 3:
            x -= w + wX;
            y -= h / 2;
            break;
        case 4:
            x += wX;
            y -= h / 2;
            break;
        default: break;
        }
        DrawTextAt(canvas, text, x, y);
    }
}

void DrawSeries(TCanvas& canvas) {
    TGraphState& g = GraphState;
    TSeriesWalk& w = Walk;
    const TGraphRec& gr = CurGraph;
    const int type = gr.GraphType;
    w.DataLabels.clear();
    w.AreaPoints.clear();
    w.WallPoints.clear();
    PieSlices.clear();
    g.SeriesCount = std::max(1, g.SeriesCount);
    w.BandW = RoundPx(g.PlotW / (g.XMax - g.XMin + 1));
    const int inset = w.BandW < 2 * g.DX3 ? 0 : g.DX3;
    w.BarW = RoundPx(double(w.BandW - inset) / (g.Stacked ? 1 : g.SeriesCount));
    w.SeriesSlot = 1;
    int zx = 0, zy = 0;
    MapPoint(zx, zy, g.XMin, 0);
    w.ZeroY = g.PlotTop + zy;
    std::fill(std::begin(w.PointLevel), std::end(w.PointLevel), 0);
    std::fill(std::begin(w.PointColour), std::end(w.PointColour), 0u);
    w.FirstColumn = true;
    w.PolarR = PolarRadius();
    canvas.SetClipRect(GraphRect);
    TGraphRange xr;
    GraphRangeOf(gr.XRange, xr);
    bool contour = true;
    for (int k = 6; k >= 1; --k) {
        const int s = type == 1 ? 7 - k : k;
        TGraphRange sr;
        if (!GraphRangeOf(gr.SeriesRange[s - 1], sr)) continue;
        w.CurSeries = s;
        w.RunSum = 0;
        w.CurXValue = 0.5;
        w.CurYValue = 0;
        SliceEnd = 0;
        int bx = 0, base = 0, bottom = 0;
        MapPoint(bx, base, g.XMin, 0);
        if (gr.YManual && type != 1 && type != 3) MapPoint(bx, base, g.XMin, g.YMin);
        MapPoint(bx, bottom, g.XMin, g.YMin);
        w.BaseY = std::min(base, bottom) + g.PlotTop;
        w.CellCounter = 0;
        w.PointIndex = 0;
        w.PenUp = true;
        w.LastPoint = false;
        w.ShowFlags = gr.Show[s - 1];
        w.BarPending = false;
        w.HiloPending = false;
        w.StripDrawn = false;
        canvas.SetPen(SeriesPen(s));
        WalkSeries(canvas, s, xr, sr, contour);
        contour = false; // every series walks the same matrix
        if (!g.Stacked) ++w.SeriesSlot;
    }
    if (type == 14 || type == 15) Draw3DPies(canvas);
    DrawDataLabels(canvas);
    canvas.ClearClip();
}

} // namespace krv
