/*
 * Draws lines, shapes, text and pictures in the manner of GDI, over a QPainter. The current pen,
 * brush, font, colours and clip sit in one state record that SaveDC stacks; setters only note a
 * change of pen or brush, and Qt gets it when a shape it must draw needs it. Many drawing calls
 * first ask whether they may write into the image's own pixels, and otherwise set the composition
 * mode and leave the work to Qt. Shapes arrive in logical coordinates: the painter's transform
 * adds the origin for Qt, while the direct paths add it themselves. The clip is kept in device
 * coordinates.
 */
#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QPaintDevice>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/glyph_masks.h"
#include "platform/pixel_spans.h"
#include "platform/text.h"

namespace krv {

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

TColor FromQRgb(QRgb c) { return RGBColor(qRed(c), qGreen(c), qBlue(c)); }

TRect TRect::Intersected(const TRect& o) const {
    // Rectangles that do not meet give left beyond right: {0,0,10,10} and {20,0,30,10} make left
    // 20, right 10. Such a result is replaced by the all-zero rectangle, so no inverted one gets
    // out.
    TRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.IsEmpty())
        return {};
    return r;
}

// ---- brushes

TBrush TBrush::Solid(TColor c) {
    TBrush b;
    b.color_ = c;
    return b;
}

TBrush TBrush::Clear() {
    TBrush b;
    b.clear_ = true;
    return b;
}

TBrush TBrush::Bits(int width, int height, const uint8_t* rows, TColor setColor, TColor clearColor) {
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    // Rows are padded to whole bytes, with the leftmost pixel in the highest bit. A width of 10
    // takes 2 bytes a row, and pixel 9 is tested in the second byte with mask 0x40.
    const int stride = (width + 7) / 8;
    const QRgb on = ToQColor(setColor).rgb();
    const QRgb off = ToQColor(clearColor).rgb();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, (rows[y * stride + x / 8] & (0x80 >> (x % 8))) ? on : off);
    TBrush b = Texture(img);
    b.color_ = setColor;
    return b;
}

TBrush TBrush::Checker(TColor even, TColor odd) {
    // The side must be even, or equal colours would meet where one tile joins the next.
    QImage img(8, 8, QImage::Format_RGB32);
    const QRgb e = ToQColor(even).rgb();
    const QRgb o = ToQColor(odd).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, ((x + y) % 2 == 0) ? e : o);
    TBrush b = Texture(img);
    b.color_ = even;
    return b;
}

TBrush TBrush::Texture(const QImage& image) {
    TBrush b;
    // One opaque 32-bit format for all patterns; any alpha in the picture is dropped here.
    b.texture_ = image.convertToFormat(QImage::Format_RGB32);
    return b;
}

// ---- fonts

QFont MakeQFont(const TFont& f) {
    using Key = std::tuple<QString, int, int, bool, bool, bool>;
    // The key holds every field read below. Escapement is left out because DrawTextAt turns the
    // painter, not the font; a new field that changes the QFont must be added to the key.
    static std::map<Key, QFont> cache;
    Key key{f.name, f.height, f.weight, f.italic, f.underline, f.strikeOut};
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    QFont q(f.name);
    q.setWeight(QFont::Weight(std::clamp(f.weight, 1, 1000)));
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    // A negative height is the character size itself, a positive one the whole cell, ascent plus
    // descent, and zero takes a default of 12 pixels.
    if (f.height < 0) {
        q.setPixelSize(-f.height);
    } else if (f.height == 0) {
        q.setPixelSize(12);
    } else {
        // A cell height: find the character size whose ascent + descent fits.
        int p = f.height;
        q.setPixelSize(p);
        QFontMetrics m(q);
        int h = m.ascent() + m.descent();
        // Scales by the measured cell: for height 20, if size 20 measures 24, the next try is 20 *
        // 20 / 24, rounded to 17. Rounding and hinting can still leave that too tall, so the loop
        // below steps down until the cell fits, or stops at 1.
        if (h > 0)
            p = std::max(1, int(std::lround(double(f.height) * p / h)));
        q.setPixelSize(p);
        while (p > 1) {
            QFontMetrics m2(q);
            if (m2.ascent() + m2.descent() <= f.height)
                break;
            q.setPixelSize(--p);
        }
    }
    cache.emplace(key, q);
    return q;
}


// ---- canvas

TCanvas::TCanvas(QPaintDevice* device) {
    if (device) {
        width_ = device->width();
        height_ = device->height();
        painter_.begin(device);
    }
    // Runs without a device too: metrics_ is still null here, so SetFont cannot return early, and
    // the measuring methods, which use metrics_ unchecked, find it filled.
    SetFont(st_.font);
    ApplyPen();
    ApplyBrush();
}

TCanvas::TCanvas(QImage* image) : TCanvas(static_cast<QPaintDevice*>(image)) {
    image_ = image;
    const QImage::Format f = image ? image->format() : QImage::Format_Invalid;
    // The direct paths write whole 32-bit words, so other formats leave bits_ null and everything
    // goes through Qt.
    if (painter_.isActive() &&
        (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)) {
        // The painter has detached the image: these are the pixels it draws on.
        bits_ = image->bits();
        bytesPerLine_ = image->bytesPerLine();
    }
}

TCanvas::~TCanvas() {
    if (painter_.isActive())
        painter_.end();
}

QPainter& TCanvas::Painter() {
    // Pen and brush are otherwise handed over lazily, so they must be brought up to date before a
    // caller draws with the bare painter.
    QtPen();
    QtBrush();
    // The caller may set its own.
    ApplyPen();
    ApplyBrush();
    return painter_;
}

