#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QPaintDevice>
#include <QRawFont>
#include <cmath>
#include <cstring>
#include <map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif
#include <tuple>

#include "platform/text.h"

namespace krv {

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

TColor FromQRgb(QRgb c) { return RGBColor(qRed(c), qGreen(c), qBlue(c)); }

TRect TRect::Intersected(const TRect& o) const {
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
    b.texture_ = image.convertToFormat(QImage::Format_RGB32);
    return b;
}

// ---- fonts

QFont MakeQFont(const TFont& f) {
    using Key = std::tuple<QString, int, int, bool, bool, bool>;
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

// How Qt's raster engine covers the pixels round an integral pen position
// with one glyph: drawing by the thousand (graph labels) blends these
// straight into the image instead of a glyph run per text.
struct TGlyphMask {
    enum State : uint8_t { Unmade, Usable, QtOnly };
    State state = Unmade;
    int dx = 0, dy = 0, w = 0, h = 0; // box relative to the pen position
    int stride = 0;                    // w rounded up to whole groups of four, padded with 0
    std::vector<uint8_t> cover;
    // Per row: the columns with any coverage, widened to whole groups of four
    // (coverage 0 leaves a pixel as it is).
    std::vector<std::pair<int, int>> spans;
};

// Glyphs and advances of one font for the 8-bit characters.
struct TGlyphTable {
    QRawFont raw;
    quint32 index[256] = {};
    qreal advance[256] = {};
    mutable TGlyphMask masks[256]; // made on first use
};

namespace {

// Qt's multiply of the four bytes of x by a / 255.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A text pixel of opaque colour c at coverage a, as Qt blends it (exact
// at 0 and 255 too: the multiply by 255 keeps every byte).
inline void BlendCover(uint32_t& dst, uint32_t c, uint32_t a) { dst = ByteMul(c, a) + ByteMul(dst, 255 - a); }

#ifdef __x86_64__
// Eight pixels a step where the processor has AVX2; the same arithmetic.
__attribute__((target("avx2"))) int BlendRowWide(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(0x80);
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Each 32-bit lane a pixel's coverage twice, then spread to its four bytes'
        // lanes in the order the byte unpacking leaves the pixels.
        const __m256i a32 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i)));
        const __m256i a2 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
        const __m256i aLo = _mm256_unpacklo_epi32(a2, a2), aHi = _mm256_unpackhi_epi32(a2, a2);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i t[4] = {_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, aLo)),
                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, aHi)),
                        _mm256_mullo_epi16(c, aLo), _mm256_mullo_epi16(c, aHi)};
        for (__m256i& v : t)
            v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), half), 8);
        const __m256i sum = _mm256_add_epi32(_mm256_packus_epi16(t[0], t[1]), _mm256_packus_epi16(t[2], t[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), sum);
    }
    return i;
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Blends n pixels of coverage: dst = c x a / 255 + dst x (255 - a) / 255.
void BlendRow(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour, const uint32_t* shade) {
    int i = 0;
#ifdef __x86_64__
    if (HasAvx2 && n >= 8)
        i = BlendRowWide(dst, cover, n, colour);
#endif
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    // Qt's byte multiply in 16-bit lanes: (t + t / 256 + 128) / 256.
    auto mul = [&](__m128i x, __m128i a) {
        const __m128i t = _mm_mullo_epi16(x, a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, cover + i, 4);
        // Each pixel's coverage in the four 16-bit lanes of its bytes.
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
        const __m128i a32 = _mm_unpacklo_epi16(a16, a16);
        const __m128i aLo = _mm_unpacklo_epi32(a32, a32), aHi = _mm_unpackhi_epi32(a32, a32);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i keep = _mm_packus_epi16(mul(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo)),
                                              mul(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi)));
        const __m128i add = _mm_packus_epi16(mul(c, aLo), mul(c, aHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(keep, add));
    }
#endif
    for (; i < n; ++i)
        dst[i] = shade[cover[i]] + ByteMul(dst[i], 255 - cover[i]);
}

void DrawOneGlyph(QImage& img, const QRawFont& raw, quint32 glyph, QPoint at, QColor colour) {
    QPainter p(&img);
    p.setPen(colour);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    p.drawGlyphRun(at, run);
}

