#include "engine/store/range_index.h"

#include <algorithm>

namespace krv {

namespace {

// A formula reference keeps its low bits for the offset in a block, which
// is a multiple of four: mixed, they spread over the table.
size_t SlotHash(PoolRef formula) { return size_t((uint64_t(formula) * 0x9E3779B97F4A7C15ull) >> 32); }

} // namespace

// --- Registration order ------------------------------------------------------

TRangeIndex::TOrderSlot* TRangeIndex::FindSlot(PoolRef formula) {
    return const_cast<TOrderSlot*>(static_cast<const TRangeIndex*>(this)->FindSlot(formula));
}

const TRangeIndex::TOrderSlot* TRangeIndex::FindSlot(PoolRef formula) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = SlotHash(formula) & mask;; i = (i + 1) & mask) {
        if (slots_[i].formula == formula) return &slots_[i];
        if (!slots_[i].formula) return nullptr;
    }
}

void TRangeIndex::GrowSlots() {
    std::vector<TOrderSlot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    usedSlots_ = 0;
    for (const TOrderSlot& s : old)
        if (s.formula) InsertSlot(s.formula) = s;
}

TRangeIndex::TOrderSlot& TRangeIndex::InsertSlot(PoolRef formula) {
    if ((usedSlots_ + 1) * 4 > slots_.size() * 3) GrowSlots();
    const size_t mask = slots_.size() - 1;
    size_t i = SlotHash(formula) & mask;
    while (slots_[i].formula) i = (i + 1) & mask;
    ++usedSlots_;
    slots_[i] = TOrderSlot{formula, 0, NoEntry};
    return slots_[i];
}

void TRangeIndex::EraseSlot(TOrderSlot* slot) {
    // Backward shift: later slots of the same probe run close the gap.
    const size_t mask = slots_.size() - 1;
    size_t gap = size_t(slot - slots_.data());
    for (size_t i = (gap + 1) & mask; slots_[i].formula; i = (i + 1) & mask) {
        const size_t home = SlotHash(slots_[i].formula) & mask;
        if (((i - home) & mask) >= ((i - gap) & mask)) {
            slots_[gap] = slots_[i];
            gap = i;
        }
    }
    slots_[gap] = TOrderSlot{};
    --usedSlots_;
}

void TRangeIndex::Register(PoolRef formula) {
    Unregister(formula);
    InsertSlot(formula).order = nextOrder_++;
}

uint32_t TRangeIndex::OrderOf(PoolRef formula) const {
    const TOrderSlot* s = FindSlot(formula);
    return s ? s->order : 0;
}

// --- Entries -------------------------------------------------------------------

uint32_t TRangeIndex::NewEntry() {
    if (freeEntries_ != NoEntry) {
        const uint32_t id = freeEntries_;
        freeEntries_ = entries_[id].next;
        return id;
    }
    entries_.emplace_back();
    return uint32_t(entries_.size() - 1);
}

void TRangeIndex::FreeEntry(uint32_t id) {
    entries_[id] = TEntry{};
    entries_[id].next = freeEntries_;
    freeEntries_ = id;
    --liveEntries_;
}

void TRangeIndex::AddRange(PoolRef formula, uint8_t tokenPos, const TRangeBox& box) {
    TOrderSlot* s = FindSlot(formula);
    if (!s) return;
    if (roots_.empty()) roots_.assign(2 * ColumnLeaves, -1);
    const uint32_t id = NewEntry();
    TEntry& e = entries_[id];
    e.formula = formula;
    e.order = s->order;
    e.box = box;
    e.tokenPos = tokenPos;
    e.next = s->firstEntry;
    s->firstEntry = id;
    ++liveEntries_;
    Link(id);
}

void TRangeIndex::Unregister(PoolRef formula) {
    TOrderSlot* s = FindSlot(formula);
    if (!s) return;
    for (uint32_t id = s->firstEntry; id != NoEntry;) {
        const uint32_t next = entries_[id].next;
        if (!entries_[id].retired) Unlink(id);
        FreeEntry(id);
        id = next;
    }
    EraseSlot(s);
}

