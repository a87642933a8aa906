/*
 * Draws text by blending stored glyph coverage straight into an image, with integer arithmetic
 * that reproduces Qt's own pixels. GlyphsFor keeps one table of glyph indexes and advances per
 * font, and MakeMask fills a glyph's mask on first use: it renders the glyph, compares its own
 * blending with Qt's and cuts the coverage into blocks of eight or four pixels. BlendGlyph then
 * walks those blocks, through AVX2 where allowed and otherwise through BlendRow. A glyph that
 * fails a check stays QtOnly, and one such glyph makes GlyphsDirect and TextInk return false for
 * the whole text, so the caller needs another way to draw or measure it.
 */
#include "platform/glyph_masks.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif
#include <tuple>

#include "platform/text.h"

namespace krv {

namespace {

// Qt's multiply of the four bytes of x by a / 255.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    // Two bytes are multiplied at once, each with 16 bits of room. (t + t / 256 + 128) / 256
    // stands in for a rounded division by 255: byte 200 at a = 128 gives t = 25600, then 25828 /
    // 256 = 100.
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    // The other two bytes end up in the upper half of their lanes, which is already their place in
    // the pixel, so they are masked and not shifted back.
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A text pixel of opaque colour c at coverage a, as Qt blends it (exact
// at 0 and 255 too: the multiply by 255 keeps every byte).
inline void BlendCover(uint32_t& dst, uint32_t c, uint32_t a) { dst = ByteMul(c, a) + ByteMul(dst, 255 - a); }


#ifdef __x86_64__
// Asked at run time, so one build serves processors with and without AVX2; only functions marked
// with the avx2 target may use its instructions.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

// Qt's byte multiply in 16-bit lanes: (t + t / 256 + 128) / 256.
__attribute__((target("avx2"), always_inline)) inline __m256i MulWide(__m256i x, __m256i a) {
    // The largest sum is 65025 + 254 + 128 = 65407, which fits an unsigned 16-bit lane, so nothing
    // wraps before the shift.
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}
#else
constexpr bool HasAvx2 = false;
#endif

bool WideBlending = HasAvx2;

// Blends n pixels of coverage: dst = c x a / 255 + dst x (255 - a) / 255.
void BlendRow(uint32_t* dst, const uint8_t* cover, int n, const TTint& tint) {
    // The SSE2 loop and the pixel loop after it use the same rounding, so a pixel's result does
    // not depend on which of them handles it or on where a clip cuts the row.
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
        // Exactly four coverage bytes are read, at any alignment, so the load does not run past
        // the end of cover.
        std::memcpy(&four, cover + i, 4);
        // Each pixel's coverage in the four 16-bit lanes of its bytes.
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
        // Coverages a b c d become aa bb cc dd here, then aaaa bbbb in aLo and cccc dddd in aHi,
        // one lane for each byte of a pixel.
        const __m128i a32 = _mm_unpacklo_epi16(a16, a16);
        const __m128i aLo = _mm_unpacklo_epi32(a32, a32), aHi = _mm_unpackhi_epi32(a32, a32);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i keep = _mm_packus_epi16(mul(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo)),
                                              mul(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi)));
        const __m128i add = _mm_packus_epi16(mul(c, aLo), mul(c, aHi));
        // Adding whole 32-bit pixels is enough: the two parts of a byte are at most a and 255 - a,
        // so their sum stays within 255 and carries nothing into the next byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(keep, add));
    }
#endif
    // Takes the last one to three pixels after the SSE2 loop, or the whole row without SSE2. shade
    // already holds the colour multiplied by each coverage.
    for (; i < n; ++i)
        dst[i] = tint.shade[cover[i]] + ByteMul(dst[i], 255 - cover[i]);
}

constexpr uint8_t Opaque[8] = {255, 255, 255, 255, 255, 255, 255, 255};