// Records the coverage of a glyph, then checks that blending it gives
// Qt's own pixels over a varied background; else Qt keeps drawing it.
void MakeMask(const QRawFont& raw, quint32 glyph, TGlyphMask& m) {
    m.state = TGlyphMask::QtOnly;
    const QRectF box = raw.boundingRect(glyph);
    constexpr int pad = 4;
    const QPoint pen(pad - int(std::floor(box.left())), pad - int(std::floor(box.top())));
    const int w = int(std::ceil(box.width())) + 2 * pad + 2, h = int(std::ceil(box.height())) + 2 * pad + 2;
    if (w > 512 || h > 512)
        return;
    QImage white(w, h, QImage::Format_ARGB32_Premultiplied);
    white.fill(0);
    DrawOneGlyph(white, raw, glyph, pen, Qt::white);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(white.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t v = row[x];
            if (!v)
                continue;
            const uint32_t a = v >> 24;
            if ((v & 0xff) != a || ((v >> 8) & 0xff) != a || ((v >> 16) & 0xff) != a)
                return; // coloured (sub-pixel) coverage
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 >= 0 && (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1))
        return; // the glyph may reach past the box it was drawn in
    if (x1 >= 0) {
        m.dx = x0 - pen.x(), m.dy = y0 - pen.y(), m.w = x1 - x0 + 1, m.h = y1 - y0 + 1;
        m.stride = (m.w + 3) & ~3;
        m.cover.assign(size_t(m.stride) * m.h, 0);
        for (int y = 0; y < m.h; ++y) {
            int first = m.w, end = 0;
            for (int x = 0; x < m.w; ++x) {
                const uint8_t a = uint8_t(white.pixel(x0 + x, y0 + y) >> 24);
                m.cover[size_t(y) * m.stride + x] = a;
                if (a) first = std::min(first, x), end = x + 1;
            }
            first = std::min(first, end);
            const int len = (end - first + 3) & ~3;
            first = std::min(first, m.stride - len);
            m.spans.emplace_back(first, first + len);
        }
    }
    QImage qt(w, h, QImage::Format_RGB32), own(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            qt.setPixel(x, y, qRgb(x * 37 % 256, y * 59 % 256, (x * y * 11 + 90) % 256));
    own = qt.copy();
    const QColor colour(200, 30, 90);
    DrawOneGlyph(qt, raw, glyph, pen, colour);
    for (int y = 0; y < m.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(own.scanLine(pen.y() + m.dy + y)) + pen.x() + m.dx;
        for (int x = 0; x < m.w; ++x)
            BlendCover(row[x], colour.rgb(), m.cover[size_t(y) * m.stride + x]);
    }
    if (qt == own)
        m.state = TGlyphMask::Usable;
}

const TGlyphTable* GlyphsFor(const TFont& f, const QFont& q) {
    using Key = std::tuple<QString, int, int, bool, bool, bool>;
    static std::map<Key, std::unique_ptr<TGlyphTable>> cache;
    Key key{f.name, f.height, f.weight, f.italic, f.underline, f.strikeOut};
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    auto t = std::make_unique<TGlyphTable>();
    t->raw = QRawFont::fromFont(q);
    if (t->raw.isValid()) {
        for (int i = 32; i < 256; ++i) {
            const char32_t c = Cp1252ToChar(static_cast<unsigned char>(i));
            if (c < 32 || (c >= 0x7F && c < 0xA0))
                continue;
            QList<quint32> g = t->raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            if (g.size() != 1 || g[0] == 0)
                continue;
            QList<QPointF> a = t->raw.advancesForGlyphIndexes(g);
            t->index[i] = g[0];
            t->advance[i] = a.value(0).x();
        }
    }
    return cache.emplace(key, std::move(t)).first->second.get();
}

} // namespace

// ---- canvas

namespace {

// On and off lengths of the broken pen styles, in pixels of a thin pen.
const std::vector<int>& DashOf(TPenStyle style) {
    static const std::vector<int> dash{6, 2}, dot{1, 1}, dashDot{6, 2, 1, 2}, dashDotDot{6, 2, 1, 2, 1, 2}, none{};
    switch (style) {
    case TPenStyle::Dash: return dash;
    case TPenStyle::Dot: return dot;
    case TPenStyle::DashDot: return dashDot;
    case TPenStyle::DashDotDot: return dashDotDot;
    default: return none;
    }
}

// Whether pixel n of a thin broken line is drawn.
bool DashOn(const std::vector<int>& d, int n) {
    int period = 0;
    for (int v : d) period += v;
    if (period == 0) return true;
    n %= period;
    for (size_t i = 0; i < d.size(); ++i) {
        if (n < d[i]) return i % 2 == 0;
        n -= d[i];
    }
    return true;
}

} // namespace

