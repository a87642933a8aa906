// The canvas's own rasteriser for plain copies onto a 32-bit image: polygon
// fills by spans, thin lines, thick lines as bands with round caps.
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <map>

#include "platform/canvas.h"
#include "platform/pixel_spans.h"

namespace krv {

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

} // namespace krv
