#pragma once
// The engine's one cell walk: the existing cells of a block, row by row.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/store/cell_store.h"

namespace krv {

// Cells a walk steps over from a row's head before it searches the row.
constexpr int WalkHeadSteps = 8;

// The first cell of a row at column col or after it; nil when there is none.
inline PoolRef FirstCellFrom(int row, int col) {
    auto at = [](PoolRef p) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(p)); };
    // A block in a narrow row starts a few cells along: stepping there from
    // the row's head costs less than the row's search, which takes over for
    // a start further along.
    PoolRef p = RowHead(row);
    for (int steps = 0; p && at(p)->column < col; ++steps) {
        if (steps == WalkHeadSteps) return FindCellPos(row, col);
        p = at(p)->next;
    }
    return p;
}

// FirstCellFrom(row, col) of each row for one column of one table, each
// found once and then remembered while the row lists stay as they are
// (RowListEdits): many blocks over the same rows (a recalculation's
// windows) then find each row's first cell without stepping from its head.
// Cells renumbered in place go uncounted, so it is for a time that moves
// none, as a recalculation list.
class TColumnStarts {
public:
    // Forgets what it found; from now on it serves column col of the current table.
    void Reset(int col) {
        if (entries_.empty()) entries_.resize(MaxRows);
        if (++stamp_ == 0) { // a wrapped stamp could name entries of long ago
            std::fill(entries_.begin(), entries_.end(), TEntry{});
            stamp_ = 1;
        }
        table_ = CellTable;
        edits_ = RowListEdits;
        col_ = col;
    }
    // What it remembers still holds for column col of the current table.
    bool Serves(int col) const { return col == col_ && table_ == CellTable && edits_ == RowListEdits; }
    // Only while it Serves its column; row inside the sheet.
    PoolRef FirstFrom(int row) {
        TEntry& e = entries_[size_t(row)];
        if (e.stamp != stamp_) e = {stamp_, FirstCellFrom(row, col_)};
        return e.first;
    }

private:
    struct TEntry {
        uint32_t stamp = 0; // the Reset it was found after; 0: never found
        PoolRef first = 0;
    };
    std::vector<TEntry> entries_; // a row each, taken at the first Reset
    const TCellTable* table_ = nullptr;
    uint32_t edits_ = 0, stamp_ = 0;
    int col_ = -1;
};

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
// after it, but not unlink it. Given starts that serve the block's first
// column, each row's first cell comes from them; the body may not change
// the row lists then.
class CellsIn {
public:
    explicit CellsIn(const TRangeRec& range, TColumnStarts* starts = nullptr) : starts_(starts) {
        if (range.col1 < 0 || range.row1 < 0) return;
        col1_ = std::min(range.col1, range.col2);
        col2_ = std::max(range.col1, range.col2);
        row1_ = std::max(0, std::min<int>(range.row1, range.row2));
        row2_ = std::min(MaxRows - 1, std::max<int>(range.row1, range.row2));
    }

    class Iterator;
    Iterator begin() const;
    std::default_sentinel_t end() const { return {}; }

    // The walk as loops, for a caller that ends it early: visit(row, cell)
    // for each cell until a visit returns false. Loops keep a caller's
    // totals in registers where the iterator's states do not.
    template <class Visit> void Walk(Visit visit) const {
        // A loop for each way to a row's first cell: the choice is not made per row.
        if (starts_)
            WalkRows<true>(visit);
        else
            WalkRows<false>(visit);
    }

private:
    friend CellsIn CellsOfRow(int row, int col1, int col2);
    CellsIn() = default;
    static const TCellRec* At(PoolRef p) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(p)); }
    PoolRef Inside(PoolRef p) const { return p && At(p)->column <= col2_ ? p : 0; }
    // A row's first cell inside: from the starts, or from the row's head.
    template <bool FromStarts> PoolRef FirstInRow(int row) const {
        return Inside(FromStarts ? starts_->FirstFrom(row) : FirstCellFrom(row, col1_));
    }
    PoolRef FirstInRow(int row) const { return starts_ ? FirstInRow<true>(row) : FirstInRow<false>(row); }
    // No cell after the last column's can be inside: its successor is not
    // even looked at.
    PoolRef NextInRow(PoolRef p) const {
        const TCellRec* c = At(p);
        return c->column == col2_ ? 0 : Inside(c->next);
    }
    template <bool FromStarts, class Visit> void WalkRows(Visit& visit) const {
        for (int row = row1_; row <= row2_; ++row)
            for (PoolRef p = FirstInRow<FromStarts>(row); p; p = NextInRow(p))
                if (!visit(row, p)) return;
    }
    int row1_ = 1, row2_ = 0, col1_ = 0, col2_ = -1; // nothing
    TColumnStarts* starts_ = nullptr;
};

class CellsIn::Iterator {
public:
    TWalkCell operator*() const { return {row_, At(p_)->column, p_}; }
    Iterator& operator++() {
        if (!(p_ = block_.NextInRow(p_))) {
            ++row_;
            Seek();
        }
        return *this;
    }
    bool operator==(std::default_sentinel_t) const { return !p_; }

private:
    friend class CellsIn;
    explicit Iterator(const CellsIn& block) : block_(block), row_(block.row1_) { Seek(); }
    // The first cell inside from row_ on.
    void Seek() {
        for (; row_ <= block_.row2_; ++row_)
            if ((p_ = block_.FirstInRow(row_))) return;
    }
    CellsIn block_;
    int row_;
    PoolRef p_ = 0;
};

inline CellsIn::Iterator CellsIn::begin() const { return Iterator(*this); }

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
// of CellsIn(range, starts) until a visit returns false.
template <class Visit> void WalkCellsInRange(const TRangeRec& range, Visit visit, TColumnStarts* starts = nullptr) {
    CellsIn(range, starts).Walk(visit);
}

} // namespace krv