TCanvas::TCanvas(QPaintDevice* device) {
    if (device) {
        width_ = device->width();
        height_ = device->height();
        painter_.begin(device);
    }
    SetFont(st_.font);
    ApplyPen();
    ApplyBrush();
}

TCanvas::TCanvas(QImage* image) : TCanvas(static_cast<QPaintDevice*>(image)) {
    image_ = image;
    const QImage::Format f = image ? image->format() : QImage::Format_Invalid;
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

void TCanvas::ApplyPen() {
    if (!PenVisible()) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(st_.pen.color));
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
        p.setDashPattern(QList<qreal>(d.begin(), d.end()));
    }
    painter_.setPen(p);
}

void TCanvas::ApplyBrush() {
    if (st_.brush.IsClear())
        painter_.setBrush(Qt::NoBrush);
    else if (st_.brush.IsPattern())
        painter_.setBrush(QBrush(st_.brush.Pattern()));
    else
        painter_.setBrush(ToQColor(st_.brush.Color()));
}

void TCanvas::SetViewportOrg(int x, int y) {
    origin_ = {x, y};
    painter_.setTransform(QTransform::fromTranslate(x, y));
    ApplyClip();
}

void TCanvas::ApplyClip() {
    if (st_.clipped)
        painter_.setClipRegion(st_.clip.translated(-origin_.x, -origin_.y));
    else
        painter_.setClipping(false);
}

