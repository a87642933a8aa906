/*
 * Draws the controls' edges as one-pixel filled rectangles, built up from HLine and VLine. The
 * larger routines fill the face first and then lay the edges over it, so the order of their calls
 * decides which colour wins at a corner.
 */
#include "controls/edges.h"

#include <utility>

namespace krv {

// The ends are sorted first, so either order paints the same pixels: 2 to 6 and 6 to 2 both cover
// 2 to 5.
void HLine(TCanvas& c, int x1, int x2, int y, TColor color) {
    if (x2 < x1)
        std::swap(x1, x2);
    c.FillRect({x1, y, x2, y + 1}, color);
}

void VLine(TCanvas& c, int x, int y1, int y2, TColor color) {
    if (y2 < y1)
        std::swap(y1, y2);
    c.FillRect({x, y1, x + 1, y2}, color);
}

void EdgeLines(TCanvas& c, const TRect& r, TColor first, TColor second) {
    const int right = r.right - 1, bottom = r.bottom - 1;
    // As a polyline from the bottom-left corner round to the bottom edge.
    VLine(c, r.left, r.top, bottom + 1, first);
    // The bottom-left corner keeps first and the top-right corner gets second, since this line
    // stops short of the right edge.
    HLine(c, r.left, right, r.top, first);
    VLine(c, right, r.top, bottom, second);
    HLine(c, r.left + 1, right + 1, bottom, second);
}

void DrawButtonFrame(TCanvas& c, const TRect& box, bool pressed) {
    c.FillRect(box.Inflated(-1, -1), clSilver);
    // One pixel less on the right and bottom leaves room for the black lines.
    EdgeLines(c, {box.left, box.top, box.right - 1, box.bottom - 1}, pressed ? clGray : clWhite,
              pressed ? clWhite : clGray);
    HLine(c, box.left, box.right, box.bottom - 1, clBlack);
    VLine(c, box.right - 1, box.top - 1, box.bottom, clBlack);
    // Drawn last, as it covers the grey left and top edges just made.
    if (pressed) {
        VLine(c, box.left, box.top, box.bottom, clBlack);
        HLine(c, box.left, box.right, box.top, clBlack);
    }
}

void DrawFlatBoxFace(TCanvas& c, const TRect& r, TColor face, bool pressed) {
    c.FillRect(r, face);
    VLine(c, r.left, r.top, r.bottom, pressed ? clGray : clWhite);
    VLine(c, r.right - 2, r.top, r.bottom, pressed ? clWhite : clGray);
    VLine(c, r.right - 1, r.top, r.bottom, clBlack);
}

void OutlinedRect(TCanvas& c, const TRect& r, TColor pen, TColor fill) {
    c.FillRect(r, fill);
    OutlineRect(c, r, pen);
}

void OutlineRect(TCanvas& c, const TRect& r, TColor pen) {
    if (r.IsEmpty())
        return;
    c.FrameRect(r, pen);
}

} // namespace krv
