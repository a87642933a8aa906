#pragma once
// The engine's one cell walk: the existing cells of a block, row by row.
#include <algorithm>
#include <iterator>

#include "engine/store/cell_store.h"

namespace krv {

// Cells a walk steps over from a row's head before it searches the row.
constexpr int WalkHeadSteps = 8;

// A cell the walk meets.
struct TWalkCell {
    int row;
    int col;
    PoolRef cell;
};

// The existing cells of a block (corners taken in either order), for a
// range-for: rows top to bottom, each row in ascending column order.
//   for (const TWalkCell c : CellsIn(range)) ...
// An invalid range holds nothing. A cell's successor is read when the walk
// steps past it, after the body: the body may change the cell and the cells
// after it, but not unlink it.
class CellsIn {
public:
    explicit CellsIn(const TRangeRec& range) {
        if (range.col1 < 0 || range.row1 < 0) return;
        col1_ = std::min(range.col1, range.col2);
        col2_ = std::max(range.col1, range.col2);
        row1_ = std::max(0, std::min<int>(range.row1, range.row2));
        row2_ = std::min(MaxRows - 1, std::max<int>(range.row1, range.row2));
    }

    class Iterator {
    public:
        TWalkCell operator*() const { return {row_, At(p_)->column, p_}; }
        Iterator& operator++() {
            // No cell after the last column's can be inside: its successor
            // is not even looked at.
            const TCellRec* c = At(p_);
            if (c->column == col2_ || !(p_ = c->next) || At(p_)->column > col2_) {
                ++row_;
                Seek();
            }
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return !p_; }

    private:
        friend class CellsIn;
        Iterator(int row1, int row2, int col1, int col2) : row_(row1), row2_(row2), col1_(col1), col2_(col2) { Seek(); }
        static const TCellRec* At(PoolRef p) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(p)); }
        // The first cell inside from row_ on.
        void Seek() {
            for (; row_ <= row2_; ++row_) {
                // A block in a narrow row starts a few cells along: stepping
                // there from the row's head costs less than its search, which
                // takes over for a start further along.
                PoolRef p = RowHead(row_);
                for (int steps = 0; p && At(p)->column < col1_; ++steps) {
                    if (steps == WalkHeadSteps) {
                        p = FindCellPos(row_, col1_);
                        break;
                    }
                    p = At(p)->next;
                }
                if (p && At(p)->column <= col2_) {
                    p_ = p;
                    return;
                }
            }
            p_ = 0;
        }
        int row_, row2_, col1_, col2_;
        PoolRef p_ = 0;
    };

    Iterator begin() const { return Iterator(row1_, row2_, col1_, col2_); }
    std::default_sentinel_t end() const { return {}; }

private:
    friend CellsIn CellsOfRow(int row, int col1, int col2);
    CellsIn() = default;
    int row1_ = 1, row2_ = 0, col1_ = 0, col2_ = -1; // nothing
};

// The existing cells of a row in columns col1..col2, in that order: none
// when col2 is before col1 or the row lies outside the sheet.
inline CellsIn CellsOfRow(int row, int col1, int col2) {
    CellsIn cells;
    if (row < 0 || row >= MaxRows) return cells;
    cells.row1_ = cells.row2_ = row;
    cells.col1_ = col1;
    cells.col2_ = col2;
    return cells;
}

// The walk for a caller that ends it early: visit(row, cell) for each cell
// of CellsIn(range) until a visit returns false.
template <class Visit> void WalkCellsInRange(const TRangeRec& range, Visit visit) {
    for (const TWalkCell c : CellsIn(range))
        if (!visit(c.row, c.cell)) return;
}

} // namespace krv
