#pragma once
// The attributes the properties dialog sets on every cell of a range:
// number format, shade, typeface with size, style and text colour, label
// prefix, protection and borders. Only the pages in the change mask apply.
#include <cstdint>

#include "engine/store/records.h"

namespace krv {

// Change-mask bits: bit p - 1 for page p.
enum TPropertyPage : int {
    PropFormat = 1, PropShade = 2, PropTypeface = 4, PropPrefix = 8, PropLock = 16, PropBorder = 32
};
// Which sides of each cell a border pattern goes to.
enum TBorderApply : int { BorderIn = 0, BorderOut = 1, BorderAll = 2, BorderClear = 3 };

struct TCellProperties {
    TFormatCode format = 0x7F;
    TCellColor shade = 0x80000000u; // bits 0-23 and bit 31
    uint8_t textColour = 0;         // a Palette16 index
    uint8_t typeface = 255;
    uint8_t fontSize = 0;
    uint8_t style = 0;              // bold 1, italic 2, underline 4
    char prefix = '\'';             // for labels
    uint8_t alignment = 1;          // for other cells: 1 left, 2 right, 3 centre
    uint8_t borderPattern = 0;      // 0 none, $55 single, $AA thick
    int borderApply = BorderClear;
    uint8_t lockBit = 0x80;
};

// The sides of a cell at (row, col) that lie on the range's edge: left bits
// 0-1, bottom 2-3, right 4-5, top 6-7.
uint8_t EdgeSides(const TRangeRec& range, int row, int col);

// Takes the undo snapshot, then sets the pages of mask on every cell of the
// range, making missing cells; under protection only unlocked existing cells
// change. When the cells to be made would not fit in the pool nothing
// changes; a cell the pool refuses all the same stops the walk. Both say
// "Out of Memory" through ShowError and return false.
bool ApplyCellProperties(const TRangeRec& range, const TCellProperties& props, int mask);

} // namespace krv
