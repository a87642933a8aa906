#pragma once
// Drawing a whole graph onto any canvas (window bitmap, printer, bitmap
// file), and the hit regions of the elements drawn.
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

namespace krv {

// Region ids: 1..6 bars of a series, -1..-6 line segments of a series (6 is
// also the spoke labels of radar and polar graphs), 7 the graph, 8 the plot
// area, 9..12 the titles, 13 X scale and ring labels, 14 Y scale labels, 15
// the legend.
struct THitRegion {
    int id = 0;
    // Ids >= 1: a normalised rectangle (left, top, right, bottom); ids <= 0:
    // a segment's end points (x1, y1, x2, y2).
    int a = 0, b = 0, c = 0, d = 0;
};
// In drawing order; the newest last.
extern std::vector<THitRegion> HitRegions;
// The graph window's highlighted region, 0 for none.
extern int SelectedRegion;
extern int OverlayDepth;
extern TPoint ClipOrigin;
extern TRect GraphRect;

// index -1: CurGraph; 0..GraphCount: that entry of GraphTable.
void DrawGraph(TCanvas& canvas, int width, int height, int index);

void AddHitRegion(int id, const TRect& r);
void AddHitRect(int id, int left, int top, int bottom, int right);
void AddHitSegment(int id, int x1, int y1, int x2, int y2);
// Also clears the graph window's selected region.
void FreeHitRegions();

// mode 1: one row under the graph; 2: a table at the right.
void DrawLegend(TCanvas& canvas, int mode);

} // namespace krv
