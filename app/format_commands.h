#pragma once
// The style, typeface and size commands over a range of the current
// document: every position of the range gets a cell. A pool refusal stops
// the walk with "Out of Memory"; the cells already set keep their change.
#include <cstdint>

#include "engine/store/records.h"

namespace krv {

class TCommandContext;

// Every cell of the range gets the style byte; with row 0 or more the byte
// is first flipped by the style of the cell at (row, col).
void SetRangeStyle(const TRangeRec& range, int row, int col, uint8_t style);
void SetRangeTypeface(const TRangeRec& range, int index);
// Takes the undo snapshot first.
void SetRangeFontSize(const TRangeRec& range, int size);
// One step up or down per cell (an own size of 0 counts as 16), between 5
// and 49; each row is raised to its largest size.
void StepRangeFontSize(const TRangeRec& range, int step);
// The worksheet's Ctrl keys: the style bit flipped by the cursor cell's,
// over the selection.
void SetStyleAtCursor(TCommandContext& frame, int bit);

} // namespace krv
