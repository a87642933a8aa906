#pragma once
// A range out to a text file: one line per row, its fields separated by
// commas, each in double quotes or bare (then quoted only when it holds a
// comma, a quote or a line break), quotes inside doubled as CSV readers
// expect.
#include <string>

#include "data/worksheet/record_stream.h"
#include "engine/store/memory_pool.h"
#include "engine/store/records.h"

namespace krv {

constexpr int ExportQuoted = 2;
// Texts of the export are cut to this.
constexpr size_t ExportTextMax = 80;

// The field of one cell: empty for none or a blank, a number in general
// form with every digit it needs to read back the same, otherwise the
// displayed text without its prefix, its blanks tidied.
void ExportCellText(PoolRef cell, std::string& s);
// Writes the range (mode 2: every field quoted). The file replaces an old
// one only once complete; a failure says which file and why
// (TReplacingFile::FailureText), sets CalcError and leaves the old file as it
// was. False after a failure.
bool ExportDelimited(const std::string& name, int mode, const TRangeRec& range);
// The lines of the range into a stream.
void ExportDelimitedStream(TRecordOutput& out, int mode, const TRangeRec& range);

} // namespace krv
