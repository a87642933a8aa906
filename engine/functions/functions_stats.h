#pragma once
// Statistics over argument lists and ranges, the query functions with a
// criteria formula, and the functions of one or two whole ranges.
#include <cstdint>

#include "engine/store/cell_store.h"
#include "engine/store/records.h"

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallStatFunctions();

// The statistics accumulator. A caller sets StatFirst before gathering; the
// next value resets the totals. In the second pass (StatPass2) only the sum
// of squared deviations from StatMean grows.
extern bool StatFirst;
extern int32_t StatCount;
extern double StatSum;
extern double StatMin, StatMax;
extern double StatSumSq;
extern double StatMean;
extern bool StatPass2;

// The cell @X stands for while a query's criteria formula runs; 0 otherwise.
extern PoolRef QueryCell;

void AccumulateStat(double x);
// Feeds the numeric cells of the range (numbers and numeric formula results)
// to the accumulator; an error result among them sets CalcError. The outputs
// are the totals gathered since StatFirst was set, all 0 when there were none.
void RangeStatistics(const TRangeRec& range, double& min, double& max, int32_t& count, double& sum,
                     double& sumSq);

// The range of argument k of the running step's n arguments, which must be
// written as a reference (a cell, a range or an external reference, in
// parentheses or not); otherwise false with CalcError set. RangeArgTable
// tells which sheet the range lies in.
bool ArgRange(int k, int n, TRangeRec& range);

// Makes a range argument's sheet current while its cells are read.
class TRangeTableScope {
public:
    explicit TRangeTableScope(TCellTable* table) : saved_(CellTable) {
        if (table) CellTable = table;
    }
    ~TRangeTableScope() { CellTable = saved_; }
    TRangeTableScope(const TRangeTableScope&) = delete;
    TRangeTableScope& operator=(const TRangeTableScope&) = delete;

private:
    TCellTable* saved_;
};

} // namespace krv
