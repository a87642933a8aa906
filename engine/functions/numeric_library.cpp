#include "engine/functions/numeric_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"

namespace krv {

namespace {

// Convergence of the series and continued fractions: close to the double's
// own precision. The iteration limits grow with the arguments (the number of
// terms needed grows with the square root of a), up to a fixed bound.
constexpr double IterationEps = 1e-15;
constexpr int IterationBase = 100;
constexpr int IterationCap = 100000;

int IterationLimit(double a) {
    const double n = IterationBase + 20 * std::sqrt(std::fabs(a));
    return n < IterationCap ? int(n) : IterationCap;
}

// e^x; x >= 700 would overflow: an error with the value 1. A very negative
// x underflows to 0, which is the right value of what it scales.
double GuardedExp(double x) {
    if (x >= 700) {
        CalcError = 1;
        return 1;
    }
    return x <= -745 ? 0 : std::exp(x);
}

// A result that is no finite number is an error.
double Finite(double x) {
    if (std::isfinite(x)) return x;
    CalcError = 1;
    return 1;
}

// base^exponent: exponent 0 gives 1 (base 0 too), base 0 gives 0, an
// integral exponent repeated squaring, a fractional one e^(exponent ln base).
double LibPower(double base, double exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    if (exponent != std::trunc(exponent)) return GuardedExp(exponent * CheckedLn(base));
    if (std::fabs(exponent) > 2147483647.0) return std::pow(base, exponent);
    uint32_t n = uint32_t(std::fabs(exponent));
    double result = 1, b = base;
    while (n) {
        if (n & 1) result *= b;
        n >>= 1;
        if (n) b *= b;
    }
    return exponent < 0 ? SafeDiv(1, result) : result;
}

// --- Incomplete beta and gamma ----------------------------------------------------

// The continued fraction of the incomplete beta function.
double BetaContinuedFraction(double a, double b, double x) {
    const double s = a + b, p = a + 1, q = a - 1;
    double ma = 1, mb = 1, za = 1, zb = 1 - s * x / p;
    const int limit = IterationLimit(std::max(a, b));
    for (int m = 1; m <= limit; ++m) {
        const double t = 2.0 * m;
        double d = m * (b - m) * x / ((q + t) * (a + t));
        const double u = za + d * ma, v = zb + d * mb;
        d = -(a + m) * (s + m) * x / ((p + t) * (a + t));
        const double w = u + d * za, r = v + d * zb;
        const double old = za;
        ma = SafeDiv(u, r);
        mb = SafeDiv(v, r);
        za = SafeDiv(w, r);
        zb = 1;
        if (std::fabs(za - old) < IterationEps * std::fabs(za) || CalcError) return za;
    }
    CalcError = 1;
    return za;
}

// P(a, x) and Q(a, x) together; false after a domain error.
bool IncompleteGamma(double a, double x, double& p, double& q) {
    p = q = 1;
    if (a <= 0 || x < 0 || std::isnan(a) || std::isnan(x)) {
        CalcError = 1;
        return false;
    }
    const double gln = GammaLn(a);
    const int limit = IterationLimit(a);
    if (x < a + 1) {
        if (x == 0) {
            p = 0;
            q = 1;
            return true;
        }
        double del = 1 / a, sum = del, ap = a;
        int n = 0;
        for (; n < limit; ++n) {
            ap += 1;
            del *= x / ap;
            sum += del;
            if (std::fabs(del) < IterationEps * std::fabs(sum)) break;
        }
        if (n == limit) CalcError = 1;
        p = sum * GuardedExp(a * std::log(x) - x - gln);
        q = 1 - p;
        return true;
    }
    double a0 = 1, a1 = x, b0 = 0, b1 = 1, f = 1, g = 0, last = 0;
    for (int n = 1; n <= limit; ++n) {
        const double k = n - a;
        a0 = (a1 + a0 * k) * f;
        b0 = (b1 + b0 * k) * f;
        const double h = n * f;
        a1 = x * a0 + h * a1;
        b1 = x * b0 + h * b1;
        if (a1 != 0) {
            f = 1 / a1;
            g = b1 * f;
            if (std::fabs((g - last) / g) < IterationEps) {
                q = g * GuardedExp(a * std::log(x) - x - gln);
                p = 1 - q;
                return true;
            }
            last = g;
        }
    }
    CalcError = 1;
    q = 1;
    p = 0;
    return true;
}

// --- Bessel functions of orders 0 and 1 ------------------------------------------------

// Rational approximations for |x| < 8 and the asymptotic forms beyond, after
// Hart's and Abramowitz and Stegun's published coefficients.
constexpr double Phase0 = 0.785398164, Phase1 = 2.356194491, TwoOverPi = 0.636619772;

// The asymptotic polynomials in (8/x)^2 shared by J0 and Y0, and J1 and Y1.
void Asymptotic0(double y, double& p, double& q) {
    p = 1.0 + y * (-0.1098628627e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
    q = -0.1562499995e-1 + y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934945152e-7)));
}

