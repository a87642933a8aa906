#pragma once
// Special functions: log-gamma, beta and the incomplete beta function, the
// incomplete gamma functions and the error function, Bessel functions of
// the first and second kind and their modified forms, the normal density
// and the Poisson probability. A domain error or a failed iteration sets
// CalcError; the value returned is then a fixed one (mostly 1).
namespace krv {

// ln Gamma(x); x <= 0 is an error.
double GammaLn(double x);
// Gamma(z) Gamma(w) / Gamma(z + w).
double Beta(double z, double w);
// The regularised incomplete beta function I_x(a, b); x outside [0, 1] or
// a, b not positive is an error.
double BetaI(double a, double b, double x);
// The regularised lower incomplete gamma function P(a, x) and its
// complement Q = 1 - P, each computed directly so that neither loses its
// digits when the other is close to 1; a <= 0 or x < 0 is an error.
double GammaP(double a, double x);
double GammaQ(double a, double x);
// The error function.
double Erf(double x);
// Bessel functions of integral order n; Y and K need x > 0. The orders are
// those the @functions round to 16 bits, which bounds the recurrences' steps
// (I's downward one starts above the argument too, up to a fixed cap).
double BesselJ(double x, int n);
double BesselY(double x, int n);
double BesselI(double x, int n);
double BesselK(double x, int n);
// The normal density at x; sd <= 0 is an error.
double Gauss(double x, double mean, double sd);
// The probability of k events at rate x time: m^k e^-m / k! with m = rate t.
double Poisson(double k, double rate, double t);

} // namespace krv