void TCanvas::ShapeMode() {
    switch (st_.pen.mode) {
    case TPenMode::Copy: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case TPenMode::Xor: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case TPenMode::Not: painter_.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

void TCanvas::SourceMode() { painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); }

void TCanvas::SetPen(const TPen& pen) {
    st_.pen = pen;
    ApplyPen();
}

void TCanvas::SetPenColor(TColor c) {
    st_.pen.color = c;
    ApplyPen();
}

void TCanvas::SetBrush(const TBrush& brush) {
    st_.brush = brush;
    ApplyBrush();
}

void TCanvas::SetFont(const TFont& font) {
    if (metrics_ && font == st_.font)
        return;
    st_.font = font;
    qfont_ = MakeQFont(font);
    metrics_ = std::make_unique<QFontMetrics>(qfont_);
    glyphs_ = GlyphsFor(font, qfont_);
    painter_.setFont(qfont_);
}

int TCanvas::SaveDC() {
    saved_.push_back(st_);
    return int(saved_.size());
}

void TCanvas::RestoreDC(int level) {
    if (saved_.empty())
        return;
    size_t keep = level < 0 ? saved_.size() - 1 : size_t(std::max(0, level - 1));
    if (keep >= saved_.size())
        return;
    State s = saved_[keep];
    saved_.resize(keep);
    TFont f = s.font;
    st_ = s;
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
    st_.clip = st_.clipped ? st_.clip.intersected(r.ToQRect()) : QRegion(r.ToQRect()).intersected(QRect(0, 0, width_, height_));
    st_.clipped = true;
    ApplyClip();
}

void TCanvas::ExcludeClipRect(const TRect& r) {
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

bool TCanvas::ClipIsEmpty() const { return st_.clipped && st_.clip.isEmpty(); }

QRegion TCanvas::ClipRegion() const { return st_.clipped ? st_.clip : QRegion(0, 0, width_, height_); }

// ---- direct drawing

bool TCanvas::Direct(QRect& clip) const { return st_.pen.mode == TPenMode::Copy && DirectClip(clip); }

bool TCanvas::DirectClip(QRect& clip) const {
    // A window or viewport set on the painter (print pages) scales: Qt draws.
    if (!bits_ || painter_.viewTransformEnabled())
        return false;
    if (!st_.clipped) {
        clip = QRect(0, 0, width_, height_);
        return true;
    }
    if (st_.clip.rectCount() > 1)
        return false;
    clip = st_.clip.boundingRect() & QRect(0, 0, width_, height_);
    return true;
}

bool TCanvas::DirectShape(const QRect& bounds) const {
    // Qt fills large solid shapes faster (in several threads); thin slivers
    // and patterns are much quicker here.
    constexpr qint64 LargeSolid = 64 * 64;
    return st_.brush.IsPattern() || st_.brush.IsClear() || qint64(bounds.width()) * bounds.height() <= LargeSolid;
}

void TCanvas::FillSpan(int y, int x0, int x1, const QRect& clip, uint32_t solid) {
    x0 = std::max(x0, clip.left());
    x1 = std::min(x1, clip.right() + 1);
    if (x0 >= x1 || y < clip.top() || y > clip.bottom())
        return;
    auto* row = reinterpret_cast<uint32_t*>(bits_ + y * bytesPerLine_);
    const QImage& tex = st_.brush.Pattern();
    if (tex.isNull()) {
        std::fill(row + x0, row + x1, solid);
        return;
    }
    // The pattern is fixed to the drawing origin, as Qt's own brushes are.
    const int tw = tex.width(), th = tex.height();
    const int ty = ((y - origin_.y) % th + th) % th;
    const auto* trow = reinterpret_cast<const uint32_t*>(tex.constScanLine(ty));
    int tx = ((x0 - origin_.x) % tw + tw) % tw;
    for (int x = x0; x < x1; ++x) {
        row[x] = trow[tx];
        if (++tx == tw)
            tx = 0;
    }
}

void TCanvas::FillPolygonDirect(const std::vector<QPointF>& pts, const QRect& clip) {
    struct Edge {
        int top, end; // rows top .. end - 1
        double x, step;
    };
    thread_local std::vector<Edge> edgeStore;
    thread_local std::vector<double> xStore;
    std::vector<Edge>& edges = edgeStore;
    std::vector<double>& xs = xStore;
    edges.clear();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        QPointF a = pts[i], b = pts[(i + 1) % n];
        if (a.y() == b.y())
            continue;
        if (a.y() > b.y())
            std::swap(a, b);
        // Rows whose centres lie in [a.y, b.y).
        int top = int(std::ceil(a.y() - 0.5)), end = int(std::ceil(b.y() - 0.5));
        end = std::min(end, clip.bottom() + 1);
        const int first = std::max(top, clip.top());
        if (first >= end)
            continue;
        const double step = (b.x() - a.x()) / (b.y() - a.y());
        edges.push_back({first, end, a.x() + (first + 0.5 - a.y()) * step, step});
    }
    if (edges.size() < 2)
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
    const uint32_t solid = ToQColor(st_.brush.Color()).rgb();
    int bottom = 0;
    for (const Edge& e : edges)
        bottom = std::max(bottom, e.end);
    size_t started = 0;
    for (int y = edges[0].top; y < bottom; ++y) {
        while (started < edges.size() && edges[started].top <= y)
            ++started;
        xs.clear();
        for (size_t i = 0; i < started; ++i)
            if (y < edges[i].end)
                xs.push_back(edges[i].x + (y - edges[i].top) * edges[i].step);
        if (xs.size() < 2)
            continue;
        if (xs.size() == 2) {
            if (xs[0] > xs[1])
                std::swap(xs[0], xs[1]);
        } else {
            std::sort(xs.begin(), xs.end());
        }
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Pixels whose centres lie in [xa, xb).
            const double xa = std::clamp(xs[i], -1e6, 1e6), xb = std::clamp(xs[i + 1], -1e6, 1e6);
            FillSpan(y, int(std::ceil(xa - 0.5)), int(std::ceil(xb - 0.5)), clip, solid);
        }
    }
}

