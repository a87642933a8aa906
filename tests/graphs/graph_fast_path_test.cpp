// The canvas writes most graph pixels itself instead of through Qt. Every
// graph type, at three sizes and with four sets of options, must look the
// same as when Qt draws all of it (a view transform keeps the canvas off its
// own path). Edges may fall a pixel apart (the two round pixel centres and
// pen bands a little differently, most in slivers and thick lines): at most
// a tenth of the pixels differ, and at most one in 200 takes a colour that
// Qt's picture has nowhere beside it.
#include "graph_fixture.h"
#include "graph_samples.h"

#include <QPainter>

namespace krv::test {
namespace {

class FastPathTest : public GraphTest {
protected:
    // The graph drawn with the canvas's own shortcuts, or by Qt alone.
    static QImage Picture(int w, int h, bool qtOnly) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(0x12, 0x34, 0x56));
        {
            TCanvas c(&img);
            if (qtOnly)
                c.Painter().setViewport(0, 0, w, h);
            EXPECT_EQ(c.Scaled(), qtOnly);
            DrawGraph(c, w, h, -1);
        }
        FreeHitRegions();
        return img;
    }
    struct Difference {
        int pixels = 0;   // that differ at all
        int unplaced = 0; // whose colour Qt's picture has nowhere beside them
    };
    // An edge drawn a pixel off differs, but its colour is a neighbour's in
    // the other picture; a wrong colour, a lost mark or a shape out of place is not.
    static Difference Compare(const QImage& own, const QImage& qt) {
        Difference d;
        const int w = own.width(), h = own.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = own.pixel(x, y);
                if (c == qt.pixel(x, y))
                    continue;
                ++d.pixels;
                bool beside = false;
                for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1) && !beside; ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1) && !beside; ++u)
                        beside = qt.pixel(u, v) == c;
                d.unplaced += !beside;
            }
        return d;
    }
};

struct OptionSet {
    const char* what;
    void (*apply)();
};

const OptionSet OptionSets[] = {
    {"solid grid", [] {}},
    {"hatched, no grid",
     [] {
         CurGraph.Options = 0;
         for (uint8_t& h : CurGraph.Hatch) h = 3;
     }},
    {"thick lines with markers",
     [] {
         for (uint8_t& t : CurGraph.Thickness) t = 3;
         for (int i = 0; i < 6; ++i) CurGraph.Marker[i] = uint8_t(i + 1);
     }},
    {"monochrome", [] { MonoOutput = true; }},
};

TEST_F(FastPathTest, EveryTypeLooksAsQtWouldDrawIt) {
    const char* const types[18] = {"XY",    "Bar",     "Pie",    "Stack",   "Line",  "Cum",
                                   "Hilo",  "Radar",   "Area",   "Delta",   "Polar", "3D Strip",
                                   "3D Wall", "Contour", "3D Pie", "Donut", "3D Bar", "3D Stack"};
    const QSize sizes[] = {{320, 200}, {800, 500}, {1600, 1000}};
    for (int type = 0; type < 18; ++type)
        for (const OptionSet& options : OptionSets)
            for (const QSize size : sizes) {
                FreeAllCells();
                MonoOutput = false;
                // Pies of a dozen slices; sixty points show shapes, not slivers.
                FillSampleGraph(type, type == 2 || type == 14 || type == 15 ? 12 : 60);
                options.apply();
                const QImage own = Picture(size.width(), size.height(), false);
                const QImage qt = Picture(size.width(), size.height(), true);
                const Difference d = Compare(own, qt);
                const int all = size.width() * size.height();
                EXPECT_LE(d.unplaced, all / 200) << types[type] << ", " << options.what << ", " << size.width();
                EXPECT_LE(d.pixels, all / 10) << types[type] << ", " << options.what << ", " << size.width();
            }
    MonoOutput = false;
}

} // namespace
} // namespace krv::test
