// An image canvas writes texts and solid rectangles into the pixels
// itself; a canvas on any other device leaves them to Qt. Both must give the
// same picture, pixel for pixel.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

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
    // A print page's window and viewport, and a scale set straight on the painter.
    const std::function<void(QPainter&)> scalings[] = {
        [](QPainter& p) {
            p.setWindow(0, 0, 160, 100);
            p.setViewport(0, 0, 320, 200);
        },
        [](QPainter& p) { p.scale(2, 2); },
    };
    for (size_t i = 0; i < std::size(scalings); ++i) {
        EXPECT_EQ(Differences([&](TCanvas& c) {
                      scalings[i](c.Painter());
                      EXPECT_TRUE(c.Scaled());
                      c.SetFont(FontOf(-12));
                      c.TextOut(10, 10, std::string_view("twice as large"));
                      c.FillRect({20, 40, 60, 70}, clTeal);
                      c.SetPen({clBlack});
                      c.Line(5, 90, 150, 50);
                      c.SetBrush(TBrush::Checker(clRed, clWhite));
                      c.Polygon({{70, 60}, {90, 95}, {110, 62}});
                  }),
                  0)
            << i;
    }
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

// Point symbols: sprites of opaque and clear pixels are copied, any other
// is blended by Qt; both as Qt draws them, also where cut or moved.
TEST(CanvasDirect, SpritesStampAsQtDrawsThem) {
    auto sprite = [](QImage::Format format, int alpha) {
        QImage img(23, 17, format);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) {
                const bool on = (x - 11) * (x - 11) + (y - 8) * (y - 8) < 60 || x == y;
                const QRgb c = qRgba(200, 40 + y * 9, x * 11, on ? 255 : alpha);
                img.setPixel(x, y, format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(c) : c);
            }
        return img;
    };
    const QImage sprites[] = {sprite(QImage::Format_ARGB32_Premultiplied, 0), sprite(QImage::Format_ARGB32, 0),
                              sprite(QImage::Format_RGB32, 255), sprite(QImage::Format_ARGB32_Premultiplied, 90)};
    for (const QImage& s : sprites) {
        QImage changed = s;
        EXPECT_EQ(Differences([&](TCanvas& c) {
                      for (int i = 0; i < 40; ++i) c.Draw(-12 + i * 9, -9 + i * 6, s); // across both corners
                      c.SetViewportOrg(-20, 10);
                      c.SetClipRect({60, 60, 120, 100});
                      for (int i = 0; i < 12; ++i) c.Draw(55 + i * 7, 40 + i * 5, s);
                      // The same image drawn after its pixels changed.
                      changed.setPixel(11, 8, qRgb(1, 2, 3));
                      changed.setPixel(0, 16, qRgb(4, 5, 6));
                      c.ClearClip();
                      c.Draw(200, 120, changed);
                  }),
                  0)
            << s.format();
    }
}

// Thin lines: the image's own Bresenham gives the pixels Qt's fills give,
// whatever the direction, pattern, clip or origin.
TEST(CanvasDirect, ThinLinesMatchQt) {
    const TPenStyle styles[] = {TPenStyle::Solid, TPenStyle::Dash, TPenStyle::Dot, TPenStyle::DashDot,
                                TPenStyle::DashDotDot};
    for (TPenStyle style : styles)
        EXPECT_EQ(Differences([&](TCanvas& c) {
                      c.SetPen({clNavy, 1, style});
                      for (int i = 0; i < 24; ++i) {
                          const double a = i * M_PI / 12;
                          const int x = 160 + int(150 * std::cos(a)), y = 100 + int(90 * std::sin(a));
                          c.Line(160, 100, x, y); // every direction
                          c.Line(x, y, x + (i % 3) * 40 - 40, y); // level, both ways, some past the edges
                          c.Line(x, y, x, y + (i % 2 ? 30 : -30));
                      }
                      c.SetViewportOrg(7, -5);
                      c.SetClipRect({100, 50, 220, 150});
                      c.SetPen({clRed, 1, style});
                      for (int i = 0; i < 10; ++i) c.Line(90 + i * 15, 40, 240 - i * 15, 160 + i);
                      c.Line(80, 100, 300, 100);
                  }),
                  0)
            << int(style);
}

