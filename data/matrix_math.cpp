#include "data/matrix_math.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/error_box.h"
#include "engine/values/text_routines.h"
#include "engine/sheet/undo.h"

namespace krv {

namespace {

// The values of a block of cells, row by row, read before anything is
// written: an output that overlaps a source must not read its own results.
std::vector<double> ReadBlock(int row1, int col1, int rows, int cols) {
    std::vector<double> v(size_t(rows) * size_t(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) v[size_t(r) * size_t(cols) + size_t(c)] = CellNumber(FindCell(row1 + r, col1 + c));
    return v;
}

// The text of a table cell from its second character (after a label's
// prefix), at most len characters, in upper case when asked.
std::string TableText(int row, int col, size_t len, bool upper) {
    std::string s;
    CellStoredText(FindCell(row, col), s);
    s = s.size() > 1 ? s.substr(1, len) : std::string();
    if (upper) UpperStr(s);
    return s;
}

using TableauRow = std::array<double, MatrixCols + 1>;

// The row loses the pivot row times its entry in the pivot column.
void Eliminate(TableauRow& row, const TableauRow& pivotRow, int e, int last) {
    const double f = row[size_t(e)];
    if (f == 0) return;
    for (int j = 1; j <= last; ++j) row[size_t(j)] -= f * pivotRow[size_t(j)];
    row[size_t(e)] = 0;
}

// The simplex tableau of a linear program: constraint rows 1..rows over
// columns 1..last, the last the right-hand side, and the basic column of each
// row. The objective is kept as two rows of reduced costs: `cost` for the
// program's own, `art` for the artificial columns, whose cost counts as more
// than any number. A big M folded into the objective's digits would round
// them away.
struct Simplex {
    Simplex(int rows, int last) : rows(rows), last(last) {}

    // The artificial column starts in the basis of its row.
    void AddArtificial(int row, int col) {
        artificial[size_t(col)] = true;
        art[size_t(col)] = 1;
        Eliminate(art, tab.a[size_t(row)], col, last);
    }

    // Pivots to the optimum; otherwise gives the message that says why there is none.
    const char* Solve() {
        // Rounding leaves traces of zeros; below these, each in the scale of
        // its own column (or of the costs, or of the right-hand sides), they
        // count as zero.
        double sides = 0, costs = 0;
        for (int j = 1; j < last; ++j) {
            for (int i = 1; i <= rows; ++i) zero[size_t(j)] = std::max(zero[size_t(j)], std::fabs(tab(i, j)));
            zero[size_t(j)] *= 1e-12;
            costs = std::max(costs, std::fabs(cost[size_t(j)]));
        }
        for (int i = 1; i <= rows; ++i) sides = std::max(sides, tab(i, last));
        const double zeroCost = 1e-12 * costs, infeasible = 1e-10 * sides;
        for (int pass = 1;; ++pass) {
            // A degenerate table can cycle for ever.
            if (pass > SimplexPassLimit) return "Can Not Solve: Too Many Iterations";
            // The artificial columns leave first; the program's objective
            // moves only among the points that meet every constraint.
            int e = Entering(art, nullptr);
            if (!e) {
                if (ArtificialSum() > infeasible) return "Can Not Solve: No Feasible Solution";
                e = Entering(cost, &zeroCost);
                if (!e) return nullptr;
            }
            int p = 0;
            bool positive = false;
            double bound = 1e20;
            for (int i = 1; i <= rows; ++i) {
                if (!(tab(i, e) > zero[size_t(e)])) continue;
                positive = true;
                if (tab(i, last) / tab(i, e) < bound) {
                    bound = tab(i, last) / tab(i, e);
                    p = i;
                }
            }
            if (!positive) return "Region & Objective Function Unbounded";
            if (!p) return "Can Not Solve: Elements get too Large";
            Pivot(p, e);
        }
    }

    int rows, last;
    MatrixBuffer tab;
    TableauRow cost{}, art{};
    std::array<int, MatrixRows + 1> basis{};
    std::array<bool, MatrixCols + 1> artificial{};

private:
    TableauRow zero{}; // below these a column's entries count as zero

    // From the left, each negative entry below the best so far becomes the
    // best; the scan stops at the first negative entry that is not below it.
    // The artificial row is read with its columns' zeros. The cost row is
    // read with the costs' zero, and a column whose entering would bring the
    // artificial columns back stays out.
    int Entering(const TableauRow& d, const double* zeroCost) const {
        int e = 0;
        double best = 0;
        for (int j = 1; j < last; ++j) {
            const double z = zeroCost ? *zeroCost : zero[size_t(j)];
            if ((zeroCost && art[size_t(j)] > zero[size_t(j)]) || !(d[size_t(j)] < -z)) continue;
            if (d[size_t(j)] >= best) break;
            best = d[size_t(j)];
            e = j;
        }
        return e;
    }
    double ArtificialSum() {
        double sum = 0;
        for (int i = 1; i <= rows; ++i)
            if (artificial[size_t(basis[size_t(i)])]) sum += tab(i, last);
        return sum;
    }
    void Pivot(int p, int e) {
        TableauRow& pivotRow = tab.a[size_t(p)];
        const double pivot = pivotRow[size_t(e)];
        for (int j = 1; j <= last; ++j) pivotRow[size_t(j)] /= pivot;
        pivotRow[size_t(e)] = 1;
        for (int i = 1; i <= rows; ++i) {
            if (i == p) continue;
            Eliminate(tab.a[size_t(i)], pivotRow, e, last);
            // The ratio test kept it from going below zero; rounding may not.
            tab(i, last) = std::max(0.0, tab(i, last));
        }
        Eliminate(cost, pivotRow, e, last);
        Eliminate(art, pivotRow, e, last);
        basis[size_t(p)] = e;
    }
};

} // namespace

double SafeDivide(double a, double b) {
    if (a == 0) {
        CalcError = 1;
        return 1;
    }
    return b / a;
}

bool LoadArray(MatrixBuffer& m, const TRangeRec& range) {
    CurRange = range;
    CalcError = 0;
    const TRangeRec r = Normalised(range);
    if (RangeRows(r) > MatrixRows || RangeCols(r) > MatrixCols) {
        ShowError("Array size>30x30");
        CalcError = 1;
        return false;
    }
    m = MatrixBuffer{};
    for (int i = 1; i <= RangeRows(r); ++i)
        for (int j = 1; j <= RangeCols(r); ++j) m(i, j) = CellNumber(FindCell(r.row1 + i - 1, r.col1 + j - 1));
    return true;
}

double Determinant(MatrixBuffer& m, int n) {
    int swaps = 0;
    for (int i = 1; i < n; ++i) {
        if (m(i, i) == 0) {
            int j = i + 1;
            while (j <= n && m(j, i) == 0) ++j;
            if (j > n) return 0;
            for (int k = i; k <= n; ++k) std::swap(m(i, k), m(j, k));
            ++swaps;
        }
        for (int j = i + 1; j <= n; ++j) {
            if (m(j, i) == 0) continue;
            const double f = SafeDivide(m(i, i), m(j, i));
            for (int k = i; k <= n; ++k) m(j, k) -= m(i, k) * f;
        }
    }
    double det = 1;
    for (int i = 1; i <= n; ++i) det *= m(i, i);
    if (swaps % 2) det = -det;
    if (CalcError) {
        ShowError(" Unable to Solve Determinant, /0 ");
        return 0;
    }
    return det;
}

bool EliminateForward(MatrixBuffer& m, int n, int t) {
    for (int k = 1; k < n; ++k) {
        int p = k;
        for (int j = k + 1; j <= n; ++j)
            if (std::fabs(m(j, k)) > std::fabs(m(p, k))) p = j;
        if (p != k)
            for (int c = k; c <= t; ++c) std::swap(m(k, c), m(p, c));
        if (m(k, k) == 0) return false;
        const double inv = 1 / m(k, k);
        for (int j = k + 1; j <= n; ++j) {
            const double f = m(j, k) * inv;
            for (int c = k + 1; c <= t; ++c) m(j, c) -= f * m(k, c);
        }
    }
    return true;
}

bool BackSubstitute(MatrixBuffer& m, int n) {
    for (int i = n; i >= 1; --i) {
        double s = m(i, n + 1);
        for (int j = i + 1; j <= n; ++j) s -= m(i, j) * m(j, 0);
        if (m(i, i) == 0) return false;
        m(i, 0) = s / m(i, i);
    }
    return true;
}

void ArrayAddSub(int op, const TRangeRec& first, const TRangeRec& second, const TRangeRec& output) {
    if (!IsValidRange(first) || !IsValidRange(second) || !IsValidRange(output)) return;
    if (RefuseOffSheet({first, second, output})) return;
    const TRangeRec a = Normalised(first), b = Normalised(second), o = Normalised(output);
    const int rows = RangeRows(a), cols = RangeCols(a);
    SaveUndo();
    const std::vector<double> x = ReadBlock(a.row1, a.col1, rows, cols);
    const std::vector<double> y = ReadBlock(b.row1, b.col1, rows, cols);
    BeginToolWrites();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = size_t(r) * size_t(cols) + size_t(c);
            PutCellNumber(o.row1 + r, o.col1 + c, op == ArraySubtract ? x[i] - y[i] : x[i] + y[i]);
        }
    ReportFailedWrite();
}

void ArrayMultiply(const TRangeRec& first, const TRangeRec& second, const TRangeRec& output) {
    if (!IsValidRange(first) || !IsValidRange(second) || !IsValidRange(output)) return;
    if (RefuseOffSheet({first, second, output})) return;
    const TRangeRec a = Normalised(first), b = Normalised(second), o = Normalised(output);
    const int rows = RangeRows(a), inner = RangeCols(a), cols = RangeCols(b);
    if (RangeRows(b) != inner) {
        ShowError("Array sizes do not match");
        return;
    }
    SaveUndo();
    const std::vector<double> x = ReadBlock(a.row1, a.col1, rows, inner);
    const std::vector<double> y = ReadBlock(b.row1, b.col1, inner, cols);
    BeginToolWrites();
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            double s = 0;
            for (int k = 0; k < inner; ++k) s += x[size_t(r) * size_t(inner) + size_t(k)] * y[size_t(k) * size_t(cols) + size_t(c)];
            PutCellNumber(o.row1 + r, o.col1 + c, s);
        }
    ReportFailedWrite();
}

