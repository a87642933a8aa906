#pragma once
// What the @function families share: checked elementary functions, rounding,
// and the helpers of handlers with a fixed number of arguments.

namespace krv {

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
