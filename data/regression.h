#pragma once
// Least-squares tools: the simple regression y = a + b x with its statistics,
// and the curve fit of y to a sum of basis terms of up to three x variables.
#include <array>
#include <string>

#include "engine/records.h"

namespace krv {

extern const std::array<std::string, 9> RegTermNames;
extern const std::array<std::string, 11> RegStatLabels;
constexpr int MaxFitTerms = 27;

// Writes the eleven statistics from the output cell down, then the fitted formula.
void DataRegression(const TRangeRec& x, const TRangeRec& y, const TRangeRec& output);
// Fits the settings' Y range to the terms RegressionTerms selects over the
// settings' X range; writes from the first cell of CurRange.
void DataRegressionFit();

} // namespace krv
