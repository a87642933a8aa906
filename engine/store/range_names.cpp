/*
 * Looks names up by halving in the sorted RangeNames table and puts new pool entries into it. A
 * miss gives the negated insertion position; InsertRangeName takes its position as given and does
 * not check the order.
 */
#include "engine/store/range_names.h"

#include <algorithm>

#include "engine/store/cell_store.h"

namespace krv {

namespace {

constexpr size_t RangeNameLen = 12;

std::string EntryName(int i) {
    const TRangeName* entry = PoolAs<TRangeName>(RangeNames[i]);
    return entry ? entry->name.str() : std::string();
}

} // namespace

int SearchRangeName(const std::string& name, int lo, int hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, MaxRangeNames);
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        // Byte order: std::string compares its characters as unsigned.
        const int c = EntryName(mid).compare(name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // With A and C at 1 and 2, a search for B moves lo to 2, then hi to 1, and returns -2: B
    // belongs at 2.
    return -lo;
}

int FindRangeName(const std::string& name) {
    std::string key = name.substr(!name.empty() && name[0] == '$' ? 1 : 0, RangeNameLen);
    const int i = SearchRangeName(key, 1, RangeNameCount);
    return i > 0 ? i : 0;
}

void InsertRangeName(const std::string& name, const TRangeRec& range, int pos, uint16_t& count) {
    // Entries live in 1..255 of a 256-slot table.
    if (count >= MaxRangeNames || pos < 1 || pos > count + 1) return;
    PoolRef p = 0;
    PoolGetMem(p, sizeof(TRangeName));
    TRangeName* entry = PoolAs<TRangeName>(p);
    if (!entry) return;
    entry->name.set(std::string_view(name).substr(0, RangeNameLen));
    entry->range = range;
    // From the top down, so that no reference is overwritten before it has moved.
    for (int i = count; i >= pos; --i) RangeNames[i + 1] = RangeNames[i];
    RangeNames[pos] = p;
    count += 1;
}

} // namespace krv