void Asymptotic1(double y, double& p, double& q) {
    p = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
    q = 0.04687499995 + y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
}

double BesselJ0(double x) {
    const double ax = std::fabs(x);
    if (ax < 8) {
        const double y = x * x;
        const double num = 57568490574.0 +
                           y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
        const double den =
            57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y * 1.0))));
        return num / den;
    }
    const double z = 8 / ax, y = z * z, xx = ax - Phase0;
    double p, q;
    Asymptotic0(y, p, q);
    return std::sqrt(TwoOverPi / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
}

double BesselJ1(double x) {
    const double ax = std::fabs(x);
    if (ax < 8) {
        const double y = x * x;
        const double num =
            x * (72362614232.0 +
                 y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
        const double den =
            144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
        return num / den;
    }
    const double z = 8 / ax, y = z * z, xx = ax - Phase1;
    double p, q;
    Asymptotic1(y, p, q);
    const double r = std::sqrt(TwoOverPi / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
    return x < 0 ? -r : r;
}

// x > 0.
double BesselY0(double x) {
    if (x < 8) {
        const double y = x * x;
        const double num = -2957821389.0 +
                           y * (7062834065.0 + y * (-512359803.6 + y * (10879881.29 + y * (-86327.92757 + y * 228.4622733))));
        const double den =
            40076544269.0 + y * (745249964.8 + y * (7189466.438 + y * (47447.26470 + y * (226.1030244 + y * 1.0))));
        return num / den + TwoOverPi * BesselJ0(x) * std::log(x);
    }
    const double z = 8 / x, y = z * z, xx = x - Phase0;
    double p, q;
    Asymptotic0(y, p, q);
    return std::sqrt(TwoOverPi / x) * (std::sin(xx) * p + z * std::cos(xx) * q);
}

// x > 0.
double BesselY1(double x) {
    if (x < 8) {
        const double y = x * x;
        const double num =
            x * (-0.4900604943e13 +
                 y * (0.1275274390e13 + y * (-0.5153438139e11 + y * (0.7349264551e9 + y * (-0.4237922726e7 + y * 0.8511937935e4)))));
        const double den =
            0.2499580570e14 +
            y * (0.4244419664e12 + y * (0.3733650367e10 + y * (0.2245904002e8 + y * (0.1020426050e6 + y * (0.3549632885e3 + y)))));
        return num / den + TwoOverPi * (BesselJ1(x) * std::log(x) - 1 / x);
    }
    const double z = 8 / x, y = z * z, xx = x - Phase1;
    double p, q;
    Asymptotic1(y, p, q);
    return std::sqrt(TwoOverPi / x) * (std::sin(xx) * p + z * std::cos(xx) * q);
}

// The modified functions of orders 0 and 1 are summed from their power
// series, whose terms are all positive: full precision at every argument,
// where the short published polynomials give only about 7 digits. The sum
// is done once a term is 0 or the sum has overflowed.
double BesselI01(double x, int n) {
    const double ax = std::fabs(x), y = ax * ax / 4;
    double term = n == 0 ? 1 : ax / 2, sum = term;
    for (int k = 1; term != 0 && std::isfinite(sum); ++k) {
        if (k == IterationCap) {
            CalcError = 1;
            break;
        }
        term *= y / (double(k) * (k + n));
        sum += term;
        if (term < IterationEps * sum * 0.1) break;
    }
    return n == 1 && x < 0 ? -sum : sum;
}

// K0 and K1 for x > 0 by the published polynomial approximations
// (Abramowitz and Stegun 9.8.5 to 9.8.8), good to about 2e-7 of the value
// and with no iteration: up to 2 the logarithmic forms with I0 and I1 plus a
// polynomial in (x/2)^2, beyond it e^-x / sqrt(x) times a polynomial in 2/x,
// which underflows to 0 far out. ln(x/2) is taken as ln x - ln 2: x/2
// underflows for the smallest subnormal.
double BesselK01(double x, int n) {
    constexpr double Ln2 = 0.6931471805599453;
    if (x <= 2) {
        const double y = x * x / 4, lnHalf = std::log(x) - Ln2;
        if (n == 0)
            return -lnHalf * BesselI01(x, 0) +
                   (-0.57721566 +
                    y * (0.42278420 + y * (0.23069756 + y * (0.03488590 + y * (0.00262698 + y * (0.00010750 + y * 0.00000740))))));
        return lnHalf * BesselI01(x, 1) +
               (1 + y * (0.15443144 +
                         y * (-0.67278579 + y * (-0.18156897 + y * (-0.01919402 + y * (-0.00110404 + y * -0.00004686)))))) /
                   x;
    }
    const double y = 2 / x;
    const double p =
        n == 0
            ? 1.25331414 +
                  y * (-0.07832358 + y * (0.02189568 + y * (-0.01062446 + y * (0.00587872 + y * (-0.00251540 + y * 0.00053208)))))
            : 1.25331414 +
                  y * (0.23498619 + y * (-0.03655620 + y * (0.01504268 + y * (-0.00780353 + y * (0.00325614 + y * -0.00068245)))));
    return std::exp(-x) / std::sqrt(x) * p;
}

constexpr double MillerAccuracy = 400;

// J_n or I_n (sign +1) for |x| < 1 from the power series
//   sum over k of (-1)^k (x/2)^(2k+n) / (k! (n+k)!),
// whose terms fall at once (a dozen reach the double's precision); there
// the recurrences' 2/x may overflow.
constexpr int SmallSeriesTerms = 40;

double SmallArgumentSeries(double ax, int n, double sign) {
    const double half = ax / 2, y = sign * half * half;
    double term = 1;
    for (int i = 1; i <= n; ++i) term *= half / i;
    double sum = term;
    for (int k = 1; term != 0; ++k) {
        if (k == SmallSeriesTerms) {
            CalcError = 1;
            break;
        }
        term *= y / (double(k) * (n + k));
        sum += term;
        if (std::fabs(term) < IterationEps * 0.1 * std::fabs(sum)) break;
    }
    return sum;
}

// Where Miller's downward recurrences start: for J (only used up to x = n)
// above the order; for I also above the argument, without which large
// arguments lose their accuracy.
int MillerStartJ(int n) { return 2 * ((n + int(std::sqrt(MillerAccuracy * n))) / 2); }

int MillerStartI(int n, double ax) {
    const double base = std::min(std::max(double(n), std::ceil(ax)), double(IterationCap));
    return 2 * (int(base) + int(std::sqrt(MillerAccuracy * base)));
}

constexpr double BigNumber = 1e10, BigScale = 1e-10;

} // namespace

// --- Public functions --------------------------------------------------------------------

double GammaLn(double x) {
    static constexpr double Coefficients[6] = {76.18009173,   -86.50532033,  24.01409822,
                                               -1.231739516, 0.00120858003, -5.36382e-06};
    if (!(x > 0)) {
        CalcError = 1;
        return 1;
    }
    // For a small x, x - 1 loses the digits of x (and is -1 for a tiny x,
    // which would divide by zero): ln Gamma(x) = ln Gamma(x + 1) - ln x.
    if (x < 1e-4) return Finite(GammaLn(x + 1) - std::log(x));
    double y = x - 1;
    double t = y + 5.5;
    t = (y + 0.5) * std::log(t) - t;
    double s = 1;
    for (double c : Coefficients) {
        y += 1;
        s += SafeDiv(c, y);
    }
    return Finite(t + CheckedLn(2.50662827465 * s));
}

double Beta(double z, double w) { return Finite(GuardedExp(GammaLn(z) + GammaLn(w) - GammaLn(z + w))); }

double BetaI(double a, double b, double x) {
    if (!(x >= 0 && x <= 1 && a > 0 && b > 0)) {
        CalcError = 1;
        return 1;
    }
    if (x == 0 || x == 1) return x;
    const double bt = GuardedExp(GammaLn(a + b) - GammaLn(a) - GammaLn(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast below (a + 1) / (a + b + 2); above it the
    // symmetry I_x(a, b) = 1 - I_(1-x)(b, a) is used.
    if (x < (a + 1) / (a + b + 2)) return Finite(SafeDiv(bt * BetaContinuedFraction(a, b, x), a));
    return Finite(1 - SafeDiv(bt * BetaContinuedFraction(b, a, 1 - x), b));
}

double GammaP(double a, double x) {
    double p, q;
    return IncompleteGamma(a, x, p, q) ? Finite(p) : 1;
}

double GammaQ(double a, double x) {
    double p, q;
    return IncompleteGamma(a, x, p, q) ? Finite(q) : 1;
}

// P(0.5, x^2) with the sign of x. Beyond |x| = 6 the value is 1 to double
// precision; below 1e-8 the first term of the series is exact to it.
double Erf(double x) {
    const double ax = std::fabs(x);
    double r;
    if (ax >= 6)
        r = 1;
    else if (ax < 1e-8)
        r = ax * 1.1283791670955126;
    else
        r = GammaP(0.5, ax * ax);
    return x < 0 ? -r : r;
}

double BesselJ(double x, int n) {
    if (n < 0) return (n & 1) ? -BesselJ(x, -n) : BesselJ(x, -n);
    if (n == 0) return BesselJ0(x);
    if (n == 1) return BesselJ1(x);
    const double ax = std::fabs(x);
    if (ax == 0) return 0;
    const double tox = 2 / ax;
    double ans;
    if (ax < 1) {
        ans = SmallArgumentSeries(ax, n, -1);
    } else if (ax > n) {
        double jm = BesselJ0(ax), j = BesselJ1(ax);
        for (int k = 1; k < n; ++k) {
            const double jp = k * tox * j - jm;
            jm = j;
            j = jp;
        }
        ans = j;
    } else {
        const int m = MillerStartJ(n);
        bool even = false;
        double jp = 0, j = 1, sum = 0;
        ans = 0;
        for (int k = m; k > 0; --k) {
            const double jm = k * tox * j - jp;
            jp = j;
            j = jm;
            if (std::fabs(j) > BigNumber) {
                j *= BigScale;
                jp *= BigScale;
                ans *= BigScale;
                sum *= BigScale;
            }
            if (even) sum += j;
            even = !even;
            if (k == n) ans = jp;
        }
        ans /= 2 * sum - j;
    }
    return Finite(x < 0 && (n & 1) ? -ans : ans);
}

double BesselY(double x, int n) {
    if (!(x > 0)) {
        CalcError = 1;
        return 1;
    }
    if (n < 0) return (n & 1) ? -BesselY(x, -n) : BesselY(x, -n);
    if (n == 0) return BesselY0(x);
    if (n == 1) return BesselY1(x);
    const double tox = 2 / x;
    double ym = BesselY0(x), y = BesselY1(x);
    for (int k = 1; k < n && std::isfinite(y); ++k) {
        const double yp = k * tox * y - ym;
        ym = y;
        y = yp;
    }
    return Finite(y);
}

double BesselI(double x, int n) {
    if (n < 0) n = -n;
    if (n <= 1) return Finite(BesselI01(x, n));
    const double ax = std::fabs(x);
    if (ax == 0) return 0;
    if (ax < 1) {
        const double ans = SmallArgumentSeries(ax, n, 1);
        return x < 0 && (n & 1) ? -ans : ans;
    }
    const double tox = 2 / ax;
    double ip = 0, i = 1, ans = 0;
    for (int k = MillerStartI(n, ax); k > 0; --k) {
        const double im = ip + k * tox * i;
        ip = i;
        i = im;
        if (std::fabs(i) > BigNumber) {
            ans *= BigScale;
            i *= BigScale;
            ip *= BigScale;
        }
        if (k == n) ans = ip;
    }
    ans *= BesselI01(ax, 0) / i;
    return Finite(x < 0 && (n & 1) ? -ans : ans);
}

double BesselK(double x, int n) {
    if (!(x > 0)) {
        CalcError = 1;
        return 1;
    }
    if (n < 0) n = -n;
    if (n <= 1) return Finite(BesselK01(x, n));
    const double tox = 2 / x;
    double km = BesselK01(x, 0), k = BesselK01(x, 1);
    for (int j = 1; j < n && std::isfinite(k); ++j) {
        const double kp = km + j * tox * k;
        km = k;
        k = kp;
    }
    return Finite(k);
}

double Gauss(double x, double mean, double sd) {
    if (!(sd > 0)) {
        CalcError = 1;
        return 1;
    }
    const double d = (x - mean) / sd;
    // Beyond 40 standard deviations the density is below the smallest double.
    return Finite(std::fabs(d) > 40 ? 0 : std::exp(-d * d / 2) / (sd * 2.506628274631));
}

double Poisson(double k, double rate, double t) {
    const double m = rate * t;
    const double f = Factorial(k);
    return Finite(SafeDiv(LibPower(m, k) * GuardedExp(-m), f));
}

} // namespace krv
