/*
 * Draws the axes of a graph: scale labels, ticks, grid lines and hit regions for rectangular
 * plots, rings and spokes for polar ones. The geometry comes from GraphState and the choices from
 * CurGraph, so both must be filled in before a call. DrawYAxis and DrawXAxis walk along the scale,
 * map each value to a pixel and pass it to DrawYGridLine or DrawXGridLine. NoGrid, the 3D offset
 * and GraphState.TickLen change on the way and have to be put back before the next full tick.
 */
#include "graphs/graph_axes.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/files/graph_record.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_primitives.h"

namespace krv {

// Raised by the axis routines around the subdivisions of a linear scale when Options bit 64 is
// clear, so that these get ticks but no grid lines.
bool NoGrid = false;

namespace {

// The factor or difference between neighbouring scale labels.
double LabelStep(double span, int steps, bool log) {
    double step = SafeDiv(span, steps);
    if (step == 0) step = 1;
    if (log) {
        // On a log scale the span is a difference of natural logarithms, so exp turns the step
        // into a factor. Three decades in three steps give 2.303 and a factor of about 10, snapped
        // so that repeated steps stay on 1000, 100, 10, 1.
        step = std::exp(step);
        if (std::fabs(step - 10) < 0.0001) step = 10;
    }
    return step;
}

// MapPoint maps both coordinates at once, so the axis minimum fills in for the other one. Callers
// add PlotLeft to the result.
int MappedX(double v) {
    int px = 0, py = 0;
    MapPoint(px, py, v, GraphState.YMin);
    return px;
}

int MappedY(double v) {
    int px = 0, py = 0;
    MapPoint(px, py, GraphState.XMin, v);
    return py;
}

void DottedRow(TCanvas& canvas, int x1, int x2, int y) {
    for (int x = std::max(x1, 0) | 1; x <= std::min(x2, canvas.Width()); x += 2) canvas.SetPixel(x, y, clBlack);
}

void DottedColumn(TCanvas& canvas, int x, int y1, int y2) {
    for (int y = std::max(y1, 0) | 1; y <= std::min(y2, canvas.Height()); y += 2) canvas.SetPixel(x, y, clBlack);
}

// The decimals a number format shows; 0 for the formats without them.
int FormatDecimals(TFormatCode format) {
    const int type = (format >> 4) & 7, low = format & 15;
    switch (type) {
    case 0: case 1: case 5: return low;
    case 2: return low & 8 ? 0 : low & 7;
    case 3: case 4: return low & 7;
    default: return 0;
    }
}

// A Y scale label in the axis's format.
void YScaleLabel(TCanvas& canvas, double v, int mode, std::string& label) {
    const TGraphState& g = GraphState;
    const TGraphRec& gr = CurGraph;
    // The room beside the plot on the label's side.
    const int room = mode == 1 ? g.PlotLeft - g.Lift3D : g.GraphW - g.PlotRight - g.Lift3D;
    // A width of 2 leaves FormatGeneral one character, too few to keep a decimal, so it doesn't
    // cut the text and only the measured pixel width decides below. If even the form without
    // decimals is too wide, it stays as the label.
    FormatValue(2, gr.YFormat, label, v);
    // Too wide for the room (1e300 in a fixed format): the scientific form,
    // with as many of the format's decimals as fit.
    for (int d = std::min(FormatDecimals(gr.YFormat), 15); canvas.TextWidth(label + " ") > room && d >= 0; --d)
        FormatValue(2, TFormatCode(0x10 + d), label, v);
}

} // namespace

void CellLabelText(PoolRef cell, bool ownFormat, std::string& s) {
    s.clear();
    if (!cell || CellKind(CellKindOf(cell)) == KindBlank) return;
    if (IsValueCell(cell)) {
        TFormatCode f = CurGraph.XFormat;
        if (ownFormat) {
            // The protected bit has to go before the comparison, as a protected default code is
            // 0xFF and would not match FmtDefault.
            f = Cell(cell)->format & TFormatCode(~FmtProtectedBit);
            if (f == FmtDefault) f = ActiveSettings.defaultFormat & TFormatCode(~FmtProtectedBit);
        }
        FormatValue(7, f, s, CellNumber(cell));
    } else {
        CellDisplayText(cell, s);
        // Drops the label's prefix, or the apostrophe CellDisplayText puts before a text result; a
        // single character is that prefix alone and leaves nothing.
        s = s.size() > 1 ? s.substr(1, 80) : std::string();
    }
    TrimSpaces(s);
    // Numbers need the limit too: 1e300 in a fixed format has 301 integer digits.
    if (s.size() > 80) s.resize(80);
}

void DrawYGridLine(TCanvas& canvas, int y, int t) {
    const TGraphState& g = GraphState;
    if (!(g.PlotTop < y && y < g.PlotBottom)) return;
    if (g.Is3D) {
        canvas.Line(g.PlotLeft, y, g.PlotLeft + g.DX3, y + g.DY3);
        canvas.Line(g.PlotLeft - g.Lift3D, y, g.PlotLeft, y);
        Use3DOffset();
    }
    // Options bit 1 asks for the grid and bit 4 for solid lines. DottedRow writes pixels directly,
    // so it gets the 3D offset added by hand.
    if ((CurGraph.Options & 1) && !NoGrid) {
        if (CurGraph.Options & 4)
            DrawLine3D(canvas, g.PlotLeft, y, g.PlotRight, y);
        else
            DottedRow(canvas, g.PlotLeft + g.DX3, g.PlotRight + g.DX3, y + g.DY3);
    }
    DrawLine3D(canvas, g.PlotRight - t, y, g.PlotRight + t, y);
    Clear3DOffset();
    if (g.Is3D)
        canvas.Line(g.PlotLeft - g.Lift3D - t, y, g.PlotLeft - g.Lift3D, y);
    else
        canvas.Line(g.PlotLeft + t, y, g.PlotLeft - t, y);
}

void DrawYAxis(TCanvas& canvas, int tickLen, int mode) {
    const TGraphState& g = GraphState;
    const TGraphRec& gr = CurGraph;
    Clear3DOffset();
    canvas.SetPen({clBlack});
    const int t = tickLen;
    const int half = -CurFontH / 2;
    const double step = LabelStep(g.YSpan, gr.YStep, g.YLog);
    if (g.YMin < 0 && 0 < g.YMax) {
        const int y0 = g.PlotTop + MappedY(0);
        if (g.Is3D) canvas.Line(g.PlotLeft, y0, g.PlotLeft + g.DX3, y0 + g.DY3);
        Use3DOffset();
        DrawLine3D(canvas, g.PlotLeft, y0, g.PlotRight, y0);
        Clear3DOffset();
    }
    SetGraphFont(canvas, 5);
    double v = g.YMax;
    std::string label;
    const int divisions = gr.YDivisions;
    // Labels and ticks on a pixel row already drawn would only draw it again.
    int lastLabelY = INT_MIN, lastTickY = INT_MIN, lastTickLen = 0;
    auto tick = [&](int y, int len) {
        if (y == lastTickY && len == lastTickLen) return;
        DrawYGridLine(canvas, y, len);
        lastTickY = y;
        lastTickLen = len;
    };
    for (int i = 0; i <= gr.YStep; ++i) {
        const int y = g.PlotTop + MappedY(v);
        if (y != lastLabelY) {
            YScaleLabel(canvas, v, mode, label);
            const int x = mode == 1 ? g.PlotLeft - canvas.TextWidth(label + " ") - g.Lift3D
                                    : canvas.TextWidth(std::string_view(" ")) + g.PlotRight + g.Lift3D;
            DrawTextAt(canvas, label, x, y + half);
            if (!label.empty()) AddHitRegion(14, TextRect);
            lastLabelY = y;
        }
        tick(y, t);
        if (i < gr.YStep && (g.YLog || divisions >= 1)) {
            if (g.YLog) {
                Use3DOffset();
                DrawLine3D(canvas, g.PlotLeft, y, g.PlotRight, y);
                Clear3DOffset();
                v = v / step;
                // v is already the lower label here and the ticks are its multiples: going from
                // 1000 to 100, they stand at 200, 300 and so on up to 1000.
                for (int j = 2; j <= 10; ++j) tick(g.PlotTop + MappedY(j * v), t / 2);
            } else {
                NoGrid = (gr.Options & 64) == 0;
                // From 10 down to 5 with five divisions the short ticks stand at 6, 7, 8, 9 and
                // 10, the last on the upper label's own row.
                for (int j = 1; j <= divisions; ++j)
                    tick(g.PlotTop + MappedY(v - step + j * (step / divisions)), t / 2);
                NoGrid = false;
                v = v - step;
            }
        } else {
            v = v - step;
        }
    }
}

void DrawXGridLine(TCanvas& canvas, int x, int labelIndex) {
    const TGraphState& g = GraphState;
    if (!(g.PlotLeft < x && x < g.PlotRight)) return;
    if (g.Is3D) {
        canvas.Line(x, g.PlotBottom, x + g.DX3, g.PlotBottom + g.DY3);
        canvas.Line(x, g.PlotBottom, x, g.PlotBottom + g.Lift3D);
        Use3DOffset();
    }
    if ((CurGraph.Options & 2) && !NoGrid) {
        if (CurGraph.Options & 4)
            DrawLine3D(canvas, x, g.PlotTop, x, g.PlotBottom);
        else
            DottedColumn(canvas, x + g.DX3, g.PlotTop + g.DY3, g.PlotBottom + g.DY3);
    }
    DrawLine3D(canvas, x, g.PlotTop + g.TickLen, x, g.PlotTop);
    Clear3DOffset();
    if (g.Is3D || g.Banded || g.LabelRows > 1) {
        // Labels in the second row hang lower, so their ticks are longer: with TickLen 6 the two
        // rows get 4 and 8 pixels.
        canvas.Line(x, g.PlotBottom + (2 * g.TickLen * (labelIndex % g.LabelRows + 1)) / 3, x, g.PlotBottom);
        if (g.Is3D) canvas.Line(x, g.PlotBottom, x, g.PlotBottom + g.Lift3D + g.TickLen);
    }
    if (!g.Is3D && !g.Banded) canvas.Line(x, g.PlotBottom - g.TickLen, x, g.PlotBottom);
}

void DrawXAxis(TCanvas& canvas, int tickLen, bool withLabels) {
    TGraphState& g = GraphState;
    const TGraphRec& gr = CurGraph;
    canvas.SetPen({clBlack});
    // DrawXGridLine reads the length from GraphState, which is why it is stored here, halved for
    // the subdivisions and restored after them.
    g.TickLen = tickLen;
    double step, v;
    int64_t n, stride = 1;
    if (!g.NumericX) {
        step = 1;
        // Category bands: at most the cells of a whole sheet.
        const double bands = std::clamp(g.XMax - g.XMin, 0.0, double(MaxRows) * MaxCols);
        // n is the last index, one less than the number of bands; with no bands it is -1 and the
        // loop below doesn't run.
        n = int64_t(std::nearbyint(bands)) - 1;
        v = 1.5;
        // More bands than pixels: one band in stride per pixel column.
        const int64_t columns = std::max(g.PlotW, 1);
        // Bands divided by columns, rounded up: 1000 bands on 400 columns give a stride of 3.
        stride = (n + columns) / columns;
    } else {
        step = LabelStep(g.XSpan, gr.XStep, g.XLog);
        n = gr.XStep;
        v = g.XMin;
    }
    TGraphRange xr;
    const bool hasX = GraphRangeOf(gr.XRange, xr);
    SetGraphFont(canvas, 5);
    std::string label;
    const int divisions = gr.XDivisions;
    // Ticks and labels at a pixel already drawn would only draw it again.
    int lastX = INT_MIN, lastRow = -1, lastTickLen = 0, lastLabelX[2] = {INT_MIN, INT_MIN};
    // A label less than a blank's width from the one before it in its row is
    // left out: closer, neighbouring labels read as one.
    int lastLabelRight[2] = {INT_MIN, INT_MIN};
    const int blank = canvas.TextWidth(std::string_view(" "));
    auto tick = [&](int x, int row) {
        // The length is compared as well: the last subdivision can fall on the next label's pixel,
        // where the full tick must still be drawn.
        if (x == lastX && row == lastRow && g.TickLen == lastTickLen) return;
        DrawXGridLine(canvas, x, row);
        lastX = x;
        lastRow = row;
        lastTickLen = g.TickLen;
    };
    for (int64_t i = 0; i <= n; i += stride) {
        if (!g.NumericX) v = 1.5 + double(i);
        const int x = g.PlotLeft + MappedX(v);
        // row indexes the two-element arrays above and LabelRows is the divisor, so LabelRows must
        // be 1 or 2.
        const int row = int(i % g.LabelRows);
        tick(x, row);
        if (x != lastLabelX[row]) {
            if (!g.NumericX) {
                label.clear();
                // Cells are taken column by column: in a range of three rows, i = 4 is the second
                // row of the second column.
                if (hasX && i < xr.Cells())
                    CellLabelText(FindCell(xr.row1 + int(i % xr.Rows()), xr.col1 + int(i / xr.Rows())), false, label);
            } else {
                FormatValue(7, gr.XFormat, label, v);
                RemoveSpaces(label);
            }
            // lastLabelRight changes only when a label is drawn, so one that was left out doesn't
            // push out the next.
            if (withLabels && !label.empty() && x - canvas.TextWidth(label) / 2 >= lastLabelRight[row] + blank) {
                DrawCentredText(canvas, x, row * CurFontH + g.PlotBottom + tickLen + g.Lift3D, label);
                AddHitRegion(13, TextRect);
                lastLabelX[row] = x;
                lastLabelRight[row] = TextRect.right;
            }
        }
        if (g.NumericX && i < n && (g.XLog || divisions >= 1)) {
            g.TickLen = tickLen / 2;
            if (g.XLog) {
                canvas.Line(x, g.PlotTop, x, g.PlotBottom);
                // Unlike in DrawYAxis, v is still the lower label here, so it moves on by the
                // factor only after the ticks.
                for (int j = 2; j <= 10; ++j) tick(g.PlotLeft + MappedX(j * v), row);
                v = v * step;
            } else {
                NoGrid = (gr.Options & 64) == 0;
                for (int j = 1; j <= divisions; ++j) tick(g.PlotLeft + MappedX(v + j * (step / divisions)), row);
                NoGrid = false;
                v = v + step;
            }
            g.TickLen = tickLen;
        } else {
            v = v + step;
        }
    }
}

int PolarRadius() { return RoundPx(GraphState.PlotH * 0.5 - CurFontH); }

void DrawPolarAxes(TCanvas& canvas) {
    const TGraphState& g = GraphState;
    const TGraphRec& gr = CurGraph;
    const int R = PolarRadius();
    // A ring step of 0 (a small radius) would never reach the centre.
    const int ringStep = std::max(1, gr.YStep ? R / gr.YStep : R / 2);
    const int cx = g.CentreX, cy = g.CentreY;
    canvas.SetBrush(TBrush::Clear());
    canvas.SetPen({clBlack});
    canvas.Ellipse({cx - R, cy - R, cx + R, cy + R});
    std::string text;
    if (gr.Options & 1) {
        double value = g.YMax;
        const double vstep = SafeDiv(g.YMax, gr.YStep);
        int r = R;
        do {
            FormatValue(2, gr.YFormat, text, value);
            const int w = canvas.TextWidth(text);
            const TPoint at[4] = {{cx + r - w, cy},
                                  {cx - r, cy + CurFontH},
                                  {cx - w, cy + (r - CurFontH) + CurFontH / 2},
                                  {cx, cy - (r - CurFontH)}};
            for (const TPoint& p : at) {
                DrawTextAt(canvas, text, p.x, p.y);
                if (!text.empty()) AddHitRegion(13, TextRect);
            }
            value -= vstep;
            r -= ringStep;
            canvas.SetPen({clBlack, 1, TPenStyle::Dash});
            canvas.Ellipse({cx - r, cy - r, cx + r, cy + r});
            canvas.SetPen({clBlack});
        } while (r >= ringStep);
    }
    if (gr.XStep == 0) return;
    const int c = (gr.XStep + 1) / 2 * 2;
    const double angleStep = 360.0 / c;
    const bool polar = gr.GraphType == 10;
    // Type 10 counts angles anticlockwise from the right. Other types start at the top and, with
    // the sign of L turned, run clockwise: at a = 90, b is 0 and the spoke points right.
    const double start = polar ? 0 : -90;
    const int L = polar ? R : -R;
    for (int k = 1; k <= gr.XStep; ++k) {
        const double a = (k - 1) * angleStep;
        const double b = (a + start) * M_PI / 180;
        const int dx = RoundPx(R * std::cos(b)), dy = RoundPx(L * std::sin(b));
        // Without Options bit 2 only the horizontal and vertical spokes are drawn.
        if (!((gr.Options & 2) || dx == 0 || dy == 0)) continue;
        canvas.Line(cx, cy, cx + dx, cy - dy);
        FormatValue(2, gr.XFormat, text, a);
        // Numbers end in a blank, which the degree sign replaces; a percent text has none, so the
        // sign is added after it.
        if (!text.empty() && text.back() == ' ')
            text.back() = '\xB0';
        else
            text += '\xB0';
        const int len = int(text.size());
        // Labels left of the centre move back by an estimated 8 pixels per character, and those
        // close to the vertical by half of that.
        const int offset = dx < -CurFontH7 ? -8 * len : dx > CurFontH7 ? CurFontH7 : -4 * len;
        const int nudge = RoundPx(SafeDiv(double(cy - dy - g.PlotTop) * CurFontH, R) * 0.5);
        DrawTextAt(canvas, text, cx + dx + offset, cy - dy + nudge);
        AddHitRegion(6, TextRect);
    }
}

} // namespace krv
