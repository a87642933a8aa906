#pragma once
// The current document's sorted table of range names (RangeNames 1..RangeNameCount).
#include <cstdint>
#include <string>

#include "engine/store/records.h"

namespace krv {

// Halving search of RangeNames lo..hi for the exact name: its index, or
// minus the position where it would be inserted.
int SearchRangeName(const std::string& name, int lo, int hi);
// Skips one leading "$" and compares at most 12 characters: the index or 0.
int FindRangeName(const std::string& name);
// Stores a new entry at pos, moving pos..count up; nothing happens when the
// table is full, pos is outside 1..count+1 or the pool refuses.
void InsertRangeName(const std::string& name, const TRangeRec& range, int pos, uint16_t& count);

} // namespace krv
