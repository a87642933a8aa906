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
    int reach = 0;                    // columns of the box the blocks reach (w and a few of coverage 0)
    // The coverage cut once into blocks of eight or four pixels of a row, so
    // that a glyph costs no test a row: blocks of coverage 0 are left out (they
    // keep the pixels), blocks all 255 store the colour itself, the rest blend.
    // Grouped by kind: the blocks of kind k are [kindEnd[k - 1], kindEnd[k]).
    enum Kind { Solid8, Solid4, Blend8, Blend4, Kinds };
    static constexpr int Width(int kind) { return kind == Solid8 || kind == Blend8 ? 8 : 4; }
    struct TBlock {
        int16_t x, y; // first pixel, relative to the box
    };
    std::vector<TBlock> blocks;
    int kindEnd[Kinds] = {};
    // For the pixels of the blending blocks, block after block: the coverage...
    std::vector<uint8_t> cover;
    // ... 255 - coverage in the 16-bit lanes of the pixels' bytes, in the order
    // that the eight pixel blend unpacks them (0 1 | 4 5, then 2 3 | 6 7) and
    // the four pixel one widens them (0 1 | 2 3) ...
    struct alignas(32) TLanes {
        uint16_t lane[16];
    };
    std::vector<TLanes> keep;
    // ... and the colour's part (ByteMul(colour, coverage)) for the colour last drawn in.
    std::vector<uint32_t> tinted;
    uint32_t tintedColour = 0;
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

// An opaque text colour and its multiples at every coverage, so that a
// pixel blended on its own costs one multiply.
struct TTint {
    uint32_t colour;
    uint32_t shade[256];
    explicit TTint(uint32_t c) : colour(c) {
        for (uint32_t a = 0; a < 256; ++a)
            shade[a] = ByteMul(c, a);
    }
};

#ifdef __x86_64__
const bool HasAvx2 = __builtin_cpu_supports("avx2");

// Qt's byte multiply in 16-bit lanes: (t + t / 256 + 128) / 256.
__attribute__((target("avx2"), always_inline)) inline __m256i MulWide(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}
#else
constexpr bool HasAvx2 = false;
#endif

bool WideBlending = HasAvx2;

// Blends n pixels of coverage: dst = c x a / 255 + dst x (255 - a) / 255.
void BlendRow(uint32_t* dst, const uint8_t* cover, int n, const TTint& tint) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint.colour)), zero);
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
        dst[i] = tint.shade[cover[i]] + ByteMul(dst[i], 255 - cover[i]);
}

constexpr uint8_t Opaque[8] = {255, 255, 255, 255, 255, 255, 255, 255};

// The part inside clip of block k, n pixels of coverage a, of the glyph at (gx, gy).
inline void BlendCutBlock(uchar* bits, qsizetype bytesPerLine, int gx, int gy, TGlyphMask::TBlock k, int n,
                          const uint8_t* a, const QRect& clip, const TTint& tint) {
    const int row = gy + k.y, c0 = std::max(gx + k.x, clip.left()), c1 = std::min(gx + k.x + n, clip.right() + 1);
    if (row >= clip.top() && row <= clip.bottom() && c0 < c1)
        BlendRow(reinterpret_cast<uint32_t*>(bits + row * bytesPerLine) + c0, a + (c0 - gx - k.x), c1 - c0, tint);
}

