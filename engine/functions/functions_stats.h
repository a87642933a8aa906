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
struct TStatAccumulator {
    bool first;
    int32_t count;
    double sum;
    double min, max;
    double sumSq;
    double mean;
    bool pass2;
};
extern TStatAccumulator StatAccumulator;
// Each field by its own name.
inline constexpr bool& StatFirst = StatAccumulator.first;
inline constexpr int32_t& StatCount = StatAccumulator.count;
inline constexpr double& StatSum = StatAccumulator.sum;
inline constexpr double& StatMin = StatAccumulator.min;
inline constexpr double& StatMax = StatAccumulator.max;
inline constexpr double& StatSumSq = StatAccumulator.sumSq;
inline constexpr double& StatMean = StatAccumulator.mean;
inline constexpr bool& StatPass2 = StatAccumulator.pass2;

// Cells that hold no formula were changed during a recalculation: totals
// kept from their ranges are no longer theirs.
void ForgetRangeTotals();

// The cell @X stands for while a query's criteria formula runs; 0 otherwise.
extern PoolRef QueryCell;

// Adds x to the totals of a: StatAccumulator's rule for a copy of it.
inline void Accumulate(TStatAccumulator& a, double x) {
    if (a.first) {
        a.sum = 0;
        a.sumSq = 0;
        a.count = 0;
        a.min = a.max = x;
        a.first = false;
    }
    if (a.pass2) {
        const double d = x - a.mean;
        a.sumSq += d * d;
        return;
    }
    ++a.count;
    if (x > a.max) a.max = x;
    if (x < a.min) a.min = x;
    a.sum += x;
}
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
