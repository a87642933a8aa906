#include "engine/store/range_index.h"

#include <algorithm>

namespace krv {

namespace {

// Slots a search reads one by one rather than through the tree.
constexpr size_t ShortRun = 16;

} // namespace

// --- Storage ----------------------------------------------------------------------

// A document opened after another was closed grows its index in the memory
// the other's had, already touched, rather than in fresh pages that the
// system faults in and zeroes one by one. The two largest are kept: a
// table that doubles moves from one to the other.
template <class T> struct TRangeIndex::TSpares {
    std::vector<T> kept[2];
    // An empty vector with room for n.
    std::vector<T> Take(size_t n) {
        std::vector<T>* best = nullptr;
        for (std::vector<T>& v : kept)
            if (v.capacity() >= n && (!best || v.capacity() < best->capacity())) best = &v;
        std::vector<T> out;
        if (best) out.swap(*best);
        out.clear();
        out.reserve(n);
        return out;
    }
    void Give(std::vector<T>& v) {
        std::vector<T>& smaller = kept[0].capacity() < kept[1].capacity() ? kept[0] : kept[1];
        if (v.capacity() > smaller.capacity()) smaller.swap(v);
        v = std::vector<T>{};
    }
};

TRangeIndex::TSpares<TRangeIndex::TOrderSlot>& TRangeIndex::SpareSlots() {
    static TSpares<TOrderSlot> spares;
    return spares;
}

TRangeIndex::TSpares<TRangeIndex::TEntry>& TRangeIndex::SpareEntries() {
    static TSpares<TEntry> spares;
    return spares;
}

// --- Registration order ------------------------------------------------------

TRangeIndex::TOrderSlot* TRangeIndex::FindSlot(PoolRef formula) {
    return const_cast<TOrderSlot*>(static_cast<const TRangeIndex*>(this)->FindSlot(formula));
}

void TRangeIndex::GrowSlots(size_t size) {
    std::vector<TOrderSlot> old = SpareSlots().Take(size);
    old.resize(size);
    old.swap(slots_);
    const size_t mask = size - 1;
    for (const TOrderSlot& s : old) {
        if (!s.formula) continue;
        size_t i = SlotHash(s.formula) & mask;
        while (slots_[i].formula) i = (i + 1) & mask;
        slots_[i] = s;
    }
    SpareSlots().Give(old);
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

void TRangeIndex::Reserve(size_t formulas) {
    // The table holds at most three quarters of its size.
    size_t size = std::max<size_t>(64, slots_.size());
    while (formulas * 4 > size * 3) size *= 2;
    if (size > slots_.size()) GrowSlots(size);
    if (formulas > entries_.capacity()) GrowEntries(formulas);
}

void TRangeIndex::Register(PoolRef formula) {
    // One probe finds the formula or the empty slot it goes in.
    if ((usedSlots_ + 1) * 4 > slots_.size() * 3) GrowSlots(std::max<size_t>(64, slots_.size() * 2));
    const size_t mask = slots_.size() - 1;
    size_t i = SlotHash(formula) & mask;
    while (slots_[i].formula && slots_[i].formula != formula) i = (i + 1) & mask;
    TOrderSlot& s = slots_[i];
    if (s.formula) {
        DropEntries(s);
    } else {
        ++usedSlots_;
        s = TOrderSlot{formula, 0, NoEntry};
    }
    s.order = nextOrder_++;
    lastRegistered_ = i;
}

// --- Entries -------------------------------------------------------------------

uint32_t TRangeIndex::NewEntry() {
    ++liveEntries_;
    if (freeEntries_ != NoEntry) {
        const uint32_t id = freeEntries_;
        freeEntries_ = entries_[id].next;
        return id;
    }
    if (entries_.size() == entries_.capacity()) GrowEntries(std::max<size_t>(64, entries_.size() * 2));
    entries_.emplace_back();
    return uint32_t(entries_.size() - 1);
}

void TRangeIndex::GrowEntries(size_t size) {
    std::vector<TEntry> grown = SpareEntries().Take(size);
    grown.assign(entries_.begin(), entries_.end());
    grown.swap(entries_);
    SpareEntries().Give(grown);
}

void TRangeIndex::FreeEntry(uint32_t id) {
    entries_[id] = TEntry{};
    entries_[id].next = freeEntries_;
    freeEntries_ = id;
    --liveEntries_;
}

void TRangeIndex::AddRange(PoolRef formula, uint8_t tokenPos, const TRangeBox& box) {
    // A formula's ranges come just after its registration.
    TOrderSlot* s = lastRegistered_ < slots_.size() && slots_[lastRegistered_].formula == formula
                        ? &slots_[lastRegistered_]
                        : FindSlot(formula);
    if (!s) return;
    if (sets_.empty()) {
        sets_.resize(2 * ColumnLeaves);
        emptyRows_.assign(2 * ColumnLeaves, -1);
        pathSets_.assign(ColumnLeaves, 0);
    }
    const uint32_t id = NewEntry();
    TEntry& e = entries_[id];
    e.formula = formula;
    e.order = s->order;
    e.box = box;
    e.tokenPos = tokenPos;
    e.next = s->firstEntry;
    s->firstEntry = id;
    Link(id);
}

void TRangeIndex::DropEntries(TOrderSlot& s) {
    for (uint32_t id = s.firstEntry; id != NoEntry;) {
        const uint32_t next = entries_[id].next;
        Unlink(id);
        FreeEntry(id);
        id = next;
    }
    s.firstEntry = NoEntry;
}

void TRangeIndex::Unregister(PoolRef formula) {
    TOrderSlot* s = FindSlot(formula);
    if (!s) return;
    DropEntries(*s);
    EraseSlot(s);
}

void TRangeIndex::Drop(uint32_t id) {
    TOrderSlot* s = FindSlot(entries_[id].formula);
    if (!s) return;
    for (uint32_t* at = &s->firstEntry; *at != NoEntry; at = &entries_[*at].next) {
        if (*at != id) continue;
        *at = entries_[id].next;
        FreeEntry(id);
        return;
    }
}

void TRangeIndex::RemoveRange(PoolRef formula, uint8_t tokenPos) {
    const TOrderSlot* s = FindSlot(formula);
    if (!s) return;
    for (uint32_t id = s->firstEntry; id != NoEntry; id = entries_[id].next) {
        if (entries_[id].tokenPos != tokenPos) continue;
        Unlink(id);
        Drop(id);
        return;
    }
}

void TRangeIndex::Clear() {
    SpareSlots().Give(slots_);
    SpareEntries().Give(entries_);
    *this = TRangeIndex{};
}

// --- Column sets -----------------------------------------------------------------

namespace {

// Slots added since the last build that a search takes apart from the
// built ones: more, and the set is built again, which a growing set does
// the more rarely the larger it is.
size_t AddedLimit(size_t built) { return 256 + built / 32; }
// Past that many, a slot is still put in its place among the last ones.
constexpr size_t NearTheEnd = 64;

} // namespace

bool TRangeIndex::ByRow(const TSlot& a, const TSlot& b) { return a.row1 != b.row1 ? a.row1 < b.row1 : a.entry < b.entry; }

void TRangeIndex::Link(uint32_t id) {
    const TEntry& e = entries_[id];
    const TSlot slot{e.box.row1, e.box.row2, e.box.row2, id};
    const int16_t span = int16_t(slot.row2 - slot.row1);
    ForEachColumnNode(e.box.col1, e.box.col2, [&](unsigned c) {
        TColumnSet& set = sets_[c];
        std::vector<TSlot>& added = set.added;
        const size_t count = added.size(), limit = AddedLimit(set.items.size());
        // A file's formulas come row by row: their slots go last, or a few
        // places before (a range that starts rows above its formula). Few
        // added, a slot goes in its place among them all; many, among the
        // last ones only, or they are sorted when the set is next built.
        if (!count || !ByRow(slot, added.back())) {
            added.push_back(slot);
        } else {
            const auto from = added.end() - std::ptrdiff_t(count < limit ? count : std::min(NearTheEnd, count));
            if (set.addedSorted && (from == added.begin() || !ByRow(slot, *from))) {
                added.insert(std::upper_bound(from, added.end(), slot, ByRow), slot);
            } else {
                added.push_back(slot);
                set.addedSorted = false;
            }
        }
        if (!set.addedSorted || count >= limit) set.dirty = true;
        if (span > set.tallest) set.tallest = span;
        emptyRows_[c] = -1;
        if (!set.used) MarkUsed(c, true);
    });
}

void TRangeIndex::Unlink(uint32_t id) {
    const TEntry& e = entries_[id];
    const TSlot key{e.box.row1, 0, 0, id};
    ForEachColumnNode(e.box.col1, e.box.col2, [&](unsigned c) {
        TColumnSet& set = sets_[c];
        std::vector<TSlot>& added = set.added;
        const auto inAdded = set.addedSorted ? std::lower_bound(added.begin(), added.end(), key, ByRow)
                                             : std::find_if(added.begin(), added.end(),
                                                            [id](const TSlot& s) { return s.entry == id; });
        if (inAdded != added.end() && inAdded->entry == id) {
            added.erase(inAdded);
            return;
        }
        const auto at = std::lower_bound(set.items.begin(), set.items.end(), key, ByRow);
        if (at == set.items.end() || at->entry != id) return;
        at->row2 = -1;
        SetLive(set, uint32_t(at - set.items.begin()), -1);
        if (++set.removed > set.items.size() / 2) set.dirty = true;
    });
}

void TRangeIndex::Build(unsigned setIndex) {
    TColumnSet& set = sets_[setIndex];
    set.dirty = false;
    if (!set.addedSorted) std::sort(set.added.begin(), set.added.end(), ByRow);
    set.addedSorted = true;
    if (set.removed) {
        set.items.erase(std::remove_if(set.items.begin(), set.items.end(), [](const TSlot& s) { return s.row2 < 0; }),
                        set.items.end());
        set.removed = 0;
    }
    std::vector<TSlot>& items = set.items;
    const size_t old = items.size();
    items.insert(items.end(), set.added.begin(), set.added.end());
    std::inplace_merge(items.begin(), items.begin() + std::ptrdiff_t(old), items.end(), ByRow);
    set.added.clear();
    set.tallest = 0;
    for (const TSlot& slot : items) set.tallest = std::max(set.tallest, int16_t(slot.row2 - slot.row1));
    set.capacity = 1;
    while (set.capacity < items.size()) set.capacity *= 2;
    set.tree.assign(2 * set.capacity, int16_t(-1));
    FillTree(set);
    set.rowStart.clear();
    if (items.empty()) {
        MarkUsed(setIndex, false);
        return;
    }
    const int first = items.front().row1, rows = items.back().row1 - first + 2;
    if (size_t(rows) > 4 * items.size() + 64) return;
    set.firstRow = int16_t(first);
    set.rowStart.resize(size_t(rows));
    size_t i = 0;
    for (int k = 0; k < rows; ++k) {
        while (i < items.size() && items[i].row1 < first + k) ++i;
        set.rowStart[size_t(k)] = uint32_t(i);
    }
}

void TRangeIndex::MarkUsed(unsigned setIndex, bool used) {
    // The set lies levels above the leaves and covers their columns first..last.
    const int levels = std::countl_zero(setIndex) - std::countl_zero(unsigned(ColumnLeaves));
    const unsigned first = (setIndex << levels) - ColumnLeaves, last = ((setIndex + 1) << levels) - ColumnLeaves;
    const uint16_t bit = uint16_t(1u << levels);
    sets_[setIndex].used = used;
    if (bool(pathSets_[first] & bit) == used) return;
    for (unsigned c = first; c < last; ++c) pathSets_[c] = used ? pathSets_[c] | bit : pathSets_[c] & uint16_t(~bit);
}

void TRangeIndex::FillTree(TColumnSet& set) {
    for (size_t i = 0; i < set.items.size(); ++i) set.tree[set.capacity + i] = set.items[i].live;
    for (size_t i = set.capacity; i-- > 1;) set.tree[i] = std::max(set.tree[2 * i], set.tree[2 * i + 1]);
}

void TRangeIndex::SetLive(TColumnSet& set, uint32_t slot, int16_t live) {
    SlotOf(set, slot).live = live;
    if (slot & AddedSlot) return;
    size_t n = set.capacity + slot;
    set.tree[n] = live;
    // Above a node that keeps its highest row nothing changes.
    for (n /= 2; n >= 1; n /= 2) {
        const int16_t highest = std::max(set.tree[2 * n], set.tree[2 * n + 1]);
        if (set.tree[n] == highest) break;
        set.tree[n] = highest;
    }
}

void TRangeIndex::Find(unsigned setIndex, const TColumnSet& set, size_t begin, size_t end, int row) {
    // Depth first, left before right, over the nodes whose highest live row
    // reaches the row; a node's slots are [lo, lo + width).
    struct TPending {
        size_t node, lo, width;
    };
    TPending stack[64];
    int depth = 0;
    stack[depth++] = {1, 0, set.capacity};
    const int16_t* tree = set.tree.data();
    while (depth) {
        const TPending p = stack[--depth];
        if (p.lo >= end || p.lo + p.width <= begin || tree[p.node] < row) continue;
        if (p.width == 1) {
            found_.push_back({setIndex, uint32_t(p.lo)});
            continue;
        }
        const size_t half = p.width / 2;
        stack[depth++] = {2 * p.node + 1, p.lo + half, half};
        stack[depth++] = {2 * p.node, p.lo, half};
    }
}

void TRangeIndex::Search(unsigned setIndex, int row) {
    TColumnSet& set = sets_[setIndex];
    if (set.dirty) Build(setIndex);
    // Only slots that start between the row less the tallest span and the
    // row can hold it: a run of the sorted slots.
    const int from = row - set.tallest;
    const size_t before = found_.size();
    const std::vector<TSlot>& items = set.items;
    if (!items.empty() && set.tree[1] >= row) {
        auto firstStartingAt = [&](int r) {
            if (set.rowStart.empty())
                return size_t(std::lower_bound(items.begin(), items.end(), r,
                                               [](const TSlot& s, int x) { return s.row1 < x; }) -
                              items.begin());
            const int k = r - set.firstRow;
            return k <= 0 ? 0 : k >= int(set.rowStart.size()) ? items.size() : size_t(set.rowStart[size_t(k)]);
        };
        const size_t end = firstStartingAt(row + 1), begin = firstStartingAt(from);
        // A short run is read through; a long one is searched by the tree.
        if (end - begin <= ShortRun) {
            for (size_t i = begin; i < end; ++i)
                if (items[i].live >= row) found_.push_back({setIndex, uint32_t(i)});
        } else {
            Find(setIndex, set, begin, end, row);
        }
    }
    const std::vector<TSlot>& added = set.added;
    if (!added.empty()) {
        const auto startsAt = [](const TSlot& s, int x) { return s.row1 < x; };
        const size_t end = size_t(std::lower_bound(added.begin(), added.end(), row + 1, startsAt) - added.begin());
        for (size_t i = size_t(std::lower_bound(added.begin(), added.end(), from, startsAt) - added.begin()); i < end; ++i)
            if (added[i].live >= row) found_.push_back({setIndex, uint32_t(i) | AddedSlot});
    }
    if (found_.size() == before) emptyRows_[setIndex] = row;
}

bool TRangeIndex::Holds(int row, int col) {
    bool any = false;
    ForEachHolding(row, col, [&](const TEntry&) {
        any = true;
        return true;
    });
    return any;
}

void TRangeIndex::RestoreRetired() {
    for (const unsigned c : retiredSets_) {
        TColumnSet& set = sets_[c];
        set.retired = false;
        emptyRows_[c] = -1;
        for (std::vector<TSlot>* list : {&set.items, &set.added})
            for (TSlot& slot : *list) slot.live = slot.row2;
        FillTree(set);
    }
    retiredSets_.clear();
}

} // namespace krv
