#pragma once
// The rows of the @functions over the numeric library, row(opcode, name,
// argument class, handler): the catalogue (function_catalogue.cpp) takes the
// first three, InstallNumericFunctions in functions_numeric.cpp the handlers.
// Only those two sources read this list, so that a new row recompiles them and
// no other.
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
