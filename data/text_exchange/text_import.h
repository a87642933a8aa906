#pragma once
// Text files into the current sheet: each line as a label, each line split
// into values across its row, or the names of a directory listing.
#include <string>

#include "data/worksheet/record_stream.h"

namespace krv {

enum TextImportMode : int { ImportLabels = 1, ImportValues = 2, ImportListing = 3 };

// Lines longer than this are cut; the rest of the line is skipped.
constexpr size_t ImportLineMax = 240;
// Names of the listing are cut to this.
constexpr size_t ListingNameMax = 80;

// Enters the file (mode 1 each line a label, mode 2 its numbers and labels
// across the row) or the listing of the current directory (or of folder) by
// the extension of name (mode 3) from (row, col) down; past the last row it
// goes on at the starting row of the next column. Where that would write
// over its own cells, or past column IV, it stops with a message that says
// how many lines it entered, and CalcError set. A missing or unreadable file
// shows "File Not Found".
void ImportText(int mode, int row, int col, const std::string& name, const std::string& folder = ".");
// Modes 1 and 2 over a stream already open.
void ImportTextStream(TRecordInput& in, int mode, int row, int col);

// Whether a directory entry's name matches "*." + ext as the listing's
// search does: any name for "*", else the name's extension, in any case.
bool ListingMatches(const std::string& entry, const std::string& ext);

} // namespace krv
