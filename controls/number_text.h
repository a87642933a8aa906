#pragma once
// Numbers typed into the controls' fields. A text that is not a number in
// full reads as its longest numeric start, and as 0 when it has none; no
// error is raised either way.
#include <string>
#include <string_view>

namespace krv {

// Leading blanks, optional sign, digits, fraction after sep, exponent.
// Infinite or out-of-range values read 0.
double LeadingNumber(std::string_view text, char sep = '.');
// The integer start of text, held within the range of int.
int LeadingInteger(std::string_view text);
// Shortest general form, up to 15 significant digits, with sep as the
// decimal separator and no trailing zeros after it.
std::string GeneralNumberText(double x, char sep = '.');

} // namespace krv
