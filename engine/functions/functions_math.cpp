#include "engine/functions/functions_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"
#include "engine/formula/functions_math_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_MATH_FUNCTIONS)

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;
// From here on every double is an integer.
constexpr double IntegralFrom = 4503599627370496.0; // 2^52
// Added before cutting in @CEIL: a magnitude this close above a step stays.
constexpr double CeilAllowance = 0.9999999999;

double Sign(double x) { return x >= 0 ? 1 : -1; }

// --- Constants and error values --------------------------------------------

void Constant() {
    switch (EvalOp) {
    case OpcodeOf("NA"): PushNumber(-1); break;
    case OpcodeOf("ERR"):
        PushNumber(-1);
        CalcError = 1;
        break;
    case OpcodeOf("PI"): PushNumber(Pi); break;
    case OpcodeOf("FALSE"): PushNumber(0); break;
    default: PushNumber(1); break; // @TRUE
    }
}

// [0, 1) from the top 53 bits of a 64-bit generator.
void Random() {
    static std::mt19937_64 generator{std::random_device{}()};
    PushNumber(double(generator() >> 11) * 0x1.0p-53);
}

// --- Functions of one number ------------------------------------------------

double Asin(double x) {
    if (std::fabs(x) > 1) {
        CalcError = 1;
        return Sign(x) * std::atan(std::fabs(x) / CheckedSqrt(1 - x * x));
    }
    return std::asin(x);
}

// The library's hyperbolic functions keep full precision near 0, where the
// difference of two exponentials would cancel.
double Sinh(double x) {
    if (std::fabs(x) >= 700) return (SafeExp(x) - SafeExp(-x)) * 0.5;
    return std::sinh(x);
}

double Cosh(double x) {
    if (std::fabs(x) >= 700) return (SafeExp(x) + SafeExp(-x)) * 0.5;
    return std::cosh(x);
}

double OneArgValue(double x) {
    switch (EvalOp) {
    case OpcodeOf("ABS"): return std::fabs(x);
    case OpcodeOf("INT"): return std::trunc(x);
    case OpcodeOf("SQRT"): return CheckedSqrt(x);
    case OpcodeOf("EXP"): return std::exp(x);
    case OpcodeOf("LN"):
        if (x <= 0) {
            CalcError = 1;
            return x;
        }
        return std::log(x);
    case OpcodeOf("LOG"):
        // Exact for powers of ten, unlike ln x times log10(e).
        if (x <= 0) return CheckedLn(x) * 0.4342944819032518;
        return std::log10(x);
    case OpcodeOf("SIN"): return std::sin(x);
    case OpcodeOf("COS"): return std::cos(x);
    case OpcodeOf("TAN"): return SafeDiv(std::sin(x), std::cos(x));
    case OpcodeOf("CSC"): return SafeDiv(1, std::sin(x));
    case OpcodeOf("SEC"): return SafeDiv(1, std::cos(x));
    case OpcodeOf("CTN"): return SafeDiv(std::cos(x), std::sin(x));
    case OpcodeOf("ATAN"): return std::atan(x);
    case OpcodeOf("ASIN"): return Asin(x);
    case OpcodeOf("ACOS"):
        if (std::fabs(x) > 1) return HalfPi - Asin(x);
        return std::acos(x);
    case OpcodeOf("SINH"): return Sinh(x);
    case OpcodeOf("COSH"): return Cosh(x);
    case OpcodeOf("TANH"):
        if (std::fabs(x) >= 700) return SafeDiv(Sinh(x), Cosh(x));
        return std::tanh(x);
    case OpcodeOf("ASINH"): return std::asinh(x); // odd, and exact for large |x|
    case OpcodeOf("ACOSH"):
        if (x < 1) return CheckedLn(x + CheckedSqrt(x * x - 1));
        return std::acosh(x);
    case OpcodeOf("ATANH"):
        if (std::fabs(x) >= 1) return 0.5 * CheckedLn(SafeDiv(1 + x, 1 - x));
        return std::atanh(x);
    default: return x;
    }
}

void OneArg() { SetResult(1, OneArgValue(ArgNumber(1, 1))); }

// Never an error themselves.
void ErrorTest() {
    TEvalSlot& s = EvalArg(1, 1);
    const double r = EvalOp == OpcodeOf("ISERR") ? (s.error ? 1 : 0) : (s.value == -1 ? 1 : 0);
    s.error = 0;
    SetResult(1, r);
}

// --- Rounding ----------------------------------------------------------------

// Int(10^|d| + 0.5).
double DecimalFactor(double d) { return std::trunc(Power(10, std::fabs(d)) + 0.5); }

