#pragma once
// Arithmetic, rounding, trigonometric, hyperbolic and logical @functions.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallMathFunctions();

} // namespace krv