void TRangeIndex::RemoveRange(PoolRef formula, uint8_t tokenPos) {
    TOrderSlot* s = FindSlot(formula);
    if (!s) return;
    for (uint32_t* at = &s->firstEntry; *at != NoEntry; at = &entries_[*at].next) {
        const uint32_t id = *at;
        if (entries_[id].tokenPos != tokenPos) continue;
        *at = entries_[id].next;
        if (!entries_[id].retired) Unlink(id);
        FreeEntry(id);
        return;
    }
}

void TRangeIndex::Clear() { *this = TRangeIndex{}; }

void TRangeIndex::RestoreRetired() {
    for (const uint32_t id : retired_) {
        TEntry& e = entries_[id];
        if (!e.formula || !e.retired) continue;
        e.retired = false;
        Link(id);
    }
    retired_.clear();
}

// --- Trees -----------------------------------------------------------------------

bool TRangeIndex::StabsAny(int32_t t, int row) const {
    while (t >= 0) {
        const TNode& n = nodes_[size_t(t)];
        if (n.maxRow2 < row) return false;
        if (StabsAny(n.left, row)) return true;
        if (n.row1 > row) return false;
        if (n.row2 >= row) return true;
        t = n.right;
    }
    return false;
}

bool TRangeIndex::Holds(int row, int col) const {
    if (!liveEntries_ || col < 0 || col >= ColumnLeaves) return false;
    for (unsigned n = unsigned(col) + ColumnLeaves; n >= 1; n >>= 1)
        if (StabsAny(roots_[n], row)) return true;
    return false;
}

int32_t TRangeIndex::NewNode(uint32_t entry) {
    int32_t t = freeNodes_;
    if (t >= 0) {
        freeNodes_ = nodes_[size_t(t)].left;
    } else {
        t = int32_t(nodes_.size());
        nodes_.emplace_back();
    }
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    const TRangeBox& b = entries_[entry].box;
    nodes_[size_t(t)] = TNode{-1, -1, seed_, entry, b.row1, b.row2, b.row2};
    return t;
}

void TRangeIndex::Update(int32_t t) {
    TNode& n = nodes_[size_t(t)];
    n.maxRow2 = n.row2;
    if (n.left >= 0) n.maxRow2 = std::max(n.maxRow2, nodes_[size_t(n.left)].maxRow2);
    if (n.right >= 0) n.maxRow2 = std::max(n.maxRow2, nodes_[size_t(n.right)].maxRow2);
}

void TRangeIndex::Split(int32_t t, uint64_t key, int32_t& l, int32_t& r) {
    if (t < 0) {
        l = r = -1;
        return;
    }
    TNode& n = nodes_[size_t(t)];
    if (KeyOf(t) < key) {
        Split(n.right, key, n.right, r);
        l = t;
    } else {
        Split(n.left, key, l, n.left);
        r = t;
    }
    Update(t);
}

int32_t TRangeIndex::Merge(int32_t l, int32_t r) {
    if (l < 0) return r;
    if (r < 0) return l;
    if (nodes_[size_t(l)].priority > nodes_[size_t(r)].priority) {
        const int32_t m = Merge(nodes_[size_t(l)].right, r);
        nodes_[size_t(l)].right = m;
        Update(l);
        return l;
    }
    const int32_t m = Merge(l, nodes_[size_t(r)].left);
    nodes_[size_t(r)].left = m;
    Update(r);
    return r;
}

void TRangeIndex::Link(uint32_t id) {
    const TRangeBox b = entries_[id].box;
    ForEachColumnNode(b.col1, b.col2, [&](unsigned c) {
        const int32_t node = NewNode(id);
        int32_t l, r;
        Split(roots_[c], KeyOf(node), l, r);
        roots_[c] = Merge(Merge(l, node), r);
    });
}

void TRangeIndex::Unlink(uint32_t id) {
    const TRangeBox b = entries_[id].box;
    const uint64_t key = (uint64_t(uint16_t(b.row1)) << 32) | id;
    ForEachColumnNode(b.col1, b.col2, [&](unsigned c) {
        int32_t l, m, r;
        Split(roots_[c], key, l, m);
        Split(m, key + 1, m, r);
        roots_[c] = Merge(l, r);
        if (m >= 0) {
            nodes_[size_t(m)].left = freeNodes_;
            freeNodes_ = m;
        }
    });
}

} // namespace krv