void ArrayTranspose(const TRangeRec& source, const TRangeRec& output) {
    CalcError = 0;
    if (!IsValidRange(source) || !IsValidRange(output)) return;
    if (RefuseOffSheet({source, output})) return;
    const TRangeRec s = Normalised(source), o = Normalised(output);
    const int rows = RangeRows(s), cols = RangeCols(s);
    SaveUndo();
    const std::vector<double> x = ReadBlock(s.row1, s.col1, rows, cols);
    BeginToolWrites();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) PutCellNumber(o.row1 + c, o.col1 + r, x[size_t(r) * size_t(cols) + size_t(c)]);
    ReportFailedWrite();
}

void ArraySolve(int op, const TRangeRec& source, const TRangeRec& output) {
    if (!IsValidRange(source) || !IsValidRange(output)) return;
    if (RefuseOffSheet({source, output})) return;
    MatrixBuffer m;
    if (!LoadArray(m, source)) return;
    SaveUndo();
    const TRangeRec s = Normalised(source), o = Normalised(output);
    const int n = RangeRows(s);
    int t = RangeCols(s);
    if (op == ArrayInvert) {
        t = 2 * n;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) m(i, n + j) = i == j ? 1 : 0;
    }
    MatrixBuffer d = m;
    if (Determinant(d, n) == 0) {
        ShowError("Unable to Solve, Determinant=0");
        return;
    }
    CalcError = 0;
    if (!EliminateForward(m, n, t)) {
        CalcError = 1;
        ShowError("Unable to Solve, Pivot Error?");
        return;
    }
    // Every solution column is worked out before the first one is written.
    std::vector<double> x;
    for (int p = 1; p <= t - n; ++p) {
        for (int i = 1; i <= n; ++i) m(i, n + 1) = m(i, n + p);
        if (!BackSubstitute(m, n)) {
            CalcError = 1;
            ShowError("Unable to Solve, Pivot Error?");
            return;
        }
        for (int i = 1; i <= n; ++i) x.push_back(m(i, 0));
    }
    BeginToolWrites();
    for (int p = 1; p <= t - n; ++p)
        for (int i = 1; i <= n; ++i) PutCellNumber(o.row1 + i - 1, o.col1 + p - 1, x[size_t(p - 1) * size_t(n) + size_t(i - 1)]);
    ReportFailedWrite();
}

