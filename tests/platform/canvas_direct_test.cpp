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

} // namespace
} // namespace krv
