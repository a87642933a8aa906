// An image canvas writes texts and solid rectangles into the pixels
// itself; a canvas on any other device leaves them to Qt. Both must give the
// same picture, pixel for pixel.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <functional>

namespace krv {
namespace {

// Every pixel a different mix, so that blending shows in each channel.
QImage Background(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y + 40) % 256));
    return img;
}

// Draws the scene through the image's own pixels and through Qt; the count of differing pixels.
int Differences(const std::function<void(TCanvas&)>& scene, QImage* shown = nullptr) {
    QImage own = Background(320, 200), qt = own.copy();
    {
        TCanvas c(&own);
        scene(c);
    }
    {
        TCanvas c(static_cast<QPaintDevice*>(&qt));
        scene(c);
    }
    int n = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) n += own.pixel(x, y) != qt.pixel(x, y);
    if (shown) *shown = own;
    return n;
}

TFont FontOf(int height, int weight = 400, bool italic = false) {
    TFont f;
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    return f;
}

TEST(CanvasDirect, TextsBlendAsQtDrawsThem) {
    struct Case {
        const char* what;
        TFont font;
        TColor colour;
        unsigned align;
        TBkMode mode;
    };
    const Case cases[] = {
        {"small", FontOf(-9), clBlack, TA_LEFT | TA_TOP, TBkMode::Transparent},
        {"large", FontOf(-30), RGBColor(200, 30, 90), TA_CENTER | TA_BASELINE, TBkMode::Transparent},
        {"bold", FontOf(-14, 700), clWhite, TA_RIGHT | TA_BOTTOM, TBkMode::Transparent},
        {"italic", FontOf(-17, 400, true), RGBColor(10, 120, 250), TA_LEFT | TA_TOP, TBkMode::Transparent},
        {"cell height", FontOf(16), clNavy, TA_LEFT | TA_TOP, TBkMode::Opaque},
    };
    for (const Case& k : cases) {
        QImage shown;
        const int differing = Differences(
            [&](TCanvas& c) {
                c.SetFont(k.font);
                c.SetTextColor(k.colour);
                c.SetBkColor(clYellow);
                c.SetBkMode(k.mode);
                c.SetTextAlign(k.align);
                // Texts over one another, and letters that reach over their neighbours.
                for (int i = 0; i < 12; ++i) c.TextOut(20 + i * 23, 40 + (i % 3) * 9, std::to_string(1000 + i * 37));
                c.TextOut(150, 120, std::string_view("WAVY fjord \xC4\xD6\xFC\xDF 1/4"));
                c.TextOut(-5, 190, std::string_view("past the edges of the image, both of them"));
            },
            &shown);
        EXPECT_EQ(differing, 0) << k.what;
        EXPECT_NE(shown, Background(320, 200)) << k.what; // something was drawn
    }
}

TEST(CanvasDirect, ClippedAndMovedTextsMatchQt) {
    EXPECT_EQ(Differences([](TCanvas& c) {
                  c.SetFont(FontOf(-20));
                  c.SetTextColor(clMaroon);
                  c.SetViewportOrg(13, -7);
                  c.SetClipRect({40, 30, 200, 150});
                  for (int i = 0; i < 8; ++i) c.TextOut(10 + i * 30, 20 + i * 17, std::string_view("Region 42"));
                  // ETO_CLIPPED narrows the clip for one text only.
                  c.ExtTextOut(60, 80, ETO_CLIPPED, {70, 85, 140, 100}, std::string_view("cut on all sides"));
                  c.ClearClip();
                  c.ExtTextOut(200, 150, ETO_CLIPPED | ETO_OPAQUE, {210, 150, 260, 170}, std::string_view("opaque"));
              }),
              0);
}

TEST(CanvasDirect, SolidRectanglesMatchQt) {
    EXPECT_EQ(Differences([](TCanvas& c) {
                  c.SetViewportOrg(5, 3);
                  c.SetPen({clBlack});
                  c.SetBrush(TBrush::Solid(clLime));
                  c.Rectangle({10, 10, 90, 60});
                  c.SetPen({clRed, 3});
                  c.Rectangle({100, 10, 104, 80}); // narrower than both edges
                  c.Polygon({{120, 20}, {120, 70}, {180, 70}, {180, 20}});
                  c.SetClipRect({30, 50, 250, 150});
                  c.FillRect({0, 0, 400, 300}, RGBColor(90, 90, 200));
                  c.FrameRect({20, 90, 300, 180}, clFuchsia);
                  for (int x = 0; x < 320; x += 3) c.SetPixel(x, 100, clBlack);
                  // XOR stays with Qt, next to the direct fills.
                  c.SetPen({clWhite, 1, TPenStyle::Solid, TPenMode::Xor});
                  c.SetBrush(TBrush::Solid(clWhite));
                  c.Rectangle({60, 60, 200, 130});
              }),
              0);
}