void TCanvas::SegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip) {
    const uint32_t c = ToQColor(st_.pen.color).rgb();
    const std::vector<int>& dashes = DashOf(st_.pen.style);
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1, n = 0;
    const bool solid = dashes.empty();
    const int l = clip.left(), r = clip.right(), t = clip.top(), b = clip.bottom();
    while (!(x == x2 && y == y2)) {
        if ((solid || DashOn(dashes, n)) && x >= l && x <= r && y >= t && y <= b)
            reinterpret_cast<uint32_t*>(bits_ + y * bytesPerLine_)[x] = c;
        ++n;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

void TCanvas::ThickSegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip) {
    // A band as wide as the pen with round caps, as Qt strokes it.
    const TBrush brush = st_.brush;
    st_.brush = TBrush::Solid(st_.pen.color);
    const double half = st_.pen.width / 2.0;
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double nx = -dy / len * half, ny = dx / len * half;
    if (x1 == x2 || y1 == y2) {
        // Upright bands fill row by row.
        const double l = std::min(x1, x2) - std::abs(nx), r = std::max(x1, x2) + std::abs(nx);
        const int top = int(std::ceil(std::min(y1, y2) - std::abs(ny) - 0.5));
        const int end = int(std::ceil(std::max(y1, y2) + std::abs(ny) - 0.5));
        const uint32_t colour = ToQColor(st_.pen.color).rgb();
        const int c0 = std::max(int(std::ceil(l - 0.5)), clip.left());
        const int c1 = std::min(int(std::ceil(r - 0.5)), clip.right() + 1);
        for (int y = std::max(top, clip.top()); c0 < c1 && y < std::min(end, clip.bottom() + 1); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits_ + y * bytesPerLine_);
            std::fill(row + c0, row + c1, colour);
        }
    } else {
        FillPolygonDirect({{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}}, clip);
    }
    // The caps' corners round the centre, kept for the last pen width.
    thread_local std::vector<QPointF> round, cap;
    thread_local int roundWidth = 0;
    if (roundWidth != st_.pen.width) {
        const int chords = std::clamp(st_.pen.width * 2, 8, 64);
        round.clear();
        for (int i = 0; i < chords; ++i)
            round.emplace_back(half * std::cos(2 * M_PI * i / chords), half * std::sin(2 * M_PI * i / chords));
        roundWidth = st_.pen.width;
    }
    for (const auto& [cx, cy] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        cap.clear();
        for (const QPointF& p : round)
            cap.emplace_back(cx + p.x(), cy + p.y());
        FillPolygonDirect(cap, clip);
    }
    st_.brush = brush;
}

void TCanvas::ShapeDirect(const std::vector<QPointF>& pts, const QRect& clip) {
    // Two corners repeated (the top of a bar of no width) enclose no pixel.
    const bool flat =
        pts.size() >= 2 && std::all_of(pts.begin(), pts.end(), [&](const QPointF& p) { return p == pts[0] || p == pts[1]; });
    if (!st_.brush.IsClear() && !flat)
        FillPolygonDirect(pts, clip);
    if (!PenVisible())
        return;
    const size_t n = pts.size();
    if (st_.pen.width <= 1) {
        for (size_t i = 0; i < n; ++i) {
            const QPoint a = pts[i].toPoint(), b = pts[(i + 1) % n].toPoint();
            SegmentDirect(a.x(), a.y(), b.x(), b.y(), clip);
        }
        return;
    }
    QPolygonF poly(pts.begin(), pts.end());
    poly.translate(-origin_.x, -origin_.y);
    painter_.save();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolygon(poly);
    painter_.restore();
}

// ---- lines

void TCanvas::DrawSegment(int x1, int y1, int x2, int y2) {
    if (!PenVisible() || (x1 == x2 && y1 == y2))
        return;
    if (QRect clip; (st_.pen.width <= 1 || st_.pen.style == TPenStyle::Solid) && Direct(clip)) {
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
        auto flush = [&] {
            if (!run.isEmpty()) painter_.fillRect(run, c);
            run = QRect();
        };
        while (!(x == x2 && y == y2)) {
            if (DashOn(dashes, n)) {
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
            ++n;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x += sx; }
            if (e2 <= dx) { err += dx; y += sy; }
        }
        flush();
        return;
    }
    painter_.drawLine(x1, y1, x2, y2);
}

void TCanvas::MoveTo(int x, int y) { st_.penPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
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
    for (size_t i = 1; i < pts.size(); ++i)
        DrawSegment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
}

// ---- shapes

void TCanvas::Rectangle(const TRect& r) {
    if (r.IsEmpty())
        return;
    ShapeMode();
    int w = PenVisible() ? std::max(1, st_.pen.width) : 0;
    if (!st_.brush.IsClear()) {
        TRect in = r.Inflated(-w, -w);
        if (!in.IsEmpty())
            FillBrushRect(in.ToQRect());
    }
    if (!w)
        return;
    if (st_.pen.style == TPenStyle::Solid) {
        QColor c = ToQColor(st_.pen.color);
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
        painter_.save();
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
        painter_.restore();
    }
}

