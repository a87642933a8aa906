#include "data/matrix_math.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/tool_state.h"
#include "engine/addresses.h"
#include "engine/cell_entry.h"
#include "engine/cell_store.h"
#include "engine/error_box.h"
#include "engine/text_routines.h"
#include "engine/undo.h"

namespace krv {

double BigM = 1000;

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

void Unbounded() { ShowError("Region & Objective Function Unbounded"); }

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
    const int rows = RangeRows(tb), cols = RangeCols(tb), n = cols - 2;
    if (rows < 2 || n < 1) {
        ShowError("Not a linear table");
        return;
    }
    const bool minimise = TableText(tb.row2, tb.col2, 3, true) == "MIN";
    std::vector<std::string> types(static_cast<size_t>(rows));
    int extra = 0;
    for (int i = 1; i < rows; ++i) {
        types[size_t(i)] = TableText(tb.row1 + i - 1, tb.col2 - 1, 3, true);
        extra += types[size_t(i)] == "LE" || types[size_t(i)] == "EQ" ? 1 : types[size_t(i)] == "GE" ? 2 : 0;
    }
    // Slack, surplus and artificial columns must fit before the right-hand side.
    if (n + extra + 1 > MatrixCols) {
        ShowError("Linear table too large");
        return;
    }
    SaveUndo();
    const int obj = rows;
    BigM = 1000;
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) BigM = std::max(BigM, m(i, j));
    BigM *= 1000000;
    if (!minimise)
        for (int j = 1; j <= cols; ++j) m(obj, j) = -m(obj, j);
    m(obj, cols) = 0;
    std::vector<double> rhs(static_cast<size_t>(rows));
    for (int i = 1; i <= rows; ++i) {
        if (i < rows) rhs[size_t(i)] = m(i, cols);
        m(i, n + 1) = m(i, cols);
        m(i, cols) = 0;
    }
    int last = n + 1; // the right-hand side's column
    auto insertColumn = [&](int row, double entry) {
        for (int i = 1; i <= rows; ++i) {
            m(i, last + 1) = m(i, last);
            m(i, last) = i == row ? entry : 0;
        }
        return last++;
    };
    struct Artificial {
        int row, col;
    };
    std::vector<Artificial> artificials;
    for (int i = 1; i < rows; ++i) {
        const std::string& type = types[size_t(i)];
        if (type == "LE") {
            insertColumn(i, 1);
        } else if (type == "GE" || type == "EQ") {
            if (type == "GE") insertColumn(i, -1);
            const int a = insertColumn(i, 1);
            m(obj, a) = BigM;
            artificials.push_back({i, a});
        }
    }
    for (auto it = artificials.rbegin(); it != artificials.rend(); ++it) {
        const double v = m(obj, it->col);
        for (int j = 1; j <= last; ++j) m(obj, j) -= v * m(it->row, j);
    }
    for (int pass = 1;; ++pass) {
        // A degenerate table can cycle for ever.
        if (pass > SimplexPassLimit) {
            ShowError("Can Not Solve: Too Many Iterations");
            return;
        }
        int e = 0;
        double best = 0;
        for (int j = 1; j < last; ++j) {
            if (!(m(obj, j) < 0)) continue;
            if (m(obj, j) >= best) break;
            best = m(obj, j);
            e = j;
        }
        if (!e) break;
        bool positive = false;
        for (int i = 1; i < rows; ++i) positive = positive || m(i, e) > 0;
        if (!positive) return Unbounded();
        int p = 0;
        double bound = 1e20;
        for (int i = 1; i < rows; ++i)
            if (m(i, e) > 0 && m(i, last) / m(i, e) < bound) {
                bound = m(i, last) / m(i, e);
                p = i;
            }
        if (!p) {
            ShowError("Can Not Solve: Elements get too Large");
            return;
        }
        const double pivot = m(p, e);
        if (pivot != 1)
            for (int j = 1; j <= last; ++j) m(p, j) /= pivot;
        for (int i = 1; i <= rows; ++i) {
            const double f = m(i, e);
            if (i == p || f == 0) continue;
            for (int j = 1; j <= last; ++j) m(i, j) -= f * m(p, j);
        }
    }
    // An artificial variable left above zero means no point meets every
    // constraint: the optimum would be made of BigM.
    double scale = 1;
    for (int i = 1; i < rows; ++i) scale = std::max(scale, std::fabs(rhs[size_t(i)]));
    for (const Artificial& a : artificials) {
        if (m(obj, a.col) != 0) continue;
        for (int i = 1; i < rows; ++i)
            if (m(i, a.col) != 0 && m(i, last) / m(i, a.col) > 1e-9 * scale) {
                ShowError("Can Not Solve: No Feasible Solution");
                return;
            }
    }
    for (int j = last - 1; j >= 1; --j) {
        if (m(obj, j) == 0) continue;
        if (j > n) {
            for (int i = 1; i <= rows; ++i)
                for (int k = j; k < last; ++k) m(i, k) = m(i, k + 1);
            --last;
        } else {
            for (int i = 1; i <= rows; ++i) m(i, j) = 0;
        }
    }
    BeginToolWrites();
    PutCellText(TableText(tb.row2, tb.col2, 4, false), o.row1, o.col1);
    PutCellNumber(o.row1, o.col1 + 1, minimise ? -m(obj, last) : m(obj, last));
    std::vector<double> x(size_t(last) + 1, 0);
    std::vector<bool> known(size_t(last) + 1, false);
    for (int pass = 1; pass < rows; ++pass) {
        if (pass < last && known[size_t(pass)]) continue;
        for (int i = 1; i < rows; ++i) {
            int k = 0, nonZero = 0;
            for (int j = 1; j < last; ++j)
                if (m(i, j) != 0) {
                    k = j;
                    ++nonZero;
                }
            if (nonZero != 1) continue;
            x[size_t(k)] = m(i, last) / m(i, k);
            known[size_t(k)] = true;
            for (int i2 = 1; i2 < rows; ++i2)
                if (i2 != i && m(i2, k) != 0) {
                    m(i2, last) -= m(i2, k) * x[size_t(k)];
                    m(i2, k) = 0;
                }
        }
    }
    std::string label;
    for (int k = 1; k <= n; ++k) {
        IntText(k, label);
        PutCellText("X" + label, o.row1 + k, o.col1);
        PutCellNumber(o.row1 + k, o.col1 + 1, k < last ? x[size_t(k)] : 0);
    }
    ReportFailedWrite();
}

} // namespace krv