TEST(CanvasDirect, ScaledPaintersAreLeftToQt) {
    EXPECT_EQ(Differences([](TCanvas& c) {
                  c.Painter().setWindow(0, 0, 160, 100);
                  c.Painter().setViewport(0, 0, 320, 200);
                  c.SetFont(FontOf(-12));
                  c.TextOut(10, 10, std::string_view("twice as large"));
                  c.FillRect({20, 40, 60, 70}, clTeal);
                  c.SetPen({clBlack});
                  c.Line(5, 90, 150, 50);
              }),
              0);
}


// A text measured is laid out once for both; whatever happens between the
// measuring and the drawing must not draw the stale layout. Each scene must
// give Qt's pixels and those of the same texts drawn without the rest.
TEST(CanvasDirect, TextsMeasuredThenDrawnUseTheirOwnFontAndCharacters) {
    struct Case {
        const char* what;
        std::function<void(TCanvas&)> scene, plain;
    };
    const Case cases[] = {
        {"font changed after measuring",
         [](TCanvas& c) {
             c.SetFont(FontOf(-12));
             c.TextOut(10, 150, std::to_string(c.TextWidth(std::string_view("Width 123"))));
             c.SetFont(FontOf(-25, 700));
             c.SetTextAlign(TA_RIGHT | TA_TOP);
             c.TextOut(300, 20, std::string_view("Width 123"));
         },
         [](TCanvas& c) {
             c.SetFont(FontOf(-12));
             c.TextOut(10, 150, std::to_string(c.TextWidth(std::string_view("Width 123"))));
             c.SetFont(FontOf(-25, 700));
             c.SetTextAlign(TA_RIGHT | TA_TOP);
             c.TextOut(300, 20, QStringLiteral("Width 123"));
         }},
        {"the same characters as bytes and as Qt text",
         [](TCanvas& c) {
             c.SetFont(FontOf(-18));
             c.TextOut(10, 10, std::string_view("cost \x80" "5"));
             c.TextOut(10, 70, QStringLiteral("cost \u03B15")); // no 8-bit code: Qt shapes it
             c.TextOut(10, 100, std::string_view("cost ?5"));
             c.SetTextAlign(TA_CENTER | TA_BASELINE);
             c.ExtTextOut(200, 150, ETO_CLIPPED, {150, 120, 250, 160}, QStringLiteral("cost \u03B15 and more"));
             c.ExtTextOut(200, 190, ETO_CLIPPED, {150, 160, 250, 200}, std::string_view("cost ?5 and more"));
         },
         [](TCanvas& c) {
             c.SetFont(FontOf(-18));
             c.TextOut(10, 10, QStringLiteral("cost \u20AC5"));
             c.TextOut(10, 70, QStringLiteral("cost \u03B15"));
             c.TextOut(10, 100, QStringLiteral("cost ?5"));
             c.SetTextAlign(TA_CENTER | TA_BASELINE);
             c.ExtTextOut(200, 150, ETO_CLIPPED, {150, 120, 250, 160}, QStringLiteral("cost \u03B15 and more"));
             c.ExtTextOut(200, 190, ETO_CLIPPED, {150, 160, 250, 200}, QStringLiteral("cost ?5 and more"));
         }},
        {"font restored with the state",
         [](TCanvas& c) {
             c.SetFont(FontOf(-30));
             c.SaveDC();
             c.SetFont(FontOf(-10, 400, true));
             (void)c.TextWidth(std::string_view("Q1 2026"));
             c.RestoreDC();
             c.SetTextAlign(TA_CENTER | TA_TOP);
             c.TextOut(150, 30, std::string_view("Q1 2026"));
             c.DrawText({5, 100, 300, 190}, QStringLiteral("Q1 2026\n&Second line"), DT_CENTER);
         },
         [](TCanvas& c) {
             c.SetFont(FontOf(-30));
             c.SetTextAlign(TA_CENTER | TA_TOP);
             c.TextOut(150, 30, std::string_view("Q1 2026"));
             c.DrawText({5, 100, 300, 190}, QStringLiteral("Q1 2026\n&Second line"), DT_CENTER);
         }},
        {"large letters, their solid middles cut by the clip",
         [](TCanvas& c) {
             c.SetFont(FontOf(-90, 700));
             c.SetTextColor(RGBColor(20, 200, 60));
             c.SetClipRect({33, 17, 271, 163});
             c.TextOut(-7, 5, std::string_view("MW#8"));
             c.SetTextColor(clWhite);
             c.TextOut(41, 61, std::string_view("IHl"));
         },
         nullptr},
    };
    for (const Case& k : cases) {
        QImage shown;
        EXPECT_EQ(Differences(k.scene, &shown), 0) << k.what;
        EXPECT_NE(shown, Background(320, 200)) << k.what;
        if (!k.plain) continue;
        QImage plain = Background(320, 200);
        {
            TCanvas c(&plain);
            k.plain(c);
        }
        EXPECT_EQ(shown, plain) << k.what;
    }
}

