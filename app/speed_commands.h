#pragma once
// The speed tools of the quick-button bar that the tests and the macro
// commands reach without the buttons.
#include "engine/store/records.h"

namespace krv {

// The block Speed @SUM adds up for a selection and the cursor cell: the
// selection without the cursor's row or column, or, for a single cell, the
// run of filled cells straight above it (else left of it). False when
// there is nothing to add up or the block would hold the cursor cell.
bool SpeedSumRange(const TRangeRec& selection, int cursorRow, int cursorCol, TRangeRec& block);
// Enters @sum of that block into the cursor cell; a beep when there is none
// or the entry is refused.
void SpeedSum(const TRangeRec& selection, int cursorRow, int cursorCol);
// Sorts the rows of the range by its first column.
void SpeedSort(const TRangeRec& range, bool ascending);

} // namespace krv