// The part inside clip of block k, n pixels of coverage a, of the glyph at (gx, gy).
inline void BlendCutBlock(uchar* bits, qsizetype bytesPerLine, int gx, int gy, TGlyphMask::TBlock k, int n,
                          const uint8_t* a, const QRect& clip, const TTint& tint) {
    // Columns c0 up to but not including c1 are visible; QRect's right() is inclusive, hence the +
    // 1. For gx = 10, k.x = 4 and n = 8 the block covers 14..21; a clip starting at 16 gives c0 =
    // 16, and six pixels are blended from a + 2.
    const int row = gy + k.y, c0 = std::max(gx + k.x, clip.left()), c1 = std::min(gx + k.x + n, clip.right() + 1);
    if (row >= clip.top() && row <= clip.bottom() && c0 < c1)
        BlendRow(reinterpret_cast<uint32_t*>(bits + row * bytesPerLine) + c0, a + (c0 - gx - k.x), c1 - c0, tint);
}

#ifdef __x86_64__
// A glyph with Qt's arithmetic, from its blocks' lanes made beforehand, in
// one routine for the whole glyph where the processor has AVX2.
// Cut: the clip cuts the glyph, and each block is tested; the blocks it
// cuts are blended pixel by pixel.
template <bool Cut>
__attribute__((target("avx2"))) void BlendGlyphWide(uchar* bits, qsizetype bytesPerLine, int gx, int gy,
                                                    const TGlyphMask& m, const QRect& clip, const TTint& tint) {
    using M = TGlyphMask;
    const M::TBlock* b = m.blocks.data();
    // Blocks are sorted by kind and kindEnd holds running ends, so a single index i passes through
    // the four loops below without being reset.
    const int solid8 = m.kindEnd[M::Solid8], solid4 = m.kindEnd[M::Solid4], blend8 = m.kindEnd[M::Blend8],
              blend4 = m.kindEnd[M::Blend4];
    const int left = clip.left(), top = clip.top(), right = clip.right() + 1, bottom = clip.bottom() + 1;
    // True tells the caller to write the block in full. Otherwise the visible part, if there is
    // one, has been drawn here and the caller must skip the block.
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
    // Full coverage replaces the pixel by the colour, so solid blocks are stored without reading
    // the image.
    for (; i < solid8; ++i)
        if (whole(b[i], 8, Opaque))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst(b[i])), solid);
    for (; i < solid4; ++i)
        if (whole(b[i], 4, Opaque))
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst(b[i])), _mm256_castsi256_si128(solid));
    // Cover, keep and tinted hold data for blending blocks only, so they start at the first of
    // these. They advance in the loop headers so that a block skipped by continue still moves them
    // on.
    const uint8_t* a = m.cover.data();
    // keep[0] is read as an aligned vector, so the lanes in m.keep must lie on 32-byte boundaries.
    const auto* keep = reinterpret_cast<const __m256i*>(m.keep.data());
    const uint32_t* tinted = m.tinted.data();
    for (; i < blend8; ++i, a += 8, keep += 2, tinted += 8) {
        if (!whole(b[i], 8, a))
            continue;
        auto* p = reinterpret_cast<__m256i*>(dst(b[i]));
        const __m256i d = _mm256_loadu_si256(p);
        // The 256-bit unpack works on each 128-bit half: the low one yields pixels 0, 1, 4, 5 and
        // the high one 2, 3, 6, 7. MakeBlocks stores the keep lanes in that order, and the pack
        // restores the pixel order.
        const __m256i kept = _mm256_packus_epi16(MulWide(_mm256_unpacklo_epi8(d, zero), keep[0]),
                                                 MulWide(_mm256_unpackhi_epi8(d, zero), keep[1]));
        _mm256_storeu_si256(p, _mm256_add_epi32(kept, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tinted))));
    }
    for (; i < blend4; ++i, a += 4, ++keep, tinted += 4) {
        if (!whole(b[i], 4, a))
            continue;
        auto* p = reinterpret_cast<__m128i*>(dst(b[i]));
        // Widening with cvtepu8 leaves the four pixels in order, so one set of lanes for pixels 0
        // to 3 is enough.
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

} // namespace

