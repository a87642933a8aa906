/*
 * Computes special functions for formulas with three handlers, one per argument count. Each reads
 * its arguments by position, uses EvalOp to pick the numeric library routine, and hands SetResult
 * the argument count with the value.
 */
#include "engine/functions/functions_numeric.h"

#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"
#include "engine/functions/numeric_library.h"
#include "engine/values/text_routines.h"
#include "engine/formula/functions_numeric_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_NUMERIC_FUNCTIONS)

namespace {

// Opcodes of the family.

void OneArgument() {
    const double x = ArgNumber(1, 1);
    // Any opcode but GAMMALN gets Erf, so another one-argument function needs its own test here.
    SetResult(1, EvalOp == OpcodeOf("GAMMALN") ? GammaLn(x) : Erf(x));
}

// Both arguments pass their errors on.
void TwoArguments() {
    PassArgError(2, 2);
    const double x = ArgNumber(1, 2), y = ArgNumber(2, 2);
    double r;
    switch (EvalOp) {
    case OpcodeOf("BETA"): r = Beta(x, y); break;
    case OpcodeOf("GAMMAP"): r = GammaP(x, y); break;
    case OpcodeOf("GAMMAQ"): r = GammaQ(x, y); break;
    default: {
        // Only the Bessel orders are rounded: a y of 2.9 becomes order 3 here, while BETA, GAMMAP
        // and GAMMAQ take 2.9 as it is.
        const int n = RoundToInt(y);
        switch (EvalOp) {
        case OpcodeOf("BESSELJ"): r = BesselJ(x, n); break;
        case OpcodeOf("BESSELY"): r = BesselY(x, n); break;
        case OpcodeOf("BESSELI"): r = BesselI(x, n); break;
        default: r = BesselK(x, n); break;
        }
        break;
    }
    }
    SetResult(2, r);
}

// The first two arguments pass their errors on.
void ThreeArguments() {
    PassArgError(2, 3);
    const double x = ArgNumber(1, 3), y = ArgNumber(2, 3), z = ArgNumber(3, 3);
    double r;
    switch (EvalOp) {
    case OpcodeOf("BETAI"): r = BetaI(x, y, z); break;
    case OpcodeOf("GAUSS"): r = Gauss(x, y, z); break;
    // Poisson serves every opcode without a case above, so a new three-argument function must get
    // one.
    default: r = Poisson(x, y, z); break;
    }
    SetResult(3, r);
}

} // namespace

void InstallNumericFunctions() {
    KRV_NUMERIC_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
