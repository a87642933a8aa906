#include "engine/functions/functions_numeric.h"

#include "engine/formula/evaluator.h"
#include "engine/functions/functions_math.h"
#include "engine/functions/numeric_library.h"
#include "engine/values/text_routines.h"

namespace krv {

namespace {

// Opcodes of the family.
enum : int {
    OpGammaLn = 137, OpErf = 157, OpBesselJ = 158, OpBesselY = 159, OpBesselI = 160, OpBesselK = 161,
    OpBeta = 166, OpBetaI = 167, OpGammaP = 168, OpGammaQ = 169, OpGauss = 177, OpPoisson = 178,
};

void OneArgument() {
    const double x = ArgNumber(1, 1);
    SetResult(1, EvalOp == OpGammaLn ? GammaLn(x) : Erf(x));
}

// Both arguments pass their errors on.
void TwoArguments() {
    PassArgError(2, 2);
    const double x = ArgNumber(1, 2), y = ArgNumber(2, 2);
    double r;
    switch (EvalOp) {
    case OpBeta: r = Beta(x, y); break;
    case OpGammaP: r = GammaP(x, y); break;
    case OpGammaQ: r = GammaQ(x, y); break;
    default: {
        const int n = RoundToInt(y);
        switch (EvalOp) {
        case OpBesselJ: r = BesselJ(x, n); break;
        case OpBesselY: r = BesselY(x, n); break;
        case OpBesselI: r = BesselI(x, n); break;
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
    case OpBetaI: r = BetaI(x, y, z); break;
    case OpGauss: r = Gauss(x, y, z); break;
    default: r = Poisson(x, y, z); break;
    }
    SetResult(3, r);
}

} // namespace

void InstallNumericFunctions() {
    SetOpHandler(OpGammaLn, OneArgument);
    SetOpHandler(OpErf, OneArgument);
    for (int op : {OpBeta, OpGammaP, OpGammaQ, OpBesselJ, OpBesselY, OpBesselI, OpBesselK}) SetOpHandler(op, TwoArguments);
    for (int op : {OpBetaI, OpGauss, OpPoisson}) SetOpHandler(op, ThreeArguments);
}

} // namespace krv