// Expects an opaque colour. shade[0] is 0 and shade[255] is the colour itself.
TTint::TTint(uint32_t c) : colour(c) {
    for (uint32_t a = 0; a < 256; ++a)
        shade[a] = ByteMul(c, a);
}

void BlendGlyph(uchar* bits, qsizetype bytesPerLine, int gx, int gy, TGlyphMask& m, const QRect& clip,
                const TTint& tint) {
    // A glyph wholly outside the clip is dropped before its mask is touched.
    if (gx >= clip.right() + 1 || gy >= clip.bottom() + 1 || gx + m.reach <= clip.left() || gy + m.h <= clip.top())
        return;
#ifdef __x86_64__
    if (WideBlending) {
        // tinted serves one colour at a time, so drawing the glyph in another colour rebuilds it;
        // this is why the mask is not const.
        if (m.tintedColour != tint.colour)
            Tint(m, tint);
        // reach is the right end of the widest-reaching block, which may lie beyond m.w: a row of
        // 5 covered pixels makes blocks ending at 8. Blocks are stored whole, padding included, so
        // testing m.w would let them write past the clip.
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
        // Solid blocks have no stored coverage, so a stands still for them; moving it would
        // misalign the blending blocks that follow.
        for (; i < m.kindEnd[k]; ++i, a += solid ? 0 : n)
            BlendCutBlock(bits, bytesPerLine, gx, gy, m.blocks[size_t(i)], n, solid ? Opaque : a, clip, tint);
    }
}

namespace {

// MakeMask calls this twice with the same pen point, first in white to record the coverage and
// then in a test colour to get Qt's pixels. The point lies on the baseline.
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
        // A row without ink ends up with first = 0 and len = 0, and so yields no blocks.
        int first = m.w, end = 0;
        for (int x = 0; x < m.w; ++x)
            if (row[x])
                first = std::min(first, x), end = x + 1;
        // Groups of four from the first covered pixel, moved left to stay in the row.
        first = std::min(first, end);
        // Inked pixels 2..6 in a row of stride 8 need len = 8; starting at 2 would read up to 9,
        // so last becomes 8 and the groups start at 0.
        const int len = (end - first + 3) & ~3, last = std::min(first, stride - len) + len;
        for (int x = last - len; x < last;) {
            const int g = group(row + x), next = x + 4 < last ? group(row + x + 4) : 0;
            if (g == 0) {
                x += 4;
                continue;
            }
            // Two full groups make a Solid8. A group followed by an empty one, or by the end of
            // the run, makes a block of four; other pairs become a Blend8, even when one of the
            // two is full.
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
        // Each pixel's 255 - coverage is repeated four times, once for each byte, ready for
        // multiplying the background.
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
            // This order matches the unpacking in BlendGlyphWide; changing one without the other
            // would give pixels their neighbours' coverage.
            lanes(a, 0, 1, 4, 5);
            lanes(a, 2, 3, 6, 7);
        } else {
            m.cover.insert(m.cover.end(), a, a + 4);
            lanes(a, 0, 1, 2, 3);
        }
    }
}

} // namespace

