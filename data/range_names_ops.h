#pragma once
// The operations on the current document's range names: create, delete,
// reset, build names from a two-column table of labels and addresses, and
// write every name with its address into the sheet as such a table.
#include <string>

#include "engine/store/records.h"

namespace krv {

// Names are cut to this many characters before they are looked up or stored.
constexpr size_t RangeNameMax = 12;
// A build stops once the table holds this many names.
constexpr int BuildNameLimit = 240;

// True when some character lies outside 0-9.
bool NameHasNonDigit(const std::string& text);
// Why a name cannot be stored: " All Digits in Name!" for an empty or
// all-digit name, " Blanks in Name!" for one with a blank, " Name Looks Like
// an Address!" for one that reads as a cell address; empty when it is sound.
std::string RangeNameProblem(const std::string& name);
// The name upper-cased and cut to 12 characters.
std::string RangeNameKey(const std::string& name);

// An empty name does nothing (0); a sound name gets the range: the index of
// an existing name, or minus the position a new one took. A name that
// cannot be stored, or a full table, returns 0.
int SetRangeName(const std::string& name, const TRangeRec& range);
// The former index of the name, or 0 when it is absent.
int DeleteRangeName(const std::string& name);
void ResetRangeNames();

// Names from the labels of the range's first column, ranges from the texts
// of its second column. Refusals go through ShowError: "Max names (240)
// Exceeded", "Error Creating Names".
void BuildRangeNames(const TRangeRec& range);
// Every name into the range's first column and its address (with the page
// when the sheet has pages) into the second, from the top-left corner on.
// A refused entry stops the writing.
void WriteRangeNameTable(const TRangeRec& range);

} // namespace krv