void ArrayDeterminant(const TRangeRec& source, const TRangeRec& output) {
    if (!IsValidRange(source) || !IsValidRange(output)) return;
    if (RefuseOffSheet({source, output})) return;
    MatrixBuffer m;
    if (!LoadArray(m, source)) return;
    SaveUndo();
    const double det = Determinant(m, RangeRows(Normalised(source)));
    BeginToolWrites();
    const TRangeRec o = Normalised(output);
    PutCellNumber(o.row1, o.col1, det);
    ReportFailedWrite();
}

void ArrayLinear(const TRangeRec& table, const TRangeRec& output) {
    if (!IsValidRange(table) || !IsValidRange(output)) return;
    if (RefuseOffSheet({table, output})) return;
    MatrixBuffer m;
    if (!LoadArray(m, table)) return;
    const TRangeRec tb = Normalised(table), o = Normalised(output);
    const int rows = RangeRows(tb), cols = RangeCols(tb), n = cols - 2, constraints = rows - 1;
    if (rows < 2 || n < 1) {
        ShowError("Not a linear table");
        return;
    }
    const bool minimise = TableText(tb.row2, tb.col2, 3, true) == "MIN";
    // A negative right-hand side turns its row round (LE and GE swap), so
    // that the starting point, every variable at zero, meets the row.
    std::array<std::string, MatrixRows + 1> types;
    std::array<double, MatrixRows + 1> sign;
    int last = n + 1; // the right-hand side's column, after the added ones
    for (int i = 1; i <= constraints; ++i) {
        std::string& type = types[size_t(i)];
        type = TableText(tb.row1 + i - 1, tb.col2 - 1, 3, true);
        if (type != "LE" && type != "GE" && type != "EQ") {
            ShowError("Not a linear table");
            return;
        }
        sign[size_t(i)] = m(i, cols) < 0 ? -1 : 1;
        if (sign[size_t(i)] < 0 && type != "EQ") type = type == "LE" ? "GE" : "LE";
        last += type == "GE" ? 2 : 1;
    }
    // Slack, surplus and artificial columns must fit before the right-hand side.
    if (last > MatrixCols) {
        ShowError("Linear table too large");
        return;
    }
    SaveUndo();
    Simplex s(constraints, last);
    for (int i = 1; i <= constraints; ++i) {
        for (int j = 1; j <= n; ++j) s.tab(i, j) = sign[size_t(i)] * m(i, j);
        s.tab(i, last) = sign[size_t(i)] * m(i, cols);
    }
    for (int j = 1; j <= n; ++j) s.cost[size_t(j)] = minimise ? m(rows, j) : -m(rows, j);
    int next = n + 1;
    for (int i = 1; i <= constraints; ++i) {
        const std::string& type = types[size_t(i)];
        if (type == "GE") s.tab(i, next++) = -1;
        s.tab(i, next) = 1;
        s.basis[size_t(i)] = next;
        if (type != "LE") s.AddArtificial(i, next);
        ++next;
    }
    MatrixBuffer start = s.tab;
    if (const char* failure = s.Solve()) {
        ShowError(failure);
        return;
    }
    // The basic columns' values are solved once more from the table as it
    // started, so that the rounding of every pivot on the way does not pile
    // up in what is written. A value the pivots left at zero (a vertex where
    // more constraints meet than there are variables) stays zero.
    MatrixBuffer basic;
    for (int i = 1; i <= constraints; ++i) {
        for (int k = 1; k <= constraints; ++k) basic(i, k) = start(i, s.basis[size_t(k)]);
        basic(i, constraints + 1) = start(i, last);
    }
    const bool solved = EliminateForward(basic, constraints, constraints + 1) && BackSubstitute(basic, constraints);
    std::array<double, MatrixCols + 1> x{};
    for (int k = 1; k <= constraints; ++k)
        if (s.basis[size_t(k)] <= n)
            x[size_t(s.basis[size_t(k)])] = solved && s.tab(k, last) != 0 ? std::max(0.0, basic(k, 0)) : s.tab(k, last);
    // The optimum written is the one the values written give.
    double optimum = 0;
    for (int k = 1; k <= n; ++k) optimum += m(rows, k) * x[size_t(k)];
    BeginToolWrites();
    PutCellText(TableText(tb.row2, tb.col2, 4, false), o.row1, o.col1);
    PutCellNumber(o.row1, o.col1 + 1, optimum);
    std::string label;
    for (int k = 1; k <= n; ++k) {
        IntText(k, label);
        PutCellText("X" + label, o.row1 + k, o.col1);
        PutCellNumber(o.row1 + k, o.col1 + 1, x[size_t(k)]);
    }
    ReportFailedWrite();
}

} // namespace krv
