#pragma once
// GDI-like drawing over QPainter. Coordinates are device pixels; rectangles
// exclude their right and bottom edges and lines their last point, as the
// program's drawing code expects. Antialiasing is off, so pixels are exact.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A colour as 0x00BBGGRR (red in the low byte), the order of the files.
using TColor = uint32_t;
constexpr TColor RGBColor(int r, int g, int b) {
    return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int ColorRed(TColor c) { return int(c & 255); }
constexpr int ColorGreen(TColor c) { return int((c >> 8) & 255); }
constexpr int ColorBlue(TColor c) { return int((c >> 16) & 255); }
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
TColor FromQRgb(QRgb c);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// The classic face colour of buttons and bars.
constexpr TColor clBtnFace = 0xC0C0C0;

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

// left/top inside, right/bottom outside.
struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TRect&) const = default;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    TRect Inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    TRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    TRect Intersected(const TRect& o) const;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static TRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
};

// The raster operation of pens and fills (text and blits are not affected).
enum class TPenMode { Copy, Xor, Not };
enum class TPenStyle { Solid, Dash, Dot, Clear, DashDot, DashDotDot };

struct TPen {
    TColor color = clBlack;
    int width = 1;
    TPenStyle style = TPenStyle::Solid;
    TPenMode mode = TPenMode::Copy;
};

// A fill: solid, none, or a pattern whose pixel (0, 0) sits at the device
// origin whatever is drawn, so neighbouring fills line up.
class TBrush {
public:
    TBrush() = default; // solid white
    static TBrush Solid(TColor c);
    static TBrush Clear();
    // rows: one per line, (width + 7) / 8 bytes each, bit 7 of the first byte
    // is x = 0; set bits take setColor, clear bits clearColor.
    static TBrush Bits(int width, int height, const uint8_t* rows, TColor setColor, TColor clearColor);
    // Pixel (x, y) in even when x + y is even, else in odd (8 x 8).
    static TBrush Checker(TColor even, TColor odd);
    static TBrush Texture(const QImage& image);

    bool IsClear() const { return clear_; }
    bool IsPattern() const { return !texture_.isNull(); }
    TColor Color() const { return color_; }
    const QImage& Pattern() const { return texture_; }

private:
    TColor color_ = clWhite;
    bool clear_ = false;
    QImage texture_;
};

// A font as the platform asks for one: height > 0 is the cell height (ascent
// plus descent) in pixels, height < 0 the character height, 0 a default size.
struct TFont {
    QString name = QStringLiteral("Arial");
    int height = -11;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0; // tenths of a degree, counter-clockwise
    bool operator==(const TFont&) const = default;
};
// The Qt font that draws a TFont (cached).
QFont MakeQFont(const TFont& f);

// Text alignment of TextOut/ExtTextOut: the reference point's place.
constexpr unsigned TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr unsigned TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// ExtTextOut options.
constexpr unsigned ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// DrawText format.
constexpr unsigned DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_TOP = 0, DT_VCENTER = 4, DT_BOTTOM = 8,
                   DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_NOPREFIX = 0x800;

enum class TBkMode { Transparent, Opaque };

// Raster operations of blits and pattern fills.
enum class TRop { SrcCopy, SrcInvert, SrcAnd, SrcPaint, NotSrcCopy, PatCopy, PatInvert, DstInvert, Blackness, Whiteness };

struct TGlyphTable;
// Texts are blended eight pixels a step where the processor allows; tests
// turn that off to see the plain way give the same pixels.
void AllowWideTextBlending(bool on);

class TCanvas {
public:
    // Paints on any device (printer, widget, image) until destroyed.
    explicit TCanvas(QPaintDevice* device);
    // On an image: also allows pixel reads and self-blits.
    explicit TCanvas(QImage* image);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Up to date with the canvas's pen and brush; what the caller sets on it
    // lasts until the canvas next draws with its own.
    QPainter& Painter();
    // Whether logical pixels are other than whole device pixels (a scaled
    // print page, or a scale set through Painter()): Qt then draws everything.
    bool Scaled() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Drawing state.
    void SetPen(const TPen& pen);
    const TPen& Pen() const { return st_.pen; }
    void SetPenColor(TColor c);
    void SetBrush(const TBrush& brush);
    const TBrush& Brush() const { return st_.brush; }
    void SetFont(const TFont& font);
    const TFont& Font() const { return st_.font; }
    void SetTextColor(TColor c) { st_.textColor = c; }
    TColor TextColor() const { return st_.textColor; }
    // Background of opaque text; the default mode is transparent.
    void SetBkColor(TColor c) { st_.bkColor = c; }
    TColor BkColor() const { return st_.bkColor; }
    void SetBkMode(TBkMode m) { st_.bkMode = m; }
    void SetTextAlign(unsigned flags) { st_.textAlign = flags; }
    unsigned TextAlign() const { return st_.textAlign; }
    // SaveDC returns the new depth; RestoreDC(-1) pops one level, n > 0 back to depth n - 1.
    int SaveDC();
    void RestoreDC(int level = -1);

