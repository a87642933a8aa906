/*
 * Fits data by least squares and writes the results into the sheet as labels with values beside
 * them. DataRegression fits one straight line from running sums. DataRegressionFit takes the terms
 * chosen in RegressionTerms, builds and solves the normal equations, then writes the coefficients,
 * a formula, the fitted value of the first row and R^2. The terms are handled by three parallel
 * functions, for value, formula text and label, which have to agree on what each index means.
 * CalcError and tests for finite numbers turn a fit that cannot be solved into a message.
 */
#include "data/regression.h"

#include <cmath>
#include <vector>

#include "data/matrix_math.h"
#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/functions_user.h"
#include "engine/sheet/undo.h"
#include "engine/values/value_format.h"

namespace krv {

// The position is the term index t that TermValue and TermExpression switch on, so the order must
// match theirs.
const std::array<std::string, 9> RegTermNames = {"Const", "x", "x^2", "x^3", "x^4", "x^5", "\xFBx", "Ln(x)", "e^x"};
// In the order of the values array in DataRegression, which pairs label and number by index.
const std::array<std::string, 11> RegStatLabels = {"Intercept", "Slope", "R^2", "Sum x^2", "Sum y^2", "Sum x*y",
                                                   "Count", "Sigma x^2", "Sigma y^2", "RegErr", "SlopeErr"};

namespace {

std::string General(double x) {
    std::string s;
    GeneralNumberText(s, x);
    return s;
}

// One basis term of the fit: x variable v (1-based) and term index t.
struct Term {
    int v, t;
};

double TermValue(const Term& term, double x) {
    switch (term.t) {
    case 0: return 1;
    case 6: return std::sqrt(std::fabs(x));
    case 7:
        if (x > 0) return std::log(x);
        // The flag makes DataRegressionFit give up before it solves anything; the 1 returned only
        // keeps the sums going until then.
        CalcError = 1;
        return 1;
    case 8: return std::exp(x);
    default: return Power(x, term.t);
    }
}

// The term in the written formula. The square root is fitted on |x|, so it
// is written on |x| too, or negative x would give ERR.
std::string TermExpression(const Term& term, const std::string& var) {
    switch (term.t) {
    case 1: return var;
    case 6: return "@SQRT(@ABS(" + var + "))";
    case 7: return "@LN(@ABS(" + var + "))";
    case 8: return "@EXP(" + var + ")";
    // Reached for the powers 2 to 5, so one digit is enough; the caller leaves out the constant.
    default: return var + "^" + char('0' + term.t);
    }
}

// "x^2" of variable 1 is "x1^2"; the constant has no variable.
std::string TermLabel(const Term& term) {
    std::string s = RegTermNames[size_t(term.t)];
    if (term.t == 0) return s;
    const size_t x = s.find('x');
    // The number goes right behind the x: "Ln(x)" of variable 2 becomes "Ln(x2)".
    return s.insert(x + 1, 1, char('0' + term.v));
}

} // namespace

void DataRegression(const TRangeRec& xRange, const TRangeRec& yRange, const TRangeRec& output) {
    if (!IsValidRange(xRange) || !IsValidRange(yRange) || !IsValidRange(output)) {
        Host().Beep(0);
        return;
    }
    if (RefuseOffSheet({xRange, yRange, output})) return;
    SaveUndo();
    const TRangeRec xr = Normalised(xRange), yr = Normalised(yRange);
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int r = xr.row1; r <= xr.row2; ++r)
        for (int c = xr.col1; c <= xr.col2; ++c) {
            const PoolRef xc = FindCell(r, c);
            // The y cell has the same offset from its range's first corner as the x cell has from
            // its own.
            const PoolRef yc = FindCell(r + yr.row1 - xr.row1, c + yr.col1 - xr.col1);
            // A pair counts only when both cells exist, so n may be smaller than the range.
            if (!xc || !yc) continue;
            const double x = CellNumber(xc), y = CellNumber(yc);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
        }
    if (n < 1) return;
    // Sums of squares about the mean, each times n. For (1,2), (2,4), (3,6) they are gx = 6, gy =
    // 24 and gxy = 12, so the slope is 2, the intercept 0 and R^2 is 1.
    const double gx = n * sxx - sx * sx, gy = n * syy - sy * sy, gxy = n * sxy - sx * sy;
    const double b = gxy / gx;
    const double a = (sy * gx - sx * gxy) / (n * gx);
    const double r = gxy / std::sqrt(gx * gy);
    const double r2 = r * r;
    const double varX = (sxx - sx * sx / n) / n, varY = (syy - sy * sy / n) / n;
    double regErr = 0, slopeErr = 0;
    // Two fitted parameters leave n - 2 degrees of freedom; with one or two points both errors
    // stay 0.
    if (n > 2) {
        // 1 - R^2 is never below 0; rounding must not make a perfect fit fail.
        regErr = std::sqrt(n * std::max(0.0, 1 - r2) * varY / (n - 2));
        slopeErr = regErr / std::sqrt(n * varX);
    }
    const std::array<double, 11> values = {a, b, r2, sxx, syy, sxy, n, varX, varY, regErr, slopeErr};
    const TRangeRec o = Normalised(output);
    for (size_t i = 0; i < values.size(); ++i) {
        // Also catches divisions by zero above. With equal x values gx is 0, and the intercept,
        // which comes first, stops the output before anything is written.
        if (!std::isfinite(values[i])) {
            ShowError("Calc Error");
            return;
        }
        PutCellText(RegStatLabels[i], o.row1 + int(i), o.col1);
        PutCellNumber(o.row1 + int(i), o.col1 + 1, values[i]);
    }
    // An intercept of 0 is left out, so the formula then starts with the slope.
    std::string formula = a != 0 ? "+" + General(a) : std::string();
    formula += "+" + General(b) + "*@X";
    formula.resize(std::min(formula.size(), size_t(MaxTextLen)));
    PutCellText("Formula:", o.row1 + 11, o.col1);
    PutCellText(formula, o.row1 + 11, o.col1 + 1);
}

