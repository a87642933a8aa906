/*
 * Draws one graph record onto a canvas and lists the hit regions of what it draws. DrawGraph works
 * on the shared CurGraph, swapping in a stored record when asked, and calls itself for a named
 * overlay. Each graph passes through type flags, scales and layout, which fill the shared
 * GraphState that the later drawing steps read. A legend table narrows the plot area, so it has to
 * come before the plot box, titles and axes. OverlayDepth tells a base graph from its overlays,
 * which skip the background, the legend and all titles but the vertical one.
 */
#include "graphs/graph_draw.h"

#include <algorithm>
#include <string>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/files/graph_record.h"
#include "engine/store/memory_pool.h"
#include "engine/files/settings_file.h"
#include "engine/values/value_format.h"
#include "graphs/graph_axes.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_primitives.h"
#include "graphs/graph_series.h"
#include "sheetview/row_painter.h"

namespace krv {

std::vector<THitRegion> HitRegions;
int OverlayDepth = 0;
TPoint ClipOrigin;
TRect GraphRect;
int SelectedRegion = 0;

void AddHitRegion(int id, const TRect& r) {
    AddHitRect(id, r.left, r.top, r.bottom, r.right);
}

// Takes bottom before right, while the region keeps left, top, right, bottom. Sides given the
// wrong way round are swapped first: left 90 and right 40 are kept as 40 and 90.
void AddHitRect(int id, int left, int top, int bottom, int right) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    HitRegions.push_back({id, left, top, right, bottom});
}

// The end points stay as given. Sorting x and y separately, as for a rectangle, would turn a
// rising segment into a falling one.
void AddHitSegment(int id, int x1, int y1, int x2, int y2) { HitRegions.push_back({id, x1, y1, x2, y2}); }

void FreeHitRegions() {
    HitRegions.clear();
    SelectedRegion = 0;
}