    // Drawing is moved by the origin; clipping stays in device coordinates.
    void SetViewportOrg(int x, int y);

    // Clipping (device coordinates).
    void SetClipRect(const TRect& r);
    void IntersectClipRect(const TRect& r);
    void ExcludeClipRect(const TRect& r);
    void SetClipRegion(const QRegion& r);
    void ClearClip();
    bool ClipIsEmpty() const;
    // The area drawing can reach: the clip when set, else the device.
    QRegion ClipRegion() const;

    // Lines: the pen's current point moves; the last point is not drawn.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void Polyline(const std::vector<TPoint>& pts);
    // Whether the canvas draws lines of the pen as it stands itself: a thick
    // line is then a band with round caps whose pixels move with its ends.
    bool DrawsLines() const;

    // Shapes: outline with the pen inside the rectangle, fill with the brush.
    void Rectangle(const TRect& r);
    void Polygon(const std::vector<TPoint>& pts);
    // Whether the canvas fills the polygon itself, with the brush and clip as
    // they are: its pixels then may not be those Qt would fill.
    bool FillsPolygon(const std::vector<TPoint>& pts) const;
    void Ellipse(const TRect& r);
    // The slice from the radial through start counter-clockwise to the one through end.
    void Pie(const TRect& r, TPoint start, TPoint end);
    void FillRect(const TRect& r); // the current brush, no outline
    void FillRect(const TRect& r, TColor c);
    void FrameRect(const TRect& r, TColor c);
    void InvertRect(const TRect& r);
    void PatBlt(const TRect& r, TRop rop); // PatCopy, PatInvert, DstInvert, Blackness, Whiteness
    void DrawFocusRect(const TRect& r);    // dotted, XOR: drawn twice it disappears
    void SetPixel(int x, int y, TColor c);
    TColor Pixel(int x, int y) const; // image canvases only; else black

    // Text. Windows-1252 overloads convert at this edge.
    void TextOut(int x, int y, const QString& s);
    void TextOut(int x, int y, std::string_view s);
    void ExtTextOut(int x, int y, unsigned options, const TRect& r, const QString& s);
    void ExtTextOut(int x, int y, unsigned options, const TRect& r, std::string_view s);
    // "&" underlines the next character ("&&" is one "&") unless DT_NOPREFIX.
    void DrawText(const TRect& r, const QString& s, unsigned format);
    void DrawText(const TRect& r, std::string_view s, unsigned format);
    int TextWidth(const QString& s);
    int TextWidth(std::string_view s);
    int TextHeight(const QString& s = QStringLiteral("Ag"));
    // The box of the pixels a transparent text with its top left at (x, y)
    // can change, when the canvas draws it itself; false when Qt would.
    bool TextInk(int x, int y, std::string_view s, TRect& ink);

