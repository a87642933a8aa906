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

// What a paste left out: the lines past the sheet's last row, and the lines
// whose fields past column IV it cut.
struct TPasteLeftOut {
    int linesPastLastRow = 0;
    int linesCut = 0;
};

// Enters the lines of a block from (row, col) down: each line one row (an
// empty line too), its TAB-separated fields the cells from col on, each as
// typed, but a text that does not compile as a formula as a label. With
// attributes (the private form) the text after a field's last ";" is its
// attribute group. Reads up to the first NUL; stops at the sheet's last row,
// leaves out fields past column IV, and ends at the first entry that fails
// (CalcError is then set). Gives what it left out, for the caller to report.
TPasteLeftOut PasteClipboardBlock(std::string_view block, int row, int col, bool attributes);

// The lines a paste reads from the block (up to its first NUL).
int BlockLines(std::string_view block);

} // namespace krv
