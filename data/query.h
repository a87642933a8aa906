#pragma once
// The query: a range as a database whose first row names its fields, a
// criteria range whose rows below its field names are alternatives, and an
// output range whose first row names the fields to copy.
#include <cstdint>
#include <string>

#include "engine/records.h"

namespace krv {

constexpr int16_t QueryExtract = 2;

// Action 2 extracts the records that satisfy a criteria row into the rows
// below the output range's field names; any other action only refreshes the view.
void DataQuery(const TRangeRec& input, const TRangeRec& criteria, const TRangeRec& output, int16_t action);

// The ranges of the query that DataQuery runs; FindNextMatch, MatchCriterion
// and FieldColumn read them.
struct TQueryRanges {
    TRangeRec input, criteria;
};
extern TQueryRanges QueryRanges;

// Advances record to the next record after it that satisfies criteria row k
// (1 = the row below the criteria's field names); 0 when there is none.
void FindNextMatch(int& record, int k);
// Whether the record's cell in the field (column; -1 when the field is not
// in the database) satisfies the criterion cell (0 when absent).
bool MatchCriterion(int record, int fieldCol, PoolRef criterion);
// The database column whose field name has that stored text; -1 when none.
int FieldColumn(const std::string& name);

} // namespace krv
