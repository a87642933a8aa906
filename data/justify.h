#pragma once
// Reflowing the texts of a range into lines no wider than a width, as a word
// processor fills a paragraph, and writing them back as labels. The width of
// a text comes from the caller (the pane's font on screen), so the reflow is
// plain text work.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/records.h"

namespace krv {

// Pixel width of a text in the font the lines are measured in.
using TTextWidth = std::function<int(std::string_view text)>;

// The cells a justify reads and writes at most, and the longest cell text
// (prefix included) it writes: a line never reaches the 240-character limit.
constexpr int JustifyMaxCells = 500;
constexpr int JustifyMaxText = 239;

// The number of leading characters whose width does not exceed the limit;
// the whole length when all of it fits, 1 for the empty text.
int FitLength(std::string_view text, int limit, const TTextWidth& width);
// The length of the text before the last blank at or before position k
// (1-based), or -1 when there is none.
int LastSpaceBefore(std::string_view text, int k);
// Removes leading blanks, keeping the last character.
void SkipSpaces(std::string& text);
// Widens the gaps of a line (prefix included) from the left until it reaches
// the limit; a line ending in "." stays as it is.
void PadLine(std::string& line, int limit, const TTextWidth& width);

// The lines the range's texts make at the limit (pixels), or, when they need
// more lines than the range has cells, an empty list and tooSmall set.
// cells: the range's cells used, in column order.
struct TJustifyLines {
    std::vector<std::string> lines;
    int cells = 0;
    bool tooSmall = false;
};
TJustifyLines JustifyLines(const TRangeRec& range, int limit, bool pad, const TTextWidth& width);

// Reflows the range at width pixels (4 stay free at the right) and rewrites
// it; a range whose text needs more lines than it has cells is left as it
// was with " RANGE to Small. Expand it!". False when nothing was written.
bool JustifyCells(const TRangeRec& range, int width, bool pad, const TTextWidth& measure);

} // namespace krv
