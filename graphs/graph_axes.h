#pragma once
// The scales around the plot: X and Y axes with labels, ticks, minor
// divisions and grid lines, and the circle, rings and spokes of radar and
// polar graphs.
#include <string>

#include "engine/memory_pool.h"
#include "platform/canvas.h"

namespace krv {

// Set while a linear minor tick is drawn: such ticks draw no grid line.
extern bool NoGrid;

void DrawXAxis(TCanvas& canvas, int tickLen, bool withLabels);
// mode 1: labels at the left; other modes (overlay graphs) at the right.
void DrawYAxis(TCanvas& canvas, int tickLen, int mode);
void DrawXGridLine(TCanvas& canvas, int x, int labelIndex);
void DrawYGridLine(TCanvas& canvas, int y, int tickLen);
void DrawPolarAxes(TCanvas& canvas);
// The radius of the polar axes' circle.
int PolarRadius();

// The text a cell gives as a category, slice or data label.
void CellLabelText(PoolRef cell, bool ownFormat, std::string& s);

} // namespace krv
