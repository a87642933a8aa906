#pragma once
// Array operations on ranges of the current sheet: addition, subtraction,
// product, transposition, inversion, linear systems, determinants, and linear
// programs by the simplex method.
#include <array>

#include "engine/store/records.h"

namespace krv {

constexpr int MatrixRows = 30;
constexpr int MatrixCols = 60;

// Rows and columns numbered from 1; column 0 of a row holds solution values.
struct MatrixBuffer {
    std::array<std::array<double, MatrixCols + 1>, MatrixRows + 1> a{};
    double& operator()(int i, int j) { return a[size_t(i)][size_t(j)]; }
};

// Loads the range into the buffer: CurRange := range, CalcError cleared; a
// range of more than 30 rows or 60 columns is refused ("Array size>30x30",
// CalcError set).
bool LoadArray(MatrixBuffer& m, const TRangeRec& range);
// Forward elimination of rows 1..n over columns 1..t with partial pivoting;
// false at a zero pivot.
bool EliminateForward(MatrixBuffer& m, int n, int t);
// Back substitution of the eliminated rows against column n + 1 into column 0;
// false at a zero divisor.
bool BackSubstitute(MatrixBuffer& m, int n);
// The determinant of the leading n x n block (destroys the buffer); CalcError
// set when a division failed.
double Determinant(MatrixBuffer& m, int n);
// b / a; a = 0 sets CalcError and gives 1.
double SafeDivide(double a, double b);

enum ArrayOp { ArrayAdd = 1, ArraySubtract = 2, ArrayInvert = 4, ArrayESolve = 5 };

// Outputs are given by their first cell.
void ArrayAddSub(int op, const TRangeRec& first, const TRangeRec& second, const TRangeRec& output);
void ArrayMultiply(const TRangeRec& first, const TRangeRec& second, const TRangeRec& output);
void ArrayTranspose(const TRangeRec& source, const TRangeRec& output);
// Invert writes the inverse; e-solve writes one solution column per
// right-hand column that follows the square coefficient block.
void ArraySolve(int op, const TRangeRec& source, const TRangeRec& output);
void ArrayDeterminant(const TRangeRec& source, const TRangeRec& output);
// Rows above the last are constraints, the last row the objective; columns:
// the coefficients, the type ("LE", "GE", "EQ"), the right-hand side; the
// objective's last cell "MIN" minimises.
void ArrayLinear(const TRangeRec& table, const TRangeRec& output);

constexpr int SimplexPassLimit = 1000;

} // namespace krv
