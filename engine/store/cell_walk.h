#pragma once
// The engine's one cell walk: the existing cells of a range, row by row.
#include <functional>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"

namespace krv {

// The cell being visited; restored after every walk, so walks may nest.
extern int VisitRow;
extern int VisitCol;
extern PoolRef VisitCell;
// A visitor sets it to end the walk; cleared when a walk starts.
extern bool StopVisit;

using TCellVisitor = std::function<void(int col)>;

// Calls visitor(column) for every existing cell of the range (corners taken
// in either order): rows top to bottom, each row in ascending column order.
// An invalid range visits nothing.
void ForEachCellInRange(const TCellVisitor& visitor, const TRangeRec& range);

} // namespace krv
