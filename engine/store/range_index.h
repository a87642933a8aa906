#pragma once
// The range references of one document's formulas, found by the cells they
// hold. Each range reference is one entry (its formula, its rectangle, the
// token's place in the code) instead of a dependents node in every cell of
// the range. A segment tree over the 256 columns holds each rectangle in the
// nodes that cover its columns, and each node a treap of its rectangles over
// the rows: the entries that hold a cell cost about the logarithm of their
// number plus the ones found.
//
// The index also keeps the order in which formulas registered, for every
// formula that names a cell: a cell's dependents list and the ranges that
// hold the cell interleave by it, the formula registered last first.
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
        uint8_t tokenPos = 0; // the range token's opcode in the formula's code
        bool retired = false;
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
    // The formula's registration order; 0 when it is not registered.
    uint32_t OrderOf(PoolRef formula) const;
    bool HasRanges() const { return liveEntries_ != 0; }
    void Clear();

    // Calls visit(entry) for every entry holding the cell (retired ones
    // excepted), in no particular order. An entry for which visit returns
    // false is retired: no later search finds it until RestoreRetired.
    template <class Visit> void ForEachHolding(int row, int col, Visit visit);
    // Whether any entry holds the cell.
    bool Holds(int row, int col) const;
    void RestoreRetired();
    // Calls visit(entry) for every entry.
    template <class Visit> void ForEachEntry(Visit visit) const {
        for (const TEntry& e : entries_)
            if (e.formula) visit(e);
    }
    // Rectangles follow their corners after cells moved: boxOf(entry, box)
    // gives the entry's rectangle now, false for none (the entry goes).
    template <class BoxOf> void Rekey(BoxOf boxOf);

private:
    struct TNode {
        int32_t left = -1, right = -1;
        uint32_t priority = 0;
        uint32_t entry = 0;
        int16_t row1 = 0, row2 = 0, maxRow2 = 0; // maxRow2: highest row2 in the subtree
    };
    struct TOrderSlot {
        PoolRef formula = 0; // 0: empty
        uint32_t order = 0;
        uint32_t firstEntry = NoEntry;
    };
    static constexpr int ColumnLeaves = 256;

    // The formulas' orders: open addressing with linear probing.
    TOrderSlot* FindSlot(PoolRef formula);
    const TOrderSlot* FindSlot(PoolRef formula) const;
    TOrderSlot& InsertSlot(PoolRef formula);
    void EraseSlot(TOrderSlot* slot);
    void GrowSlots();

    uint32_t NewEntry();
    void FreeEntry(uint32_t id);
    void Link(uint32_t id);
    void Unlink(uint32_t id);
    int32_t NewNode(uint32_t entry);
    void Update(int32_t t);
    void Split(int32_t t, uint64_t key, int32_t& l, int32_t& r);
    int32_t Merge(int32_t l, int32_t r);
    uint64_t KeyOf(int32_t t) const { return (uint64_t(uint16_t(nodes_[size_t(t)].row1)) << 32) | nodes_[size_t(t)].entry; }
    template <class Report> void Stab(int32_t t, int row, Report& report) const;
    bool StabsAny(int32_t t, int row) const;
    template <class Each> static void ForEachColumnNode(int col1, int col2, Each each);

    std::vector<TOrderSlot> slots_;
    size_t usedSlots_ = 0;
    uint32_t nextOrder_ = 1;
    std::vector<TEntry> entries_;
    uint32_t freeEntries_ = NoEntry;
    size_t liveEntries_ = 0;
    std::vector<TNode> nodes_;
    int32_t freeNodes_ = -1;
    std::vector<int32_t> roots_; // per column-tree node; taken with the first entry
    std::vector<uint32_t> retired_;
    std::vector<uint32_t> found_;
    uint32_t seed_ = 0x9E3779B9u;
};

template <class Each> void TRangeIndex::ForEachColumnNode(int col1, int col2, Each each) {
    for (unsigned l = unsigned(col1) + ColumnLeaves, r = unsigned(col2) + ColumnLeaves + 1; l < r; l >>= 1, r >>= 1) {
        if (l & 1) each(l++);
        if (r & 1) each(--r);
    }
}

template <class Report> void TRangeIndex::Stab(int32_t t, int row, Report& report) const {
    while (t >= 0) {
        const TNode& n = nodes_[size_t(t)];
        if (n.maxRow2 < row) return;
        Stab(n.left, row, report);
        // Everything to the right starts at this node's row or later.
        if (n.row1 > row) return;
        if (n.row2 >= row) report(n.entry);
        t = n.right;
    }
}

template <class Visit> void TRangeIndex::ForEachHolding(int row, int col, Visit visit) {
    if (!liveEntries_ || col < 0 || col >= ColumnLeaves) return;
    const size_t mark = found_.size();
    auto report = [this](uint32_t entry) { found_.push_back(entry); };
    for (unsigned n = unsigned(col) + ColumnLeaves; n >= 1; n >>= 1) Stab(roots_[n], row, report);
    // Visits run after the search: a retirement changes the trees, and a
    // visit may search again.
    for (size_t i = mark; i < found_.size(); ++i) {
        const uint32_t id = found_[i];
        if (!visit(static_cast<const TEntry&>(entries_[id]))) {
            Unlink(id);
            entries_[id].retired = true;
            retired_.push_back(id);
        }
    }
    found_.resize(mark);
}

template <class BoxOf> void TRangeIndex::Rekey(BoxOf boxOf) {
    if (!liveEntries_) return;
    nodes_.clear();
    freeNodes_ = -1;
    std::fill(roots_.begin(), roots_.end(), -1);
    retired_.clear();
    for (uint32_t id = 0; id < entries_.size(); ++id) {
        TEntry& e = entries_[id];
        if (!e.formula) continue;
        e.retired = false;
        TRangeBox box;
        if (boxOf(static_cast<const TEntry&>(e), box)) {
            e.box = box;
            Link(id);
        } else {
            RemoveRange(e.formula, e.tokenPos);
        }
    }
}

} // namespace krv
