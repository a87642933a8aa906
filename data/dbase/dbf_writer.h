#pragma once
// A range out to a dBase III table: its first row gives the field names and
// types, each further row is a record.
#include <string>
#include <vector>

#include "data/dbase/dbf_records.h"
#include "data/worksheet/record_stream.h"
#include "engine/store/records.h"

namespace krv {

constexpr uint8_t DbfDateWidth = 8; // YYYYMMDD
constexpr int DbfWidestField = 254;
constexpr size_t DbfNameMax = 10;

// The fields of the range: one per column, named and typed by the cell in
// the range's first row, as wide as the column. The names are valid and
// distinct: at most 10 upper-case letters, digits and "_", starting with a
// letter (an empty header takes its column's letters).
std::vector<DbfFieldDescriptor> DbfExportFields(const TRangeRec& range);
// The field text of a number: right-aligned with the field's decimals,
// rounded as the fixed format shows it, or all "*" when it does not fit.
std::string DbfNumberText(double x, int width, int decimals);
// Writes the table into a stream; false when a write failed.
bool DbfExportStream(TRecordOutput& out, const TRangeRec& range);
// Writes the range as a table file, which replaces an old one only once
// complete. A file that cannot be written says which and why
// (TReplacingFile::FailureText); the old file then stays as it was. False
// after a failure.
bool DbfExport(const TRangeRec& range, const std::string& name);

} // namespace krv
