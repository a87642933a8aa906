#pragma once
// The drawing state of one graph: its type classes, the X and Y scales and
// the layout on the canvas, computed afresh from CurGraph and the canvas size
// before every drawing.
#include <cstdint>

#include "engine/graph_record.h"

namespace krv {

class TCanvas;

struct TGraphState {
    // Type classes.
    bool Stacked = false, NumericX = false, WithAxes = false, Circular = false;
    bool Banded = false, BarType = false, Is3D = false, LineKind = false;
    bool XLog = false, YLog = false;
    // Set when a limit is not a finite number: nothing is plotted.
    bool EmptyPlot = false;
    // Scales.
    double XMin = 0, XMax = 0, XSpan = 0;
    double YMin = 0, YMax = 0, YSpan = 0;
    double XScale = 0, YScale = 0;
    int SeriesCount = 0;
    double PieTotal = 0;
    double ContourMin = 0, ContourMax = 0;
    // Layout, in pixels of the canvas.
    int GraphW = 0, GraphH = 0;
    double LayoutUnit = 0;
    int Gap3 = 0;
    int Depth3D = 0, Lift3D = 0;
    int DX3 = 0, DY3 = 0;
    int TextPx[8] = {}; // 1..7
    int LabelW = 0;
    int PlotLeft = 0, PlotRight = 0, PlotTop = 0, PlotBottom = 0;
    int PlotW = 0, PlotH = 0;
    int CentreX = 0, CentreY = 0;
    int LabelRows = 1;
    // The X axis' tick length; 0 until the X axis is drawn.
    int TickLen = 0;
};

extern TGraphState GraphState;

// The sheet area a graph range covers: clamped to the sheet and ordered, so
// a damaged record cannot send the walks outside it. False for an empty range.
struct TGraphRange {
    int row1 = 0, col1 = 0, row2 = -1, col2 = -1;
    int Rows() const { return row2 - row1 + 1; }
    int Cols() const { return col2 - col1 + 1; }
    int64_t Cells() const { return int64_t(Rows()) * Cols(); }
    bool Contains(int row, int col) const { return row >= row1 && row <= row2 && col >= col1 && col <= col2; }
};
bool GraphRangeOf(const TRangeRec& r, TGraphRange& out);

// A pixel coordinate from a double: ties to even, computed in 32 bits and
// held to a band around the canvas, so huge values and zooms can neither wrap
// nor make a line walk millions of pixels. Not-a-number gives 0.
int RoundPx(double x);
// The band RoundPx keeps coordinates in.
int PixelLimit();

void SetTypeFlags();
void ComputeScales();
void ComputeLayout(TCanvas& canvas, int width, int height);

// The position of a value pair relative to the plot's top-left corner; false
// (and no position) when it is not a finite point.
bool MapPoint(int& px, int& py, double x, double y);

// ln |x|, 1 for x = 0.
double LnAbs(double x);
// The power of ten of the decade of |x|.
double DecadeOf(double x);

} // namespace krv
