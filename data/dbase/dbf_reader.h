#pragma once
// dBase III tables into the current sheet: the field names in one row, the
// records below it, one field per column.
#include <cstdint>
#include <string>
#include <vector>

#include "data/dbase/dbf_records.h"
#include "data/worksheet/record_stream.h"

namespace krv {

constexpr int DbfMaxFields = 256;
constexpr uint8_t DbfMaxDecimals = 15; // what a fixed format can show

// A table's header and fields as the reader checked them.
struct DbfTable {
    DbfHeader header;
    std::vector<DbfFieldDescriptor> fields;
    std::vector<uint32_t> offsets; // of each field in a record
    uint32_t records = 0;          // the records the file holds
    bool truncated = false;        // the header counts more records than that
};

// Reads the header and the descriptors of a stream of size bytes and checks
// them against each other and the size. False for a table that cannot be read.
bool ReadDbfTable(TRecordInput& in, uint64_t size, DbfTable& table);

// The table's field and record counts; both 0, after "Unable to Read", when
// it cannot be read.
void DbfCounts(const std::string& name, int& fields, int& records);
// Imports the names at (row, col) and the records below: every record for
// start < 0, else count records after record start. Records that find no row
// up to the sheet's last, or no room in the pool, are counted in a message,
// and CalcError is set.
void DbfImport(int row, int col, const std::string& name, int32_t count, int32_t start);
void DbfImportStream(TRecordInput& in, uint64_t size, int row, int col, int32_t count, int32_t start);

} // namespace krv
