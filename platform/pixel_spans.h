#pragma once
// What the canvas's own drawing writes with: runs of pixels of a row in a
// solid colour or a brush pattern, pixel centres, the broken pen styles.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/canvas.h"

namespace krv {

// On and off lengths of the broken pen styles, in pixels of a thin pen.
inline const std::vector<int>& DashOf(TPenStyle style) {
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
inline bool DashOn(const std::vector<int>& d, int n) {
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
inline TSpanWriter BrushWriter(uchar* bits, qsizetype stride, const QRect& clip, const TBrush& brush, TPoint origin) {
    const QImage* tex = brush.IsPattern() ? &brush.Pattern() : nullptr;
    return {bits, stride, clip.left(), clip.right() + 1, PixelOf(brush.Color()), tex, origin.x, origin.y};
}

} // namespace krv