namespace {

bool AnySeries(const TGraphRec& g) {
    TGraphRange r;
    for (const TRangeRec& s : g.SeriesRange)
        if (GraphRangeOf(s, r)) return true;
    return false;
}

void DrawTitles(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    const int cx = (g.PlotLeft + g.PlotRight) / 2;
    int y = 0;
    std::string t;
    // Elements count from 1, the record's Titles from 0. An empty title gets no region, so it
    // cannot be hit.
    auto title = [&](int element, int id, int x, int top) {
        NulText(CurGraph.Titles[element - 1], 40, t);
        DrawCentredText(canvas, x, top, t);
        if (!t.empty()) AddHitRegion(id, TextRect);
    };
    SetGraphFont(canvas, 1);
    title(1, 9, cx, y);
    y += CurFontH;
    SetGraphFont(canvas, 2);
    title(2, 10, cx, y);
    SetGraphFont(canvas, 5);
    // The third title sits below the X labels, so it needs the label font's height as well as its
    // own. With h5 12, two label rows, PlotBottom 300, a title height of 16 and no lift, its top
    // is 24 + 300 + 4 = 328.
    const int h5 = CurFontH;
    SetGraphFont(canvas, 3);
    title(3, 11, cx, h5 * g.LabelRows + g.PlotBottom + CurFontH / 4 + g.Lift3D);
}

// Each point is x, y and depth, in outline order. PolyPoints is shared, so it is emptied before
// the new outline is collected.
void Face(TCanvas& canvas, TColor colour, std::initializer_list<std::array<int, 3>> points) {
    PolyPoints.clear();
    for (const auto& p : points) AddProjectedPoint(p[0], p[1], p[2]);
    canvas.SetBrush(TBrush::Solid(colour));
    canvas.Polygon(PolyPoints);
}

void Draw3DFrame(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    const int l = g.PlotLeft, r = g.PlotRight, t = g.PlotTop, b = g.PlotBottom, d = g.Depth3D, lift = g.Lift3D;
    canvas.SetPen({clBlack});
    Face(canvas, clSilver, {{l, b, 0}, {l, t, 0}, {l, t, d}, {l, b, d}});
    Face(canvas, clSilver, {{l, b, 0}, {l, b, d}, {r, b, d}, {r, b, 0}});
    Face(canvas, clGray, {{l, t, 0}, {l - lift, t, 0}, {l - lift, t, d + lift}, {r, t, d + lift}, {r, t, d}, {l, t, d}});
    // This border lies at depth 0, so its points are used as they are, without projection.
    canvas.SetBrush(TBrush::Solid(clGray));
    canvas.Polygon({{l, t}, {l - lift, t}, {l - lift, b + lift}, {r, b + lift}, {r, b}, {l, b}});
    Face(canvas, clGray,
         {{r, b + lift, 0}, {r, b, 0}, {r, b, d}, {r, t, d}, {r, t, d + lift}, {r, b + lift, d + lift}});
}

// False for an undefined graph, which shows only a message.
bool DrawOneGraph(TCanvas& canvas, int width, int height) {
    TGraphState& g = GraphState;
    const int type = CurGraph.GraphType;
    if (!AnySeries(CurGraph) || !IsValidRange(CurGraph.XRange)) {
        canvas.SetTextAlign(TA_CENTER | TA_TOP);
        canvas.TextOut(width / 2, height / 2, std::string_view("Graph Undefined!"));
        canvas.SetTextAlign(TA_LEFT | TA_TOP);
        return false;
    }
    // Each of these three steps reads what the one before it set: the scales need the type flags,
    // and the layout needs the spans and the step count.
    SetTypeFlags();
    ComputeScales();
    ComputeLayout(canvas, width, height);
    // Zero hiding is switched off while the graph is drawn and put back at the end. The undefined
    // case has already returned, so it leaves the setting alone.
    const uint8_t hideZeros = ActiveSettings.hideZeros;
    ActiveSettings.hideZeros = 0;
    const bool base = OverlayDepth == 0;

    // Without a frame the outline is still drawn, but in white.
    canvas.SetPen({PrintFrame ? clBlack : clWhite, 1, TPenStyle::Solid, TPenMode::Copy});
    canvas.SetBkMode(TBkMode::Transparent);
    GraphRect = {0, 0, g.GraphW, g.GraphH};
    AddHitRegion(7, GraphRect);
    canvas.SetBrush(TBrush::Solid(MonoOutput ? clWhite : FillColour(7)));
    if (base) {
        canvas.Rectangle(GraphRect);
        // Option bit 8 chooses the table at the right, otherwise the legend is a row at the
        // bottom.
        DrawLegend(canvas, (CurGraph.Options & 8) ? 2 : 1);
    }
    if (g.WithAxes) {
        // In 3-D the box is the back wall, the front plot area moved by the depth offset; in 2-D
        // both offsets are 0.
        TRect r{g.PlotLeft + g.DX3, g.PlotTop + g.DY3, g.PlotRight + g.DX3, g.PlotBottom + g.DY3};
        canvas.SetBrush(TBrush::Solid(MonoOutput ? clWhite : FillColour(8)));
        canvas.SetPen({clBlack});
        if (base) FillBox(canvas, r.left, r.top, r.right, r.bottom);
        r = r.Inflated(-1, -1);
        if (base && !g.Is3D) FillBox(canvas, r.left, r.top, r.right, r.bottom);
        // Undoing the offset at the left and bottom only makes the rectangle span front and back.
        // With a plot of 50..400 by 40..300, DX3 10 and DY3 -10, r is 61..409 by 31..289 and
        // GraphRect becomes 51..409 by 31..299.
        GraphRect = {r.left - g.DX3, r.top, r.right, r.bottom - g.DY3};
        AddHitRegion(8, r);
    }
    GraphRect = GraphRect.Offset(ClipOrigin.x, ClipOrigin.y);
    if (base) DrawTitles(canvas);

    canvas.SetBkMode(TBkMode::Transparent);
    SetGraphFont(canvas, 4);
    std::string t;
    NulText(CurGraph.Titles[3], 40, t);
    // An overlay's vertical title goes to the right of the plot, since the base graph's own is at
    // the left edge.
    DrawVerticalText(canvas, t, base ? 5 : g.PlotRight + g.LabelW, (g.PlotBottom + g.PlotTop) / 2);
    if (!t.empty()) AddHitRegion(12, TextRect);

    SetGraphFont(canvas, 5);
    if (g.Is3D && g.WithAxes && base) Draw3DFrame(canvas);
    auto axes = [&] {
        if (g.Circular) {
            DrawPolarAxes(canvas);
        } else if (g.WithAxes) {
            if (base) DrawXAxis(canvas, g.Gap3, true);
            // The last argument numbers the Y axes: 1 for the base graph, 2 and 3 for its
            // overlays. An overlay draws no X axis of its own.
            DrawYAxis(canvas, g.Gap3, OverlayDepth + 1);
        }
    };
    // Type 13 gets its axes after the series, which would otherwise be painted over them. The
    // label font is set again because the series may have changed it.
    if (type != 13) axes();
    DrawSeries(canvas);
    if (type == 13) {
        SetGraphFont(canvas, 5);
        axes();
    }
    canvas.SetBkMode(TBkMode::Transparent);
    ActiveSettings.hideZeros = hideZeros;
    return true;
}

} // namespace

void DrawGraph(TCanvas& canvas, int width, int height, int index) {
    // A minimised window or an empty page has nothing to draw on.
    if (width <= 0 || height <= 0) return;
    // Only the base graph empties the list; overlays add their regions to it.
    if (OverlayDepth == 0) FreeHitRegions();
    // Scales and layout write step and division counts into CurGraph, and an overlay replaces it
    // whole. The copy undoes both, and CalcError is likewise put back.
    const TGraphRec saved = CurGraph;
    const uint8_t calcError = CalcError;
    if (index >= 0 && index <= GraphCount && GraphTable[index] != 0) LoadGraphRec(GraphTable[index], CurGraph);
    const std::string overlay = CurGraph.OverlayName.str();
    // The overlay of an overlay is drawn too, but no further: the depth reaches 2 at most, which
    // also ends a ring of graphs naming each other. An undefined graph draws no overlay.
    if (DrawOneGraph(canvas, width, height) && !overlay.empty() && OverlayDepth <= 1) {
        ++OverlayDepth;
        DrawGraph(canvas, width, height, FindGraph(overlay));
        --OverlayDepth;
    }
    CurGraph = saved;
    CalcError = calcError;
}

