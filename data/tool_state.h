#pragma once
// Data-tool state shared by the Data dialog, the tools, the macro commands
// and the worksheet file, and the few range helpers every tool uses.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/records.h"

namespace krv {

// Sort order of keys 1..4 (entry 0 unused); true = ascending.
extern std::array<bool, 5> SortAscending;
// The nine term masks of multiple regression: constant, x, x^2 .. x^5,
// sqrt|x|, ln|x|, e^x; bit v - 1 set = X column v uses the term.
constexpr int RegressionTermCount = 9;
extern std::array<uint8_t, RegressionTermCount> RegressionTerms;

// Ranges keep their corners in the order they were set; the tools walk them
// from the top-left corner.
TRangeRec Normalised(const TRangeRec& range);
inline int RangeRows(const TRangeRec& r) { return r.row2 >= r.row1 ? r.row2 - r.row1 + 1 : r.row1 - r.row2 + 1; }
inline int RangeCols(const TRangeRec& r) { return r.col2 >= r.col1 ? r.col2 - r.col1 + 1 : r.col1 - r.col2 + 1; }

// Ranges that macros build may reach past the sheet. True, after showing
// "Out of Range", when a set range among them has a corner off the sheet.
bool RefuseOffSheet(std::initializer_list<TRangeRec> ranges);

// The stored text of a cell as the tools compare it: a label's text with its
// prefix, empty for every other cell.
void CellStoredText(PoolRef cell, std::string& s);
// A text formula's result, a label's text without its prefix, empty otherwise.
void CellTextValue(PoolRef cell, std::string& s);

// Clears the error flag and text before a tool writes its results, and shows
// the refusal of the write that failed (a position outside the sheet, the
// pool refusing a cell), which the number entry leaves to its caller.
void BeginToolWrites();
void ReportFailedWrite();

} // namespace krv