#ifdef __x86_64__
// A glyph with Qt's arithmetic, from its blocks' lanes made beforehand.
// Cut: the clip cuts the glyph, and each block is tested; the blocks it
// cuts are blended pixel by pixel.
template <bool Cut>
__attribute__((target("avx2"))) void BlendGlyphWide(uchar* bits, qsizetype bytesPerLine, int gx, int gy,
                                                    const TGlyphMask& m, const QRect& clip, const TTint& tint) {
    using M = TGlyphMask;
    const M::TBlock* b = m.blocks.data();
    const int solid8 = m.kindEnd[M::Solid8], solid4 = m.kindEnd[M::Solid4], blend8 = m.kindEnd[M::Blend8],
              blend4 = m.kindEnd[M::Blend4];
    const int left = clip.left(), top = clip.top(), right = clip.right() + 1, bottom = clip.bottom() + 1;
    const auto whole = [&](M::TBlock k, int n, const uint8_t* a) {
        if (!Cut)
            return true;
        const int row = gy + k.y, x = gx + k.x;
        if (row >= top && row < bottom && x >= left && x + n <= right)
            return true;
        BlendCutBlock(bits, bytesPerLine, gx, gy, k, n, a, clip, tint);
        return false;
    };
    const auto dst = [&](M::TBlock k) {
        return reinterpret_cast<uint32_t*>(bits + (gy + k.y) * bytesPerLine) + gx + k.x;
    };
    const __m256i solid = _mm256_set1_epi32(int(tint.colour)), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i < solid8; ++i)
        if (whole(b[i], 8, Opaque))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst(b[i])), solid);
    for (; i < solid4; ++i)
        if (whole(b[i], 4, Opaque))
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst(b[i])), _mm256_castsi256_si128(solid));
    const uint8_t* a = m.cover.data();
    const auto* keep = reinterpret_cast<const __m256i*>(m.keep.data());
    const uint32_t* tinted = m.tinted.data();
    for (; i < blend8; ++i, a += 8, keep += 2, tinted += 8) {
        if (!whole(b[i], 8, a))
            continue;
        auto* p = reinterpret_cast<__m256i*>(dst(b[i]));
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i kept = _mm256_packus_epi16(MulWide(_mm256_unpacklo_epi8(d, zero), keep[0]),
                                                 MulWide(_mm256_unpackhi_epi8(d, zero), keep[1]));
        _mm256_storeu_si256(p, _mm256_add_epi32(kept, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tinted))));
    }
    for (; i < blend4; ++i, a += 4, ++keep, tinted += 4) {
        if (!whole(b[i], 4, a))
            continue;
        auto* p = reinterpret_cast<__m128i*>(dst(b[i]));
        const __m256i r = MulWide(_mm256_cvtepu8_epi16(_mm_loadu_si128(p)), keep[0]);
        const __m128i kept = _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        _mm_storeu_si128(p, _mm_add_epi32(kept, _mm_loadu_si128(reinterpret_cast<const __m128i*>(tinted))));
    }
}
#endif

// The colour's part of the blending pixels, made again for a new colour.
void Tint(TGlyphMask& m, const TTint& tint) {
    m.tinted.resize(m.cover.size());
    for (size_t i = 0; i < m.cover.size(); ++i)
        m.tinted[i] = tint.shade[m.cover[i]];
    m.tintedColour = tint.colour;
}

