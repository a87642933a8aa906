#pragma once
// The @functions over the numeric library (special functions).

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallNumericFunctions();

} // namespace krv

// The rows of this family, row(opcode, name, argument class, handler): the
// catalogue takes the first three, the installer above the handlers.
#define KRV_NUMERIC_FUNCTIONS(row) \
    row(137, "GAMMALN", ClassFunc1, OneArgument) \
    row(157, "ERF", ClassFunc1, OneArgument) \
    row(158, "BESSELJ", ClassFunc2, TwoArguments) \
    row(159, "BESSELY", ClassFunc2, TwoArguments) \
    row(160, "BESSELI", ClassFunc2, TwoArguments) \
    row(161, "BESSELK", ClassFunc2, TwoArguments) \
    row(166, "BETA", ClassFunc2, TwoArguments) \
    row(167, "BETAI", ClassFunc3, ThreeArguments) \
    row(168, "GAMMAP", ClassFunc2, TwoArguments) \
    row(169, "GAMMAQ", ClassFunc2, TwoArguments) \
    row(177, "GAUSS", ClassFunc3, ThreeArguments) \
    row(178, "POISSON", ClassFunc3, ThreeArguments)
