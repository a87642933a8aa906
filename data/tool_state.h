#pragma once
// Data-tool state shared by the Data dialog, the tools, the macro commands
// and the worksheet file.
#include <array>
#include <cstdint>

namespace krv {

// Sort order of keys 1..4 (entry 0 unused); true = ascending.
extern std::array<bool, 5> SortAscending;
// The nine term masks of multiple regression (bits 0-2 each).
constexpr int RegressionTermCount = 9;
extern std::array<uint8_t, RegressionTermCount> RegressionTerms;

} // namespace krv
