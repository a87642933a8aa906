#pragma once
// The @functions over the numeric library (special functions).

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallNumericFunctions();

} // namespace krv
