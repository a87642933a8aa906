// Dense 3-D bars leave out what the next bar draws over again; the picture
// must be the one every bar drawn in full gives.
#include <cmath>

#include "graph_fixture.h"
#include "graphs/graph_series.h"

namespace krv::test {
namespace {

class BarCoverTest : public GraphTest {};

TEST_F(BarCoverTest, DenseBarsLookAsIfEveryBarWereDrawnWhole) {
    struct Case {
        const char* what;
        int type, width, height, hatch;
        double (*value)(int i);
    };
    // Several bars a column: tops that climb, fall, stay and jump.
    auto wave = [](int i) { return 50 + 40 * std::sin(i / 90.0); };
    auto steps = [](int i) { return 20.0 + (i / 7) % 5 * 15 + (i % 3); };
    auto saw = [](int i) { return 10.0 + i % 97; };
    const Case cases[] = {
        {"3-D bars, odd depth", 16, 1600, 1000, 0, wave},
        {"3-D bars, even depth", 16, 317, 211, 0, wave},
        {"3-D bars, steps", 16, 640, 400, 0, steps},
        {"3-D bars, saw teeth", 16, 800, 500, 0, saw},
        {"3-D bars, hatched", 16, 640, 400, 3, saw},
        {"3-D bars, no fill", 16, 900, 600, 8, steps},
        {"3-D stacked bars", 17, 640, 400, 0, wave},
        {"3-D stacked bars, no fill", 17, 1600, 1000, 8, saw},
    };
    for (const Case& k : cases) {
        FreeAllCells();
        FreeHitRegions();
        ResetGraphSettings();
        // Few categories show wide bars, many fall several into a pixel column.
        for (const int n : {30, 2400}) {
            const size_t count = static_cast<size_t>(n);
            std::vector<double> x(count), a(count), b(count);
            for (int i = 0; i < n; ++i) {
                x[size_t(i)] = i + 1;
                a[size_t(i)] = k.value(i);
                b[size_t(i)] = k.value(i * 3 + 11) / 2;
            }
            Series(x, {a, b});
            CurGraph.GraphType = uint8_t(k.type);
            CurGraph.Hatch[0] = CurGraph.Hatch[1] = uint8_t(k.hatch);
            // Every bar stands on the axis: a bar reaching below it is recorded turned round.
            CurGraph.YManual = 1;
            CurGraph.YLow = 0;
            CurGraph.YHigh = 200;
            QImage shown = Draw(k.width, k.height);
            // Every bar again, whole and in the order drawn: the bars' pixels then
            // come from the last bar over them whatever was there before.
            QImage whole = shown.copy();
            {
                TCanvas c(&whole);
                c.SetClipRect(GraphRect);
                for (const THitRegion& r : HitRegions)
                    if (r.id >= 1 && r.id <= 6) DrawBar(c, r.id, {r.a, r.b, r.c, r.d});
            }
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x0 = 0; x0 < shown.width(); ++x0) differing += shown.pixel(x0, y) != whole.pixel(x0, y);
            EXPECT_EQ(differing, 0) << k.what << ", " << n << " categories";
        }
    }
}

} // namespace
} // namespace krv::test
