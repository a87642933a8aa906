/*
 * Defines process-wide visit state and forwards ForEachCellInRange to ForEachVisitedCell, range
 * first.
 */
#include "engine/store/cell_walk.h"

#include "engine/store/cell_store.h"

namespace krv {

// One copy serves the whole program, nested walks included.
int VisitRow = 0;
int VisitCol = 0;
PoolRef VisitCell = 0;
bool StopVisit = false;

void ForEachCellInRange(const TCellVisitor& visitor, const TRangeRec& range) { ForEachVisitedCell(range, visitor); }

} // namespace krv
