#pragma once
// The clipboard's block of a range, in both of its forms: the private form
// with each cell's input text and attribute group, and plain text with the
// displayed values. Rows of TAB-separated fields, CR LF after every row,
// one NUL at the end; never more than 64,000 bytes.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/store/records.h"

namespace krv {

constexpr size_t ClipboardBlockMax = 64000;

// The block of the range (corners in either order); false, and out empty,
// when it would take more than ClipboardBlockMax bytes.
bool BuildClipboardBlock(const TRangeRec& range, bool text, std::string& out);

// Enters the lines of a block from (row, col) down: each line one row (an
// empty line too), its TAB-separated fields the cells from col on, each as
// typed, but a text that does not compile as a formula as a label. With
// attributes (the private form) the text after a field's last ";" is its
// attribute group. Reads up to the first NUL; ends at the first entry that
// fails (CalcError is then set).
void PasteClipboardBlock(std::string_view block, int row, int col, bool attributes);

} // namespace krv
