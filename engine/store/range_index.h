#pragma once
// The range references of one document's formulas, found by the cells they
// hold. Each range reference is one entry (its formula, its rectangle, the
// token's place in the code) instead of a dependents node in every cell of
// the range. A segment tree over the 256 columns holds each rectangle in the
// nodes that cover its columns; each node keeps its rectangles sorted by
// their first row, with a tree of their last rows over them: the entries
// that hold a cell cost about the logarithm of their number plus the ones
// found.
//
// The index also keeps the order in which formulas registered, for the
// formulas a cell's dependents list and the ranges that hold the cell
// interleave by: the formula registered last comes first.
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/store/memory_pool.h"

namespace krv {

// A range reference's rectangle, corners in order.
struct TRangeBox {
    int16_t row1 = 0, row2 = 0;
    uint8_t col1 = 0, col2 = 0;
};

class TRangeIndex {
public:
    struct TEntry {
        PoolRef formula = 0; // 0: a free slot
        uint32_t order = 0;  // the formula's registration order
        TRangeBox box;
        uint8_t tokenPos = 0;    // the range token's operand in the formula's code
        uint32_t next = NoEntry; // the formula's next entry, or the next free slot
    };
    static constexpr uint32_t NoEntry = 0xFFFFFFFFu;

    // A formula's registration: its order comes after every earlier one.
    // Registering a registered formula again starts it afresh.
    void Register(PoolRef formula);
    // A range of a registered formula.
    void AddRange(PoolRef formula, uint8_t tokenPos, const TRangeBox& box);
    // Forgets the formula with all its ranges.
    void Unregister(PoolRef formula);
    // Forgets the formula's range whose token stands at tokenPos.
    void RemoveRange(PoolRef formula, uint8_t tokenPos);
    // The formula's registration order; 0 when it has none. Inline: the
    // walk of a whole recalculation asks it for every listed formula.
    uint32_t OrderOf(PoolRef formula) const {
        const TOrderSlot* s = FindSlot(formula);
        return s ? s->order : 0;
    }
    bool HasRanges() const { return liveEntries_ != 0; }
    // Room for the orders and the ranges of that many formulas at once: a
    // sheet's formulas registered one after the other rehash no table.
    void Reserve(size_t formulas);
    void Clear();

    // Calls visit(entry) for every entry holding the cell (retired ones
    // excepted), in no particular order. An entry for which visit returns
    // false is retired: no later search finds it until RestoreRetired.
    template <class Visit> void ForEachHolding(int row, int col, Visit visit);
    void RestoreRetired();
    // Retires every entry for which retire(entry) is true, until RestoreRetired.
    template <class Retire> void RetireWhere(Retire retire);
    // Whether any entry holds the cell.
    bool Holds(int row, int col);
    // Calls visit(entry) for every entry.
    template <class Visit> void ForEachEntry(Visit visit) const {
        for (const TEntry& e : entries_)
            if (e.formula) visit(e);
    }
    // Rectangles follow their corners after cells moved: boxOf(entry, box)
    // gives the entry's rectangle now, false for none (the entry goes).
    template <class BoxOf> void Rekey(BoxOf boxOf);

private:
    // An entry in one node of the column tree. live is its last row while it
    // can be found, -1 while it is retired or after it was removed; row2 is
    // -1 once it is removed (the entry stays, so the slots stay in order).
    struct TSlot {
        int16_t row1, row2, live;
        uint32_t entry;
    };
    // The rectangles of one node of the column tree: slots sorted by first
    // row (then entry), a tree of the highest live row over them (leaves at
    // capacity + i), and the ones added since, kept apart until they are
    // many: a formula entered costs no rebuild of the whole set.
    struct TColumnSet {
        bool dirty = false;      // to be built before the next search
        bool addedSorted = true; // added in the slots' order
        bool retired = false;
        bool used = false;       // its columns' paths name it (MarkUsed)
        int16_t tallest = 0;  // the most rows a slot (of both) spans, less one
        int16_t firstRow = 0; // the row rowStart begins at
        size_t removed = 0;
        size_t capacity = 0;
        std::vector<TSlot> items;
        std::vector<int16_t> tree;
        // Per row from firstRow on, the first slot starting at or below it,
        // where the slots start on most rows; empty: found by halving.
        std::vector<uint32_t> rowStart;
        std::vector<TSlot> added;
    };
    static bool ByRow(const TSlot& a, const TSlot& b);
    // A found slot of added has this bit in its number.
    static constexpr uint32_t AddedSlot = 0x80000000u;
    static TSlot& SlotOf(TColumnSet& set, uint32_t slot) {
        return slot & AddedSlot ? set.added[slot & ~AddedSlot] : set.items[slot];
    }
    struct TOrderSlot {
        PoolRef formula = 0; // 0: empty
        uint32_t order = 0;
        uint32_t firstEntry = NoEntry;
    };
    static constexpr int ColumnLeaves = 256;