// @ROUND, @CEIL, @FLOOR. With d >= 0 a magnitude whose scaled value has no
// fraction left in a double already has no more than d decimals.
void Rounding() {
    const double x = ArgNumber(1, 2), d = ArgNumber(2, 2);
    const double m = DecimalFactor(d);
    double r;
    if (d >= 0 && std::fabs(x) >= IntegralFrom / m) {
        r = x;
    } else if (EvalOp == OpcodeOf("ROUND")) {
        const double h = x >= 0 ? 0.5 : -0.5;
        r = d >= 0 ? SafeDiv(std::trunc(x * m + h), m) : std::trunc(SafeDiv(x, m) + h) * m;
    } else {
        const double up = EvalOp == OpcodeOf("CEIL") ? CeilAllowance : 0;
        const double s = Sign(x), a = std::fabs(x);
        r = d >= 0 ? SafeDiv(std::trunc(m * a + up), m) * s : s * m * std::trunc(SafeDiv(a, m) + up);
    }
    SetResult(2, r);
}

// x - Trunc(x / y) y; a quotient beyond the integers a double holds exactly
// would leave only rounding noise, so the exact remainder is taken there.
void Mod() {
    const double x = ArgNumber(1, 2), y = ArgNumber(2, 2);
    PassArgError(2, 2);
    double r = x;
    if (y == 0) {
        CalcError = 1;
    } else {
        const double q = SafeDiv(x, y);
        r = std::fabs(q) < IntegralFrom ? x - std::trunc(q) * y : std::fmod(x, y);
    }
    SetResult(2, r);
}

void Logb() {
    const double x = ArgNumber(1, 2), base = ArgNumber(2, 2);
    PassArgError(2, 2);
    if (x <= 0 || base <= 1) {
        CalcError = 1;
        SetResult(2, SafeDiv(CheckedLn(x), CheckedLn(base)));
        return;
    }
    double r = std::log(x) / std::log(base);
    // An exact power of the base gives its exponent exactly.
    const double k = RoundHalfEven(r);
    if (std::fabs(r - k) < 1e-9 && std::pow(base, k) == x) r = k;
    SetResult(2, r);
}

// --- Combinatorics ---------------------------------------------------------------

// n! / m! for n, m >= 0, as a product of the factors between them: exact
// where the result is, and no overflow of factorials that cancel.
double FactorialRatio(int64_t n, int64_t m) {
    double r = 1;
    if (n >= m) {
        for (int64_t i = m + 1; i <= n && std::isfinite(r); ++i) r *= double(i);
    } else {
        for (int64_t i = n + 1; i <= m && r != 0; ++i) r /= double(i);
    }
    return r;
}

void Perm() {
    const double n = ArgNumber(1, 2), k = ArgNumber(2, 2);
    PassArgError(2, 2);
    const int32_t a = RoundToLong(n), b = RoundToLong(n - k);
    double r = 1;
    if (!CalcError) {
        if (a < 0 || b < 0)
            CalcError = 1;
        else
            r = FactorialRatio(a, b);
    }
    SetResult(2, r);
}

// n! / ((n - k)! k!); for whole n and k by the multiplicative formula, whose
// partial products are binomials themselves.
void Comb() {
    const double n = ArgNumber(1, 2), k = ArgNumber(2, 2);
    PassArgError(2, 2);
    const int32_t a = RoundToLong(n), b = RoundToLong(n - k), c = RoundToLong(k);
    double r = 1;
    if (k > n || a < 0 || b < 0 || c < 0) CalcError = 1;
    if (!CalcError) {
        if (int64_t(a) - b == c) {
            const int32_t j = std::min(b, c);
            for (int32_t i = 1; i <= j && std::isfinite(r); ++i) r = r * double(a - j + i) / i;
        } else {
            r = SafeDiv(FactorialRatio(a, b), Factorial(c));
        }
    }
    SetResult(2, r);
}

void Rgb() {
    PassArgError(2, 3);
    SetResult(3, ArgNumber(1, 3) + 256 * ArgNumber(2, 3) + 65536 * ArgNumber(3, 3));
}

// --- Selectors -----------------------------------------------------------------

// Argument k of n becomes the result, a text as its text; its error flag
// comes along.
void ChooseArg(int k, int n) {
    const int slot = EvalArgSlot(k, n);
    const TEvalSlot& s = EvalStack[slot];
    if (s.error) CalcError = 1;
    if (SlotIsText(s)) {
        std::string t;
        SlotText(slot, t);
        DropArgs(n);
        SetSlotText(EvalSP, t);
    } else {
        SetResult(n, s.value);
    }
}

void If() { ChooseArg(EvalArg(1, 3).value == 1 ? 2 : 3, 3); }

// The index is checked before any conversion: an out-of-range index must
// not wrap into the list.
void Case() {
    const int n = ArgListCount();
    if (n < 1) { // no index at all: hand-made code only
        CalcError = 1;
        PushNumber(0);
        return;
    }
    const double k = RoundHalfEven(EvalArg(1, n).value);
    if (!(k >= 1 && k <= n - 1)) {
        CalcError = 1;
        SetResult(n, EvalArg(1, n).value);
        return;
    }
    ChooseArg(int(k) + 1, n);
}

} // namespace

void InstallMathFunctions() {
    KRV_MATH_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