// Records the coverage of a glyph, then checks that blending it gives
// Qt's own pixels over a varied background; else Qt keeps drawing it.
void MakeMask(const QRawFont& raw, quint32 glyph, TGlyphMask& m) {
    // Set first, so that each early return below leaves the glyph to Qt and GlyphsBlendable does
    // not try to make it again.
    m.state = TGlyphMask::QtOnly;
    const QRectF box = raw.boundingRect(glyph);
    constexpr int pad = 4;
    // Puts the box's left and top edges at least pad pixels inside the image. With box.left() =
    // -1.5 the pen goes to x = 6 and the edge to 4.5.
    const QPoint pen(pad - int(std::floor(box.left())), pad - int(std::floor(box.top())));
    const int w = int(std::ceil(box.width())) + 2 * pad + 2, h = int(std::ceil(box.height())) + 2 * pad + 2;
    if (w > 512 || h > 512)
        return;
    QImage white(w, h, QImage::Format_ARGB32_Premultiplied);
    // White drawn over transparent black in a premultiplied image leaves the coverage in all four
    // bytes of a pixel, so alpha can be read as coverage and unequal bytes reveal sub-pixel text.
    white.fill(0);
    DrawOneGlyph(white, raw, glyph, pen, Qt::white);
    // A glyph without ink, such as a space, leaves x1 at -1; it gets no coverage and no blocks but
    // still ends as Usable.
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
        // dx and dy lead from the pen to the first inked column and row, so dy is negative for ink
        // above the baseline.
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
    // Both images must start from the same background, or the comparison below would say nothing
    // about the blending.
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

// The key comes from f alone, and q is used only when that key is new, so q must be the font that
// f describes. Tables stay in the cache, so a returned pointer remains valid for later calls. An
// invalid raw font is cached too, with no glyphs filled in.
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
            // Characters without exactly one glyph, or with index 0, which fonts reserve for a
            // missing character, keep their initial table entry.
            if (g.size() != 1 || g[0] == 0)
                continue;
            QList<QPointF> a = t->raw.advancesForGlyphIndexes(g);
            t->index[i] = g[0];
            t->advance[i] = a.value(0).x();
        }
    }
    return cache.emplace(key, std::move(t)).first->second.get();
}

void AllowWideTextBlending(bool on) { WideBlending = on && HasAvx2; }

// ---- the canvas's own text

bool TCanvas::GlyphsBlendable(QRect& clip) {
    // Works on laidText_ and glyphs_, so the text must have been laid out before. Underline and
    // strike-out are refused because the masks hold only the glyph shapes.
    if (st_.font.underline || st_.font.strikeOut || !DirectClip(clip) ||
        image_->format() == QImage::Format_ARGB32)
        return false;
    // The whole text is checked before a pixel is drawn, so a false result leaves the image
    // untouched and the caller can draw all of it another way.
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
    // clipTo is in canvas coordinates while clip is in image pixels, so the origin is added before
    // they are intersected.
    if (clipTo)
        clip &= clipTo->ToQRect().translated(origin_.x, origin_.y);
    // The colour's multiples, kept while texts keep their colour.
    const TColor tc = st_.textColor;
    const uint32_t colour = qRgb(ColorRed(tc), ColorGreen(tc), ColorBlue(tc));
    // Building the table takes 256 multiplies, so it is kept between calls on the same thread and
    // rebuilt only when the colour changes.
    thread_local TTint tint(colour);
    if (tint.colour != colour)
        tint = TTint(colour);
    x += origin_.x;
    y += origin_.y;
    for (size_t i = 0; i < laidText_.size(); ++i) {
        TGlyphMask& m = glyphs_->masks[static_cast<unsigned char>(laidText_[i])];
        // Here y is the baseline, as only m.dy is added to it; TextInk takes the top of the text
        // and adds ascent_ itself.
        BlendGlyph(bits_, bytesPerLine_, x + runX_[i] + m.dx, y + m.dy, m, clip, tint);
    }
    return true;
}

bool TCanvas::TextInk(int x, int y, std::string_view s, TRect& ink) {
    QRect clip;
    // Escapement counts tenths of a degree, so only text turned by whole circles passes. clip is
    // filled by the check but not used: the ink is not cut to it.
    if (!LayoutGlyphs(s) || st_.font.escapement % 3600 != 0 || !GlyphsBlendable(clip))
        return false;
    ink = {};
    // The result is the union of the glyphs' boxes in canvas coordinates, with right and bottom
    // exclusive. Text made only of spaces returns true with an empty ink.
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

} // namespace krv
