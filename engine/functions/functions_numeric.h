#pragma once
// The @functions over the numeric library: @GAMMALN, @BETA, @BETAI, @GAMMAP,
// @GAMMAQ, @ERF, @BESSELJ, @BESSELY, @BESSELI, @BESSELK, @GAUSS, @POISSON.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallNumericFunctions();

} // namespace krv
