#include "engine/store/cell_walk.h"

#include "engine/store/cell_store.h"

namespace krv {

int VisitRow = 0;
int VisitCol = 0;
PoolRef VisitCell = 0;
bool StopVisit = false;

void ForEachCellInRange(const TCellVisitor& visitor, const TRangeRec& range) {
    const int savedRow = VisitRow, savedCol = VisitCol;
    const PoolRef savedCell = VisitCell;
    StopVisit = false;
    WalkCellsInRange(range, [&](int row, PoolRef p) {
        VisitRow = row;
        VisitCol = Cell(p)->column;
        VisitCell = p;
        visitor(VisitCol);
        return !StopVisit;
    });
    VisitRow = savedRow;
    VisitCol = savedCol;
    VisitCell = savedCell;
}

} // namespace krv
