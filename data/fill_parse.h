#pragma once
// Three of the data tools: filling a range with a series, parsing labels into
// fields across their rows, and counting values into frequency bins.
#include <cstdint>

#include "engine/store/records.h"

namespace krv {

enum FillType : int16_t { FillLinear = 1, FillMultiply = 2, FillPower = 3 };

// Fills every position of the range, row by row (byRows) or column by column,
// with start, then the next value of the series: value + step, value * step
// or value ^ step.
void DataFill(const TRangeRec& range, int type, bool byRows, double start, double step);
// Splits every label of the range at its delimiters into the cells of its row
// from the label's own cell on; fields past column IV are left out, with one
// "Out of Range" for the range.
void DataParse(const TRangeRec& range);
// Counts the values of the analysis range (the settings' table output range)
// per bin of the bin range (table input 1) and writes the counts and their
// fractions beside the bins, the rest below the last bin.
void BinCount();
// Stores the two ranges in the settings, then counts.
void DataBin(const TRangeRec& analysis, const TRangeRec& bins);

} // namespace krv
