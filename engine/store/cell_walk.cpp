#include "engine/store/cell_walk.h"

#include <algorithm>

#include "engine/store/cell_store.h"

namespace krv {

int VisitRow = 0;
int VisitCol = 0;
PoolRef VisitCell = 0;
bool StopVisit = false;

void ForEachCellInRange(const TCellVisitor& visitor, const TRangeRec& range) {
    if (range.col1 < 0 || range.row1 < 0) return;
    const int savedRow = VisitRow, savedCol = VisitCol;
    const PoolRef savedCell = VisitCell;
    StopVisit = false;
    const int col1 = std::min(range.col1, range.col2), col2 = std::max(range.col1, range.col2);
    const int row1 = std::max(0, std::min<int>(range.row1, range.row2));
    const int row2 = std::min(MaxRows - 1, std::max<int>(range.row1, range.row2));
    for (int row = row1; row <= row2 && !StopVisit; ++row) {
        PoolRef p = FindCellPos(row, col1);
        while (p && !StopVisit) {
            const TCellRec* c = Cell(p);
            if (c->column > col2) break;
            VisitRow = row;
            VisitCol = c->column;
            VisitCell = p;
            visitor(VisitCol);
            p = Cell(p)->next;
        }
    }
    VisitRow = savedRow;
    VisitCol = savedCol;
    VisitCell = savedCell;
}

} // namespace krv