// Qt gets the pen only when it is about to draw with it, and not again when
// it already holds the same one: setting a pen costs more than most of the
// lines the canvas draws itself.
void TCanvas::QtPen() {
    if (!penDirty_)
        return;
    penDirty_ = false;
    const TPen& q = qtPen_;
    // Compares with what Qt was last given, so a pen changed and changed back between two shapes
    // costs nothing. This holds only while code that sets the painter's pen itself calls ApplyPen
    // afterwards, as DrawTextAt does.
    if (qtPenKnown_ && q.color == st_.pen.color && q.width == st_.pen.width && q.style == st_.pen.style)
        return; // the raster operation is the composition mode's
    qtPen_ = st_.pen;
    qtPenKnown_ = true;
    if (!PenVisible()) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(st_.pen.color));
    // A cosmetic pen stays one pixel wide under any transform.
    if (st_.pen.width <= 1) {
        p.setWidth(1);
        p.setCosmetic(true);
        p.setCapStyle(Qt::FlatCap);
    } else {
        p.setWidth(st_.pen.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    if (st_.pen.style != TPenStyle::Solid) {
        const auto& d = DashOf(st_.pen.style);
        // Qt measures dashes in pen widths, so the same pattern comes out longer with a wider pen.
        p.setDashPattern(QList<qreal>(d.begin(), d.end()));
    }
    painter_.setPen(p);
}

void TCanvas::QtBrush() {
    if (!brushDirty_)
        return;
    brushDirty_ = false;
    const TBrush& b = st_.brush, &q = qtBrush_;
    // Patterns are compared by cache key, not by pixels: two equal pictures built separately count
    // as different, which costs one more setBrush and nothing else.
    if (qtBrushKnown_ && q.IsClear() == b.IsClear() && q.IsPattern() == b.IsPattern() &&
        (b.IsClear() || (b.IsPattern() ? q.Pattern().cacheKey() == b.Pattern().cacheKey() : q.Color() == b.Color())))
        return;
    qtBrush_ = b;
    qtBrushKnown_ = true;
    if (st_.brush.IsClear())
        painter_.setBrush(Qt::NoBrush);
    else if (st_.brush.IsPattern())
        painter_.setBrush(QBrush(st_.brush.Pattern()));
    else
        painter_.setBrush(ToQColor(st_.brush.Color()));
}

void TCanvas::SetViewportOrg(int x, int y) {
    // The origin is not part of the saved state, so RestoreDC leaves it as it is. The clip is
    // applied again because its translation depends on the origin.
    origin_ = {x, y};
    painter_.setTransform(QTransform::fromTranslate(x, y));
    ApplyClip();
}

void TCanvas::ApplyClip() {
    // The painter adds the origin to whatever region it gets, so it is taken off first: with the
    // origin at x 10, a clip starting at device x 50 is passed as 40.
    if (st_.clipped)
        painter_.setClipRegion(st_.clip.translated(-origin_.x, -origin_.y));
    else
        painter_.setClipping(false);
}

void TCanvas::ShapeMode() {
    // The pen's mode governs the filling as well as the outline, since Qt draws both in one call.
    switch (st_.pen.mode) {
    case TPenMode::Copy: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case TPenMode::Xor: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case TPenMode::Not: painter_.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

void TCanvas::SourceMode() { painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); }

void TCanvas::SetPen(const TPen& pen) {
    st_.pen = pen;
    penDirty_ = true;
}

void TCanvas::SetPenColor(TColor c) {
    st_.pen.color = c;
    penDirty_ = true;
}

void TCanvas::SetBrush(const TBrush& brush) {
    st_.brush = brush;
    brushDirty_ = true;
}

void TCanvas::SetFont(const TFont& font) {
    // The test of metrics_ lets the constructor and RestoreDC force a full set-up even though the
    // font in st_ is already the wanted one.
    if (metrics_ && font == st_.font)
        return;
    st_.font = font;
    qfont_ = MakeQFont(font);
    metrics_ = std::make_unique<QFontMetrics>(qfont_);
    // Asked for per text, and each question takes Qt's font lock.
    ascent_ = metrics_->ascent();
    descent_ = metrics_->descent();
    glyphs_ = GlyphsFor(font, qfont_);
    painter_.setFont(qfont_);
}

int TCanvas::SaveDC() {
    // The returned level is the depth after the push, so the first save gives 1, and RestoreDC
    // takes slot level - 1.
    saved_.push_back(st_);
    return int(saved_.size());
}

void TCanvas::RestoreDC(int level) {
    if (saved_.empty())
        return;
    // Any negative level undoes the latest save. A positive one goes back to that save and drops
    // the later ones: after three saves, level 2 restores the second and leaves one on the stack.
    // Level 0 acts as 1, and a level above the depth is ignored.
    size_t keep = level < 0 ? saved_.size() - 1 : size_t(std::max(0, level - 1));
    if (keep >= saved_.size())
        return;
    // Copied out first, because the resize destroys the slot.
    State s = saved_[keep];
    saved_.resize(keep);
    TFont f = s.font;
    st_ = s;
    // st_ already holds the restored font, so without this reset SetFont would see no change and
    // keep the metrics and glyphs of the font before.
    metrics_.reset();
    SetFont(f);
    ApplyPen();
    ApplyBrush();
    ApplyClip();
}

// ---- clipping

void TCanvas::SetClipRect(const TRect& r) {
    st_.clipped = true;
    st_.clip = QRegion(r.ToQRect());
    ApplyClip();
}

void TCanvas::IntersectClipRect(const TRect& r) {
    // Without a clip the whole device is the starting area, so the result never reaches beyond it.
    st_.clip = st_.clipped ? st_.clip.intersected(r.ToQRect()) : QRegion(r.ToQRect()).intersected(QRect(0, 0, width_, height_));
    st_.clipped = true;
    ApplyClip();
}

void TCanvas::ExcludeClipRect(const TRect& r) {
    // Subtracting needs something to subtract from: an unclipped canvas has an empty stored
    // region, which stands for no limit, so the device's area is used instead.
    QRegion base = st_.clipped ? st_.clip : QRegion(0, 0, width_, height_);
    st_.clip = base.subtracted(QRegion(r.ToQRect()));
    st_.clipped = true;
    ApplyClip();
}

void TCanvas::SetClipRegion(const QRegion& r) {
    st_.clipped = true;
    st_.clip = r;
    ApplyClip();
}

void TCanvas::ClearClip() {
    st_.clipped = false;
    st_.clip = QRegion();
    ApplyClip();
}

// Both parts are needed, as ClearClip leaves an empty region behind while everything may be drawn.
bool TCanvas::ClipIsEmpty() const { return st_.clipped && st_.clip.isEmpty(); }

QRegion TCanvas::ClipRegion() const { return st_.clipped ? st_.clip : QRegion(0, 0, width_, height_); }

// ---- direct drawing

// On an image canvas, texts, hatched fills, thin slivers, lines and small
// solid rectangles go straight into the image's pixels: Qt's raster engine
// takes microseconds for each call, and a graph of 8,192 categories makes
// tens of thousands. FastPathTest.EveryTypeLooksAsQtWouldDrawIt draws every
// graph type both ways and compares the pictures.

bool TCanvas::Direct(QRect& clip) const { return st_.pen.mode == TPenMode::Copy && DirectClip(clip); }

bool TCanvas::DirectLine(QRect& clip) const {
    // Wide dashed lines are left to Qt; the direct code takes thin pens of any style and wide
    // solid ones.
    return (st_.pen.width <= 1 || st_.pen.style == TPenStyle::Solid) && Direct(clip);
}

bool TCanvas::DrawsLines() const {
    // Answers for a caller without drawing; the clip is only there because DirectLine fills it in.
    QRect clip;
    return PenVisible() && DirectLine(clip);
}

bool TCanvas::Scaled() const {
    // A plain shift is no obstacle, since the direct code adds origin_ itself. Turning, scaling or
    // a window set on the painter would put its pixels in the wrong place.
    return painter_.viewTransformEnabled() || painter_.transform().type() > QTransform::TxTranslate;
}

bool TCanvas::DirectClip(QRect& clip) const {
    if (!bits_ || Scaled())
        return false;
    if (!st_.clipped) {
        clip = QRect(0, 0, width_, height_);
        return true;
    }
    // The pixel writers clip to a single rectangle, so a clip of several parts goes to Qt. An
    // empty clip passes and yields an empty rectangle, into which nothing is written.
    if (st_.clip.rectCount() > 1)
        return false;
    // Cutting to the device's area is what keeps the pixel writes inside the image, since a clip
    // may be set larger than the canvas.
    clip = st_.clip.boundingRect() & QRect(0, 0, width_, height_);
    return true;
}

// Qt fills large solid shapes faster; small ones, thin slivers and patterns
// are much quicker here.
constexpr qint64 LargeSolid = 64 * 64;

bool TCanvas::DirectShape(const QRect& bounds) const {
    // Widened to 64 bits before multiplying, as the sides of a far-flung shape could overflow an
    // int. With a clear brush only the outline is drawn, so the size does not matter.
    return st_.brush.IsPattern() || st_.brush.IsClear() || qint64(bounds.width()) * bounds.height() <= LargeSolid;
}

// ---- lines

void TCanvas::DrawSegment(int x1, int y1, int x2, int y2) {
    // A segment leaves out its last point, so one that ends where it starts has no pixels.
    if (!PenVisible() || (x1 == x2 && y1 == y2))
        return;
    // Device coordinates go to the direct writers; the painter calls further down take the logical
    // ones.
    if (QRect clip; DirectLine(clip)) {
        if (st_.pen.width <= 1)
            SegmentDirect(x1 + origin_.x, y1 + origin_.y, x2 + origin_.x, y2 + origin_.y, clip);
        else
            ThickSegmentDirect(x1 + origin_.x, y1 + origin_.y, x2 + origin_.x, y2 + origin_.y, clip);
        return;
    }
    ShapeMode();
    if (st_.pen.style == TPenStyle::Solid && st_.pen.width <= 1 && (x1 == x2 || y1 == y2)) {
        // Straight one-pixel lines as fills: exact, fast, and XOR-safe.
        QColor c = ToQColor(st_.pen.color);
        if (y1 == y2) {
            // The end point stays out in either direction. From x 10 to 4, a is 5 and b is 11,
            // which fills 5 to 10: the start is drawn and the end, 4, is not.
            int a = x1 < x2 ? x1 : x2 + 1;
            int b = x1 < x2 ? x2 : x1 + 1;
            painter_.fillRect(QRect(a, y1, b - a, 1), c);
        } else {
            int a = y1 < y2 ? y1 : y2 + 1;
            int b = y1 < y2 ? y2 : y1 + 1;
            painter_.fillRect(QRect(x1, a, 1, b - a), c);
        }
        return;
    }
    if (st_.pen.width <= 1) {
        // One-pixel diagonal: Bresenham without the last point.
        int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
        int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        int x = x1, y = y1, n = 0;
        QColor c = ToQColor(st_.pen.color);
        const std::vector<int>& dashes = DashOf(st_.pen.style);
        // Neighbouring pixels in one row or column go out as one fill.
        QRect run;
        // Sends the collected run to Qt; the run starts empty, so the first call does nothing.
        auto flush = [&] {
            if (!run.isEmpty()) painter_.fillRect(run, c);
            run = QRect();
        };
        while (!(x == x2 && y == y2)) {
            if (DashOn(dashes, n)) {
                // From (0,0) to (6,2) the walk gives x 0-1 in row 0, x 2-4 in row 1 and x 5 in row
                // 2: three fills for six pixels. The runs never overlap, which matters under XOR,
                // where a pixel painted twice would vanish.
                if (run.height() == 1 && run.top() == y && (x == run.right() + 1 || x == run.left() - 1))
                    run = run.united(QRect(x, y, 1, 1));
                else if (run.width() == 1 && run.left() == x && (y == run.bottom() + 1 || y == run.top() - 1))
                    run = run.united(QRect(x, y, 1, 1));
                else {
                    flush();
                    run = QRect(x, y, 1, 1);
                }
            } else {
                flush();
            }
            // Counts the pixels of the gaps too, as the dash pattern is followed by the position
            // along the segment. It starts at 0 for each segment.
            ++n;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x += sx; }
            if (e2 <= dx) { err += dx; y += sy; }
        }
        flush();
        return;
    }
    QtPen();
    painter_.drawLine(x1, y1, x2, y2);
}

void TCanvas::MoveTo(int x, int y) { st_.penPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    // The pen position moves on even when the pen is invisible and nothing is drawn.
    DrawSegment(st_.penPos.x, st_.penPos.y, x, y);
    st_.penPos = {x, y};
}

void TCanvas::Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TCanvas::Polyline(const std::vector<TPoint>& pts) {
    if (pts.empty())
        return;
    // Each segment omits its end and the next one starts there, so a thin line paints a corner
    // once, as XOR needs. The last point of all stays unpainted, and the current pen position is
    // neither used nor moved.
    for (size_t i = 1; i < pts.size(); ++i)
        DrawSegment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
}

// ---- shapes

void TCanvas::Rectangle(const TRect& r) {
    if (r.IsEmpty())
        return;
    ShapeMode();
    // An invisible pen has width 0, and the filling then covers all of r.
    int w = PenVisible() ? std::max(1, st_.pen.width) : 0;
    if (!st_.brush.IsClear()) {
        // The filling stops where the outline begins, so that under XOR the two do not cancel each
        // other.
        TRect in = r.Inflated(-w, -w);
        if (!in.IsEmpty())
            FillBrushRect(in.ToQRect());
    }
    if (!w)
        return;
    if (st_.pen.style == TPenStyle::Solid) {
        QColor c = ToQColor(st_.pen.color);
        // The outline grows inward from the edges of r. Half of each side, rounded up, is the most
        // it needs: a pen of 4 on a rectangle 5 wide and 10 high is cut to 3.
        w = std::min({w, (r.Width() + 1) / 2, (r.Height() + 1) / 2});
        SolidRect(QRect(r.left, r.top, r.Width(), w), c, true);
        if (r.Height() > w)
            SolidRect(QRect(r.left, r.bottom - w, r.Width(), w), c, true);
        int inner = r.Height() - 2 * w;
        if (inner > 0) {
            SolidRect(QRect(r.left, r.top + w, w, inner), c, true);
            if (r.Width() > w)
                SolidRect(QRect(r.right - w, r.top + w, w, inner), c, true);
        }
    } else {
        QtPen();
        // The inside is already filled above, so Qt must draw the dashed outline alone. The
        // painter then no longer holds the canvas's brush, hence ApplyBrush.
        painter_.setBrush(Qt::NoBrush);
        ApplyBrush();
        // Qt's outline of a rectangle reaches one pixel past its width and height, so one is taken
        // off to keep it inside r.
        painter_.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    }
}

static QRect BoundsOf(const std::vector<TPoint>& p) {
    // Needs at least one point. The corners are inclusive, so a single point gives a box of one by
    // one.
    int l = p[0].x, r = l, t = p[0].y, b = t;
    for (const TPoint& q : p) {
        l = std::min(l, q.x), r = std::max(r, q.x);
        t = std::min(t, q.y), b = std::max(b, q.y);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

// Twice the area the corners enclose, by the shoelace formula.
static qint64 TwiceArea(const std::vector<TPoint>& p) {
    // Summed in 64 bits, and the sign, which tells the turning direction, is dropped. The triangle
    // (0,0), (4,0), (0,3) gives 12, twice its area of 6.
    qint64 a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += qint64(p[j].x) * p[i].y - qint64(p[i].x) * p[j].y;
    return a < 0 ? -a : a;
}

bool TCanvas::DirectPolygon(const std::vector<TPoint>& pts) const {
    const QRect box = BoundsOf(pts);
    if (DirectShape(box))
        return true;
    // Slivers (a radar's, by the thousand) cover a small part of a large box.
    const qint64 area2 = TwiceArea(pts);
    // At most 4,096 pixels of area and an eighth of the box. The triangle (0,0), (400,200),
    // (400,204) has a doubled area of 1,600, against 8,192, and 6,400 is far below its box of 401
    // by 205, so it is drawn directly.
    return area2 <= 2 * LargeSolid && area2 * 4 <= qint64(box.width()) * box.height();
}

bool TCanvas::FillsPolygon(const std::vector<TPoint>& pts) const {
    QRect clip;
    // The check for no points must come first, as BoundsOf reads the first one.
    return !pts.empty() && DirectPolygon(pts) && Direct(clip);
}

// Four corners of an upright rectangle, in either turning order.
static bool IsUprightBox(const std::vector<TPoint>& p) {
    // The points must follow the edges round: the same four corners crossed over like a bow tie
    // match neither order. Boxes of no width or height do match, so the caller must allow for
    // them.
    if (p.size() != 4)
        return false;
    return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
           (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
    if (pts.size() < 2)
        return;
    // Copy mode only, because the outline below is painted over part of the filling, and under XOR
    // those pixels would cancel. Wide pens are left out since this outline is one pixel thick.
    if (IsUprightBox(pts) && st_.pen.mode == TPenMode::Copy && st_.pen.width <= 1 &&
        (st_.pen.style == TPenStyle::Solid || !PenVisible())) {
        // Upright boxes (bars, frames) as fills: the same pixels, much faster.
        const int l = std::min(pts[0].x, pts[2].x), r = std::max(pts[0].x, pts[2].x);
        const int t = std::min(pts[0].y, pts[2].y), b = std::max(pts[0].y, pts[2].y);
        SourceMode();
        // The filling leaves out the right column and the bottom row; without a pen they stay
        // untouched.
        if (!st_.brush.IsClear() && r > l && b > t)
            FillBrushRect(QRect(l, t, r - l, b - t));
        if (PenVisible()) {
            // The outline covers both end columns and rows.
            const QColor c = ToQColor(st_.pen.color);
            // For a box from (0,0) to (10,5) the rows 0 and 5 get 11 pixels each and the two sides
            // 4 pixels each, rows 1 to 4. A box of no height is a single row, one of no width a
            // single column.
            SolidRect(QRect(l, t, r - l + 1, 1), c, true);
            if (b > t)
                SolidRect(QRect(l, b, r - l + 1, 1), c, true);
            if (b - t > 1) {
                SolidRect(QRect(l, t + 1, 1, b - t - 1), c, true);
                if (r > l)
                    SolidRect(QRect(r, t + 1, 1, b - t - 1), c, true);
            }
        }
        return;
    }
    if (QRect clip; DirectPolygon(pts) && Direct(clip)) {
        // Kept between calls to save an allocation for each polygon; clear leaves its memory in
        // place.
        thread_local std::vector<QPointF> dev;
        dev.clear();
        for (const auto& p : pts)
            dev.emplace_back(p.x + origin_.x, p.y + origin_.y);
        ShapeDirect(dev, clip);
        return;
    }
    QPolygon poly;
    for (const auto& p : pts)
        poly << QPoint(p.x, p.y);
    ShapeMode();
    QtPen();
    QtBrush();
    painter_.drawPolygon(poly);
}

void TCanvas::Ellipse(const TRect& r) {
    if (r.IsEmpty())
        return;
    ShapeMode();
    QtPen();
    QtBrush();
    painter_.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::Pie(const TRect& r, TPoint start, TPoint end) {
    if (r.IsEmpty())
        return;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    // At least 1, as param divides by them.
    const double a = std::max(1.0, r.Width() / 2.0), b = std::max(1.0, r.Height() / 2.0);
    // Qt's angles are those of the ellipse's parameter; the radials are geometric.
    auto param = [&](TPoint p) {
        // Dividing by the half axes turns a direction into the ellipse's parameter. In a box 200
        // by 100, the point (150,0) lies at 45 degrees from the centre but gives atan2(1, 0.5),
        // about 63.4. The minus turns the downward y so that angles run counterclockwise.
        double t = std::atan2(-(p.y - cy) / b, (p.x - cx) / a) * 180.0 / M_PI;
        return t < 0 ? t + 360.0 : t;
    };
    double t1 = param(start), t2 = param(end);
    double span = t2 - t1;
    // The wedge runs counterclockwise from start to end: from 350 to 10 degrees the difference is
    // -340, so the span is 20. Equal angles give the full ellipse.
    if (span <= 0)
        span += 360.0;
    const QRect box(r.left, r.top, r.Width() - 1, r.Height() - 1);
    // Qt takes sixteenths of a degree. The direct path below works from these rounded values too,
    // so that both ways draw the same wedge.
    const int a16 = int(std::lround(t1 * 16)), span16 = int(std::lround(span * 16));
    if (QRect clip; DirectShape(box) && Direct(clip)) {
        // The centre and the arc in chords of about two pixels.
        const double ex = box.left() + box.width() / 2.0 + origin_.x, ey = box.top() + box.height() / 2.0 + origin_.y;
        const double rx = box.width() / 2.0, ry = box.height() / 2.0;
        const double from = a16 / 16.0 * M_PI / 180, sweep = span16 / 16.0 * M_PI / 180;
        // The length of the arc over two: a quarter turn at radius 50 is about 78.5 pixels, so 40
        // chords. The lower bound keeps the division by chords valid for a very narrow wedge.
        const int chords = std::clamp(int(std::ceil(sweep * std::max(rx, ry) / 2)), 1, 4096);
        std::vector<QPointF> wedge;
        wedge.reserve(chords + 2);
        wedge.emplace_back(ex, ey);
        for (int i = 0; i <= chords; ++i) {
            const double t = from + sweep * i / chords;
            wedge.emplace_back(ex + rx * std::cos(t), ey - ry * std::sin(t));
        }
        ShapeDirect(wedge, clip);
        return;
    }
    ShapeMode();
    QtPen();
    QtBrush();
    painter_.drawPie(box, a16, span16);
}

void TCanvas::FillRect(const TRect& r) {
    if (r.IsEmpty() || st_.brush.IsClear())
        return;
    // Plain fills ignore the pen's mode, which an earlier shape may have left on the painter.
    SourceMode();
    FillBrushRect(r.ToQRect());
}

void TCanvas::SolidRect(const QRect& r, const QColor& c, bool penMode) {
    // Large ones stay with Qt, which fills them in several threads.
    constexpr qint64 Large = 64 * 64;
    // With penMode the colour is meant to combine as the pen's mode says, so pixels may be
    // overwritten only when that is Copy. Otherwise the mode does not matter and the clip alone
    // decides. Callers set the composition mode beforehand, since the Qt fill at the end relies on
    // it.
    if (QRect clip; qint64(r.width()) * r.height() <= Large && (penMode ? Direct(clip) : DirectClip(clip))) {
        const QRect dev = r.translated(origin_.x, origin_.y) & clip;
        // The value carries full alpha, so the same word is right in all three formats that bits_
        // may have.
        const uint32_t v = c.rgb();
        // QRect's bottom and right are the last pixels inside, hence <= here and + 1 below; an
        // empty intersection runs no rows.
        for (int y = dev.top(); y <= dev.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits_ + y * bytesPerLine_);
            std::fill(row + dev.left(), row + dev.right() + 1, v);
        }
        return;
    }
    painter_.fillRect(r, c);
}

void TCanvas::FillBrushRect(const QRect& r) {
    // Qt's pattern fills are slow; its solid ones are quick.
    if (QRect clip; st_.brush.IsPattern() && Direct(clip)) {
        const QRect dev = r.translated(origin_.x, origin_.y) & clip;
        const TSpanWriter writer = BrushWriter(bits_, bytesPerLine_, clip, st_.brush, origin_);
        for (int y = dev.top(); y <= dev.bottom(); ++y)
            writer.Fill(y, dev.left(), dev.right() + 1);
        return;
    }
    if (st_.brush.IsPattern())
        painter_.fillRect(r, QBrush(st_.brush.Pattern()));
    else
        SolidRect(r, ToQColor(st_.brush.Color()), true);
}

void TCanvas::FillRect(const TRect& r, TColor c) {
    if (r.IsEmpty())
        return;
    SourceMode();
    SolidRect(r.ToQRect(), ToQColor(c), false);
}

void TCanvas::FrameRect(const TRect& r, TColor c) {
    if (r.IsEmpty())
        return;
    SourceMode();
    QColor q = ToQColor(c);
    SolidRect(QRect(r.left, r.top, r.Width(), 1), q, false);
    // Rows and columns are left out as r shrinks: a frame one pixel high is just its top row, and
    // one of two rows has no sides.
    if (r.Height() > 1)
        SolidRect(QRect(r.left, r.bottom - 1, r.Width(), 1), q, false);
    if (r.Height() > 2) {
        SolidRect(QRect(r.left, r.top + 1, 1, r.Height() - 2), q, false);
        if (r.Width() > 1)
            SolidRect(QRect(r.right - 1, r.top + 1, 1, r.Height() - 2), q, false);
    }
}

void TCanvas::InvertRect(const TRect& r) { PatBlt(r, TRop::DstInvert); }

void TCanvas::PatBlt(const TRect& r, TRop rop) {
    if (r.IsEmpty())
        return;
    QBrush b = st_.brush.IsPattern() ? QBrush(st_.brush.Pattern()) : QBrush(ToQColor(st_.brush.Color()));
    switch (rop) {
    case TRop::PatInvert:
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case TRop::DstInvert:
        // The result depends on the destination alone; black merely replaces the brush, whose
        // pattern or colour must play no part.
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        b = QBrush(Qt::black);
        break;
    case TRop::Blackness:
        SourceMode();
        b = QBrush(Qt::black);
        break;
    case TRop::Whiteness:
        SourceMode();
        b = QBrush(Qt::white);
        break;
    default:
        SourceMode();
        break;
    }
    painter_.fillRect(r.ToQRect(), b);
    SourceMode();
}

void TCanvas::DrawFocusRect(const TRect& r) {
    if (r.IsEmpty())
        return;
    static const TBrush dots = TBrush::Checker(clWhite, clBlack);
    // White dots invert what is below and black ones leave it, so drawing the same rectangle again
    // takes it away. The sides skip the corner rows because a pixel hit twice would cancel out.
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QBrush b(dots.Pattern());
    painter_.fillRect(QRect(r.left, r.top, r.Width(), 1), b);
    if (r.Height() > 1)
        painter_.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), b);
    if (r.Height() > 2) {
        painter_.fillRect(QRect(r.left, r.top + 1, 1, r.Height() - 2), b);
        if (r.Width() > 1)
            painter_.fillRect(QRect(r.right - 1, r.top + 1, 1, r.Height() - 2), b);
    }
    SourceMode();
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    SourceMode();
    SolidRect(QRect(x, y, 1, 1), ToQColor(c), false);
}

TColor TCanvas::Pixel(int x, int y) const {
    // Black also stands for a canvas without an image and a point outside it.
    if (!image_ || !image_->rect().contains(x, y))
        return clBlack;
    return FromQRgb(image_->pixel(x, y));
}

// ---- text

// The last text's layout is kept: a label is measured and then drawn, and
// the second call finds it laid out.
bool TCanvas::LayoutGlyphs(std::string_view s) {
    // Failures are kept as well: a text these glyphs cannot show is turned down at once when it is
    // asked for again.
    if (glyphs_ == laidFont_ && s == std::string_view(laidText_))
        return laidOk_;
    laidFont_ = glyphs_;
    laidText_.assign(s);
    // Set before the checks, so that each early return leaves a failure on record for this text.
    laidOk_ = false;
    if (!glyphs_ || !glyphs_->raw.isValid())
        return false;
    runX_.resize(s.size());
    qreal x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Index 0 is a font's missing glyph. The whole text then goes to Qt, which can borrow the
        // character from another font.
        if (glyphs_->index[b] == 0)
            return false;
        // Only the position is rounded, not the running sum, so errors do not add up: an advance
        // of 6.4 puts the glyphs at 0, 6, 13 and 19, where rounded advances would give 18 for the
        // last.
        runX_[i] = int(std::round(x));
        x += glyphs_->advance[b];
    }
    runWidth_ = int(std::lround(x));
    laidOk_ = true;
    return true;
}

bool TCanvas::LayoutGlyphs(const QString& s) {
    encoded_.resize(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        // ASCII and the upper Latin-1 range have the same codes in code page 1252; the rest must
        // be looked up.
        const int b = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? int(u) : CharToCp1252(u);
        // Returns without touching the kept layout, so runWidth_ and laidText_ still belong to an
        // earlier text. They may be read only after a true result.
        if (b < 0)
            return false;
        encoded_[size_t(i)] = char(b);
    }
    return LayoutGlyphs(std::string_view(encoded_));
}

// Measuring replaces the kept layout, so a caller that is about to draw must lay its own text out
// again.
int TCanvas::Advance(const QString& s) { return LayoutGlyphs(s) ? runWidth_ : metrics_->horizontalAdvance(s); }

int TCanvas::Advance(std::string_view s) {
    return LayoutGlyphs(s) ? runWidth_ : metrics_->horizontalAdvance(ToQString(s));
}

int TCanvas::TextWidth(const QString& s) { return Advance(s); }

int TCanvas::TextWidth(std::string_view s) { return Advance(s); }

int TCanvas::TextHeight(const QString& s) {
    (void)s;
    // The height of one line, the same for every text.
    return ascent_ + descent_;
}

void TCanvas::DrawTextAt(int x, int y, bool laid, const QString& s, int underlineIndex, const TRect* clipTo) {
    const QFontMetrics& m = *metrics_;
    // A true laid promises that the kept layout is this very text, so nothing may be measured or
    // laid out between that call and the drawing of the glyphs.
    const int w = laid ? runWidth_ : m.horizontalAdvance(s);
    const int asc = ascent_, desc = descent_;
    // Each masked group holds one choice rather than separate flags, so it is compared whole.
    const unsigned h = st_.textAlign & 6, v = st_.textAlign & 24;
    int dx = h == TA_RIGHT ? -w : h == TA_CENTER ? -w / 2 : 0;
    // The distance from y down to the baseline. With ascent 11, descent 3 and y 20, top alignment
    // puts the baseline at 31, bottom at 17 and baseline at 20.
    int base = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -desc : asc;
    const bool rotated = st_.font.escapement % 3600 != 0;
    if (rotated || clipTo)
        painter_.save();
    if (rotated) {
        // The anchor becomes the painter's origin, so x and y drop to 0 and the alignment offsets
        // run along the turned text. Escapement counts tenths of a degree counterclockwise, while
        // Qt turns clockwise, hence the minus.
        painter_.translate(x, y);
        painter_.rotate(-st_.font.escapement / 10.0);
        x = 0;
        y = 0;
    }
    if (clipTo) {
        QRegion reg(clipTo->ToQRect());
        // The rectangle is in logical coordinates and the stored clip in device ones, so the clip
        // is brought over before they meet.
        if (st_.clipped)
            reg = reg.intersected(st_.clip.translated(-origin_.x, -origin_.y));
        painter_.setClipRegion(reg);
    }
    SourceMode();
    if (st_.bkMode == TBkMode::Opaque)
        painter_.fillRect(QRect(x + dx, y + base - asc, w, asc + desc), ToQColor(st_.bkColor));
    QColor tc = ToQColor(st_.textColor);
    // Only Qt's text needs the painter's pen set to the text colour.
    const bool direct = laid && !rotated && GlyphsDirect(x + dx, y + base, clipTo);
    if (direct) {
    } else if (laid && laidText_.empty()) {
        // No glyphs, so no lines either: Qt measures a run's underline from
        // its last glyph, which an empty run does not have.
    } else if (laid) {
        painter_.setPen(tc);
        QList<quint32> glyphs(qsizetype(laidText_.size()));
        QList<QPointF> positions(qsizetype(laidText_.size()));
        for (size_t i = 0; i < laidText_.size(); ++i) {
            glyphs[qsizetype(i)] = glyphs_->index[static_cast<unsigned char>(laidText_[i])];
            // Offsets from the run's start on the baseline, in the whole pixels found by
            // LayoutGlyphs, so the drawn text is as wide as it was measured.
            positions[qsizetype(i)] = QPointF(runX_[i], 0);
        }
        QGlyphRun run;
        run.setRawFont(glyphs_->raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(st_.font.underline);
        run.setStrikeOut(st_.font.strikeOut);
        painter_.drawGlyphRun(QPointF(x + dx, y + base), run);
    } else {
        painter_.setPen(tc);
        painter_.drawText(QPoint(x + dx, y + base), s);
    }
    if (underlineIndex >= 0 && underlineIndex < s.size()) {
        // Must come after the glyphs are drawn, because Advance overwrites the kept layout. The
        // letter's place comes from two prefixes: for index 1 in "File" the line starts after "F"
        // and is as wide as "Fi" less "F".
        int ux = x + dx + Advance(s.left(underlineIndex));
        int uw = Advance(s.left(underlineIndex + 1)) - (ux - x - dx);
        painter_.fillRect(QRect(ux, y + base + std::max(1, m.underlinePos()), uw, std::max(1, m.lineWidth())), tc);
    }
    if (rotated || clipTo)
        painter_.restore();
    // The painter's pen may hold the text colour now, so the canvas's own must be given to Qt
    // again before the next outline.
    if (!direct)
        ApplyPen();
}

void TCanvas::DrawTextAt(int x, int y, std::string_view s, const TRect* clipTo) {
    // Laid out, the bytes are the text; Qt needs its own string only to shape it.
    const bool laid = LayoutGlyphs(s);
    // The empty string is never drawn or measured: a laid text takes its width from the layout,
    // and -1 skips the underline.
    DrawTextAt(x, y, laid, laid ? QString() : ToQString(s), -1, clipTo);
}

void TCanvas::TextOut(int x, int y, const QString& s) { DrawTextAt(x, y, LayoutGlyphs(s), s, -1); }

void TCanvas::TextOut(int x, int y, std::string_view s) { DrawTextAt(x, y, s); }

// Whether ExtTextOut clips a text of width w: only when it leaves the
// rectangle, as clipping is costly.
static bool ClipsText(unsigned options, const TRect& r, int x, int y, int w, const TFont& f, unsigned align, int asc,
                      int desc) {
    if (!(options & ETO_CLIPPED))
        return false;
    // A turned text's extent is not worked out here, so it is clipped in every case.
    if (f.escapement % 3600 != 0)
        return true;
    const unsigned h = align & 6, v = align & 24;
    // The same alignment rules as in DrawTextAt; a change there must be made here too, or texts
    // would be clipped by the wrong box.
    int left = h == TA_RIGHT ? x - w : h == TA_CENTER ? x - w / 2 : x;
    int top = v == TA_BASELINE ? y - asc : v == TA_BOTTOM ? y - asc - desc : y;
    // Glyphs may reach a little outside their advance.
    return left - 1 < r.left || left + w + 1 > r.right || top < r.top || top + asc + desc > r.bottom;
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect& r, const QString& s) {
    if (options & ETO_OPAQUE)
        FillRect(r, st_.bkColor);
    // Measuring lays the text out, and the LayoutGlyphs call below finds that layout still kept,
    // so the work is done once.
    const bool clip = ClipsText(options, r, x, y, Advance(s), st_.font, st_.textAlign, ascent_, descent_);
    DrawTextAt(x, y, LayoutGlyphs(s), s, -1, clip ? &r : nullptr);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect& r, std::string_view s) {
    if (options & ETO_OPAQUE)
        FillRect(r, st_.bkColor);
    const bool clip = ClipsText(options, r, x, y, Advance(s), st_.font, st_.textAlign, ascent_, descent_);
    DrawTextAt(x, y, s, clip ? &r : nullptr);
}

void TCanvas::DrawText(const TRect& r, const QString& text, unsigned format) {
    QString s;
    int ul = -1;
    if (format & DT_NOPREFIX) {
        s = text;
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // "Save && E&xit" becomes "Save & Exit" with ul at 8, its place in the text without
            // the markers. Only the first marked letter counts, and an ampersand at the very end
            // is kept as it is.
            if (text[i] == u'&' && i + 1 < text.size()) {
                ++i;
                if (text[i] != u'&' && ul < 0)
                    ul = int(s.size());
            }
            s.append(text[i]);
        }
    }
    QStringList lines = (format & DT_SINGLELINE) ? QStringList{s} : s.split(u'\n');
    const int lh = ascent_ + descent_;
    const int total = lh * int(lines.size());
    int y = r.top;
    // The lines are placed as one block. If it is taller than r, the centred start lies above it:
    // 28 pixels of text in 20 begin 4 above the top.
    if (format & DT_VCENTER)
        y = r.top + (r.Height() - total) / 2;
    else if (format & DT_BOTTOM)
        y = r.bottom - total;
    // DrawTextAt follows the canvas's alignment, but the positions here are already worked out for
    // the top left corner, so it is overridden and put back at the end.
    const unsigned saveAlign = st_.textAlign;
    st_.textAlign = TA_LEFT | TA_TOP;
    const bool clip = !(format & DT_NOCLIP);
    if (clip) {
        painter_.save();
        QRegion reg(r.ToQRect());
        if (st_.clipped)
            reg = reg.intersected(st_.clip.translated(-origin_.x, -origin_.y));
        painter_.setClipRegion(reg);
    }
    int offset = 0;
    for (const QString& line : lines) {
        int w = Advance(line);
        int x = r.left;
        if (format & DT_CENTER)
            x = r.left + (r.Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = r.right - w;
        int li = ul >= offset && ul < offset + int(line.size()) ? ul - offset : -1;
        DrawTextAt(x, y, LayoutGlyphs(line), line, li);
        // ul counts through the whole text, line breaks included, and split removes those, hence
        // the extra 1. In "ab\ncd" the second line starts at 3, so ul 4 is its letter 1.
        offset += int(line.size()) + 1;
        y += lh;
    }
    if (clip)
        painter_.restore();
    st_.textAlign = saveAlign;
}

void TCanvas::DrawText(const TRect& r, std::string_view s, unsigned format) { DrawText(r, ToQString(s), format); }

// ---- blits

void TCanvas::Draw(int x, int y, const QImage& src) {
    // The painter takes over only when the picture was not stamped straight into the pixels.
    if (StampDirect(x, y, src))
        return;
    SourceMode();
    painter_.drawImage(QPoint(x, y), src);
}

void TCanvas::BitBlt(const TRect& dst, const QImage& src, int sx, int sy, TRop rop) {
    if (dst.IsEmpty())
        return;
    switch (rop) {
    case TRop::SrcInvert: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case TRop::SrcAnd: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case TRop::SrcPaint: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case TRop::NotSrcCopy: painter_.setCompositionMode(QPainter::RasterOp_NotSource); break;
    // Replaces the destination, alpha included, where source-over would blend a translucent
    // picture.
    case TRop::SrcCopy: painter_.setCompositionMode(QPainter::CompositionMode_Source); break;
    // Operations without a source picture work with the brush, so PatBlt does them.
    default: PatBlt(dst, rop); return;
    }
    painter_.drawImage(QPoint(dst.left, dst.top), src, QRect(sx, sy, dst.Width(), dst.Height()));
    SourceMode();
}

void TCanvas::StretchBlt(const TRect& dst, const QImage& src, const TRect& srcRect) {
    if (dst.IsEmpty() || srcRect.IsEmpty())
        return;
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(dst.ToQRect(), src, srcRect.ToQRect());
    SourceMode();
}

void TCanvas::TransparentBlt(const TRect& dst, const QImage& src, const TRect& srcRect, TColor key) {
    if (dst.IsEmpty() || srcRect.IsEmpty())
        return;
    // A copy, so src stays as it is, in a format with an alpha channel that can hold the holes.
    QImage part = src.copy(srcRect.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    // Only red, green and blue are compared, whatever alpha a pixel has.
    const QRgb k = ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k)
                line[x] = 0;
    }
    // Source-over is needed here: key pixels were set to 0, fully transparent, and the destination
    // shows through them. Mode Source would write them as well.
    SourceMode();
    painter_.drawImage(dst.ToQRect(), part);
}

} // namespace krv