    // Blits from images; stretch scales, transparent skips pixels of key.
    void Draw(int x, int y, const QImage& src);
    void BitBlt(const TRect& dst, const QImage& src, int sx, int sy, TRop rop = TRop::SrcCopy);
    void StretchBlt(const TRect& dst, const QImage& src, const TRect& srcRect);
    void TransparentBlt(const TRect& dst, const QImage& src, const TRect& srcRect, TColor key);

private:
    struct State {
        TPen pen;
        TBrush brush;
        TFont font;
        TColor textColor = clBlack;
        TColor bkColor = clWhite;
        TBkMode bkMode = TBkMode::Transparent;
        unsigned textAlign = TA_LEFT | TA_TOP;
        TPoint penPos;
        bool clipped = false;
        QRegion clip;
    };
    // The painter takes the pen or brush when Qt next draws with it: the
    // graph walk changes both several times a point and mostly draws itself.
    // Apply: the painter's own may have been changed behind the canvas.
    void ApplyPen() { penDirty_ = true, qtPenKnown_ = false; }
    void ApplyBrush() { brushDirty_ = true, qtBrushKnown_ = false; }
    void QtPen();
    void QtBrush();
    void ApplyClip();
    void ShapeMode();
    void SourceMode();
    bool PenVisible() const { return st_.pen.style != TPenStyle::Clear; }
    void DrawSegment(int x1, int y1, int x2, int y2);
    // Plain copies onto a 32-bit image write its pixels directly: Qt's
    // rasterizer costs tens of microseconds a call for the thin slivers and
    // pattern fills graphs draw by the thousand. False when Qt must draw;
    // clip is then the device clip, one rectangle.
    bool Direct(QRect& clip) const;
    bool DirectLine(QRect& clip) const;
    // The same for writes that ignore the pen's raster operation (text).
    bool DirectClip(QRect& clip) const;
    // Whether a shape within bounds is better filled here than by Qt.
    bool DirectShape(const QRect& bounds) const;
    // The same for a polygon, by its box and the area its corners enclose.
    bool DirectPolygon(const std::vector<TPoint>& pts) const;
    // A solid rectangle (logical coordinates); penMode: under the pen's raster operation.
    void SolidRect(const QRect& r, const QColor& c, bool penMode);
    // Fills r (logical coordinates) with the brush, without the pen.
    void FillBrushRect(const QRect& r);
    // Fills the pixels whose centres lie inside (even-odd), device coordinates.
    void FillPolygonDirect(const std::vector<QPointF>& pts, const QRect& clip);
    void SegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip);
    void ThickSegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip);
    // Copies an image of opaque and clear pixels only; false when Qt must blend it.
    bool StampDirect(int x, int y, const QImage& src);
    // A filled shape with the pen round its corners, device coordinates.
    void ShapeDirect(const std::vector<QPointF>& pts, const QRect& clip);
    // laid: the text's glyphs are laid out (LayoutGlyphs), else Qt shapes s.
    // clipTo (logical coordinates) narrows the clip for this text only.
    void DrawTextAt(int x, int y, bool laid, const QString& s, int underlineIndex, const TRect* clipTo = nullptr);
    void DrawTextAt(int x, int y, std::string_view s, const TRect* clipTo = nullptr);
    // Whether the laid-out glyphs are blended here, their masks made; false
    // when Qt must draw them (patterns of clips, coloured or unverified glyphs).
    bool GlyphsBlendable(QRect& clip);
    // Blends the laid-out glyphs into the image as Qt would, or returns false.
    bool GlyphsDirect(int x, int y, const TRect* clipTo);
    // Glyphs of the 8-bit characters, laid out without shaping (fast, and
    // measured the same way); false when the text needs full shaping. The
    // last layout is kept: a text measured, then drawn, is laid out once.
    bool LayoutGlyphs(std::string_view s);
    bool LayoutGlyphs(const QString& s);
    int Advance(const QString& s);
    int Advance(std::string_view s);

    QPainter painter_;
    QImage* image_ = nullptr;
    uchar* bits_ = nullptr; // the image's pixels, as the painter holds them
    qsizetype bytesPerLine_ = 0;
    int width_ = 0;
    int height_ = 0;
    TPoint origin_;
    State st_;
    bool penDirty_ = true, brushDirty_ = true;
    // What the painter holds, when known: the same again is not set again.
    bool qtPenKnown_ = false, qtBrushKnown_ = false;
    TPen qtPen_;
    TBrush qtBrush_;
    std::vector<State> saved_;
    QFont qfont_;
    std::unique_ptr<QFontMetrics> metrics_;
    int ascent_ = 0, descent_ = 0;
    const TGlyphTable* glyphs_ = nullptr;
    // The last layout: its font, text, whether it succeeded, pen offsets and width.
    const TGlyphTable* laidFont_ = nullptr;
    std::string laidText_;
    bool laidOk_ = false;
    std::vector<int> runX_;
    int runWidth_ = 0;
    std::string encoded_; // scratch of LayoutGlyphs(QString)
};

} // namespace krv