static QRect BoundsOf(const std::vector<TPoint>& p) {
    int l = p[0].x, r = l, t = p[0].y, b = t;
    for (const TPoint& q : p) {
        l = std::min(l, q.x), r = std::max(r, q.x);
        t = std::min(t, q.y), b = std::max(b, q.y);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

bool TCanvas::FillsPolygon(const std::vector<TPoint>& pts) const {
    QRect clip;
    return !pts.empty() && DirectShape(BoundsOf(pts)) && Direct(clip);
}

// Four corners of an upright rectangle, in either turning order.
static bool IsUprightBox(const std::vector<TPoint>& p) {
    if (p.size() != 4)
        return false;
    return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
           (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
    if (pts.size() < 2)
        return;
    if (IsUprightBox(pts) && st_.pen.mode == TPenMode::Copy && st_.pen.width <= 1 &&
        (st_.pen.style == TPenStyle::Solid || !PenVisible())) {
        // Upright boxes (bars, frames) as fills: the same pixels, much faster.
        const int l = std::min(pts[0].x, pts[2].x), r = std::max(pts[0].x, pts[2].x);
        const int t = std::min(pts[0].y, pts[2].y), b = std::max(pts[0].y, pts[2].y);
        SourceMode();
        if (!st_.brush.IsClear() && r > l && b > t)
            FillBrushRect(QRect(l, t, r - l, b - t));
        if (PenVisible()) {
            // The outline covers both end columns and rows.
            const QColor c = ToQColor(st_.pen.color);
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
    if (QRect clip; DirectShape(BoundsOf(pts)) && Direct(clip)) {
        std::vector<QPointF> dev;
        dev.reserve(pts.size());
        for (const auto& p : pts)
            dev.emplace_back(p.x + origin_.x, p.y + origin_.y);
        ShapeDirect(dev, clip);
        return;
    }
    QPolygon poly;
    for (const auto& p : pts)
        poly << QPoint(p.x, p.y);
    ShapeMode();
    painter_.drawPolygon(poly);
}

void TCanvas::Ellipse(const TRect& r) {
    if (r.IsEmpty())
        return;
    ShapeMode();
    painter_.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::Pie(const TRect& r, TPoint start, TPoint end) {
    if (r.IsEmpty())
        return;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double a = std::max(1.0, r.Width() / 2.0), b = std::max(1.0, r.Height() / 2.0);
    // Qt's angles are those of the ellipse's parameter; the radials are geometric.
    auto param = [&](TPoint p) {
        double t = std::atan2(-(p.y - cy) / b, (p.x - cx) / a) * 180.0 / M_PI;
        return t < 0 ? t + 360.0 : t;
    };
    double t1 = param(start), t2 = param(end);
    double span = t2 - t1;
    if (span <= 0)
        span += 360.0;
    const QRect box(r.left, r.top, r.Width() - 1, r.Height() - 1);
    const int a16 = int(std::lround(t1 * 16)), span16 = int(std::lround(span * 16));
    if (QRect clip; DirectShape(box) && Direct(clip)) {
        // The centre and the arc in chords of about two pixels.
        const double ex = box.left() + box.width() / 2.0 + origin_.x, ey = box.top() + box.height() / 2.0 + origin_.y;
        const double rx = box.width() / 2.0, ry = box.height() / 2.0;
        const double from = a16 / 16.0 * M_PI / 180, sweep = span16 / 16.0 * M_PI / 180;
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
    painter_.drawPie(box, a16, span16);
}

void TCanvas::FillRect(const TRect& r) {
    if (r.IsEmpty() || st_.brush.IsClear())
        return;
    SourceMode();
    FillBrushRect(r.ToQRect());
}

void TCanvas::SolidRect(const QRect& r, const QColor& c, bool penMode) {
    // Large ones stay with Qt, which fills them in several threads.
    constexpr qint64 Large = 64 * 64;
    if (QRect clip; qint64(r.width()) * r.height() <= Large && (penMode ? Direct(clip) : DirectClip(clip))) {
        const QRect dev = r.translated(origin_.x, origin_.y) & clip;
        const uint32_t v = c.rgb();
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
        const uint32_t solid = 0;
        for (int y = dev.top(); y <= dev.bottom(); ++y)
            FillSpan(y, dev.left(), dev.right() + 1, clip, solid);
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
    if (!image_ || !image_->rect().contains(x, y))
        return clBlack;
    return FromQRgb(image_->pixel(x, y));
}

// ---- text

bool TCanvas::LayoutGlyphs(const QString& s) {
    if (!glyphs_ || !glyphs_->raw.isValid())
        return false;
    runGlyphs_.resize(s.size());
    runPositions_.resize(s.size());
    runBytes_.resize(size_t(s.size()));
    qreal x = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const int b = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? int(u) : CharToCp1252(u);
        if (b < 0 || glyphs_->index[b] == 0)
            return false;
        runGlyphs_[i] = glyphs_->index[b];
        runBytes_[size_t(i)] = uint8_t(b);
        runPositions_[i] = QPointF(std::round(x), 0);
        x += glyphs_->advance[b];
    }
    runWidth_ = int(std::lround(x));
    return true;
}

int TCanvas::Advance(const QString& s) { return LayoutGlyphs(s) ? runWidth_ : metrics_->horizontalAdvance(s); }

int TCanvas::TextWidth(const QString& s) { return Advance(s); }

int TCanvas::TextWidth(std::string_view s) { return TextWidth(ToQString(s)); }

int TCanvas::TextHeight(const QString& s) {
    (void)s;
    return metrics_->ascent() + metrics_->descent();
}

bool TCanvas::GlyphsDirect(int x, int y, const TRect* clipTo) {
    QRect clip;
    if (st_.font.underline || st_.font.strikeOut || !DirectClip(clip) ||
        image_->format() == QImage::Format_ARGB32)
        return false;
    if (clipTo)
        clip &= clipTo->ToQRect().translated(origin_.x, origin_.y);
    for (uint8_t b : runBytes_) {
        TGlyphMask& m = glyphs_->masks[b];
        if (m.state == TGlyphMask::Unmade)
            MakeMask(glyphs_->raw, glyphs_->index[b], m);
        if (m.state != TGlyphMask::Usable)
            return false;
    }
    // The colour at every coverage, so that a pixel costs one multiply.
    thread_local uint32_t shade[256], shaded = 0;
    const uint32_t colour = ToQColor(st_.textColor).rgb();
    if (colour != shaded) {
        for (uint32_t a = 0; a < 256; ++a)
            shade[a] = ByteMul(colour, a);
        shaded = colour;
    }
    x += origin_.x;
    y += origin_.y;
    for (size_t i = 0; i < runBytes_.size(); ++i) {
        const TGlyphMask& m = glyphs_->masks[runBytes_[i]];
        const int gx = x + int(runPositions_[qsizetype(i)].x()) + m.dx, gy = y + m.dy;
        const int r0 = std::max(gy, clip.top()), r1 = std::min(gy + m.h, clip.bottom() + 1);
        for (int row = r0; row < r1; ++row) {
            const auto [first, end] = m.spans[size_t(row - gy)];
            const int c0 = std::max(gx + first, clip.left()), c1 = std::min(gx + end, clip.right() + 1);
            if (c0 < c1)
                BlendRow(reinterpret_cast<uint32_t*>(bits_ + row * bytesPerLine_) + c0,
                         m.cover.data() + size_t(row - gy) * m.stride + (c0 - gx), c1 - c0, colour, shade);
        }
    }
    return true;
}

void TCanvas::DrawTextAt(int x, int y, const QString& s, int underlineIndex, const TRect* clipTo) {
    const QFontMetrics& m = *metrics_;
    const bool glyphs = LayoutGlyphs(s);
    const int w = glyphs ? runWidth_ : m.horizontalAdvance(s);
    const int asc = m.ascent(), desc = m.descent();
    const unsigned h = st_.textAlign & 6, v = st_.textAlign & 24;
    int dx = h == TA_RIGHT ? -w : h == TA_CENTER ? -w / 2 : 0;
    int base = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -desc : asc;
    const bool rotated = st_.font.escapement % 3600 != 0;
    if (rotated || clipTo)
        painter_.save();
    if (rotated) {
        painter_.translate(x, y);
        painter_.rotate(-st_.font.escapement / 10.0);
        x = 0;
        y = 0;
    }
    if (clipTo) {
        QRegion reg(clipTo->ToQRect());
        if (st_.clipped)
            reg = reg.intersected(st_.clip.translated(-origin_.x, -origin_.y));
        painter_.setClipRegion(reg);
    }
    SourceMode();
    if (st_.bkMode == TBkMode::Opaque)
        painter_.fillRect(QRect(x + dx, y + base - asc, w, asc + desc), ToQColor(st_.bkColor));
    QColor tc = ToQColor(st_.textColor);
    // Only Qt's text needs the painter's pen set to the text colour.
    const bool direct = glyphs && !rotated && GlyphsDirect(x + dx, y + base, clipTo);
    if (direct) {
    } else if (glyphs) {
        painter_.setPen(tc);
        QGlyphRun run;
        run.setRawFont(glyphs_->raw);
        run.setGlyphIndexes(runGlyphs_);
        run.setPositions(runPositions_);
        run.setUnderline(st_.font.underline);
        run.setStrikeOut(st_.font.strikeOut);
        painter_.drawGlyphRun(QPointF(x + dx, y + base), run);
    } else {
        painter_.setPen(tc);
        painter_.drawText(QPoint(x + dx, y + base), s);
    }
    if (underlineIndex >= 0 && underlineIndex < s.size()) {
        int ux = x + dx + Advance(s.left(underlineIndex));
        int uw = Advance(s.left(underlineIndex + 1)) - (ux - x - dx);
        painter_.fillRect(QRect(ux, y + base + std::max(1, m.underlinePos()), uw, std::max(1, m.lineWidth())), tc);
    }
    if (rotated || clipTo)
        painter_.restore();
    if (!direct)
        ApplyPen();
}

void TCanvas::TextOut(int x, int y, const QString& s) { DrawTextAt(x, y, s, -1); }

void TCanvas::TextOut(int x, int y, std::string_view s) { TextOut(x, y, ToQString(s)); }

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect& r, const QString& s) {
    if (options & ETO_OPAQUE)
        FillRect(r, st_.bkColor);
    bool clip = false;
    if ((options & ETO_CLIPPED) && st_.font.escapement % 3600 == 0) {
        // Clip only when the text leaves the rectangle: clipping is costly.
        const QFontMetrics& m = *metrics_;
        const int w = Advance(s);
        const unsigned h = st_.textAlign & 6, v = st_.textAlign & 24;
        int left = h == TA_RIGHT ? x - w : h == TA_CENTER ? x - w / 2 : x;
        int top = v == TA_BASELINE ? y - m.ascent() : v == TA_BOTTOM ? y - m.ascent() - m.descent() : y;
        // Glyphs may reach a little outside their advance.
        clip = left - 1 < r.left || left + w + 1 > r.right || top < r.top || top + m.ascent() + m.descent() > r.bottom;
    } else if (options & ETO_CLIPPED) {
        clip = true;
    }
    DrawTextAt(x, y, s, -1, clip ? &r : nullptr);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect& r, std::string_view s) {
    ExtTextOut(x, y, options, r, ToQString(s));
}

void TCanvas::DrawText(const TRect& r, const QString& text, unsigned format) {
    QString s;
    int ul = -1;
    if (format & DT_NOPREFIX) {
        s = text;
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size()) {
                ++i;
                if (text[i] != u'&' && ul < 0)
                    ul = int(s.size());
            }
            s.append(text[i]);
        }
    }
    QStringList lines = (format & DT_SINGLELINE) ? QStringList{s} : s.split(u'\n');
    const QFontMetrics& m = *metrics_;
    const int lh = m.ascent() + m.descent();
    const int total = lh * int(lines.size());
    int y = r.top;
    if (format & DT_VCENTER)
        y = r.top + (r.Height() - total) / 2;
    else if (format & DT_BOTTOM)
        y = r.bottom - total;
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
        DrawTextAt(x, y, line, li);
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
    case TRop::SrcCopy: painter_.setCompositionMode(QPainter::CompositionMode_Source); break;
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
    QImage part = src.copy(srcRect.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    const QRgb k = ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k)
                line[x] = 0;
    }
    SourceMode();
    painter_.drawImage(dst.ToQRect(), part);
}

void TCanvas::ScrollArea(const TRect& area, int dx, int dy) {
    if (!image_)
        return;
    TRect src = area.Intersected({0, 0, image_->width(), image_->height()});
    if (src.IsEmpty())
        return;
    QImage part = image_->copy(src.ToQRect());
    painter_.save();
    painter_.setClipping(false);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(src.left + dx, src.top + dy), part);
    painter_.restore();
}

} // namespace krv
