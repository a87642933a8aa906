#pragma once
// Arithmetic, rounding, trigonometric, hyperbolic and logical @functions,
// and the small argument helpers the other function families share.
#include <cstdint>

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallMathFunctions();

// Checked elementary functions: a bad argument sets CalcError.
// |x| >= 700 gives 1, else e^x.
double SafeExp(double x);
// x <= 0 gives 1, else ln x.
double CheckedLn(double x);
// ln(1 + u); u <= -1 gives 1.
double CheckedLog1p(double u);
// The root of |x|; x < 0 is an error.
double CheckedSqrt(double x);

// x rounded to the nearest integer, a tie to the even one, kept as a double
// so that no out-of-range conversion can happen.
double RoundHalfEven(double x);

// --- Helpers for handlers with n fixed arguments ------------------------

// The value of argument k (1 = first).
double ArgNumber(int k, int n);
// Argument k's error flag reaches the result.
void PassArgError(int k, int n);
// Takes arguments 2..n off the stack, giving their texts back; the first
// argument's slot becomes the result slot (no longer a range argument).
void DropArgs(int n);
// The result x in the first argument's slot (pushed when n is 0).
void SetResult(int n, double x);

} // namespace krv

// The rows of this family, row(opcode, name, argument class, handler): the
// catalogue takes the first three, the installer above the handlers.
#define KRV_MATH_FUNCTIONS(row) \
    row(31, "NA", ClassFunc0, Constant) \
    row(32, "ERR", ClassFunc0, Constant) \
    row(33, "ABS", ClassFunc1, OneArg) \
    row(34, "INT", ClassFunc1, OneArg) \
    row(35, "SQRT", ClassFunc1, OneArg) \
    row(36, "LOG", ClassFunc1, OneArg) \
    row(37, "LN", ClassFunc1, OneArg) \
    row(38, "PI", ClassFunc0, Constant) \
    row(39, "SIN", ClassFunc1, OneArg) \
    row(40, "COS", ClassFunc1, OneArg) \
    row(41, "TAN", ClassFunc1, OneArg) \
    row(43, "ATAN", ClassFunc1, OneArg) \
    row(44, "ASIN", ClassFunc1, OneArg) \
    row(45, "ACOS", ClassFunc1, OneArg) \
    row(46, "EXP", ClassFunc1, OneArg) \
    row(47, "MOD", ClassFunc2, Mod) \
    row(48, "CASE", ClassFuncList, Case) \
    row(49, "ISNA", ClassFunc1, ErrorTest) \
    row(50, "ISERR", ClassFunc1, ErrorTest) \
    row(51, "FALSE", ClassFunc0, Constant) \
    row(52, "TRUE", ClassFunc0, Constant) \
    row(53, "RAND", ClassFunc0, Random) \
    row(59, "IF", ClassFunc3, If) \
    row(63, "ROUND", ClassFunc2, Rounding) \
    row(122, "FACT", ClassFunc1, FactorialHandler) \
    row(126, "CSC", ClassFunc1, OneArg) \
    row(127, "CTN", ClassFunc1, OneArg) \
    row(128, "SEC", ClassFunc1, OneArg) \
    row(129, "COSH", ClassFunc1, OneArg) \
    row(130, "SINH", ClassFunc1, OneArg) \
    row(131, "TANH", ClassFunc1, OneArg) \
    row(132, "ASINH", ClassFunc1, OneArg) \
    row(133, "ACOSH", ClassFunc1, OneArg) \
    row(134, "ATANH", ClassFunc1, OneArg) \
    row(135, "COMB", ClassFunc2, Comb) \
    row(136, "PERM", ClassFunc2, Perm) \
    row(174, "LOGB", ClassFunc2, Logb) \
    row(175, "CEIL", ClassFunc2, Rounding) \
    row(176, "FLOOR", ClassFunc2, Rounding) \
    row(185, "RGB", ClassFunc3, Rgb)
