/*
 * Checks the gamma, beta, error, Bessel, Gauss and Poisson functions against the standard library,
 * sums and integrals worked out here, and fixed reference values, then runs a sample of them as
 * formulas in a cell. Two pieces of global state tie the tests together: CalcError, which a
 * refused call sets, and the floating-point flags, which stay raised until cleared. Near passes
 * only while CalcError is 0 and does not reset it; Refused expects it set and resets it. A test
 * that provokes an error outside Refused must therefore clear CalcError by hand, or each later
 * Near in that test fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_numeric.h"
#include "engine/store/memory_pool.h"
#include "engine/functions/numeric_library.h"

namespace krv {
namespace {

// Underflow and inexact are left out of the mask: results that round, or tails that sink to 0,
// raise those in normal work.
constexpr int Faults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Gives each test a new pool, engine and current document, with both error channels cleared. The
// formula test needs the document for its cell; the direct calls rely mainly on the clean error
// state.
class NumericLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        InstallNumericFunctions();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        // Cleared last, so that nothing raised during the set-up counts against the test.
        CalcError = 0;
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    void TearDown() override {
        CalcError = 0;
        // Cells are reached through pool references, so the documents go before the pool that
        // holds them closes.
        FreeAllSheetDocs();
        ClosePool();
    }
    int doc = 0;
};

// |got - want| within rel |want| (or within rel when want is below 1).
::testing::AssertionResult Near(double got, double want, double rel, double floor = 1) {
    // The floor sets where the check turns from relative to absolute. With rel 1e-9 and want
    // 1e-20, floor 1 allows an error of 1e-9, so a plain 0 would pass; floor 0 allows only 1e-29.
    // With want 0 and floor 0 only an exact 0 passes.
    const double tol = rel * std::max(std::fabs(want), floor);
    // A NaN compares false here and so fails.
    if (std::fabs(got - want) <= tol && CalcError == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want << " (diff " << got - want
                                         << ", CalcError " << int(CalcError) << ")";
}

// An error: CalcError is set and the value is the fixed 1.
::testing::AssertionResult Refused(double got) {
    // The argument was computed before this body runs, so CalcError already tells of that call. It
    // is read first and then cleared on both outcomes, which keeps one failure from spoiling the
    // next check.
    const bool ok = CalcError != 0 && got == 1;
    CalcError = 0;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " without the error";
}

// Works with logarithms of factorials, so large factorials are never formed: C(4, 2) is exp(ln 24
// - ln 2 - ln 2) = 6, up to rounding.
double Binomial(int n, int k) { return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)); }

// I_x(a, b) for whole a, b: the tail of a binomial distribution.
double BetaIWhole(int a, int b, double x) {
    // For a = 2, b = 3, x = 0.5, n is 4 and the terms j = 2 to 4 give (6 + 4 + 1) / 16 = 0.6875,
    // the first reference value of the IncompleteBeta test.
    const int n = a + b - 1;
    double s = 0;
    for (int j = a; j <= n; ++j) s += Binomial(n, j) * std::pow(x, j) * std::pow(1 - x, n - j);
    return s;
}

// P(n, x) for whole n: e^-x times the terms of e^x from the n-th on.
double GammaPWhole(int n, double x) {
    double term = std::exp(-x);
    // Brings the term to e^-x x^n / n!, the first one that belongs to the sum.
    for (int k = 1; k <= n; ++k) term *= x / k;
    double s = 0;
    // With s still 0 the condition holds for any positive term, so the loop starts. The terms are
    // all positive, so nothing cancels and even a tiny P keeps its relative accuracy.
    for (int k = n + 1; term > 1e-30 * s; ++k) {
        s += term;
        term *= x / k;
    }
    return s;
}

// Q(n, x) for whole n: e^-x times the first n terms of e^x.
double GammaQWhole(int n, double x) {
    // The term for k = 0 is already in s, so the loop adds n - 1 more. For n = 1 it does not run
    // and Q is e^-x.
    double term = 1, s = 1;
    for (int k = 1; k < n; ++k) {
        term *= x / k;
        s += term;
    }
    return std::exp(-x) * s;
}

TEST_F(NumericLibraryTest, LogGammaAndBeta) {
    // Steps by a factor, not a difference, so each decade from 1e-12 up gets about as many points.
    // GammaLn keeps the default floor because its value passes through 0 at x = 1 and x = 2; Beta
    // has no zeros here and is held to a relative error.
    for (double x = 1e-12; x < 300; x *= 1.07) {
        EXPECT_TRUE(Near(GammaLn(x), std::lgamma(x), 1e-9)) << x;
        for (double w : {0.3, 1.0, 2.5, 40.0}) EXPECT_TRUE(Near(Beta(x, w), std::beta(x, w), 1e-9, 0)) << x << ", " << w;
    }
    EXPECT_TRUE(Near(GammaLn(5), std::log(24.0), 1e-9));
    EXPECT_TRUE(Near(Beta(2, 3), 1.0 / 12, 1e-9));
    EXPECT_TRUE(Near(GammaLn(1e-300), std::lgamma(1e-300), 1e-9));
    EXPECT_TRUE(Refused(GammaLn(0)));
    EXPECT_TRUE(Refused(GammaLn(-2.5)));
    Beta(0, 1);
    // Only the flag is checked here, not the value returned.
    EXPECT_NE(CalcError, 0);
    CalcError = 0;
}

TEST_F(NumericLibraryTest, IncompleteBeta) {
    // The floor of 1e-3 means an absolute tolerance of at least 1e-12. Values such as 0.02^12,
    // about 4e-21 at a = 12, b = 1, are thus not compared digit by digit.
    for (int a = 1; a <= 12; a += 1)
        for (int b = 1; b <= 12; b += 1)
            for (double x = 0.02; x < 1; x += 0.07)
                EXPECT_TRUE(Near(BetaI(a, b, x), BetaIWhole(a, b, x), 1e-9, 1e-3)) << a << ", " << b << ", " << x;
    struct Ref {
        double a, b, x, want;
    };
    // Mostly fractional or large parameters, which the binomial sum cannot take or does not reach
    // in the loops above.
    const Ref refs[] = {
        {2, 3, 0.5, 0.6875},
        {0.2, 3, 1e-6, 0.083286341709269910947},
        {7.5, 2.25, 0.7, 0.27162216459042282316},
        {30, 0.7, 0.99, 0.57957367024131833256},
        {0.1, 10, 0.01, 0.82448967090669876411},
        {50, 50, 0.45, 0.1586521989370988487},
        {1000, 1000, 0.5, 0.5},
    };
    for (const Ref& r : refs) EXPECT_TRUE(Near(BetaI(r.a, r.b, r.x), r.want, 1e-9)) << r.a << ", " << r.b << ", " << r.x;
    // The ends of the range are valid arguments and must give exact results; only x outside 0 to 1
    // is refused.
    EXPECT_EQ(BetaI(2, 3, 0), 0);
    EXPECT_EQ(BetaI(2, 3, 1), 1);
    EXPECT_TRUE(Refused(BetaI(2, 3, 1.5)));
    EXPECT_TRUE(Refused(BetaI(2, 3, -0.1)));
    EXPECT_TRUE(Refused(BetaI(0, 3, 0.5)));
    EXPECT_TRUE(Refused(BetaI(2, -1, 0.5)));
}

// Below (a + 1) / (a + b + 2) the fraction in a is used directly; a switch
// at (a - 1) / (a + b + 2) sends a < 1 with small x to the complement, whose
// fraction does not converge there (and whose 1 - ... would lose the digits).
TEST_F(NumericLibraryTest, IncompleteBetaSwitchesAtTheStandardPoint) {
    for (double x : {1e-12, 1e-8, 1e-4, 0.01, 0.3}) {
        // Here the switch point is 1.5 / 3 = 0.5, above each x of the list, whereas (a - 1) / (a +
        // b + 2) is negative and would send them all to the complement. Floor 0 exposes lost
        // digits: at x = 1e-12 the value is only about 6.4e-7.
        const double want = 2 / std::numbers::pi * std::asin(std::sqrt(x)); // I_x(1/2, 1/2)
        EXPECT_TRUE(Near(BetaI(0.5, 0.5, x), want, 1e-9, 0)) << x;
    }
    for (double a : {0.3, 2.0, 9.0}) {
        const double b = 4;
        // One point just above the lower candidate and one just below the proper switch: 0.126 and
        // 0.374 for a = 2. For a = 0.3 the lower one is negative and is skipped.
        for (double x : {(a - 1) / (a + b + 2) + 1e-3, (a + 1) / (a + b + 2) - 1e-3}) {
            if (x <= 0) continue;
            // The symmetry I_x(a, b) = 1 - I_(1-x)(b, a).
            const double sym = 1 - BetaI(b, a, 1 - x);
            EXPECT_TRUE(Near(BetaI(a, b, x), sym, 1e-9)) << a << ", " << x;
        }
    }
}

TEST_F(NumericLibraryTest, IncompleteGammaAndErf) {
    for (int a = 1; a <= 30; a += 3)
        for (double x : {0.01, 0.5, 1.0, 2.0, 5.0, 10.0, 25.0, 40.0, 80.0}) {
            const double q = GammaQWhole(a, x);
            // P and Q are each compared with a sum of their own and floor 0. Q(1, 80) is e^-80,
            // about 2e-35, and would vanish entirely if formed as 1 - P.
            EXPECT_TRUE(Near(GammaQ(a, x), q, 1e-9, 0)) << a << ", " << x;
            EXPECT_TRUE(Near(GammaP(a, x), GammaPWhole(a, x), 1e-9, 0)) << a << ", " << x;
        }
    for (double x : {1e-6, 0.1, 1.0, 3.0, 20.0}) EXPECT_TRUE(Near(GammaP(0.5, x), std::erf(std::sqrt(x)), 1e-9, 0)) << x;
    struct Ref {
        double a, x, p, q;
    };
    // Both columns are written out: in the last row 1 - p in doubles would leave only about five
    // correct digits of q.
    const Ref refs[] = {
        {3.5, 2, 0.22022259152428407907, 0.77977740847571592093},
        {0.1, 0.01, 0.66262125995447979172, 0.33737874004552020828},
        {100, 90, 0.1582209891864301681, 0.8417790108135698319},
        {100, 120, 0.97213626010947933852, 0.027863739890520661484},
        {2.5, 30, 0.99999999998784543022, 1.2154569777183038948e-11},
    };
    for (const Ref& r : refs) {
        EXPECT_TRUE(Near(GammaP(r.a, r.x), r.p, 1e-9, 0)) << r.a << ", " << r.x;
        EXPECT_TRUE(Near(GammaQ(r.a, r.x), r.q, 1e-9, 0)) << r.a << ", " << r.x;
    }
    EXPECT_TRUE(Near(GammaP(1, 1), 1 - std::exp(-1.0), 1e-9));
    EXPECT_EQ(GammaP(2, 0), 0);
    // Far in the tail the factor e^(a ln x - x) underflows: P is 1, not an error.
    EXPECT_TRUE(Near(GammaP(1, 800), 1, 1e-15));
    // The default floor makes this an absolute check to 1e-15, so a tiny nonzero result passes
    // too; Near also demands that CalcError stayed 0.
    EXPECT_TRUE(Near(GammaQ(1, 800), 0, 1e-15));
    EXPECT_TRUE(Near(GammaP(1000, 1), 0, 1e-15));
    EXPECT_TRUE(Refused(GammaP(0, 1)));
    EXPECT_TRUE(Refused(GammaQ(1, -1)));

    for (double x = -5.9; x < 6; x += 0.1) EXPECT_TRUE(Near(Erf(x), std::erf(x), 1e-9, 0)) << x;
    // For tiny x the value is close to 2x / sqrt(pi), which the relative check would find lost if
    // it were taken as a difference from 1. From 27 on it is 1 to the last digit.
    for (double x : {1e-300, 1e-12, 1e-9, 6.0, 27.0, 1e300})
        for (double s : {1.0, -1.0}) EXPECT_TRUE(Near(Erf(s * x), std::erf(s * x), 1e-12, 0)) << s * x;
    EXPECT_EQ(Erf(0), 0);
    EXPECT_TRUE(Near(Erf(1), 0.842700792949715, 1e-9));
}

// The published polynomials of K0 and K1 are good to about 2e-7 of the
// value, and the upward recurrence of the higher orders adds only positive
// terms, which keeps that.
constexpr double KAccuracy = 2e-7;

TEST_F(NumericLibraryTest, BesselFunctionsAgainstTheStandardLibrary) {
    for (int n = 0; n <= 20; ++n)
        for (double x = 0.05; x <= 60; x += 0.05) {
            // J and Y oscillate through 0, where a relative error means nothing, so they keep the
            // default floor.
            EXPECT_TRUE(Near(BesselJ(x, n), std::cyl_bessel_j(n, x), 1e-7)) << "J" << n << " " << x;
            const double y = std::cyl_neumann(n, x);
            // Y runs off towards minus infinity as x nears 0, the faster the higher the order;
            // those steep values are left out.
            if (std::fabs(y) < 1e10) {
                EXPECT_TRUE(Near(BesselY(x, n), y, 1e-7)) << "Y" << n << " " << x;
            }
            if (x <= 40) {
                EXPECT_TRUE(Near(BesselI(x, n), std::cyl_bessel_i(n, x), 1e-9, 1e-300)) << "I" << n << " " << x;
            }
            EXPECT_TRUE(Near(BesselK(x, n), std::cyl_bessel_k(n, x), KAccuracy, 1e-300)) << "K" << n << " " << x;
        }
    EXPECT_TRUE(Near(BesselJ(1, 0), 0.765197686557966, 1e-7));
    EXPECT_TRUE(Near(BesselJ(2.5, 3), 0.216600391039114, 1e-7));
    EXPECT_TRUE(Near(BesselI(1, 3), 0.0221684249243319, 1e-9));
    // Large orders and arguments.
    EXPECT_TRUE(Near(BesselJ(1e5, 3), -0.00184668879336051, 1e-7));
    EXPECT_TRUE(Near(BesselI(700, 0), 1.52959334767187e302, 1e-9));
    // Floor 0 matters: a floor of 1e-300 would allow an error of 2e-307, some 4 % of this value.
    EXPECT_TRUE(Near(BesselK(700, 0), 4.66977643168538e-306, KAccuracy, 0));
    EXPECT_TRUE(Near(BesselJ(50, 100), std::cyl_bessel_j(100, 50.0), 1e-7));
    EXPECT_TRUE(Near(BesselI(50, 100), std::cyl_bessel_i(100, 50.0), 1e-9));
}

// K_n(x) = integral over t > 0 of e^(-x cosh t) cosh(nt), by the trapezoidal
// rule in long double on a fixed grid (the sum converges faster than any
// power of the step for this integrand); e^-x is taken out, and cosh t - 1
// is written 2 sinh^2(t/2), so that nothing cancels.
long double KByIntegral(int n, long double x) {
    constexpr int Steps = 3000;
    constexpr long double Upper = 12;
    const long double h = Upper / Steps;
    // The integrand is 1 at t = 0, and the trapezoidal rule gives an end point half weight. The
    // other end needs no such care: at t = 12 even x = 0.02 gives a factor of about e^-1627.
    long double sum = 0.5L;
    for (int j = 1; j <= Steps; ++j) {
        const long double t = j * h, s = std::sinh(t / 2);
        sum += std::exp(-2 * x * s * s) * std::cosh(n * t);
    }
    return std::exp(-x) * h * sum;
}

TEST_F(NumericLibraryTest, BesselKOfOrdersZeroAndOneAgainstTheIntegral) {
    // The usual polynomials for K0 and K1 come in two pieces that meet at 2, so both sides of the
    // joint are tried.
    std::vector<double> xs = {1.99, 2.0, 2.01, 700};
    for (double x = 0.02; x < 80; x *= 1.15) xs.push_back(x);
    for (double x : xs)
        for (int n : {0, 1}) {
            const double want = double(KByIntegral(n, x));
            EXPECT_TRUE(Near(BesselK(x, n), want, KAccuracy, 0)) << "K" << n << " " << x;
            // Orders 2 and 3 test the upward recurrence on top of the two base orders.
            EXPECT_TRUE(Near(BesselK(x, n + 2), double(KByIntegral(n + 2, x)), KAccuracy, 0)) << "K" << n + 2 << " " << x;
        }
}

// Far out the functions are below the smallest double: 0 at once, not an
// error, at every order. Tiny arguments keep their finite values.
TEST_F(NumericLibraryTest, BesselKOfLargeArgumentsIsZeroAtOnce) {
    for (double x : {746.0, 1e4, 1e30, 1e34, 1e40, 1e100, 1e300, 1.7976931348623157e308})
        for (int n : {0, 1, 2, -3, 40, 32767, -32768}) {
            EXPECT_EQ(BesselK(x, n), 0) << "K" << n << " " << x;
            EXPECT_EQ(CalcError, 0) << "K" << n << " " << x;
        }
    // The flags gather over the whole loop, so this one check covers all its calls.
    EXPECT_EQ(std::fetestexcept(Faults), 0);
    // Near 0, K0 is -ln(x/2) less Euler's constant: 690.776 + 0.693 - 0.577 = 690.891. K1 is close
    // to 1/x.
    EXPECT_TRUE(Near(BesselK(1e-300, 0), 690.8914594138721, 1e-9));
    EXPECT_TRUE(Near(BesselK(1e-300, 1), 1e300, 1e-9));
    // The smallest positive double: halving it rounds to 0, so a logarithm of x/2 formed directly
    // would be infinite.
    EXPECT_TRUE(Near(BesselK(4.9e-324, 0), 744.5560034370397, 1e-9));
}

TEST_F(NumericLibraryTest, BesselAtZeroNegativeArgumentsAndOrders) {
    EXPECT_TRUE(Near(BesselJ(0, 0), 1, 1e-7));
    EXPECT_EQ(BesselI(0, 0), 1);
    for (int n = 1; n <= 6; ++n) {
        // Zero, not a division by zero, at every order.
        EXPECT_EQ(BesselJ(0, n), 0) << n;
        EXPECT_EQ(BesselI(0, n), 0) << n;
        EXPECT_EQ(CalcError, 0);
        const double sign = n % 2 ? -1 : 1;
        EXPECT_DOUBLE_EQ(BesselJ(-2.5, n), sign * BesselJ(2.5, n)) << n;
        EXPECT_DOUBLE_EQ(BesselI(-2.5, n), sign * BesselI(2.5, n)) << n;
        EXPECT_DOUBLE_EQ(BesselJ(2.5, -n), sign * BesselJ(2.5, n)) << n;
        EXPECT_DOUBLE_EQ(BesselY(2.5, -n), sign * BesselY(2.5, n)) << n;
        EXPECT_DOUBLE_EQ(BesselI(2.5, -n), BesselI(2.5, n)) << n;
        EXPECT_DOUBLE_EQ(BesselK(2.5, -n), BesselK(2.5, n)) << n;
    }
    EXPECT_DOUBLE_EQ(BesselJ(-2.5, 0), BesselJ(2.5, 0));
    // Stands before the refused calls, so it judges only the valid ones.
    EXPECT_EQ(std::fetestexcept(Faults), 0);
    for (double x : {0.0, -1.0}) {
        EXPECT_TRUE(Refused(BesselY(x, 1)));
        EXPECT_TRUE(Refused(BesselK(x, 2)));
    }
    // An order whose value does not fit a double is an error, not infinity.
    BesselY(0.5, 500);
    EXPECT_NE(CalcError, 0);
    CalcError = 0;
}

TEST_F(NumericLibraryTest, GaussAndPoisson) {
    EXPECT_TRUE(Near(Gauss(0, 0, 1), 0.398942280401433, 1e-12));
    // Fixes the order of the arguments: x = 3, mean 1, deviation 2, hence e^(-1/2) over 2 sqrt(2
    // pi).
    EXPECT_TRUE(Near(Gauss(3, 1, 2), std::exp(-0.5) / (2 * std::sqrt(2 * std::numbers::pi)), 1e-12));
    // The square of 1e300 does not fit a double, yet the density must come out as 0 without an
    // error.
    EXPECT_EQ(Gauss(1e300, 0, 1), 0);
    EXPECT_EQ(CalcError, 0);
    EXPECT_TRUE(Refused(Gauss(0, 0, 0)));
    EXPECT_TRUE(Refused(Gauss(0, 0, -1)));
    // The mean is the product of the last two arguments: 1 * 3 = 3 here, 2.5 * 4 = 10 below, where
    // 3628800 is 10!.
    EXPECT_TRUE(Near(Poisson(2, 1, 3), 9 * std::exp(-3.0) / 2, 1e-12));
    // With mean 0 the count 0 is certain and any other impossible, though the general formula
    // meets 0^0 or ln 0.
    EXPECT_TRUE(Near(Poisson(0, 0, 5), 1, 1e-15));
    EXPECT_TRUE(Near(Poisson(3, 0, 5), 0, 1e-15));
    EXPECT_TRUE(Near(Poisson(10, 2.5, 4), std::pow(10.0, 10) * std::exp(-10.0) / 3628800, 1e-12));
    Poisson(-1, 1, 1);
    EXPECT_NE(CalcError, 0);
    CalcError = 0;
}

TEST_F(NumericLibraryTest, ValidArgumentsRaiseNoFloatingPointFault) {
    // The evaluator turns any raised fault into ERR.
    for (double x : {1e-300, 1e-8, 0.5, 2.0, 9.5, 150.0, 700.0}) {
        GammaLn(x);
        Erf(x);
        GammaP(x, 3);
        GammaQ(3, x);
        BetaI(x, 2, 0.3);
        for (int n : {0, 1, 2, 7, 40}) {
            BesselJ(x, n);
            BesselI(std::min(x, 600.0), n);
            // At small x the high orders truly overflow: K of order 40 at 1e-8 is about 1e378.
            if (x > 1e-3) {
                BesselY(x, n);
                BesselK(x, n);
            }
        }
        ASSERT_EQ(std::fetestexcept(Faults), 0) << x;
        ASSERT_EQ(CalcError, 0) << x;
    }
}

// The @functions over the library: arguments, errors and their passing on.
TEST_F(NumericLibraryTest, FormulasGiveTheLibraryValuesAndErrors) {
    struct Case {
        const char* formula;
        bool error;
        double value;
    };
    const Case cases[] = {
        {"@GAMMALN(5)", false, std::log(24.0)},
        {"@GAMMALN(0)", true, 0},
        {"@BETA(2,3)", false, 1.0 / 12},
        {"@BETA(2,1/0)", true, 0},
        {"@BETAI(2,3,0.5)", false, 0.6875},
        {"@BETAI(2,3,1.5)", true, 0},
        {"@BETAI(2,1/0,0.5)", true, 0},
        {"@GAMMAP(1,1)", false, 0.632120558828558},
        {"@GAMMAQ(1,1)", false, 0.367879441171442},
        {"@GAMMAP(1,1/0)", true, 0},
        {"@GAMMAP(-1,1)", true, 0},
        {"@ERF(1)", false, 0.842700792949715},
        {"@ERF(-1)", false, -0.842700792949715},
        {"@BESSELJ(1,0)", false, 0.765197686557966},
        {"@BESSELJ(2.5,3.4)", false, 0.216600391039114}, // the order is rounded
        {"@BESSELJ(0,2)", false, 0},
        {"@BESSELI(1,3)", false, 0.0221684249243319},
        {"@BESSELY(0,1)", true, 0},
        {"@BESSELK(-1,0)", true, 0},
        {"@BESSELK(1E40,1)", false, 0},
        {"@BESSELJ(1,1/0)", true, 0},
        {"@BESSELY(0.01,200)", true, 0},
        {"@GAUSS(0,0,1)", false, 0.398942280401433},
        {"@GAUSS(0,0,0)", true, 0},
        {"@GAUSS(0,1/0,1)", true, 0},
        {"@POISSON(2,1,3)", false, 0.224041807655388},
        {"@POISSON(2,1/0,3)", true, 0},
    };
    for (const Case& c : cases) {
        std::string code = c.formula;
        CompileFormula(code);
        ASSERT_EQ(CalcError, 0) << c.formula;
        // The same cell serves each case; it is emptied first so that nothing of the previous
        // formula remains.
        PoolRef p = GetCell(99, 25);
        EmptyCell(p);
        // CompileFormula has replaced the text in this string by its code, which is what the cell
        // stores.
        Cell(p)->text = NewFormulaCode(code);
        Cell(p)->kind = KindFormulaNumber;
        EvaluateCell(p);
        const TCellRec* r = Cell(p);
        EXPECT_EQ(KindHasError(r->kind), c.error) << c.formula << " gave " << r->value.number;
        if (!c.error) {
            // The Bessel values get the wider tolerance, as in the direct tests of J and Y.
            const double tol = std::string(c.formula).starts_with("@BESSEL") ? 1e-7 : 1e-9;
            EXPECT_NEAR(r->value.number, c.value, tol * std::max(1.0, std::fabs(c.value))) << c.formula;
        }
        // An error left by this case would otherwise trip the check after the next compilation.
        CalcError = 0;
    }
}

} // namespace
} // namespace krv
