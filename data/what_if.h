#pragma once
// Tools that drive formulas by changing input cells: the what-if table of one
// or two inputs, and goal seek.
#include "engine/records.h"

namespace krv {

// Mode 1: values down the table's first column go into input cell 1, the
// formulas stand across its first row. Mode 2: the formula stands in the
// corner, values down the first column go into input 1 and across the first
// row into input 2. The ranges are the settings' table ranges.
void WhatIfTable(int mode);
// Searches the value of the variable cell (first cell of variable) that makes
// the formula cell reach target within tolerance.
void GoalSeek(const TRangeRec& variable, const TRangeRec& formula, double target, double tolerance);
// numerator / denominator; a zero denominator sets CalcError and gives 1.
double GoalSafeDivide(double numerator, double denominator);

constexpr int GoalSeekPasses = 25;

} // namespace krv
