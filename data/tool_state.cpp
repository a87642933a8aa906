#include "data/tool_state.h"

namespace krv {

std::array<bool, 5> SortAscending = {true, true, true, true, true};
std::array<uint8_t, RegressionTermCount> RegressionTerms{};

} // namespace krv