// Blends the glyph whose box has its top-left pixel at (gx, gy) (device
// pixels), within clip.
void BlendGlyph(uchar* bits, qsizetype bytesPerLine, int gx, int gy, TGlyphMask& m, const QRect& clip,
                const TTint& tint) {
    if (gx >= clip.right() + 1 || gy >= clip.bottom() + 1 || gx + m.reach <= clip.left() || gy + m.h <= clip.top())
        return;
#ifdef __x86_64__
    if (WideBlending) {
        if (m.tintedColour != tint.colour)
            Tint(m, tint);
        if (gx >= clip.left() && gy >= clip.top() && gx + m.reach <= clip.right() + 1 && gy + m.h <= clip.bottom() + 1)
            BlendGlyphWide<false>(bits, bytesPerLine, gx, gy, m, clip, tint);
        else
            BlendGlyphWide<true>(bits, bytesPerLine, gx, gy, m, clip, tint);
        return;
    }
#endif
    const uint8_t* a = m.cover.data();
    for (int k = 0, i = 0; k < TGlyphMask::Kinds; ++k) {
        const int n = TGlyphMask::Width(k);
        const bool solid = k == TGlyphMask::Solid8 || k == TGlyphMask::Solid4;
        for (; i < m.kindEnd[k]; ++i, a += solid ? 0 : n)
            BlendCutBlock(bits, bytesPerLine, gx, gy, m.blocks[size_t(i)], n, solid ? Opaque : a, clip, tint);
    }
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

// Cuts the coverage of the glyph's rows (stride bytes apart) into blocks
// (see TGlyphMask).
void MakeBlocks(TGlyphMask& m, const std::vector<uint8_t>& cover, int stride) {
    using M = TGlyphMask;
    std::vector<M::TBlock> byKind[M::Kinds];
    // Four pixels' coverage: 0 none, 1 all 255, 2 other.
    const auto group = [](const uint8_t* a) {
        uint32_t v;
        std::memcpy(&v, a, 4);
        return v == 0 ? 0 : v == ~0u ? 1 : 2;
    };
    for (int y = 0; y < m.h; ++y) {
        const uint8_t* row = cover.data() + size_t(y) * stride;
        int first = m.w, end = 0;
        for (int x = 0; x < m.w; ++x)
            if (row[x])
                first = std::min(first, x), end = x + 1;
        // Groups of four from the first covered pixel, moved left to stay in the row.
        first = std::min(first, end);
        const int len = (end - first + 3) & ~3, last = std::min(first, stride - len) + len;
        for (int x = last - len; x < last;) {
            const int g = group(row + x), next = x + 4 < last ? group(row + x + 4) : 0;
            if (g == 0) {
                x += 4;
                continue;
            }
            const int kind = next == 0 ? (g == 1 ? M::Solid4 : M::Blend4) : g == 1 && next == 1 ? M::Solid8 : M::Blend8;
            byKind[kind].push_back({int16_t(x), int16_t(y)});
            x += M::Width(kind);
            m.reach = std::max(m.reach, x);
        }
    }
    for (int k = 0; k < M::Kinds; ++k) {
        m.blocks.insert(m.blocks.end(), byKind[k].begin(), byKind[k].end());
        m.kindEnd[k] = int(m.blocks.size());
    }
    // The lanes of the blending blocks; eight pixels take two (see TGlyphMask).
    const auto lanes = [&](const uint8_t* a, int p0, int p1, int p2, int p3) {
        M::TLanes& l = m.keep.emplace_back();
        const int px[4] = {p0, p1, p2, p3};
        for (int j = 0; j < 16; ++j)
            l.lane[j] = uint16_t(255 - a[px[j / 4]]);
    };
    for (int i = m.kindEnd[M::Solid4]; i < m.kindEnd[M::Blend4]; ++i) {
        const auto [x, y] = m.blocks[size_t(i)];
        const uint8_t* a = cover.data() + size_t(y) * stride + x;
        if (i < m.kindEnd[M::Blend8]) {
            m.cover.insert(m.cover.end(), a, a + 8);
            lanes(a, 0, 1, 4, 5);
            lanes(a, 2, 3, 6, 7);
        } else {
            m.cover.insert(m.cover.end(), a, a + 4);
            lanes(a, 0, 1, 2, 3);
        }
    }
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
    int stride = 0; // w padded with 0 to whole groups of four
    std::vector<uint8_t> cover;
    if (x1 >= 0) {
        m.dx = x0 - pen.x(), m.dy = y0 - pen.y(), m.w = x1 - x0 + 1, m.h = y1 - y0 + 1;
        stride = (m.w + 3) & ~3;
        cover.assign(size_t(stride) * m.h, 0);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                cover[size_t(y) * stride + x] = uint8_t(white.pixel(x0 + x, y0 + y) >> 24);
    }
    // Pixel by pixel, apart from the blocks: a fault in those shows in the
    // pictures instead of handing the glyph back to Qt.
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
            BlendCover(row[x], colour.rgb(), cover[size_t(y) * stride + x]);
    }
    if (qt != own)
        return;
    MakeBlocks(m, cover, stride);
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

void AllowWideTextBlending(bool on) { WideBlending = on && HasAvx2; }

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

QPainter& TCanvas::Painter() {
    QtPen();
    QtBrush();
    // The caller may set its own.
    ApplyPen();
    ApplyBrush();
    return painter_;
}

void TCanvas::QtPen() {
    if (!penDirty_)
        return;
    penDirty_ = false;
    const TPen& q = qtPen_;
    if (qtPenKnown_ && q.color == st_.pen.color && q.width == st_.pen.width && q.style == st_.pen.style)
        return; // the raster operation is the composition mode's
    qtPen_ = st_.pen;
    qtPenKnown_ = true;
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

void TCanvas::QtBrush() {
    if (!brushDirty_)
        return;
    brushDirty_ = false;
    const TBrush& b = st_.brush, &q = qtBrush_;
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

bool TCanvas::DirectLine(QRect& clip) const {
    return (st_.pen.width <= 1 || st_.pen.style == TPenStyle::Solid) && Direct(clip);
}

bool TCanvas::DrawsLines() const {
    QRect clip;
    return PenVisible() && DirectLine(clip);
}

bool TCanvas::Scaled() const {
    return painter_.viewTransformEnabled() || painter_.transform().type() > QTransform::TxTranslate;
}

bool TCanvas::DirectClip(QRect& clip) const {
    if (!bits_ || Scaled())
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

// Qt fills large solid shapes faster; small ones, thin slivers and patterns
// are much quicker here.
constexpr qint64 LargeSolid = 64 * 64;

bool TCanvas::DirectShape(const QRect& bounds) const {
    return st_.brush.IsPattern() || st_.brush.IsClear() || qint64(bounds.width()) * bounds.height() <= LargeSolid;
}

namespace {

// Writes the spans of rows in a solid colour or a pattern whose pixel (0, 0)
// sits at the drawing origin, as Qt's own brushes do.
struct TSpanWriter {
    uchar* bits;
    qsizetype stride;
    int left, right; // the clip's columns, right outside
    uint32_t solid;
    const QImage* tex; // null: solid
    int ox, oy;
    // Taken once: QImage's accessors are calls.
    const uchar* texBits = tex ? tex->constBits() : nullptr;
    qsizetype texStride = tex ? tex->bytesPerLine() : 0;
    int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;

    [[gnu::always_inline]] void Fill(int y, int x0, int x1) const {
        x0 = std::max(x0, left);
        x1 = std::min(x1, right);
        if (x0 >= x1)
            return;
        auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
        if (!tex) {
            std::fill(row + x0, row + x1, solid);
            return;
        }
        const int ty = (th & (th - 1)) == 0 ? (y - oy) & (th - 1) : ((y - oy) % th + th) % th;
        const auto* trow = reinterpret_cast<const uint32_t*>(texBits + ty * texStride);
        if ((tw & (tw - 1)) == 0) {
            // The hatch patterns are eight wide: no division.
            const int mask = tw - 1;
            for (int x = x0; x < x1; ++x)
                row[x] = trow[(x - ox) & mask];
            return;
        }
        int tx = ((x0 - ox) % tw + tw) % tw;
        for (int x = x0; x < x1; ++x) {
            row[x] = trow[tx];
            if (++tx == tw)
                tx = 0;
        }
    }
};

// The 32-bit pixel of a colour, as QColor's rgb() gives it.
inline uint32_t PixelOf(TColor c) {
    return 0xFF000000u | uint32_t(ColorRed(c)) << 16 | uint32_t(ColorGreen(c)) << 8 | uint32_t(ColorBlue(c));
}

// The first pixel whose centre lies at or right of (below) v: ceil(v - 0.5),
// without the library call; v is held within the reach of an int.
inline int FirstCentre(double v) {
    v = std::min(std::max(v, -1e6), 1e6) - 0.5;
    const int t = int(v);
    return t + (t < v);
}

// FirstCentre of two crossings at once: the same arithmetic in one register.
inline void FirstCentres(double a, double b, int& ia, int& ib) {
#ifdef __SSE2__
    const __m128d v = _mm_sub_pd(_mm_min_pd(_mm_max_pd(_mm_set_pd(b, a), _mm_set1_pd(-1e6)), _mm_set1_pd(1e6)),
                                 _mm_set1_pd(0.5));
    const __m128i t = _mm_cvttpd_epi32(v);
    // Where the truncation lies left of the value, one more.
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(_mm_cvtepi32_pd(t), v)), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i r = _mm_sub_epi32(t, up);
    ia = _mm_cvtsi128_si32(r);
    ib = _mm_cvtsi128_si32(_mm_srli_si128(r, 4));
#else
    ia = FirstCentre(a);
    ib = FirstCentre(b);
#endif
}

// The writer of a brush's spans within clip on the image's pixels.
TSpanWriter BrushWriter(uchar* bits, qsizetype stride, const QRect& clip, const TBrush& brush, TPoint origin) {
    const QImage* tex = brush.IsPattern() ? &brush.Pattern() : nullptr;
    return {bits, stride, clip.left(), clip.right() + 1, PixelOf(brush.Color()), tex, origin.x, origin.y};
}

} // namespace

void TCanvas::FillPolygonDirect(const std::vector<QPointF>& pts, const QRect& clip) {
    struct Edge {
        int top, end; // rows top .. end - 1
        double x, step;
        double At(int y) const { return x + (y - top) * step; }
    };
    thread_local std::vector<Edge> edgeStore;
    thread_local std::vector<double> xStore;
    thread_local std::vector<const Edge*> activeStore;
    std::vector<Edge>& edges = edgeStore;
    std::vector<double>& xs = xStore;
    std::vector<const Edge*>& active = activeStore;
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
    int bottom = 0;
    for (const Edge& e : edges)
        bottom = std::max(bottom, e.end);
    // Pixels whose centres lie in [xa, xb); the rows are within the clip.
    const TSpanWriter writer = BrushWriter(bits_, bytesPerLine_, clip, st_.brush, origin_);
    auto span = [&](int y, double xa, double xb) { writer.Fill(y, FirstCentre(xa), FirstCentre(xb)); };
    size_t started = 0;
    for (int y = edges[0].top; y < bottom;) {
        // The edges crossing this row stay the same until the next one starts or ends.
        while (started < edges.size() && edges[started].top <= y)
            ++started;
        int next = started < edges.size() ? edges[started].top : bottom;
        active.clear();
        for (size_t i = 0; i < started; ++i)
            if (y < edges[i].end) {
                active.push_back(&edges[i]);
                next = std::min(next, edges[i].end);
            }
        if (active.size() == 2) {
            // Convex shapes and most others: one span a row.
            const Edge &l = *active[0], &r = *active[1];
            for (; y < next; ++y) {
                int a, b;
                FirstCentres(l.At(y), r.At(y), a, b);
                writer.Fill(y, std::min(a, b), std::max(a, b));
            }
            continue;
        }
        for (; active.size() > 2 && y < next; ++y) {
            xs.clear();
            for (const Edge* e : active)
                xs.push_back(e->At(y));
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                span(y, xs[i], xs[i + 1]);
        }
        y = next;
    }
}

void TCanvas::SegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip) {
    const uint32_t c = PixelOf(st_.pen.color);
    const std::vector<int>& dashes = DashOf(st_.pen.style);
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    const int l = clip.left(), r = clip.right(), t = clip.top(), b = clip.bottom();
    // Inside the clip a line needs no test a pixel.
    const bool inside = std::min(x1, x2) >= l && std::max(x1, x2) <= r && std::min(y1, y2) >= t && std::max(y1, y2) <= b;
    if (dashes.empty() && inside && y1 == y2 && x1 != x2) {
        auto* row = reinterpret_cast<uint32_t*>(bits_ + y1 * bytesPerLine_);
        std::fill(row + std::min(x1, x2 + 1), row + std::max(x1 + 1, x2), c);
        return;
    }
    // Which pixels of one period of the pen's pattern are drawn.
    bool on[16];
    int period = 1;
    on[0] = true;
    if (!dashes.empty()) {
        period = 0;
        for (size_t i = 0; i < dashes.size(); ++i)
            for (int k = 0; k < dashes[i] && period < 16; ++k)
                on[period++] = i % 2 == 0;
    }
    int err = dx + dy;
    int x = x1, y = y1, phase = 0;
    uchar* bits = bits_;
    const qsizetype stride = bytesPerLine_;
    if (inside && dashes.empty()) {
        // The same steps without branches: graphs draw long radial lines by
        // the thousand. Every step moves along the longer axis, so there are
        // as many steps as pixels that way and only the other one is chosen.
        uint32_t* p = reinterpret_cast<uint32_t*>(bits + y * stride) + x;
        const qsizetype down = sy * (stride / 4);
        if (-dy >= dx) {
            for (int n = -dy; n > 0; --n) {
                *p = c;
                const bool mx = 2 * err >= dy;
                err += dx + (mx ? dy : 0);
                p += down + (mx ? sx : 0);
            }
        } else {
            for (int n = dx; n > 0; --n) {
                *p = c;
                const bool my = 2 * err <= dx;
                err += dy + (my ? dx : 0);
                p += sx + (my ? down : 0);
            }
        }
        return;
    }
    while (!(x == x2 && y == y2)) {
        if (on[phase] && x >= l && x <= r && y >= t && y <= b)
            reinterpret_cast<uint32_t*>(bits + y * stride)[x] = c;
        if (++phase == period)
            phase = 0;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

void TCanvas::ThickSegmentDirect(int x1, int y1, int x2, int y2, const QRect& clip) {
    // A band as wide as the pen with round caps, as Qt strokes it.
    const uint32_t colour = PixelOf(st_.pen.color);
    const double half = st_.pen.width / 2.0;
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double nx = -dy / len * half, ny = dx / len * half;
    const TSpanWriter writer{bits_, bytesPerLine_, clip.left(), clip.right() + 1, colour, nullptr, 0, 0};
    if (x1 == x2 || y1 == y2) {
        // Upright bands fill row by row.
        const double l = std::min(x1, x2) - std::abs(nx), r = std::max(x1, x2) + std::abs(nx);
        const int top = int(std::ceil(std::min(y1, y2) - std::abs(ny) - 0.5));
        const int end = int(std::ceil(std::max(y1, y2) + std::abs(ny) - 0.5));
        // A few pixels a row for hundreds of rows (Hilo's bars): the row's
        // bounds are worked out once and each row is a short run of stores.
        const int c0 = std::max(int(std::ceil(l - 0.5)), clip.left());
        const int c1 = std::min(int(std::ceil(r - 0.5)), clip.right() + 1);
        const int y0 = std::max(top, clip.top()), y1 = std::min(end, clip.bottom() + 1);
        if (c0 < c1 && y0 < y1) {
            const int n = c1 - c0;
            const qsizetype step = bytesPerLine_ / qsizetype(sizeof(uint32_t));
            uint32_t* px = reinterpret_cast<uint32_t*>(bits_ + y0 * bytesPerLine_) + c0;
            for (int y = y0; y < y1; ++y, px += step)
                for (int k = 0; k < n; ++k)
                    px[k] = colour;
        }
    } else {
        const TBrush brush = st_.brush;
        st_.brush = TBrush::Solid(st_.pen.color);
        FillPolygonDirect({{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}}, clip);
        st_.brush = brush;
    }
    // A cap's centre is a whole pixel, so its pixels depend on the pen width
    // only: kept as row spans round the centre, made once per width by the
    // polygon fill of its corners. (No corner or edge of these polygons lies
    // near a pixel centre, so moving the centre moves the same pixels.)
    struct Span {
        int dy, x0, x1;
    };
    thread_local std::map<int, std::vector<Span>> caps;
    std::vector<Span>& spans = caps[st_.pen.width];
    if (spans.empty()) {
        const int chords = std::clamp(st_.pen.width * 2, 8, 64), c = st_.pen.width / 2 + 4, size = 2 * c + 1;
        std::vector<QPointF> round;
        for (int i = 0; i < chords; ++i)
            round.emplace_back(c + half * std::cos(2 * M_PI * i / chords), c + half * std::sin(2 * M_PI * i / chords));
        QImage scratch(size, size, QImage::Format_RGB32);
        scratch.fill(Qt::black);
        const uint32_t ink = QColor(Qt::white).rgb();
        {
            TCanvas own(&scratch);
            own.st_.brush = TBrush::Solid(FromQRgb(ink));
            own.FillPolygonDirect(round, QRect(0, 0, size, size));
        }
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(scratch.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                if (row[x] != ink)
                    continue;
                const int from = x;
                while (x < size && row[x] == ink)
                    ++x;
                spans.push_back({y - c, from - c, x - c});
            }
        }
    }
    for (const auto& [cx, cy] : {std::pair{x1, y1}, std::pair{x2, y2}})
        for (const Span& sp : spans)
            if (const int y = cy + sp.dy; y >= clip.top() && y <= clip.bottom())
                writer.Fill(y, cx + sp.x0, cx + sp.x1);
}

namespace {

// Corners at no more than two places (the top of a bar of no width, a radar
// sliver between points that round to one pixel) enclose no pixel: every
// edge lies on the same segment, once each way.
template <class P> bool EnclosesNothing(const std::vector<P>& pts) {
    const P* other = nullptr;
    for (const P& p : pts) {
        if (p == pts[0])
            continue;
        if (!other)
            other = &p;
        else if (!(p == *other))
            return false;
    }
    return true;
}

} // namespace

void TCanvas::ShapeDirect(const std::vector<QPointF>& pts, const QRect& clip) {
    if (!st_.brush.IsClear() && !EnclosesNothing(pts))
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
    QtPen();
    ShapeMode();
    painter_.setBrush(Qt::NoBrush);
    ApplyBrush();
    painter_.drawPolygon(poly);
}

// ---- lines

void TCanvas::DrawSegment(int x1, int y1, int x2, int y2) {
    if (!PenVisible() || (x1 == x2 && y1 == y2))
        return;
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
    QtPen();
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
        QtPen();
        painter_.setBrush(Qt::NoBrush);
        ApplyBrush();
        painter_.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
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

// Twice the area the corners enclose, by the shoelace formula.
static qint64 TwiceArea(const std::vector<TPoint>& p) {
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
    return area2 <= 2 * LargeSolid && area2 * 4 <= qint64(box.width()) * box.height();
}

bool TCanvas::FillsPolygon(const std::vector<TPoint>& pts) const {
    QRect clip;
    return !pts.empty() && DirectPolygon(pts) && Direct(clip);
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
    if (QRect clip; DirectPolygon(pts) && Direct(clip)) {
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
    QtPen();
    QtBrush();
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

bool TCanvas::LayoutGlyphs(std::string_view s) {
    if (glyphs_ == laidFont_ && s == std::string_view(laidText_))
        return laidOk_;
    laidFont_ = glyphs_;
    laidText_.assign(s);
    laidOk_ = false;
    if (!glyphs_ || !glyphs_->raw.isValid())
        return false;
    runX_.resize(s.size());
    qreal x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (glyphs_->index[b] == 0)
            return false;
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
        const int b = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? int(u) : CharToCp1252(u);
        if (b < 0)
            return false;
        encoded_[size_t(i)] = char(b);
    }
    return LayoutGlyphs(std::string_view(encoded_));
}

int TCanvas::Advance(const QString& s) { return LayoutGlyphs(s) ? runWidth_ : metrics_->horizontalAdvance(s); }

int TCanvas::Advance(std::string_view s) {
    return LayoutGlyphs(s) ? runWidth_ : metrics_->horizontalAdvance(ToQString(s));
}

int TCanvas::TextWidth(const QString& s) { return Advance(s); }

int TCanvas::TextWidth(std::string_view s) { return Advance(s); }

int TCanvas::TextHeight(const QString& s) {
    (void)s;
    return ascent_ + descent_;
}

bool TCanvas::GlyphsBlendable(QRect& clip) {
    if (st_.font.underline || st_.font.strikeOut || !DirectClip(clip) ||
        image_->format() == QImage::Format_ARGB32)
        return false;
    for (char ch : laidText_) {
        TGlyphMask& m = glyphs_->masks[static_cast<unsigned char>(ch)];
        if (m.state == TGlyphMask::Unmade)
            MakeMask(glyphs_->raw, glyphs_->index[static_cast<unsigned char>(ch)], m);
        if (m.state != TGlyphMask::Usable)
            return false;
    }
    return true;
}

bool TCanvas::GlyphsDirect(int x, int y, const TRect* clipTo) {
    QRect clip;
    if (!GlyphsBlendable(clip))
        return false;
    if (clipTo)
        clip &= clipTo->ToQRect().translated(origin_.x, origin_.y);
    // The colour's multiples, kept while texts keep their colour.
    const TColor tc = st_.textColor;
    const uint32_t colour = qRgb(ColorRed(tc), ColorGreen(tc), ColorBlue(tc));
    thread_local TTint tint(colour);
    if (tint.colour != colour)
        tint = TTint(colour);
    x += origin_.x;
    y += origin_.y;
    for (size_t i = 0; i < laidText_.size(); ++i) {
        TGlyphMask& m = glyphs_->masks[static_cast<unsigned char>(laidText_[i])];
        BlendGlyph(bits_, bytesPerLine_, x + runX_[i] + m.dx, y + m.dy, m, clip, tint);
    }
    return true;
}

void TCanvas::DrawTextAt(int x, int y, bool laid, const QString& s, int underlineIndex, const TRect* clipTo) {
    const QFontMetrics& m = *metrics_;
    const int w = laid ? runWidth_ : m.horizontalAdvance(s);
    const int asc = ascent_, desc = descent_;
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
    const bool direct = laid && !rotated && GlyphsDirect(x + dx, y + base, clipTo);
    if (direct) {
    } else if (laid) {
        painter_.setPen(tc);
        QList<quint32> glyphs(qsizetype(laidText_.size()));
        QList<QPointF> positions(qsizetype(laidText_.size()));
        for (size_t i = 0; i < laidText_.size(); ++i) {
            glyphs[qsizetype(i)] = glyphs_->index[static_cast<unsigned char>(laidText_[i])];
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
        int ux = x + dx + Advance(s.left(underlineIndex));
        int uw = Advance(s.left(underlineIndex + 1)) - (ux - x - dx);
        painter_.fillRect(QRect(ux, y + base + std::max(1, m.underlinePos()), uw, std::max(1, m.lineWidth())), tc);
    }
    if (rotated || clipTo)
        painter_.restore();
    if (!direct)
        ApplyPen();
}

void TCanvas::DrawTextAt(int x, int y, std::string_view s, const TRect* clipTo) {
    // Laid out, the bytes are the text; Qt needs its own string only to shape it.
    const bool laid = LayoutGlyphs(s);
    DrawTextAt(x, y, laid, laid ? QString() : ToQString(s), -1, clipTo);
}

bool TCanvas::TextInk(int x, int y, std::string_view s, TRect& ink) {
    QRect clip;
    if (!LayoutGlyphs(s) || st_.font.escapement % 3600 != 0 || !GlyphsBlendable(clip))
        return false;
    ink = {};
    for (size_t i = 0; i < laidText_.size(); ++i) {
        const TGlyphMask& m = glyphs_->masks[static_cast<unsigned char>(laidText_[i])];
        if (m.w == 0)
            continue;
        const int gx = x + runX_[i] + m.dx, gy = y + ascent_ + m.dy;
        ink = ink.IsEmpty() ? TRect{gx, gy, gx + m.w, gy + m.h}
                            : TRect{std::min(ink.left, gx), std::min(ink.top, gy), std::max(ink.right, gx + m.w),
                                    std::max(ink.bottom, gy + m.h)};
    }
    return true;
}

void TCanvas::TextOut(int x, int y, const QString& s) { DrawTextAt(x, y, LayoutGlyphs(s), s, -1); }

void TCanvas::TextOut(int x, int y, std::string_view s) { DrawTextAt(x, y, s); }

// Whether ExtTextOut clips a text of width w: only when it leaves the
// rectangle, as clipping is costly.
static bool ClipsText(unsigned options, const TRect& r, int x, int y, int w, const TFont& f, unsigned align, int asc,
                      int desc) {
    if (!(options & ETO_CLIPPED))
        return false;
    if (f.escapement % 3600 != 0)
        return true;
    const unsigned h = align & 6, v = align & 24;
    int left = h == TA_RIGHT ? x - w : h == TA_CENTER ? x - w / 2 : x;
    int top = v == TA_BASELINE ? y - asc : v == TA_BOTTOM ? y - asc - desc : y;
    // Glyphs may reach a little outside their advance.
    return left - 1 < r.left || left + w + 1 > r.right || top < r.top || top + asc + desc > r.bottom;
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect& r, const QString& s) {
    if (options & ETO_OPAQUE)
        FillRect(r, st_.bkColor);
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
        DrawTextAt(x, y, LayoutGlyphs(line), line, li);
        offset += int(line.size()) + 1;
        y += lh;
    }
    if (clip)
        painter_.restore();
    st_.textAlign = saveAlign;
}

void TCanvas::DrawText(const TRect& r, std::string_view s, unsigned format) { DrawText(r, ToQString(s), format); }

// ---- blits

namespace {

// The opaque runs of an image whose every pixel is opaque or clear: copied
// over, they give what Qt's blend gives. Point symbols are such sprites.
struct TStencil {
    bool usable = false;
    struct Run {
        int row, first, end;
    };
    std::vector<Run> runs;
};

TStencil MakeStencil(const QImage& src) {
    TStencil st;
    const QImage::Format f = src.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return st;
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        int first = -1;
        for (int x = 0; x <= w; ++x) {
            const uint32_t v = x < w ? row[x] : 0;
            const bool opaque = x < w && (f == QImage::Format_RGB32 || v >> 24 == 0xFF);
            if (!opaque && x < w && v >> 24 != 0)
                return st; // partly transparent: Qt blends it
            if (!opaque && x < w && f == QImage::Format_ARGB32_Premultiplied && v != 0)
                return st; // not premultiplied: Qt would add it
            if (opaque && v >> 24 != 0xFF)
                return st; // an opaque pixel Qt would store with its alpha set
            if (opaque && first < 0)
                first = x;
            if (!opaque && first >= 0) {
                st.runs.push_back({y, first, x});
                first = -1;
            }
        }
    }
    st.usable = true;
    return st;
}

const TStencil& StencilOf(const QImage& src) {
    // The key changes whenever the image's pixels may have.
    thread_local std::map<qint64, TStencil> made;
    thread_local qint64 lastKey = 0;
    thread_local const TStencil* last = nullptr;
    const qint64 key = src.cacheKey();
    if (last && key == lastKey)
        return *last;
    auto it = made.find(key);
    if (it == made.end()) {
        if (made.size() >= 256)
            made.clear();
        it = made.emplace(key, MakeStencil(src)).first;
    }
    lastKey = key;
    last = &it->second;
    return *last;
}

} // namespace

bool TCanvas::StampDirect(int x, int y, const QImage& src) {
    // Pictures (a new one each paint) are copied by Qt as fast; symbols are small.
    constexpr qint64 SpriteSize = 128 * 128;
    QRect clip;
    if (qint64(src.width()) * src.height() > SpriteSize || !DirectClip(clip) ||
        image_->format() == QImage::Format_ARGB32)
        return false;
    const TStencil& st = StencilOf(src);
    if (!st.usable)
        return false;
    x += origin_.x;
    y += origin_.y;
    const int l = clip.left(), r = clip.right() + 1;
    const uchar* from = src.constBits();
    const qsizetype fromStride = src.bytesPerLine();
    for (const TStencil::Run& run : st.runs) {
        const int row = y + run.row;
        if (row < clip.top() || row > clip.bottom())
            continue;
        const int c0 = std::max(x + run.first, l), c1 = std::min(x + run.end, r);
        if (c0 < c1)
            std::memcpy(reinterpret_cast<uint32_t*>(bits_ + row * bytesPerLine_) + c0,
                        reinterpret_cast<const uint32_t*>(from + run.row * fromStride) + (c0 - x),
                        size_t(c1 - c0) * 4);
    }
    return true;
}

void TCanvas::Draw(int x, int y, const QImage& src) {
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
