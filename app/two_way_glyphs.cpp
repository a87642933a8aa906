/*
 * Paints the three states of a two-way button into one 54 x 18 strip. Each image is cut in two,
 * left and right for Horiz and top and bottom otherwise; the halves are painted first so that the
 * grey dividing line lies over their faces.
 */
#include "app/two_way_glyphs.h"

#include "platform/canvas.h"

namespace krv {

namespace {

constexpr int Size = 18;
constexpr TColor PressedFace = RGBColor(160, 160, 160);

} // namespace

QImage TwoWayGlyph(Tspmode mode, const QString& first, const QString& second) {
    QImage img(3 * Size, Size, QImage::Format_RGB32);
    TCanvas c(&img);
    c.FillRect({0, 0, img.width(), Size}, clSilver);
    TFont f;
    f.height = -8;
    f.weight = 700;
    c.SetFont(f);
    c.SetBkMode(TBkMode::Transparent);
    const bool across = mode == Tspmode::Horiz;
    for (int image = 0; image < 3; ++image) {
        const int x0 = image * Size;
        const TRect halves[2] = {
            across ? TRect{x0, 0, x0 + Size / 2, Size} : TRect{x0, 0, x0 + Size, Size / 2},
            across ? TRect{x0 + Size / 2, 0, x0 + Size, Size} : TRect{x0, Size / 2, x0 + Size, Size},
        };
        for (int h = 0; h < 2; ++h) {
            // Image 0 matches neither half, since h + 1 is 1 or 2; image 1 presses the first half
            // and image 2 the second.
            const bool pressed = image == h + 1;
            if (pressed)
                c.FillRect(halves[h], PressedFace);
            c.SetTextColor(pressed ? clWhite : h == 0 ? clNavy : clMaroon);
            c.DrawText(halves[h], h == 0 ? first : second, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        c.FillRect(across ? TRect{x0 + Size / 2, 3, x0 + Size / 2 + 1, Size - 3}
                          : TRect{x0 + 3, Size / 2, x0 + Size - 3, Size / 2 + 1},
                   clGray);
    }
    return img;
}

} // namespace krv