// Pattern fills keep their pixel (0, 0) on the device origin, for patterns
// of any size, origins either side of zero and clipped rectangles.
TEST(CanvasDirect, PatternFillsMatchQt) {
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    const TBrush brushes[] = {TBrush::Bits(8, 8, rows, clRed, clYellow), TBrush::Bits(2, 2, rows, clBlue, clWhite),
                              TBrush::Bits(3, 5, rows, clGreen, clBlack), TBrush::Bits(7, 8, rows, clPurple, clAqua)};
    for (const TBrush& brush : brushes)
        EXPECT_EQ(Differences([&](TCanvas& c) {
                      c.SetBrush(brush);
                      c.FillRect({-3, -5, 40, 33});
                      c.SetViewportOrg(-13, 21);
                      c.FillRect({50, 10, 93, 57});
                      c.SetViewportOrg(9, -7);
                      c.SetClipRect({120, 30, 200, 95});
                      c.FillRect({110, 20, 210, 100});
                      c.ClearClip();
                      c.FillRect({250, 150, 330, 210});
                  }),
                  0)
            << brush.Pattern().width() << "x" << brush.Pattern().height();
}

// Qt draws with the canvas's latest pen and brush however often they
// changed, and after texts, which draw with a pen of their own.
TEST(CanvasDirect, QtDrawsWithTheLatestPenAndBrush) {
    const uint8_t rows[2] = {0x80, 0x40}, other[2] = {0x40, 0x80};
    // Each shape differs from the one before in one thing only.
    const std::pair<TPen, TBrush> steps[] = {
        {{clNavy}, TBrush::Solid(clGreen)},
        {{clNavy}, TBrush::Solid(clOlive)},
        {{clMaroon}, TBrush::Solid(clOlive)},
        {{clMaroon, 3}, TBrush::Solid(clOlive)},
        {{clMaroon, 1, TPenStyle::Dot}, TBrush::Solid(clOlive)},
        {{clMaroon, 1, TPenStyle::Dot}, TBrush::Bits(2, 2, rows, clBlue, clYellow)},
        {{clMaroon, 1, TPenStyle::Dot}, TBrush::Bits(2, 2, other, clBlue, clYellow)},
    };
    auto qtPen = [](const TPen& pen) {
        QPen q(ToQColor(pen.color), std::max(1, pen.width));
        q.setCosmetic(pen.width <= 1);
        q.setCapStyle(pen.width <= 1 ? Qt::FlatCap : Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
        if (pen.style == TPenStyle::Dot) q.setDashPattern({1, 1});
        return q;
    };
    auto box = [](size_t i) { return TRect{5 + int(i) * 27, 120, 30 + int(i) * 27, 150}; };
    QImage own(200, 160, QImage::Format_RGB32), qt(200, 160, QImage::Format_RGB32);
    own.fill(Qt::white);
    qt.fill(Qt::white);
    {
        TCanvas c(static_cast<QPaintDevice*>(&own));
        for (int i = 0; i < 5; ++i) {
            c.SetPen({RGBColor(i, 0, 0), 3});
            c.SetBrush(TBrush::Solid(RGBColor(0, i, 0)));
        }
        c.SetPen({clRed, 1, TPenStyle::Dash});
        c.SetBrush(TBrush::Bits(2, 2, rows, clBlue, clYellow));
        c.SetTextColor(clLime);
        c.TextOut(100, 75, std::string_view("text"));
        c.Ellipse({10, 10, 90, 70});
        c.SetBrush(TBrush::Clear());
        c.Rectangle({100, 10, 190, 70}); // a broken outline: Qt's
        c.SetPen({clFuchsia, 2});
        c.Painter().drawLine(10, 100, 190, 100);
        for (size_t i = 0; i < std::size(steps); ++i) {
            c.SetPen(steps[i].first);
            c.SetBrush(steps[i].second);
            c.Ellipse(box(i));
        }
    }
    {
        QPainter p(&qt);
        QPen dash(Qt::red, 1);
        dash.setCosmetic(true);
        dash.setCapStyle(Qt::FlatCap);
        dash.setDashPattern({6, 2});
        p.setPen(dash);
        p.setBrush(QBrush(TBrush::Bits(2, 2, rows, clBlue, clYellow).Pattern()));
        p.drawEllipse(QRect(10, 10, 79, 59));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(100, 10, 89, 59));
        QPen thick(Qt::magenta, 2);
        thick.setCapStyle(Qt::RoundCap);
        thick.setJoinStyle(Qt::RoundJoin);
        p.setPen(thick);
        p.drawLine(10, 100, 190, 100);
        for (size_t i = 0; i < std::size(steps); ++i) {
            const TBrush& b = steps[i].second;
            p.setPen(qtPen(steps[i].first));
            p.setBrush(b.IsPattern() ? QBrush(b.Pattern()) : QBrush(ToQColor(b.Color())));
            const TRect r = box(i);
            p.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
        }
    }
    // The text is no concern here: compare round it.
    int texts = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            if (x >= 100 && y >= 75 && y < 95) {
                texts += qGreen(own.pixel(x, y)) > qRed(own.pixel(x, y)) + 60;
                continue;
            }
            ASSERT_EQ(own.pixel(x, y), qt.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(texts, 0);
}

// A fill whose rows cross more than one span (several shapes in one
// outline) gives the pixels of the shapes filled one by one.
TEST(CanvasDirect, FillsOfManySpansARowMatchSingleShapes) {
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    const std::vector<TPoint> left{{10, 20}, {70, 5}, {95, 150}}, right{{140, 15}, {300, 60}, {180, 190}};
    std::vector<TPoint> joined = left;
    // There and back along one line, which fills nothing between them.
    joined.push_back({95, 150});
    for (const TPoint& p : right) joined.push_back(p);
    joined.push_back({140, 15});
    joined.push_back({95, 150});
    for (const TBrush& brush : {TBrush::Bits(8, 8, rows, clTeal, clWhite), TBrush::Bits(2, 2, rows, clBlue, clYellow)})
        for (const TRect clip : {TRect{0, 0, 320, 200}, TRect{40, 30, 250, 120}}) {
            QImage one(320, 200, QImage::Format_RGB32), two = one;
            one.fill(Qt::white);
            two.fill(Qt::white);
            for (QImage* img : {&one, &two}) {
                TCanvas c(img);
                c.SetPen({clBlack, 1, TPenStyle::Clear});
                c.SetBrush(brush);
                c.SetViewportOrg(3, -2);
                c.SetClipRect(clip);
                if (img == &one) {
                    c.Polygon(joined);
                } else {
                    c.Polygon(left);
                    c.Polygon(right);
                }
            }
            EXPECT_EQ(one, two) << clip.top;
            EXPECT_NE(one.pixel(60, 50), qRgb(255, 255, 255)); // something was filled
        }
}

// Texts are blended a glyph at a time, in blocks of four or eight pixels, by
// a wide routine where the processor has one and a plain one elsewhere: both
// give Qt's pixels wherever the clip or the image's edges cut the glyphs, at
// every column and row a cut can fall on.
TEST(CanvasDirect, GlyphsCutByClipAndEdgesBlendAsQtDrawsThem) {
    struct Case {
        const char* what;
        TFont font;
    };
    const Case cases[] = {
        {"graph labels", FontOf(-20)},
        {"small", FontOf(-9)},
        {"large and bold, with solid blocks", FontOf(-48, 700)},
        {"italic, over their neighbours", FontOf(-17, 400, true)},
    };
    // Alternating, so that a glyph is blended in a new colour after another.
    const TColor colours[] = {clNavy, RGBColor(200, 30, 90), clWhite};
    for (const bool wide : {true, false}) {
        AllowWideTextBlending(wide);
        for (const Case& k : cases) {
            QImage shown;
            const int differing = Differences(
                [&](TCanvas& c) {
                    c.SetFont(k.font);
                    c.SetViewportOrg(5, -3);
                    c.SetClipRect({60, 40, 260, 160});
                    // Each glyph's edges pass every column and row of a block round each side.
                    for (int i = 0; i < 24; ++i) {
                        c.SetTextColor(colours[i % 3]);
                        const std::string_view text = i % 2 ? "80.5 %4" : "7#Wy3g_";
                        c.TextOut(36 + i, 45 + 5 * i, text);  // left side
                        c.TextOut(220 + i, 45 + 5 * i, text); // right side
                        c.TextOut(70 + 8 * i, 20 + i, text);  // top
                        c.TextOut(70 + 8 * i, 140 + i, text); // bottom
                    }
                    c.TextOut(120, 80, std::string_view("1e9 inside"));
                    c.ClearClip();
                    c.SetViewportOrg(0, 0);
                    c.SetTextColor(clBlack);
                    c.TextOut(-9, 90, std::string_view("470.25"));
                    c.TextOut(290, 60, std::string_view("470.25"));
                    c.TextOut(140, -8, std::string_view("470.25"));
                    c.TextOut(150, 188, std::string_view("470.25"));
                },
                &shown);
            EXPECT_EQ(differing, 0) << k.what << (wide ? ", wide" : ", plain");
            EXPECT_NE(shown, Background(320, 200)) << k.what;
        }
    }
    AllowWideTextBlending(true);
}

// Corners at two places only (a radar sliver between points that round to
// one pixel) enclose nothing: the shape is its outline, as Qt draws it too.
TEST(CanvasDirect, ShapesOfTwoCornerPlacesAreTheirOutlineOnly) {
    const std::vector<std::vector<TPoint>> shapes{{{20, 20}, {20, 20}, {300, 180}, {20, 20}},
                                                   {{10, 190}, {250, 5}, {10, 190}, {250, 5}},
                                                   {{40, 100}, {40, 100}, {40, 100}}};
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    for (const TBrush& brush : {TBrush::Solid(clRed), TBrush::Bits(8, 8, rows, clTeal, clWhite)})
        for (const auto& shape : shapes) {
            EXPECT_EQ(Differences([&](TCanvas& c) {
                          c.SetPen({clBlack, 1, TPenStyle::Clear});
                          c.SetBrush(brush);
                          c.Polygon(shape);
                      }),
                      0);
            QImage outline = Background(320, 200), lines = outline;
            {
                TCanvas c(&outline);
                c.SetBrush(brush);
                c.Polygon(shape);
            }
            {
                TCanvas c(&lines);
                for (size_t i = 0; i < shape.size(); ++i)
                    c.Line(shape[i].x, shape[i].y, shape[(i + 1) % shape.size()].x, shape[(i + 1) % shape.size()].y);
            }
            EXPECT_EQ(outline, lines) << shape[1].x;
        }
}

// Whether the image canvas fills a polygon itself, as the 3-D bars ask:
// thin slivers in large boxes are its own, large solid shapes Qt's.
TEST(CanvasDirect, ThinSliversAreFilledByTheImageCanvas) {
    QImage img(320, 200, QImage::Format_RGB32);
    TCanvas c(&img);
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    const std::vector<TPoint> square{{10, 10}, {110, 10}, {110, 110}, {10, 110}}, sliver{{160, 100}, {300, 10}, {301, 12}},
        small{{5, 5}, {60, 5}, {30, 60}};
    struct Case {
        TBrush brush;
        TPenMode mode;
        const std::vector<TPoint>* shape;
        bool own;
    } cases[] = {{TBrush::Solid(clRed), TPenMode::Copy, &square, false},
                 {TBrush::Solid(clRed), TPenMode::Copy, &sliver, true},
                 {TBrush::Solid(clRed), TPenMode::Copy, &small, true},
                 {TBrush::Bits(8, 8, rows, clTeal, clWhite), TPenMode::Copy, &square, true},
                 {TBrush::Solid(clRed), TPenMode::Xor, &sliver, false}};
    for (const Case& k : cases) {
        c.SetBrush(k.brush);
        c.SetPen({clBlack, 1, TPenStyle::Solid, k.mode});
        EXPECT_EQ(c.FillsPolygon(*k.shape), k.own) << k.shape->size() << " " << int(k.mode);
    }
}

// Two upright thick lines of one pen that overlap or meet in one column
// cover the pixels of the one line over both: graphs gather them so.
TEST(CanvasDirect, OverlappingUprightThickLinesMakeOneLine) {
    QImage both(24, 40, QImage::Format_RGB32), one = both;
    for (int width = 2; width <= 8; ++width)
        for (int a1 = 10; a1 < 22; ++a1)
            for (int a2 = a1 + 1; a2 < 22; ++a2)
                for (int b1 = 10; b1 <= a2; ++b1)
                    for (int b2 = std::max(b1 + 1, a1); b2 < 22; ++b2) {
                        both.fill(Qt::white);
                        one.fill(Qt::white);
                        {
                            TCanvas c(&both);
                            c.SetPen({clNavy, width});
                            ASSERT_TRUE(c.DrawsLines());
                            c.Line(12, a1, 12, a2);
                            c.Line(12, b2, 12, b1);
                        }
                        {
                            TCanvas c(&one);
                            c.SetPen({clNavy, width});
                            c.Line(12, std::min(a1, b1), 12, std::max(a2, b2));
                        }
                        ASSERT_EQ(both, one) << width << ": " << a1 << "-" << a2 << " and " << b1 << "-" << b2;
                    }
}

// The box a text can change holds every pixel it changes, also moved by
// the origin; texts Qt draws have none.
TEST(CanvasDirect, TextInkHoldsEveryPixelTheTextChanges) {
    for (const char* text : {"63.2", " -7", "Wg|", "1"}) {
        QImage img = Background(320, 200), before = img;
        TRect ink;
        {
            TCanvas c(&img);
            c.SetFont(FontOf(19));
            c.SetViewportOrg(5, -3);
            c.SetTextColor(clNavy);
            ASSERT_TRUE(c.TextInk(40, 50, text, ink)) << text;
            c.TextOut(40, 50, std::string_view(text));
        }
        const TRect device = ink.Offset(5, -3);
        int changed = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(device.Contains(x, y)) << text << " " << x << "," << y;
                }
        EXPECT_GT(changed, 0) << text;
    }
    QImage img = Background(64, 64);
    TCanvas c(&img);
    TFont under = FontOf(19);
    under.underline = true;
    c.SetFont(under);
    TRect ink;
    EXPECT_FALSE(c.TextInk(4, 4, "ab", ink));
}

} // namespace
} // namespace krv