void DrawLegend(TCanvas& canvas, int mode) {
    TGraphState& g = GraphState;
    // Option bit 16 turns the legend off, and the plot area then keeps its full width.
    if (CurGraph.Options & 16) return;
    SetGraphFont(canvas, 7);
    const unsigned align = canvas.TextAlign();
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    std::string texts[6];
    int n = 0, maxW = 0, last = 0;
    for (int i = 0; i < 6; ++i) {
        NulText(CurGraph.Legends[i], 20, texts[i]);
        if (texts[i].empty()) continue;
        ++n;
        last = i + 1;
        maxW = std::max(maxW, canvas.TextWidth(texts[i] + "00"));
    }
    if (mode == 1) maxW += 3 * CurFontH7;
    // In row mode the used entries share the width evenly. With GraphW 600, CurFontH7 20 and three
    // texts, each slot is 540 / 3 = 180 wide and the samples stand at 60, 240 and 420.
    int slotW = g.GraphW - 3 * CurFontH7;
    if (n > 0) slotW /= n;
    const int sym = (3 * CurFontH7) / 2;
    int top, left = 0, right = 0;
    if (mode == 1) {
        top = g.GraphH - CurFontH * 11 / 8;
        AddHitRect(15, 0, top, g.GraphH, g.GraphW);
    } else {
        top = g.PlotTop;
        right = g.GraphW - CurFontH7 / 2;
        left = right - maxW - g.DX3;
        // The layout was computed for the full width, so the plot's right edge, width and X scale
        // are redone here. With GraphW 600, CurFontH7 20, maxW 100 and no depth, the table spans
        // 490 to 590 and the plot ends at 460.
        g.PlotRight = left - (3 * CurFontH7) / 2;
        g.PlotW = g.PlotRight - g.PlotLeft;
        if (std::fabs(g.XSpan) > 0) g.XScale = SafeDiv(g.PlotW, g.XSpan);
        if (g.Is3D) {
            top += g.DY3;
            left += g.DX3;
        }
        // Entries keep their own lines, so the box reaches the last one used.
        const int bottom = top + ((5 * last + 1) * CurFontH) / 2;
        canvas.SetBrush(TBrush::Solid(Palette16[CurGraph.ColourIndex[6] & 15]));
        canvas.Rectangle({left, top, right, bottom});
        // Keeps the entries inside the table; the clip is lifted after the last one.
        canvas.SetClipRect(TRect{left, top, right, bottom}.Offset(ClipOrigin.x, ClipOrigin.y));
        AddHitRect(15, left, top, bottom, right);
    }
    const int type = CurGraph.GraphType;
    const bool swatch = g.BarType || g.Stacked || g.Circular || type == 11 || type == 12;
    int k = 0;
    for (int i = 1; i <= 6; ++i) {
        if (texts[i - 1].empty()) continue;
        int sx, sy;
        if (mode == 1) {
            const int x = k * slotW + 3 * CurFontH7;
            DrawTextAt(canvas, texts[i - 1], x + CurFontH7, top);
            sx = x;
            sy = top + CurFontH / 2;
        } else {
            // Rows are two and a half text heights apart and go by i, so an unused legend leaves a
            // gap. The row mode counts with k and closes such gaps.
            const int y = ((i - 1) * CurFontH * 5) / 2 + g.PlotTop;
            DrawTextAt(canvas, texts[i - 1], left - CurFontH7 / 2 + CurFontH7, y);
            sx = (left + right) / 2;
            sy = y + (5 * CurFontH) / 4;
        }
        if (swatch) {
            SetFillStyle(canvas, i);
            const int t = sym / 2;
            // Places the swatch clear of the row mode's text. With CurFontH7 20, sym is 30 and t
            // 15, so it runs from sx - 20 to sx + 10, while the text starts at sx + 20.
            const int c = sx + 2 * CurFontH7 - sym - t;
            const int cy = mode == 2 ? sy + CurFontH / 2 : sy;
            canvas.Rectangle({c - t, cy - CurFontH / 2, c + t, cy + CurFontH / 2});
            canvas.SetBkMode(TBkMode::Transparent);
        } else {
            canvas.SetPen({FillColour(i), std::clamp<int>(CurGraph.Thickness[i - 1], 1, 5),
                           LineStylePen(CurGraph.LineStyle[i - 1])});
            // Bit 1 of Show asks for the line and bit 2 for the marker, so 3 draws both and 0
            // leaves the text alone.
            if (CurGraph.Show[i - 1] & 1) canvas.Line(sx - CurFontH7, sy, sx + CurFontH7, sy);
            if (CurGraph.Show[i - 1] & 2) DrawMarker(canvas, CurGraph.Marker[i - 1], sx, sy);
        }
        ++k;
    }
    canvas.ClearClip();
    canvas.SetTextAlign(align);
    canvas.SetPen({clBlack});
}

} // namespace krv
