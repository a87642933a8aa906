#pragma once
// Line-by-line 3-D edges in the fixed colours the controls share (white,
// silver, grey, black), and the little drawing steps several controls use.
#include "platform/canvas.h"

namespace krv {

// One-pixel lines; the end point is excluded as with LineTo.
void HLine(TCanvas& c, int x1, int x2, int y, TColor color);
void VLine(TCanvas& c, int x, int y1, int y2, TColor color);

// Left and top edges of r in first, bottom and right in second, with the
// right and bottom edges taken one pixel in.
void EdgeLines(TCanvas& c, const TRect& r, TColor first, TColor second);

// A button face: with right and bottom one pixel in, white/grey edges
// (raised) or grey/white (pressed), a black line along the full bottom and
// up the full right edge; when pressed also black over the left and top.
// The interior (inset 1) is filled silver.
void DrawButtonFrame(TCanvas& c, const TRect& box, bool pressed);

// A flat box face (the format bar's boxes): Color fill, a light or dark line
// down x = 0 and x = width - 2, a black line down x = width - 1.
void DrawFlatBoxFace(TCanvas& c, const TRect& client, TColor face, bool pressed);

// Rectangle filled with fill, outlined with pen.
void OutlinedRect(TCanvas& c, const TRect& r, TColor pen, TColor fill);
// Outline only.
void OutlineRect(TCanvas& c, const TRect& r, TColor pen);

} // namespace krv
