#pragma once
// Pies, 3-D pies and donuts, and contour graphs.
#include <cstdint>
#include <vector>

#include "engine/store/memory_pool.h"
#include "platform/canvas.h"

namespace krv {

constexpr int MaxPieSlices = 100;
constexpr size_t MaxTopPoints = 100;

struct TPieSlice {
    int start = 0, end = 0; // whole degrees
    int explosion = 0;
    int cos100 = 0, sin100 = 0; // of the middle angle
    TColor colour = 0;
};

extern double SliceEnd;
extern std::vector<TPieSlice> PieSlices;

struct TGraphRange;

// The pie total: the values the walk draws as slices (numbers above 0 at the
// positions of X cells), so that the shares of the slices add up to the whole.
double PieShareTotal(const TGraphRange& xr, const TGraphRange& sr);

// The plotters of a point of series 1..3 of a pie (types 2, 14, 15).
void PlotPieSlice(TCanvas& canvas);
void Plot3DPieSlice(TCanvas& canvas);
void Draw3DPies(TCanvas& canvas);
void DrawSliceLabel(TCanvas& canvas, int x, int y, int cx, int cy);

// The band of levels (0..200) the contour pass fills.
extern int ContourBandLow, ContourBandHigh;

void DrawContourCell(TCanvas& canvas, int r1, int c1, int r2, int c2, int row, int col);
// Corner levels: top-left, bottom-left, top-right, bottom-right.
void FillContourPatch(TCanvas& canvas, int tl, int bl, int tr, int br, int left, int top, int width, int height);

} // namespace krv
