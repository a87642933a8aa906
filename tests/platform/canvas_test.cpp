/*
 * Draws through a TCanvas onto in-memory QImages and reads the pixels back, so each rule about
 * edges, raster modes, clipping, patterns and text is pinned to exact coordinates. A typical test
 * sets pen, brush or font, draws, and lets the canvas go out of scope at the end of an inner block
 * before the image is examined. Expected values are either single pixels worked out by hand or a
 * second picture drawn another way: by a plainer call, by a slower shape, or by QPainter itself.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace krv {
namespace {

// GoogleTest builds a new fixture object for each TEST_F, so no test sees what another one drew;
// within one test, later canvases draw over what earlier ones left in img.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() : img(64, 48, QImage::Format_RGB32) { img.fill(Qt::white); }
    // QRgb keeps red in bits 16 to 23 while TColor keeps it in the low byte, so the conversion is
    // needed before comparing with the cl constants. The coordinates must lie inside the image, as
    // QImage::pixel gives no usable value outside it.
    TColor At(int x, int y) const { return FromQRgb(img.pixel(x, y)); }
    QImage img;
};

TEST_F(CanvasTest, RectangleExcludesRightAndBottomEdges) {
    {
        TCanvas c(&img);
        c.SetPen({clBlack});
        c.SetBrush(TBrush::Solid(clRed));
        // Right and bottom are exclusive: the shape covers x 10 to 19 and y 10 to 15. The one
        // pixel pen takes the outermost ring, which leaves the brush x 11 to 18 and y 11 to 14.
        c.Rectangle({10, 10, 20, 16});
    }
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(19, 15), clBlack); // last pixel inside
    EXPECT_EQ(At(20, 12), clWhite);
    EXPECT_EQ(At(12, 16), clWhite);
    EXPECT_EQ(At(11, 11), clRed);
    EXPECT_EQ(At(18, 14), clRed);
}

TEST_F(CanvasTest, LinesLeaveOutTheirLastPoint) {
    {
        TCanvas c(&img);
        c.SetPen({clBlack});
        c.Line(5, 5, 15, 5);   // horizontal
        // The point left out is the one where the line ends, not the one with the larger
        // coordinate: going up from 20 to 10, row 20 is drawn and row 10 is not.
        c.Line(5, 20, 5, 10);  // vertical, upwards
        c.Line(30, 30, 40, 40); // diagonal
    }
    EXPECT_EQ(At(5, 5), clBlack);
    EXPECT_EQ(At(14, 5), clBlack);
    EXPECT_EQ(At(15, 5), clWhite);
    EXPECT_EQ(At(5, 20), clBlack);
    EXPECT_EQ(At(5, 11), clBlack);
    EXPECT_EQ(At(5, 10), clWhite);
    EXPECT_EQ(At(30, 30), clBlack);
    EXPECT_EQ(At(39, 39), clBlack);
    EXPECT_EQ(At(40, 40), clWhite);
}

TEST_F(CanvasTest, XorTwiceRestoresAndNotInverts) {
    // One pixel on the line's path gets a colour other than white, to show that Xor works on what
    // is already there and does not paint one fixed colour.
    img.setPixel(3, 3, qRgb(10, 20, 30));
    {
        TCanvas c(&img);
        c.SetPen({clRed, 1, TPenStyle::Solid, TPenMode::Xor});
        c.Line(0, 3, 10, 3);
    }
    EXPECT_EQ(At(5, 3), RGBColor(0, 255, 255)); // white xor red
    EXPECT_EQ(At(3, 3), RGBColor(10 ^ 255, 20, 30));
    {
        TCanvas c(&img);
        // The same pen along the same points undoes the first line, because a value xored twice
        // with the same colour is unchanged: 255 becomes 0 and then 255 again in the red channel.
        c.SetPen({clRed, 1, TPenStyle::Solid, TPenMode::Xor});
        c.Line(0, 3, 10, 3);
        c.SetPen({clBlack, 1, TPenStyle::Solid, TPenMode::Not});
        c.SetBrush(TBrush::Clear());
        // The outline runs over 20 to 23 in both directions, so (21, 21) is the first pixel that
        // belongs to the inside.
        c.Rectangle({20, 20, 24, 24});
    }
    EXPECT_EQ(At(5, 3), clWhite);
    EXPECT_EQ(At(3, 3), RGBColor(10, 20, 30));
    EXPECT_EQ(At(20, 20), clBlack);
    EXPECT_EQ(At(21, 21), clWhite); // clear brush leaves the inside
}

TEST_F(CanvasTest, PatternBrushIsAnchoredAtTheDeviceOrigin) {
    {
        TCanvas c(&img);
        c.SetBrush(TBrush::Checker(clYellow, clBlue));
        c.FillRect({3, 3, 9, 9});
        // This fill meets the first one at x = 9. The colour follows the parity of x + y in device
        // pixels, so (8, 3) with sum 11 is blue and (9, 3) with sum 12 is yellow, and no seam
        // shows between the two.
        c.FillRect({9, 3, 20, 9});
    }
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 20; ++x)
            ASSERT_EQ(At(x, y), (x + y) % 2 == 0 ? clYellow : clBlue) << x << "," << y;
}

TEST_F(CanvasTest, BitsBrushUsesSetAndClearColours) {
    // Each byte is one row and its top bit is the leftmost pixel, so 0x80 sets x = 0 and 0x40 sets
    // x = 1.
    const uint8_t rows[2] = {0x80, 0x40}; // (0,0) and (1,1) set, 2 x 2 pattern
    {
        TCanvas c(&img);
        c.SetBrush(TBrush::Bits(2, 2, rows, clBlack, clWhite));
        // Filling 4 x 4 makes the pattern repeat: (2, 2) wraps to the set bit at (0, 0), and (3,
        // 2) wraps to the clear bit at (1, 0).
        c.FillRect({0, 0, 4, 4});
    }
    EXPECT_EQ(At(0, 0), clBlack);
    EXPECT_EQ(At(1, 0), clWhite);
    EXPECT_EQ(At(1, 1), clBlack);
    EXPECT_EQ(At(2, 2), clBlack);
    EXPECT_EQ(At(3, 2), clWhite);
}

TEST_F(CanvasTest, ClippingExcludesAndRestores) {
    {
        TCanvas c(&img);
        c.SaveDC();
        // Takes away the left half, so the red fill that follows can only reach x from 32 on.
        // RestoreDC then brings back the clip in force at SaveDC, which is why the blue fill near
        // the origin lands.
        c.ExcludeClipRect({0, 0, 32, 48});
        c.FillRect({0, 0, 64, 48}, clRed);
        c.RestoreDC();
        c.FillRect({0, 0, 4, 4}, clBlue);
        c.SetClipRect({0, 0, 1, 1});
        // Excluding the whole clip rectangle leaves an empty region. That must mean that nothing
        // is drawn, not that there is no clip: the green fill would otherwise cover the red and
        // blue pixels checked below.
        c.ExcludeClipRect({0, 0, 1, 1});
        EXPECT_TRUE(c.ClipIsEmpty());
        c.FillRect({0, 0, 64, 48}, clGreen);
    }
    EXPECT_EQ(At(10, 10), clWhite);
    EXPECT_EQ(At(40, 10), clRed);
    EXPECT_EQ(At(2, 2), clBlue);
}

TEST_F(CanvasTest, FocusRectDrawnTwiceDisappears) {
    QImage before = img.copy();
    {
        TCanvas c(&img);
        c.DrawFocusRect({5, 5, 25, 15});
    }
    EXPECT_NE(img, before);
    EXPECT_EQ(At(5, 5), clBlack); // dots on even pixels
    EXPECT_EQ(At(6, 5), clWhite);
    {
        // A new canvas does the second drawing, so the erasing rests on the pixels in the image
        // and not on anything the first canvas remembered. It needs the same rectangle, so that
        // the same dots are flipped back.
        TCanvas c(&img);
        c.DrawFocusRect({5, 5, 25, 15});
    }
    EXPECT_EQ(img, before);
}

TEST_F(CanvasTest, EllipseAndPieStayInTheirBounds) {
    {
        TCanvas c(&img);
        c.SetPen({clBlack});
        c.SetBrush(TBrush::Solid(clRed));
        c.Ellipse({0, 0, 20, 20});
        // The upper right quarter: from the radial through (right, centre)
        // counter-clockwise to the one through (centre, top).
        c.Pie({30, 0, 60, 30}, {60, 15}, {45, 0});
    }
    EXPECT_EQ(At(10, 10), clRed);
    EXPECT_EQ(At(20, 10), clWhite);
    EXPECT_EQ(At(0, 0), clWhite);
    EXPECT_EQ(At(52, 8), clRed);  // inside the slice
    EXPECT_EQ(At(38, 8), clWhite); // upper left quarter
    EXPECT_EQ(At(52, 22), clWhite); // lower right quarter
}

TEST_F(CanvasTest, PolygonFillsInside) {
    {
        TCanvas c(&img);
        c.SetPen({clBlack});
        c.SetBrush(TBrush::Solid(clLime));
        // The first corner is not repeated at the end. At y = 15 the sides stand at x = 12.5 and
        // 27.5, so (20, 15) is inside; at y = 25 the left side has moved to 17.5, so (10, 25) is
        // outside.
        c.Polygon({{10, 10}, {30, 10}, {20, 30}});
    }
    EXPECT_EQ(At(20, 15), clLime);
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(10, 25), clWhite);
}

TEST_F(CanvasTest, FontHeightPositiveIsCellHeightNegativeIsCharacterHeight) {
    TCanvas c(&img);
    for (int h : {10, 14, 16, 24}) {
        TFont f;
        f.height = h;
        c.SetFont(f);
        EXPECT_LE(c.TextHeight(), h);
        // A font need not exist at exactly the wanted cell height, so up to two pixels less are
        // accepted, but never more: a height of 16 may give 14, 15 or 16.
        EXPECT_GE(c.TextHeight(), h - 2);
        f.height = -h;
        c.SetFont(f);
        EXPECT_GT(c.TextHeight(), h); // the cell adds leading to the character size
    }
}

TEST_F(CanvasTest, TextAlignmentPlacesTheReferencePoint) {
    TCanvas c(&img);
    TFont f;
    f.height = 16;
    c.SetFont(f);
    const int w = c.TextWidth(QStringLiteral("MMM"));
    // With TA_RIGHT the x given to TextOut is the exclusive right edge, so the text takes columns
    // 60 - w to 59. TA_TOP puts the top of the cell at the given y.
    c.SetTextAlign(TA_RIGHT | TA_TOP);
    c.TextOut(60, 10, QStringLiteral("MMM"));
    // Looks at columns x0 up to but not including x1, over the height of one text line. Anything
    // but pure white counts as ink, so softened glyph edges are found too.
    auto inkIn = [&](int x0, int x1) {
        for (int y = 10; y < 10 + c.TextHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) != clWhite)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(60 - w, 60));
    EXPECT_FALSE(inkIn(60, 64));
    // The range stops one column short, so a glyph may reach one pixel to the left of its measured
    // width.
    EXPECT_FALSE(inkIn(0, 60 - w - 1));
    EXPECT_FALSE([&] {
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 10; ++y)
                if (At(x, y) != clWhite)
                    return true;
        return false;
    }());
}

TEST_F(CanvasTest, ClippedTextStaysInsideItsRectangle) {
    {
        TCanvas c(&img);
        TFont f;
        f.height = 16;
        c.SetFont(f);
        c.SetBkColor(clYellow);
        // Eight letters are far wider than the 18 pixels of the rectangle, so the clip has to cut
        // them. ETO_OPAQUE paints the whole rectangle, not only the text cell: row 19 lies below a
        // 16 pixel cell starting at y = 2 and must still be yellow.
        c.ExtTextOut(2, 2, ETO_CLIPPED | ETO_OPAQUE, {2, 2, 20, 20}, QStringLiteral("WWWWWWWW"));
    }
    EXPECT_EQ(At(3, 19), clYellow);
    for (int x = 20; x < 64; ++x)
        for (int y = 0; y < 48; ++y)
            ASSERT_EQ(At(x, y), clWhite) << x << "," << y;
}

TEST_F(CanvasTest, AmpersandUnderlinesTheNextCharacter) {
    QImage plain = img.copy();
    TFont f;
    f.height = 16;
    int uw = 0, lw = 0;
    {
        TCanvas c(&img);
        c.SetFont(f);
        // The widths of the two letters give the expected ends of the underline: it begins at
        // column lw, where the k starts, and its last column is lw + uw - 1.
        lw = c.TextWidth(QStringLiteral("O"));
        uw = c.TextWidth(QStringLiteral("k"));
        c.DrawText({0, 0, 64, 20}, QStringLiteral("O&k"), DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    {
        TCanvas c(&plain);
        c.SetFont(f);
        c.DrawText({0, 0, 64, 20}, QStringLiteral("Ok"), DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    // Same glyphs; the difference is a line under the k only.
    int minX = 64, maxX = -1;
    // Collects the leftmost and rightmost columns in which the pictures differ. The starting
    // values 64 and -1 lie outside the image, so two equal pictures, with no underline drawn, fail
    // both checks.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            if (img.pixel(x, y) != plain.pixel(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_EQ(minX, lw);
    EXPECT_EQ(maxX, lw + uw - 1);
    QImage amp(64, 20, QImage::Format_RGB32), lit(64, 20, QImage::Format_RGB32);
    amp.fill(Qt::white);
    lit.fill(Qt::white);
    {
        TCanvas c(&amp);
        c.SetFont(f);
        // A doubled ampersand prints as one and underlines nothing, so it must match a single one
        // drawn with DT_NOPREFIX, where the character has no special meaning.
        c.DrawText({0, 0, 64, 20}, QStringLiteral("a&&b"), DT_LEFT);
        TCanvas d(&lit);
        d.SetFont(f);
        d.DrawText({0, 0, 64, 20}, QStringLiteral("a&b"), DT_LEFT | DT_NOPREFIX);
    }
    EXPECT_EQ(amp, lit);
}

// An empty text leaves the picture as it was, also in a font with lines:
// Qt measures a glyph run's lines from its last glyph, which an empty run
// does not have (Properties' sample of an underlined cell that shows nothing).
TEST_F(CanvasTest, AnEmptyTextInAFontWithLinesDrawsNothing) {
    const QImage before = img.copy();
    // Only the first element names std::pair; the loop's element type is deduced from it and the
    // other braces convert to it.
    for (const auto& [underline, strikeOut] : {std::pair{true, false}, {false, true}, {true, true}}) {
        TCanvas c(&img);
        TFont f;
        f.height = -16;
        f.underline = underline;
        f.strikeOut = strikeOut;
        c.SetFont(f);
        c.IntersectClipRect({1, 1, 63, 47});
        // A default string_view has a null data pointer and a default QString is null, so these
        // calls also cover empty texts that have no buffer behind them.
        c.DrawText({0, 0, 64, 48}, std::string_view(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        c.TextOut(4, 4, std::string_view());
        c.TextOut(4, 4, QString());
        c.ExtTextOut(4, 4, ETO_CLIPPED, {0, 0, 64, 48}, QString());
        EXPECT_EQ(c.TextWidth(std::string_view()), 0) << underline << strikeOut;
    }
    EXPECT_EQ(img, before);
}

TEST_F(CanvasTest, BlitsCopyStretchAndSkipTheKeyColour) {
    QImage src(4, 2, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 0, 255));
    src.setPixel(2, 0, qRgb(255, 0, 255)); // key
    {
        TCanvas c(&img);
        // A black ground differs from every source pixel, white included, so a pixel skipped by
        // the key can be told from a copied one.
        c.FillRect({0, 0, 64, 48}, clBlack);
        c.BitBlt({0, 0, 2, 1}, src, 0, 0);
        // Two pixels become eight, four columns each: 10 to 13 red and 14 to 17 blue. The checks
        // sit on both sides of that border, where a smoothing stretch would mix the colours.
        c.StretchBlt({10, 10, 18, 14}, src, {0, 0, 2, 1});
        c.TransparentBlt({30, 0, 33, 1}, src, {0, 0, 3, 1}, clFuchsia);
    }
    EXPECT_EQ(At(0, 0), clRed);
    EXPECT_EQ(At(1, 0), clBlue);
    EXPECT_EQ(At(2, 0), clBlack);
    EXPECT_EQ(At(13, 13), clRed);
    EXPECT_EQ(At(14, 10), clBlue);
    EXPECT_EQ(At(30, 0), clRed);
    EXPECT_EQ(At(32, 0), clBlack);
}

// The pixels a thin line of each broken style draws along its first 16 steps.
TEST_F(CanvasTest, BrokenPenStylesRepeatTheirPatterns) {
    // The periods are 8 steps for Dash, 2 for Dot, 11 for DashDot and 14 for DashDotDot, so 16
    // steps show each pattern starting over.
    struct Case {
        TPenStyle style;
        const char* pattern; // '#' drawn, '.' left
    } cases[] = {
        {TPenStyle::Dash, "######..######.."},
        {TPenStyle::Dot, "#.#.#.#.#.#.#.#."},
        {TPenStyle::DashDot, "######..#..#####"},
        {TPenStyle::DashDotDot, "######..#..#..##"},
    };
    for (const Case& k : cases) {
        // All styles use the same diagonal, so pixels left by the previous one would fill the gaps
        // of the next.
        img.fill(Qt::white);
        {
            TCanvas c(&img);
            c.SetPen({clBlack, 1, k.style});
            c.Line(0, 0, 20, 20); // diagonal: drawn pixel by pixel
        }
        std::string got;
        for (int i = 0; i < 16; ++i)
            got += At(i, i) == clBlack ? '#' : '.';
        EXPECT_EQ(got, k.pattern) << int(k.style);
    }
}

TEST_F(CanvasTest, ViewportOriginMovesDrawingButNotTheClip) {
    {
        TCanvas c(&img);
        c.SetViewportOrg(10, 5);
        c.SetClipRect({0, 0, 20, 20}); // device pixels
        // The fill moves to x 10 to 39 and y 5 to 34 on the device; the unmoved clip leaves x 10
        // to 19 and y 5 to 19 of it.
        c.FillRect({0, 0, 30, 30}, clRed);
        c.TextOut(0, 0, QStringLiteral("W"));
    }
    EXPECT_EQ(At(9, 10), clWhite);  // left of the moved fill
    EXPECT_EQ(At(10, 5), clRed);    // the fill's moved corner
    EXPECT_EQ(At(19, 19), clRed);   // inside the clip
    EXPECT_EQ(At(20, 10), clWhite); // the clip did not move
    EXPECT_EQ(At(12, 21), clWhite);
}

// Upright boxes take a faster way; the pixels must be those of any polygon.
TEST_F(CanvasTest, UprightBoxPolygonsMatchGeneralPolygons) {
    const uint8_t rows[2] = {0x80, 0x40};
    const TBrush brushes[] = {TBrush::Solid(clRed), TBrush::Clear(), TBrush::Bits(2, 2, rows, clBlue, clYellow)};
    const TPen pens[] = {{clBlack}, {clBlack, 1, TPenStyle::Clear}};
    const std::vector<TPoint> boxes[] = {
        {{5, 5}, {5, 20}, {30, 20}, {30, 5}},   // down, right, up
        {{30, 20}, {5, 20}, {5, 5}, {30, 5}},   // the other way round
        {{10, 8}, {10, 8}, {10, 30}, {10, 30}}, // no width
        {{3, 9}, {40, 9}, {40, 9}, {3, 9}},     // no height
    };
    QImage other(img.size(), img.format());
    for (const TBrush& brush : brushes)
        for (const TPen& pen : pens)
            for (const auto& box : boxes) {
                img.fill(Qt::white);
                other.fill(Qt::white);
                std::vector<TPoint> general = box;
                // The extra point adds an edge of no length, so the outline and the area stay the
                // same while the point count no longer fits a box.
                general.push_back(box.back()); // a repeated corner: not an upright box
                {
                    TCanvas a(&img), b(&other);
                    for (TCanvas* c : {&a, &b}) {
                        c->SetPen(pen);
                        c->SetBrush(brush);
                    }
                    a.Polygon(box);
                    b.Polygon(general);
                }
                EXPECT_EQ(img, other) << box[0].x << "," << box[0].y << " pen " << int(pen.style);
            }
}

// Image canvases fill slivers and patterns themselves; the pixels must be
// Qt's except where the outline runs (both draw it, rounding may differ).
TEST_F(CanvasTest, OwnFillsMatchQtsAwayFromTheOutline) {
    const uint8_t rows[2] = {0x80, 0x40};
    const TBrush brushes[] = {TBrush::Bits(2, 2, rows, clBlue, clYellow), TBrush::Solid(clRed)};
    const std::vector<TPoint> wedge{{150, 200}, {290, 10}, {280, 390}, {20, 380}};
    // At most three pixels wide over a height of 190, so it runs through the sliver filling named
    // above.
    const std::vector<TPoint> sliver{{150, 200}, {152, 10}, {153, 10}};
    for (const TBrush& brush : brushes) {
        QImage own(300, 400, QImage::Format_RGB32), qt(300, 400, QImage::Format_RGB32);
        own.fill(Qt::white);
        qt.fill(Qt::white);
        {
            TCanvas c(&own);
            c.SetPen({clBlack});
            c.SetBrush(brush);
            c.Polygon(wedge);
            c.Polygon(sliver);
            c.Pie({10, 10, 290, 390}, {290, 200}, {150, 10});
        }
        {
            QPainter p(&qt);
            p.setPen(QPen(Qt::black, 1));
            // A pattern brush hands Qt its own pattern image, so both pictures use the same tile
            // and can only differ in which pixels are filled.
            p.setBrush(brush.IsPattern() ? QBrush(brush.Pattern()) : QBrush(ToQColor(brush.Color())));
            for (const auto* shape : {&wedge, &sliver}) {
                QPolygon poly;
                for (const TPoint& q : *shape) poly << QPoint(q.x, q.y);
                p.drawPolygon(poly);
            }
            // Qt draws the outline of a rectangle one pixel beyond its width and height, hence 279
            // and 379 for a box of 280 by 380. Angles are sixteenths of a degree,
            // counter-clockwise from three o'clock, so this is the same upper right quarter as the
            // radials through (290, 200) and (150, 10) give.
            p.drawPie(QRect(10, 10, 279, 379), 0, 90 * 16);
        }
        // Black comes only from the pen here, as the brushes are blue, yellow and red. A black
        // pixel among the nine around (x, y), in either picture, therefore means that the outline
        // is next to it.
        auto nearOutline = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    for (const QImage* img : {&own, &qt})
                        if (img->rect().contains(x + dx, y + dy) && img->pixel(x + dx, y + dy) == qRgb(0, 0, 0))
                            return true;
            return false;
        };
        int differing = 0, inside = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 300; ++x) {
                if (own.pixel(x, y) != qRgb(255, 255, 255)) ++inside;
                if (own.pixel(x, y) != qt.pixel(x, y)) {
                    ++differing;
                    EXPECT_TRUE(nearOutline(x, y)) << x << "," << y;
                }
            }
        // Guards against two nearly blank pictures agreeing: at least a third of the 120000 pixels
        // must be painted. With 40000 painted, the next check allows fewer than 2000 to differ.
        EXPECT_GT(inside, 40000);
        EXPECT_LT(differing, inside / 20); // a band along the outline, no more
    }
}

TEST(CanvasColours, ByteOrderMatchesTheFiles) {
    // Red is the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000 = 0x030201.
    EXPECT_EQ(RGBColor(1, 2, 3), 0x030201u);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(0, 0, 255)), clBlue);
}

} // namespace
} // namespace krv
