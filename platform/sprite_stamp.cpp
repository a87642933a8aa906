// Point symbols are small sprites of opaque and clear pixels only: copying
// their opaque runs gives what Qt's blend gives, much faster.
#include <QImage>
#include <cstring>
#include <map>

#include "platform/canvas.h"

namespace krv {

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

} // namespace krv
