#pragma once
// The worksheet file's writer: the current document as the record stream.
#include "data/worksheet/record_stream.h"
#include "engine/store/records.h"

namespace krv {

// Writes the current document (or, for an extract, the range's cells
// relative to its top-left cell) as the whole record stream.
void WriteWorksheetStream(TRecordOutput& out, bool extract, const TRangeRec& range);

} // namespace krv