void DataRegressionFit() {
    const TRangeRec& xRange = ActiveSettings.ranges[RngRegression1];
    const TRangeRec& yRange = ActiveSettings.ranges[RngRegression2];
    if (!IsValidRange(xRange) || !IsValidRange(yRange) || !IsValidRange(CurRange)) {
        Host().Beep(0);
        return;
    }
    if (RefuseOffSheet({xRange, yRange, CurRange})) return;
    SaveUndo();
    const TRangeRec xr = Normalised(xRange), yr = Normalised(yRange);
    const int xCols = RangeCols(xr);
    std::vector<Term> terms;
    bool constant = false;
    constexpr int MaskBits = 8 * sizeof(RegressionTerms[0]);
    for (int v = 1; v <= xCols && v <= MaskBits; ++v)
        for (int t = 0; t < RegressionTermCount; ++t) {
            // Each term has a mask in which bit v - 1 selects variable v: a mask of 5 uses the
            // term for variables 1 and 3.
            if (!(RegressionTerms[size_t(t)] & (1u << (v - 1)))) continue;
            // The constant is the same for each variable, and a second one would give two equal
            // columns and equations without a single solution.
            if (t == 0 && constant) continue;
            constant = constant || t == 0;
            terms.push_back({v, t});
        }
    const int n = int(terms.size());
    if (n < 1 || n > MaxFitTerms) {
        ShowError("Can not regress! Try another function");
        return;
    }
    CalcError = 0;
    bool failed = false;
    // The normal equations: M[i][j] = sum T_i T_j, M[i][n + 1] = sum T_i y.
    MatrixBuffer m;
    std::vector<double> xs(size_t(xCols) + 1), tv(size_t(n) + 1);
    // Fills xs and tv for one row; both are shared with fitAt, so their contents hold only until
    // the next call.
    auto rowTerms = [&](int r) {
        for (int v = 1; v <= xCols; ++v) xs[size_t(v)] = CellNumber(FindCell(r, xr.col1 + v - 1));
        for (int k = 1; k <= n; ++k) tv[size_t(k)] = TermValue(terms[size_t(k - 1)], xs[size_t(terms[size_t(k - 1)].v)]);
    };
    auto yAt = [&](int r) { return CellNumber(FindCell(r + yr.row1 - xr.row1, yr.col1)); };
    for (int r = xr.row1; r <= xr.row2; ++r) {
        rowTerms(r);
        const double y = yAt(r);
        for (int i = 1; i <= n; ++i) {
            // Adds up over the rows, which relies on the buffer starting at zero.
            for (int j = 1; j <= n; ++j) m(i, j) += tv[size_t(i)] * tv[size_t(j)];
            m(i, n + 1) += tv[size_t(i)] * y;
        }
    }
    for (int i = 1; i <= n && !failed; ++i)
        for (int j = 1; j <= n + 1; ++j) failed = failed || !std::isfinite(m(i, j));
    failed = failed || CalcError || !EliminateForward(m, n, n + 1) || !BackSubstitute(m, n);
    // Back substitution leaves the coefficients in column 0, where the output and fitAt read them.
    for (int k = 1; k <= n && !failed; ++k) failed = !std::isfinite(m(k, 0));
    if (failed) {
        ShowError("Can not regress! Try another function");
        return;
    }
    CalcError = 0;
    const TRangeRec o = Normalised(CurRange);
    const bool oneX = xCols == 1;
    // One X column: the formula in @X; several: a label naming the cells of the first data row.
    const size_t limit = size_t(MaxTextLen) - (oneX ? 0 : 1);
    std::string formula, var;
    bool tooLarge = false;
    for (int k = 1; k <= n; ++k) {
        const Term& term = terms[size_t(k - 1)];
        const double c = m(k, 0);
        PutCellText(TermLabel(term), o.row1 + k - 1, o.col1);
        PutCellNumber(o.row1 + k - 1, o.col1 + 1, c);
        // Once the formula is too long, the remaining coefficients are still listed.
        if (tooLarge) continue;
        // A negative coefficient brings its own sign.
        std::string part = (c >= 0 ? "+" : "") + General(c);
        if (term.t != 0) {
            if (oneX)
                var = "@X";
            else
                CellAddrShort(xr.row1, xr.col1 + term.v - 1, var);
            part += "*" + TermExpression(term, var);
        }
        if (formula.size() + part.size() > limit) {
            tooLarge = true;
            formula = "Formula too large";
        } else {
            formula += part;
        }
    }
    // Set before the formula is entered, so that @X in it stands for the x of the first data row
    // and its result can be compared with "Result:".
    XValue = CellNumber(FindCell(xr.row1, xr.col1));
    PutCellText("Formula:", o.row1 + n, o.col1);
    PutCellText(oneX || tooLarge ? formula : "'" + formula, o.row1 + n, o.col1 + 1);
    // Sums coefficient times term for one row, working the terms out again from the sheet.
    auto fitAt = [&](int r) {
        rowTerms(r);
        double s = 0;
        for (int k = 1; k <= n; ++k) s += m(k, 0) * tv[size_t(k)];
        return s;
    };
    PutCellText("Result:", o.row1 + n + 1, o.col1);
    PutCellNumber(o.row1 + n + 1, o.col1 + 1, fitAt(xr.row1));
    double mean = 0;
    const int rows = RangeRows(xr);
    for (int r = xr.row1; r <= xr.row2; ++r) mean += yAt(r);
    mean /= rows;
    double ssTot = 0, ssRes = 0;
    for (int r = xr.row1; r <= xr.row2; ++r) {
        const double y = yAt(r), fit = fitAt(r);
        ssTot += (y - mean) * (y - mean);
        ssRes += (fit - y) * (fit - y);
    }
    CalcError = 0;
    PutCellText("R^2", o.row1 + n + 2, o.col1);
    // When the y values are all equal there is no variation to explain, and 1 is written instead
    // of dividing by zero.
    PutCellNumber(o.row1 + n + 2, o.col1 + 1, ssTot == 0 ? 1 : 1 - ssRes / ssTot);
}

} // namespace krv