// Thick lines with round caps, as the image canvas draws them itself: moved
// with their ends, cut by the clip and the canvas's edges as a crop of the
// same line drawn in the open, and round where Qt's are.
TEST(CanvasDirect, ThickLinesMoveAndClipAsOnePicture) {
    struct Segment {
        int x1, y1, x2, y2;
    };
    const Segment segments[] = {{0, 0, 0, 30}, {0, 30, 0, 0}, {0, 0, 25, 0}, {0, 0, 1, 0},
                                {0, 0, 0, 1}, {0, 0, 17, 23}};
    const QRect clip(5, 4, 41, 33);
    for (int width = 2; width <= 9; ++width)
        for (const Segment& s : segments) {
            QImage open(200, 200, QImage::Format_RGB32);
            open.fill(Qt::white);
            {
                TCanvas c(&open);
                c.SetPen({clNavy, width});
                c.Line(s.x1 + 100, s.y1 + 100, s.x2 + 100, s.y2 + 100);
            }
            // Ends near and past every edge of a small canvas, through a moved origin.
            for (const TPoint at : {TPoint{2, 2}, TPoint{-3, 20}, TPoint{30, -4}, TPoint{44, 35}, TPoint{20, 12}}) {
                QImage small(50, 40, QImage::Format_RGB32);
                small.fill(Qt::white);
                {
                    TCanvas c(&small);
                    c.SetViewportOrg(3, -2);
                    c.SetClipRect(TRect::FromQRect(clip));
                    c.SetPen({clNavy, width});
                    c.Line(s.x1 + at.x - 3, s.y1 + at.y + 2, s.x2 + at.x - 3, s.y2 + at.y + 2);
                }
                int wrong = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 50; ++x) {
                        const QRgb want = clip.contains(x, y) ? open.pixel(x - at.x + 100, y - at.y + 100) : qRgb(255, 255, 255);
                        wrong += small.pixel(x, y) != want;
                    }
                EXPECT_EQ(wrong, 0) << "width " << width << " from " << s.x1 << "," << s.y1 << " at " << at.x << ","
                                    << at.y;
            }
            // Qt's own stroke differs at most along the outline.
            QImage qt(200, 200, QImage::Format_RGB32);
            qt.fill(Qt::white);
            {
                TCanvas c(static_cast<QPaintDevice*>(&qt));
                c.SetPen({clNavy, width});
                c.Line(s.x1 + 100, s.y1 + 100, s.x2 + 100, s.y2 + 100);
            }
            auto edge = [&](int x, int y) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (open.pixel(x + dx, y + dy) != open.pixel(x, y)) return true;
                return false;
            };
            for (int y = 1; y < 199; ++y)
                for (int x = 1; x < 199; ++x)
                    if (open.pixel(x, y) != qt.pixel(x, y)) {
                        EXPECT_TRUE(edge(x, y)) << "width " << width << " " << x << "," << y;
                    }
        }
}


// The pixels of short upright thick lines, caps and all, as graphs have
// always drawn them (pictures are compared pixel for pixel).
TEST(CanvasDirect, ThickLinesKeepTheirPixels) {
    struct Case {
        int width;
        const char* rows[10]; // rows 2..11 of a 9 x 14 image, the line from (5, 4) to (5, 8)
    };
    const Case cases[] = {
        {3, {".........", "....##...", "...###...", "...###...", "...###...", "...###...", "....##...", ".........",
             ".........", "........."}},
        {4, {"....##...", "...####..", "...####..", "...####..", "...####..", "...####..", "...####..", "....##...",
             ".........", "........."}},
        {5, {"...####..", "...####..", "..#####..", "..#####..", "..#####..", "..#####..", "...####..", "...####..",
             ".........", "........."}},
    };
    for (const Case& k : cases) {
        QImage img(9, 14, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            TCanvas c(&img);
            c.SetPen({clBlack, k.width});
            c.Line(5, 4, 5, 8);
        }
        std::string got, want;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 9; ++x) {
                got += img.pixel(x, y) == qRgb(0, 0, 0) ? '#' : '.';
                want += y >= 2 && y < 12 ? k.rows[y - 2][x] : '.';
            }
        EXPECT_EQ(got, want) << "width " << k.width;
    }
}

} // namespace
} // namespace krv
