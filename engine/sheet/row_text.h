#pragma once
// Where cells leave the grid: a row as fixed-width text, a cell's attributes
// from a short attribute text, and the bitmaps of picture labels.
#include <string>

#include "engine/host/engine_host.h"

namespace krv {

constexpr int MaxCachedBitmaps = 10;

// Columns col1..col2 of the row, each as wide as its stored width in
// characters plus 2, showing what the grid shows; at most 240 characters.
void RowAsText(std::string& s, int row, int col1, int col2);

// Comma-separated items of a letter and an integer (decimal, or hexadecimal
// after "$"): C colour word, F format, H font size, S style, T typeface; the
// cell is created when needed.
void ApplyAttrString(int row, int col, const std::string& text);

// The picture file's bitmap, loaded once per upper-case name; 0 when loading
// failed or the cache is full.
TBitmapHandle GetCachedBitmap(const std::string& name);
// At exit: frees every cached bitmap and empties the cache.
void FreeBitmapCache();

} // namespace krv
