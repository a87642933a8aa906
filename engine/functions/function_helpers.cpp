#include "engine/functions/function_helpers.h"

#include <cmath>

#include "engine/formula/evaluator.h"

namespace krv {

double SafeExp(double x) {
    // Doubles overflow near e^709.8, so 700 leaves a margin; -700 is refused too.
    if (std::fabs(x) >= 700) {
        CalcError = 1;
        return 1;
    }
    return std::exp(x);
}

double CheckedLn(double x) {
    if (x <= 0) {
        CalcError = 1;
        return 1;
    }
    return std::log(x);
}

double CheckedLog1p(double u) {
    if (u <= -1) {
        CalcError = 1;
        return 1;
    }
    return std::log1p(u);
}

double CheckedSqrt(double x) {
    if (x < 0) CalcError = 1;
    // For -4 this gives 2 with CalcError set, not a NaN.
    return std::sqrt(std::fabs(x));
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double x) { return std::nearbyint(x); }

double ArgNumber(int k, int n) { return EvalArg(k, n).value; }

void PassArgError(int k, int n) {
    if (EvalArg(k, n).error) CalcError = 1;
}

// Leaves the first argument's slot in place for the result.
void DropArgs(int n) {
    for (int k = n; k >= 2; --k) {
        ReleaseSlotText(EvalSP);
        PopSlot();
    }
    if (n >= 1) EvalStack[EvalSP].refPos = 0;
}

void SetResult(int n, double x) {
    if (n == 0) {
        PushNumber(x);
        return;
    }
    DropArgs(n);
    SetSlotNumber(EvalSP, x);
}

} // namespace krv
