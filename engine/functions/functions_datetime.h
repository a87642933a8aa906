#pragma once
// Date and time @functions over day serials (30 December 1899 is day 0) and
// fractions of a day.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallDateTimeFunctions();

} // namespace krv
