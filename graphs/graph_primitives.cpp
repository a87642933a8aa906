/*
 * Supplies the text, fill, projection and symbol operations that the graph plotters share.
 * Colours, hatches and fonts are read from CurGraph and sizes from GraphState, so both must be
 * filled in first. Several operations work in pairs through globals: SetGraphFont leaves the
 * height and colour that the text routines use, Use3DOffset shifts later DrawLine3D calls, and
 * SetRotation fixes the turn that RotatePoint3D and RotatedScreen apply. Pattern brushes and point
 * symbols are made once and kept for reuse.
 */
#include "graphs/graph_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/graph_record.h"
#include "engine/value_format.h"
#include "graphs/graph_layout.h"
#include "platform/text.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"

namespace krv {

int CurFontH = 0, CurFontH7 = 0;
TColor CurFontColour = clBlack;
TRect TextRect;
TPoint Offset3D;
std::vector<TPoint> PolyPoints;
double PieAngle = 0;
const TColor PieColours[16] = {
    RGBColor(0x00, 0xFF, 0x00), RGBColor(0xFF, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0x00), RGBColor(0xFF, 0x80, 0x00),
    RGBColor(0x00, 0x00, 0x80), RGBColor(0xC0, 0xC0, 0x00), RGBColor(0x00, 0xC0, 0x00), RGBColor(0x00, 0xC0, 0xC0),
    RGBColor(0xC0, 0x00, 0x00), RGBColor(0xFF, 0xC0, 0xC0), RGBColor(0xFF, 0xFF, 0x80), RGBColor(0x80, 0xFF, 0x80),
    RGBColor(0x80, 0xFF, 0xFF), RGBColor(0xFF, 0xFF, 0x80), RGBColor(0x80, 0x00, 0x00), RGBColor(0x7F, 0x7F, 0x7F),
};

namespace {

// Until SetRotation is called both tilt factors are 0, and RotatePoint3D returns no height and no
// depth.
double RotCos = 1, RotSin = 0, TiltCos = 0, TiltSin = 0;
int RotCX = 0, RotCY = 0;
// Exact, so that a depth of 20 lifts the back plane by exactly 10.
const double Cos30 = std::sqrt(3.0) / 2, Sin30 = 0.5;

enum class TPattern { Solid, Horizontal, Vertical, Cross, Rising, Falling, DiagCross, None };

// The two fill tables by Hatch value 1..8.
constexpr TPattern BrushFills[8] = {TPattern::Solid,  TPattern::Horizontal, TPattern::Vertical,  TPattern::DiagCross,
                                    TPattern::Rising, TPattern::Falling,    TPattern::Cross,     TPattern::None};
// Differs from the table above in three places: values 4 and 7 swap the upright and the diagonal
// cross, and 8 fills solid instead of leaving the shape empty.
constexpr TPattern HatchFills[8] = {TPattern::Solid,  TPattern::Horizontal, TPattern::Vertical,  TPattern::Cross,
                                    TPattern::Rising, TPattern::Falling,    TPattern::DiagCross, TPattern::Solid};

// Tells whether a pixel of the 8 by 8 tile, x and y from 0 to 7, takes the pattern's colour; the
// others take the background.
bool PatternBit(TPattern p, int x, int y) {
    switch (p) {
    case TPattern::Horizontal: return y == 3;
    case TPattern::Vertical: return x == 3;
    case TPattern::Cross: return x == 3 || y == 3;
    case TPattern::Rising: return (x + y) % 8 == 7;
    case TPattern::Falling: return x == y;
    case TPattern::DiagCross: return x == y || (x + y) % 8 == 7;
    default: return true;
    }
}

TBrush PatternBrush(TPattern p, TColor colour, TColor back) {
    if (p == TPattern::None) return TBrush::Clear();
    if (p == TPattern::Solid) return TBrush::Solid(colour);
    // A few patterns in a few colours: keep each one made, so that every
    // bar of a series fills with the same texture.
    static std::map<std::tuple<TPattern, TColor, TColor>, TBrush> made;
    const auto key = std::make_tuple(p, colour, back);
    if (auto it = made.find(key); it != made.end()) return it->second;
    // One byte per row, with x = 0 in the highest bit. The vertical pattern sets 0x10 in all eight
    // rows, and the horizontal one sets 0xFF in row 3 alone.
    uint8_t rows[8] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (PatternBit(p, x, y)) rows[y] |= uint8_t(0x80 >> x);
    return made.emplace(key, TBrush::Bits(8, 8, rows, colour, back)).first->second;
}

// Hatch values outside 1..8 (a damaged record) fill solid.
int HatchIndex(int hatch) { return hatch >= 1 && hatch <= 8 ? hatch - 1 : 0; }

int Series(int s) { return std::clamp(s, 1, 6); }

} // namespace

// Must run before text of an element is drawn, as it sets both the canvas font and the globals. A
// text size of 20 at a zoom of 150 gives CurFontH 30 and CurFontH7 21.
void SetGraphFont(TCanvas& canvas, int element) {
    const TGraphState& g = GraphState;
    element = std::clamp(element, 1, 7);
    CurFontH = g.TextPx[element] * SheetZoom / 100;
    CurFontH7 = CurFontH * 7 / 10;
    // Elements 1..7 have their colours at 9..15, after the six series and the two backgrounds.
    CurFontColour = MonoOutput ? clBlack : FillColour(element + 8);
    PStr<20>& name = CurGraph.FontName[element - 1];
    // An empty name is replaced in CurGraph itself, so the record changes too.
    if (name.len == 0) name.set("Arial");
    const uint8_t style = CurGraph.TextStyle[element - 1];
    TFont f;
    f.name = ToQString(name.str());
    // A small zoom can round the height down to 0, so one pixel is the least.
    f.height = std::max(1, CurFontH);
    f.weight = (style & 1) ? 700 : 400;
    f.italic = (style & 2) != 0;
    f.underline = (style & 4) != 0;
    f.strikeOut = (style & 8) != 0;
    canvas.SetFont(f);
    canvas.SetTextColor(CurFontColour);
}

void DrawTextAt(TCanvas& canvas, const std::string& text, int x, int y) {
    const int w = canvas.TextWidth(text);
    // The box is set before the test for empty text, so an empty text leaves a box of no width at
    // its position and not the box of an earlier one.
    TextRect = {x, y, x + w, y + canvas.TextHeight()};
    if (text.empty()) return;
    canvas.SetTextColor(CurFontColour);
    canvas.SetBkMode(TBkMode::Transparent);
    // The caller's alignment is put back afterwards; the text colour and the transparent
    // background mode stay set.
    const unsigned align = canvas.TextAlign();
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    canvas.TextOut(x, y, text);
    canvas.SetTextAlign(align);
}

void DrawCentredText(TCanvas& canvas, int x, int y, const std::string& text) {
    DrawTextAt(canvas, text, x - canvas.TextWidth(text) / 2, y);
}

void DrawVerticalText(TCanvas& canvas, const std::string& text, int x, int y) {
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight();
    // Here x is the left edge and y the middle of the text. For a width of 7 the box runs from y -
    // 3 to y + 4, so an odd width loses no pixel.
    TextRect = {x, y - w / 2, x + h, y + w - w / 2};
    if (text.empty()) return;
    const TFont saved = canvas.Font();
    TFont f = saved;
    f.height = std::max(1, CurFontH);
    // The angle is in tenths of a degree, so the text reads upwards.
    f.escapement = 900;
    f.strikeOut = false;
    canvas.SetFont(f);
    const unsigned align = canvas.TextAlign();
    canvas.SetTextAlign(TA_CENTER | TA_TOP);
    canvas.SetTextColor(CurFontColour);
    canvas.TextOut(x, y, text);
    canvas.SetTextAlign(align);
    canvas.SetFont(saved);
}

// The mask keeps a damaged colour index within the 16 palette entries, as the clamp does for k.
TColor FillColour(int k) { return Palette16[CurGraph.ColourIndex[std::clamp(k, 1, 15) - 1] & 15]; }

TColor BackColourOf(int k) { return Palette16[CurGraph.BackColour[std::clamp(k, 1, 13) - 1] & 15]; }

TBrush BrushFill(int hatch, TColor colour, TColor back) {
    return PatternBrush(BrushFills[HatchIndex(hatch)], colour, back);
}

// Value 6 draws no line at all; values outside 1..6 give a solid one.
TPenStyle LineStylePen(int lineStyle) {
    static constexpr TPenStyle styles[6] = {TPenStyle::Solid,   TPenStyle::Dash,       TPenStyle::Dot,
                                            TPenStyle::DashDot, TPenStyle::DashDotDot, TPenStyle::Clear};
    return lineStyle >= 1 && lineStyle <= 6 ? styles[lineStyle - 1] : TPenStyle::Solid;
}

// Leaves the background mode opaque; DrawBarFaces turns it transparent again after its front face.
void SetFillStyle(TCanvas& canvas, int series) {
    series = Series(series);
    canvas.SetPen({clBlack, 1, TPenStyle::Solid});
    canvas.SetBrush(BrushFill(CurGraph.Hatch[series - 1], FillColour(series), BackColourOf(series)));
    canvas.SetBkColor(BackColourOf(series));
    canvas.SetBkMode(TBkMode::Opaque);
}

// The outline uses the pen the caller has set. Brush and background colour are restored, but the
// background mode is transparent afterwards, whatever it was before.
void FillPolygonHatched(TCanvas& canvas, const std::vector<TPoint>& points, int series) {
    series = Series(series);
    const TBrush savedBrush = canvas.Brush();
    const TColor savedBk = canvas.BkColor();
    canvas.SetBrush(PatternBrush(HatchFills[HatchIndex(CurGraph.Hatch[series - 1])], FillColour(series),
                                 BackColourOf(series)));
    canvas.Polygon(points);
    canvas.SetBrush(savedBrush);
    canvas.SetBkColor(savedBk);
    canvas.SetBkMode(TBkMode::Transparent);
}

// Each channel is rounded down: 50 percent of 255 is 127.
TColor ScaleColour(TColor c, int percent) {
    return RGBColor(ColorRed(c) * percent / 100, ColorGreen(c) * percent / 100, ColorBlue(c) * percent / 100);
}

TColor Shade34(TColor c) { return RGBColor(ColorRed(c) * 3 / 4, ColorGreen(c) * 3 / 4, ColorBlue(c) * 3 / 4); }

void DrawLine3D(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.Line(x1 + Offset3D.x, y1 + Offset3D.y, x2 + Offset3D.x, y2 + Offset3D.y);
}

void Use3DOffset() { Offset3D = {GraphState.DX3, GraphState.DY3}; }

void Clear3DOffset() { Offset3D = {0, 0}; }

// Depth runs to the right and up at 30 degrees: (100, 100) at depth 20 becomes (118, 90). Even at
// depth 0 the added half matters, because RoundPx takes ties to the even side: 100 stays 100 but
// 101 becomes 102.
TPoint ProjectDepth(int x, int y, int d) { return {RoundPx(x + d * Cos30 + 0.5), RoundPx(y - d * Sin30 + 0.5)}; }

// Points are added to what PolyPoints already holds, so the list has to be cleared before each new
// face.
void AddProjectedPoint(int x, int y, int d) {
    if (PolyPoints.size() < MaxPolyPoints) PolyPoints.push_back(ProjectDepth(x, y, d));
}

void FillBox(TCanvas& canvas, int left, int top, int right, int bottom) {
    canvas.Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

// Copies the current PieAngle, so a later turn shows only after the next call.
void SetRotation(int cx, int cy) {
    RotCos = std::cos(PieAngle);
    RotSin = std::sin(PieAngle);
    TiltCos = std::cos(M_PI / 4);
    TiltSin = std::sin(M_PI / 4);
    RotCX = cx;
    RotCY = cy;
}

// Turns the point about the upright axis, then tilts it by 45 degrees; y grows towards the viewer
// and z upwards. Without a turn, (0, 100, 0) gives sy = -71, which RotatedScreen places 71 pixels
// below the centre.
TRotated RotatePoint3D(int x, int y, int z) {
    TRotated r;
    const int x1 = RoundPx(x * RotCos + y * RotSin);
    const int y1 = RoundPx(y * RotCos - x * RotSin);
    r.depth = RoundPx(z * TiltSin + y1 * TiltCos);
    r.sy = RoundPx(-y1 * TiltSin + z * TiltCos);
    r.sx = x1;
    return r;
}

TPoint RotatedScreen(const TRotated& r) { return {RotCX + r.sx, RotCY - r.sy}; }

// A step is 11.25 degrees, so 32 calls make a full turn.
void TurnPies() { PieAngle += M_PI / 16; }

// A field without a zero byte is taken in its full length, so the search never reads past it.
void NulText(const char* field, int length, std::string& s) {
    const void* end = std::memchr(field, 0, size_t(length));
    s.assign(field, end ? size_t(static_cast<const char*>(end) - field) : size_t(length));
}

namespace {

void DrawMarkerShape(TCanvas& canvas, int kind, int s, int x, int y, TColor colour) {
    // From kind 5 on the symbols come in pairs, the odd kind hollow and the even one filled.
    canvas.SetBrush(kind >= 5 && kind % 2 == 1 ? TBrush::Clear() : TBrush::Solid(colour));
    canvas.SetPen({clBlack, 1, TPenStyle::Solid});
    auto cross = [&] {
        // Each diagonal is drawn again one row lower to make it thicker, which is why the box of
        // kind 2 is a row taller than that of kind 4.
        for (int dy = 0; dy < 2; ++dy) {
            canvas.Line(x - s, y - s + dy, x + s + 1, y + s + 1 + dy);
            canvas.Line(x - s, y + s + dy, x + s + 1, y - s - 1 + dy);
        }
    };
    auto plus = [&] {
        canvas.Line(x - s, y, x + s + 1, y);
        canvas.Line(x, y - s, x, y + s + 1);
    };
    const int h = s / 2;
    switch (kind) {
    case 1: cross(); break;
    case 2:
        canvas.Rectangle({x - s, y - s, x + s + 1, y + s + 2});
        cross();
        break;
    case 3: plus(); break;
    case 4:
        canvas.Rectangle({x - s, y - s, x + s + 1, y + s + 1});
        plus();
        break;
    case 5:
    case 6: canvas.Rectangle({x - s, y - s, x + s + 1, y + s + 1}); break;
    case 7:
    // The corners are listed so that the sides cross, which gives two triangles meeting in the
    // middle.
    case 8: canvas.Polygon({{x - s, y - s}, {x + s, y + s}, {x - s, y + s}, {x + s, y - s}}); break;
    case 9:
    case 10: canvas.Ellipse({x - s, y - s, x + s + 1, y + s + 1}); break;
    case 11:
    case 12: canvas.Polygon({{x - s, y}, {x, y + s}, {x + s, y}, {x, y - s}}); break;
    case 13:
    case 14: canvas.Polygon({{x - s, y - 2 * h}, {x, y - h + (3 * s) / 2}, {x + s, y - 2 * h}}); break;
    default: canvas.Polygon({{x - s, y + 2 * h}, {x, y + h - s}, {x + s, y + 2 * h}}); break;
    }
}

} // namespace

// A negative kind asks for the same symbol at the fixed size 5, whatever the layout. The fill
// colour comes from the canvas pen, which the caller must set first.
void DrawMarker(TCanvas& canvas, int kind, int x, int y) {
    int s;
    if (kind < 0) {
        kind = -kind;
        s = 5;
    } else {
        s = RoundPx(3 * GraphState.LayoutUnit);
    }
    s = std::max(s, 3);
    if (kind < 1 || kind > 16) return;
    const TPen saved = canvas.Pen();
    const TBrush savedBrush = canvas.Brush();
    // Thousands of points share a few symbols: each is drawn once onto a
    // transparent sprite (no antialiasing, so every pixel is all or nothing)
    // and stamped from there.
    static std::map<std::tuple<int, int, TColor>, QImage> sprites;
    const auto key = std::make_tuple(kind, s, saved.color);
    auto it = sprites.find(key);
    // The margin leaves room for every shape: at size 5 the sprite is 27 pixels square with its
    // middle at 13.
    const int c = 2 * s + 3;
    if (it == sprites.end()) {
        // Size and colour are part of the key, so changing layouts keep adding sprites; the limit
        // bounds their number.
        if (sprites.size() > 256) sprites.clear();
        QImage sprite(2 * c + 1, 2 * c + 1, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        {
            TCanvas sc(&sprite);
            DrawMarkerShape(sc, kind, s, c, c, saved.color);
        }
        it = sprites.emplace(key, sprite).first;
    }
    canvas.Draw(x - c, y - c, it->second);
    canvas.SetBrush(savedBrush);
    canvas.SetPen(saved);
}

} // namespace krv
