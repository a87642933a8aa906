#pragma once
// The small operations every graph is drawn from: text elements, series
// colours and fills, hatched polygons, point symbols, the 3-D projection and
// the turn of 3-D pies.
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace krv {

extern int CurFontH, CurFontH7;
extern TColor CurFontColour;
// The box of the last text drawn.
extern TRect TextRect;
extern TPoint Offset3D;
// At most 10 points; further ones are ignored.
extern std::vector<TPoint> PolyPoints;
constexpr size_t MaxPolyPoints = 10;
// The turn of 3-D pies in radians.
extern double PieAngle;
extern const TColor PieColours[16];

// Text element 1..7: 1 main title, 2 second title, 3 X title, 4 Y title,
// 5 scale values, 6 data labels, 7 legend.
void SetGraphFont(TCanvas& canvas, int element);
void DrawCentredText(TCanvas& canvas, int x, int y, const std::string& text);
void DrawTextAt(TCanvas& canvas, const std::string& text, int x, int y);
void DrawVerticalText(TCanvas& canvas, const std::string& text, int x, int y);

// k: series 1..6, 7 graph background, 8 plot area, 9..15 texts.
TColor FillColour(int k);
TColor BackColourOf(int k);
void SetFillStyle(TCanvas& canvas, int series);
void FillPolygonHatched(TCanvas& canvas, const std::vector<TPoint>& points, int series);
TColor ScaleColour(TColor colour, int percent);
TColor Shade34(TColor colour);
// The brush of a brush fill (bars, slices, swatches) in a colour over a background.
TBrush BrushFill(int hatch, TColor colour, TColor back);
// The pen style of a LineStyle value.
TPenStyle LineStylePen(int lineStyle);

void DrawLine3D(TCanvas& canvas, int x1, int y1, int x2, int y2);
void Use3DOffset();
void Clear3DOffset();
TPoint ProjectDepth(int x, int y, int d);
void AddProjectedPoint(int x, int y, int d);
void FillBox(TCanvas& canvas, int left, int top, int right, int bottom);

void SetRotation(int cx, int cy);
struct TRotated {
    int sx = 0, sy = 0, depth = 0;
};
TRotated RotatePoint3D(int x, int y, int z);
// The screen point of a turned point.
TPoint RotatedScreen(const TRotated& r);
void TurnPies();

// A fixed character field up to its first zero byte.
void NulText(const char* field, int length, std::string& s);

void DrawMarker(TCanvas& canvas, int kind, int x, int y);

} // namespace krv
