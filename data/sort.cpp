#include "data/sort.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/tool_host.h"
#include "data/tool_state.h"
#include "engine/store/cell_walk.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/formula/recalc.h"
#include "engine/sheet/undo.h"

namespace krv {

namespace {

// The working arrays of one sort, slots 1..m (slot 0 unused).
struct SortWork {
    TRangeRec range;                  // the sort range, corners in order
    std::vector<uint16_t> order;      // the permutation
    std::vector<uint16_t> slots;      // the slot each row of the pass took
    std::vector<PoolRef> blocks;      // each slot's first cell inside the range's columns
    std::vector<double> numbers;      // the numeric keys, read once per pass
    std::vector<std::string> texts;   // the text keys
    bool numeric = true;
    std::vector<PoolRef> pending;     // formulas to resolve again after the move
    std::vector<PoolRef> moved;       // the block's formulas, to register again
};

SortWork* Work = nullptr;

// The key of a non-numeric row: a label with its prefix, a text formula's result.
void TextKey(PoolRef cell, std::string& s) {
    if (IsLabelCell(cell))
        CellRawText(cell, s);
    else if (CellKindOf(cell) == KindFormulaText)
        CellTextValue(cell, s);
    else
        s.clear();
}

bool Compare(int a, int b) {
    const uint16_t sa = Work->order[size_t(a)], sb = Work->order[size_t(b)];
    if (Work->numeric) return Work->numbers[sa] >= Work->numbers[sb];
    return Work->texts[sa] >= Work->texts[sb];
}

void Exchange(int a, int b) { std::swap(Work->order[size_t(a)], Work->order[size_t(b)]); }

void QuickSort(int l, int r) {
    // The larger part is sorted by the loop, the smaller by recursion, so
    // the depth stays logarithmic.
    while (r > l) {
        int i = l - 1, j = r;
        do {
            do ++i;
            while (!(Compare(i, r) || i >= r));
            do --j;
            while (!(Compare(r, j) || j <= i));
            Exchange(i, j);
        } while (j > i);
        auto& order = Work->order;
        const uint16_t t = order[size_t(j)];
        order[size_t(j)] = order[size_t(i)];
        order[size_t(i)] = order[size_t(r)];
        order[size_t(r)] = t;
        if (i - l < r - i) {
            QuickSort(l, i - 1);
            l = i + 1;
        } else {
            QuickSort(i + 1, r);
            r = i - 1;
        }
    }
}

// Reverses ten windows of a fifth of the slots, so that presorted input does
// not meet the quicksort's worst case.
void PreShuffle(int a, int b) {
    const int c = b - a + 1;
    if (c <= 10) return;
    const int w = c / 5;
    int s = a;
    for (int n = 0; n < 10; ++n) {
        const int d = std::min(s + w, b);
        int h = (d - s + 1) / 2;
        if ((d - s + 1) % 2) h -= 1;
        if (h >= 0)
            for (int t = 0; t <= h; ++t) Exchange(s + t, d - t);
        s += h;
    }
}

bool InBlock(PoolRef cell, int first, int last) {
    const TCellRec* c = Cell(cell);
    return c->column >= Work->range.col1 && c->column <= Work->range.col2 && c->row >= first && c->row <= last;
}

// Formulas outside the block that refer to the cell leave it in position
// form, to find whatever cell stands at their positions after the move.
void ReleaseOutsideFormulas(PoolRef cell, int first, int last) {
    std::vector<PoolRef> outside;
    Dependencies().FormulasNaming(cell, outside);
    for (const PoolRef f : outside) {
        if (!IsFormulaCell(f) || InBlock(f, first, last)) continue;
        RegisterFormulaRefs(f, false);
        RelocateFormula(FormulaCodeBytes(f), Cell(f)->row, Cell(f)->column, false);
        Cell(f)->kind |= KindFileRefsBit;
        Work->pending.push_back(f);
    }
}

// The first cell of the row inside the range's columns, 0 when there is none;
// CellPrev is the cell before it.
PoolRef BlockHead(int row) {
    const PoolRef head = FindCellPos(row, Work->range.col1);
    return head && Cell(head)->column <= Work->range.col2 ? head : 0;
}

bool InChain(PoolRef cell) { return cell && Cell(cell)->column <= Work->range.col2; }

// Every outside formula is released before any row is cut: unregistering
// finds the cells it names by their positions. The block's own formulas keep
// their cells but are registered again after the move, since a range between
// moved corners covers other cells than before.
void ReleaseBlockFormulas(int first, int last) {
    for (int r = first; r <= last; ++r)
        for (const TWalkCell c : CellsOfRow(r, Work->range.col1, Work->range.col2)) {
            ReleaseOutsideFormulas(c.cell, first, last);
            if (IsFormulaCell(c.cell)) {
                RegisterFormulaRefs(c.cell, false);
                Work->moved.push_back(c.cell);
            }
        }
}

// Cuts the run of the row's cells inside the range's columns out of the row
// list as one chain; its first cell, 0 when there is none.
PoolRef DetachBlock(int row) {
    const PoolRef head = BlockHead(row);
    if (!head) return 0;
    const PoolRef before = CellPrev;
    PoolRef tail = head;
    while (InChain(Cell(tail)->next)) tail = Cell(tail)->next;
    const PoolRef after = Cell(tail)->next;
    if (before)
        Cell(before)->next = after;
    else
        SetRowHead(row, after);
    Cell(tail)->next = 0;
    return head;
}

void RelinkBlock(PoolRef head, int row) {
    if (!head) return;
    PoolRef tail = head;
    for (PoolRef p = head; p; p = Cell(p)->next) {
        Cell(p)->row = int16_t(row);
        tail = p;
    }
    const PoolRef at = FindCellPos(row, Work->range.col1);
    const PoolRef before = CellPrev;
    Cell(tail)->next = at;
    if (before)
        Cell(before)->next = head;
    else
        SetRowHead(row, head);
}

void ResolvePending() {
    for (const PoolRef f : Work->moved) RegisterFormulaRefs(f, true);
    Work->moved.clear();
    while (!Work->pending.empty()) {
        const PoolRef f = Work->pending.back();
        Work->pending.pop_back();
        Cell(f)->kind &= 0x0F;
        RelocateFormula(FormulaCodeBytes(f), Cell(f)->row, Cell(f)->column, true);
        RegisterFormulaRefs(f, true);
    }
}

// Rows of one key group: the reference cell's kind decides what matches.
bool GroupMatch(PoolRef ref, PoolRef cell) {
    if (!ref) return !cell;
    if (IsValueCell(ref)) return cell && CellNumber(cell) == CellNumber(ref);
    std::string a, b;
    if ((Cell(ref)->kind & 0x0F) == KindFormulaText) {
        if (!cell || (Cell(cell)->kind & 0x0F) != KindFormulaText) return false;
        CellTextValue(ref, a);
        CellTextValue(cell, b);
        return a == b;
    }
    if (!cell || IsFormulaCell(cell)) return false;
    CellStoredText(ref, a);
    CellStoredText(cell, b);
    return a == b;
}

int GroupEnd(int col, int row, int limit) {
    const PoolRef ref = FindCell(row, col);
    int i = row + 1;
    while (i <= limit && GroupMatch(ref, FindCell(i, col))) ++i;
    return i - 1;
}

int KeyColumn(int key) { return Normalised(ActiveSettings.ranges[RngSortKey1 + key - 1]).col1; }

} // namespace

void SortRows(int first, int last, int keyCol, bool ascending) {
    if (!Work || last < first) return;
    SortWork& w = *Work;
    const int m = last - first + 1;
    int lo = 1, hi = m;
    for (int i = 1; i <= m; ++i) w.order[size_t(i)] = uint16_t(i);
    for (int r = first; r <= last; ++r) {
        const PoolRef key = FindCell(r, keyCol);
        const int slot = IsValueCell(key) ? lo++ : hi--;
        w.slots[size_t(r - first + 1)] = uint16_t(slot);
        if (IsValueCell(key))
            w.numbers[size_t(slot)] = CellNumber(key);
        else
            TextKey(key, w.texts[size_t(slot)]);
    }
    try {
        ReleaseBlockFormulas(first, last);
    } catch (const std::exception&) {
        // Nothing has moved yet: the released formulas go back as they were.
        ResolvePending();
        throw;
    }
    // Nothing below allocates until the rows are linked again. Blocks follow
    // the slot their row took: numbers from the front in row order, the rest
    // from the back in reverse row order.
    for (int r = first; r <= last; ++r) w.blocks[w.slots[size_t(r - first + 1)]] = DetachBlock(r);
    try {
        w.numeric = true;
        PreShuffle(1, lo - 1);
        QuickSort(1, lo - 1);
        w.numeric = false;
        PreShuffle(hi + 1, m);
        QuickSort(hi + 1, m);
        if (!ascending)
            for (int i = 1; i <= m / 2; ++i) Exchange(i, m + 1 - i);
    } catch (const std::exception&) {
        Host().Beep(0);
    }
    for (int i = 1; i <= m; ++i) RelinkBlock(w.blocks[w.order[size_t(i)]], first + i - 1);
    ResolvePending();
}

void SortByNextKey(bool ascending, int keyCol, int level) {
    if (!Work) return;
    const int last = Work->range.row2;
    for (int r = Work->range.row1; r <= last;) {
        int e = GroupEnd(KeyColumn(1), r, last);
        if (level >= 2) e = GroupEnd(KeyColumn(2), r, e);
        if (level >= 3) e = GroupEnd(KeyColumn(3), r, e);
        if (e > r) SortRows(r, e, keyCol, ascending);
        r = e + 1;
    }
}

void DataSort() {
    const TRangeRec& sortRange = ActiveSettings.ranges[RngSort];
    if (!IsValidRange(sortRange) || !IsValidRange(ActiveSettings.ranges[RngSortKey1])) return;
    const TRangeRec* keys = &ActiveSettings.ranges[RngSortKey1];
    if (RefuseOffSheet({sortRange, keys[0], keys[1], keys[2], keys[3]})) return;
    SaveUndo();
    WorkRange = sortRange;
    SortWork work;
    work.range = Normalised(sortRange);
    const size_t m = size_t(std::max(0, work.range.row2 - work.range.row1 + 1));
    try {
        work.order.resize(m + 1);
        work.slots.resize(m + 1);
        work.blocks.resize(m + 1);
        work.numbers.resize(m + 1);
        work.texts.resize(m + 1);
        work.pending.reserve(16);
    } catch (const std::bad_alloc&) {
        ShowError("Insufficient Memory");
        return;
    }
    Work = &work;
    try {
        SortRows(work.range.row1, work.range.row2, KeyColumn(1), SortAscending[1]);
        Host().Beep(0);
        for (int k = 2; k <= 4 && IsValidRange(ActiveSettings.ranges[RngSortKey1 + k - 1]); ++k) {
            SortByNextKey(SortAscending[size_t(k)], KeyColumn(k), k - 1);
            Host().Beep(0);
        }
    } catch (const std::exception&) {
        ShowError("Error While Sorting");
    }
    Work = nullptr;
    CurRange = sortRange;
    if (!ActiveSettings.manualRecalc) RecalcAll();
    Host().Beep(0);
    MarkModified();
    Host().SheetModified();
    ToolHost().RefreshActiveView();
}

} // namespace krv