    // The formulas' orders: open addressing with linear probing.
    static size_t SlotHash(PoolRef formula);
    TOrderSlot* FindSlot(PoolRef formula);
    const TOrderSlot* FindSlot(PoolRef formula) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = SlotHash(formula) & mask;; i = (i + 1) & mask) {
            if (slots_[i].formula == formula) return &slots_[i];
            if (!slots_[i].formula) return nullptr;
        }
    }
    void EraseSlot(TOrderSlot* slot);
    void GrowSlots(size_t size);
    void GrowEntries(size_t size);
    // Storage that cleared indexes gave back, for the next ones to grow in.
    template <class T> struct TSpares;
    static TSpares<TOrderSlot>& SpareSlots();
    static TSpares<TEntry>& SpareEntries();
    // Unlinks and frees the formula's entries.
    void DropEntries(TOrderSlot& slot);

    uint32_t NewEntry();
    void FreeEntry(uint32_t id);
    void Link(uint32_t id);
    void Unlink(uint32_t id);
    // Takes the entry off its formula's entries and frees it.
    void Drop(uint32_t id);
    // Sorts what was added in, leaves what was removed out, and builds the tree.
    void Build(unsigned setIndex);
    void SetLive(TColumnSet& set, uint32_t slot, int16_t live);
    // The tree of highest live rows, from the slots' live rows.
    static void FillTree(TColumnSet& set);
    // The slots of the set in [begin, end) that hold the row go into found_
    // as (set, slot), in slot order.
    void Find(unsigned setIndex, const TColumnSet& set, size_t begin, size_t end, int row);
    // The slots of the set that hold the row go into found_.
    void Search(unsigned setIndex, int row);
    template <class Each> static void ForEachColumnNode(int col1, int col2, Each each);

    std::vector<TOrderSlot> slots_;
    size_t usedSlots_ = 0;
    size_t lastRegistered_ = 0; // the slot the last Register took
    uint32_t nextOrder_ = 1;
    std::vector<TEntry> entries_;
    uint32_t freeEntries_ = NoEntry;
    size_t liveEntries_ = 0;
    std::vector<TColumnSet> sets_; // per column-tree node; taken with the first entry
    // Per column, which sets on its way up to the root hold slots: bit k
    // for the set k levels above the column's leaf.
    std::vector<uint16_t> pathSets_;
    void MarkUsed(unsigned setIndex, bool used);
    // Per set, a row the last search found nothing at, since when the set has
    // not changed: a walk row by row asks for each cell of a row in turn.
    std::vector<int> emptyRows_;
    struct TFound {
        unsigned set;
        uint32_t slot;
    };
    std::vector<TFound> found_;
    std::vector<unsigned> retiredSets_;
};

// A formula reference is a block and an offset in it, a multiple of four:
// the blocks are spread over the table, and the formulas of one block stay
// near each other in it, as they were made, so that a file's formulas
// registered one after the other read the table in turn.
inline size_t TRangeIndex::SlotHash(PoolRef formula) {
    const uint64_t block = formula / PoolBlockSize, offset = formula % PoolBlockSize;
    return size_t(((block * 0x9E3779B97F4A7C15ull) >> 32) + offset / 4);
}

template <class Each> void TRangeIndex::ForEachColumnNode(int col1, int col2, Each each) {
    for (unsigned l = unsigned(col1) + ColumnLeaves, r = unsigned(col2) + ColumnLeaves + 1; l < r; l >>= 1, r >>= 1) {
        if (l & 1) each(l++);
        if (r & 1) each(--r);
    }
}

template <class Visit> void TRangeIndex::ForEachHolding(int row, int col, Visit visit) {
    if (!liveEntries_ || col < 0 || col >= ColumnLeaves) return;
    const size_t mark = found_.size();
    for (unsigned sets = pathSets_[size_t(col)]; sets; sets &= sets - 1) {
        const unsigned n = (unsigned(col) + ColumnLeaves) >> std::countr_zero(sets);
        if (emptyRows_[n] != row) Search(n, row);
    }
    if (found_.size() == mark) return;
    // Visits run after the search, which a retirement would change. A set
    // whose every slot found here retires holds nothing more at the row.
    bool kept = false;
    for (size_t i = mark; i < found_.size(); ++i) {
        const TFound f = found_[i];
        TColumnSet& set = sets_[f.set];
        if (visit(static_cast<const TEntry&>(entries_[SlotOf(set, f.slot).entry]))) {
            kept = true;
        } else {
            SetLive(set, f.slot, -1);
            if (!set.retired) retiredSets_.push_back(f.set);
            set.retired = true;
        }
        if (i + 1 == found_.size() || found_[i + 1].set != f.set) {
            if (!kept) emptyRows_[f.set] = row;
            kept = false;
        }
    }
    found_.resize(mark);
}

template <class Retire> void TRangeIndex::RetireWhere(Retire retire) {
    for (unsigned n = 1; n < sets_.size(); ++n) {
        TColumnSet& set = sets_[n];
        if (!set.used) continue;
        if (set.dirty) Build(n);
        bool any = false;
        for (std::vector<TSlot>* list : {&set.items, &set.added})
            for (TSlot& s : *list)
                if (s.live >= 0 && retire(static_cast<const TEntry&>(entries_[s.entry]))) {
                    s.live = -1;
                    any = true;
                }
        if (!any) continue;
        FillTree(set);
        if (!set.retired) retiredSets_.push_back(n);
        set.retired = true;
    }
}

template <class BoxOf> void TRangeIndex::Rekey(BoxOf boxOf) {
    if (!liveEntries_) return;
    for (TColumnSet& set : sets_) set = TColumnSet{};
    std::fill(pathSets_.begin(), pathSets_.end(), 0);
    std::fill(emptyRows_.begin(), emptyRows_.end(), -1);
    retiredSets_.clear();
    for (uint32_t id = 0; id < entries_.size(); ++id) {
        TEntry& e = entries_[id];
        if (!e.formula) continue;
        TRangeBox box;
        if (boxOf(static_cast<const TEntry&>(e), box)) {
            e.box = box;
            Link(id);
        } else {
            Drop(id);
        }
    }
}

} // namespace krv
