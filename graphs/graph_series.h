#pragma once
// The walk over the X range and the six series that hands every point to
// the plotter of the graph type, and the data labels collected on the way.
#include <cstdint>
#include <vector>

#include "engine/store/memory_pool.h"
#include "platform/canvas.h"

namespace krv {

struct TGraphRange;

constexpr int MaxPointLevels = 500;
constexpr size_t MaxAreaPoints = 500;
constexpr size_t MaxDataLabels = 1000;

struct TDataLabel {
    int x = 0, y = 0, row = 0, col = 0, series = 0;
};

struct TSeriesWalk {
    int CurSeries = 0;
    uint8_t ShowFlags = 0;
    int PointIndex = 0;
    int64_t CellCounter = 0;
    double CurXValue = 0, CurYValue = 0;
    double RunSum = 0;
    TPoint CurPoint, PrevPoint;
    bool PenUp = true, LastPoint = false, FirstColumn = true;
    int ZeroY = 0, BaseY = 0;
    int BandW = 0, BarW = 0;
    int SeriesSlot = 1;
    // The bar just plotted: it is drawn when the next one shows how much of
    // it that one leaves in view, or when the series ends.
    TRect LastBar;
    bool BarPending = false;
    // The radius of radar and polar plots.
    int PolarR = 0;
    // The X cell of the point being plotted.
    PoolRef XCell = 0;
    int32_t PointLevel[MaxPointLevels] = {};
    uint32_t PointColour[MaxPointLevels] = {};
    // Area: (base, top) pairs; 3-D wall: the wall's outline so far.
    std::vector<std::pair<TPoint, TPoint>> AreaPoints;
    std::vector<TPoint> WallPoints;
    std::vector<TDataLabel> DataLabels;
    // Hilo's bars in one column, gathered into one while the texts drawn
    // meanwhile lie clear of them (rows HiloTop .. HiloBottom).
    int HiloX = 0, HiloTop = 0, HiloBottom = 0;
    bool HiloPending = false;
    // The strip just drawn, while nothing else has been drawn since.
    TPoint StripFrom, StripTo;
    bool StripDrawn = false;
};

extern TSeriesWalk Walk;

// The series cell that goes with the n-th position of an X range xRows
// high (counted down each column); false when it lies past the series range.
bool SeriesPosition(const TGraphRange& sr, int xRows, int64_t n, int& row, int& col);
// Reads of an index past the table give 1; writes there are ignored.
int32_t PointLevelAt(int i);
void SetPointLevel(int i, int32_t v);
uint32_t PointColourAt(int i);
void SetPointColour(int i, uint32_t v);

void DrawSeries(TCanvas& canvas);
// The point of the current cells; false when it is not a finite point.
bool ComputePoint(int& x, int& y, PoolRef xCell, PoolRef seriesCell);
void DrawSegment(TCanvas& canvas);
// The front box of a bar of the series and, in 3-D, its side and top faces.
void DrawBar(TCanvas& canvas, int s, const TRect& bar);
void DrawPointMarker(TCanvas& canvas);
void DrawDataLabels(TCanvas& canvas);

} // namespace krv
