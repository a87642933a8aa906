#pragma once
// The engine's one cell walk: the existing cells of a range, row by row.
#include <algorithm>
#include <functional>

#include "engine/store/cell_store.h"

namespace krv {

// Cells a walk steps over from a row's head before it searches the row.
constexpr int WalkHeadSteps = 8;

// Calls visit(row, cell) for every existing cell of the range (corners
// taken in either order): rows top to bottom, each row in ascending column
// order; a visit that returns false ends the walk. An invalid range visits
// nothing. The cell's successor is read after its visit.
template <class Visit> void WalkCellsInRange(const TRangeRec& range, Visit visit) {
    if (range.col1 < 0 || range.row1 < 0) return;
    const int col1 = std::min(range.col1, range.col2), col2 = std::max(range.col1, range.col2);
    const int row1 = std::max(0, std::min<int>(range.row1, range.row2));
    const int row2 = std::min(MaxRows - 1, std::max<int>(range.row1, range.row2));
    auto at = [](PoolRef p) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(p)); };
    for (int row = row1; row <= row2; ++row) {
        // A range in a narrow row starts a few cells along: stepping there
        // from the row's head costs less than its search, which takes over
        // for a start further along.
        PoolRef p = RowHead(row);
        for (int steps = 0; p && at(p)->column < col1; ++steps) {
            if (steps == WalkHeadSteps) {
                p = FindCellPos(row, col1);
                break;
            }
            p = at(p)->next;
        }
        while (p && at(p)->column <= col2) {
            // No cell after the last column's can be inside: its successor
            // is not even looked at.
            const bool last = at(p)->column == col2;
            if (!visit(row, p)) return;
            if (last) break;
            p = at(p)->next;
        }
    }
}

// The cell being visited; restored after every walk, so walks may nest.
extern int VisitRow;
extern int VisitCol;
extern PoolRef VisitCell;
// A visitor sets it to end the walk; cleared when a walk starts.
extern bool StopVisit;

// Calls visit(column) for every existing cell of the range, in the order of
// WalkCellsInRange, with VisitRow, VisitCol and VisitCell set and restored
// afterwards; StopVisit ends the walk. A template for the hot callers: no
// call through a std::function per cell.
template <class Visit> void ForEachVisitedCell(const TRangeRec& range, Visit visit) {
    const int savedRow = VisitRow, savedCol = VisitCol;
    const PoolRef savedCell = VisitCell;
    StopVisit = false;
    WalkCellsInRange(range, [&](int row, PoolRef p) {
        VisitRow = row;
        VisitCol = Cell(p)->column;
        VisitCell = p;
        visit(VisitCol);
        return !StopVisit;
    });
    VisitRow = savedRow;
    VisitCol = savedCol;
    VisitCell = savedCell;
}

using TCellVisitor = std::function<void(int col)>;

// ForEachVisitedCell through a std::function.
void ForEachCellInRange(const TCellVisitor& visitor, const TRangeRec& range);

} // namespace krv
