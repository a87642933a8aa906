// Simple regression and curve fit, checked against independent solutions.
#include <cmath>
#include <random>

#include "data/regression.h"
#include "data_tools_fixture.h"
#include "engine/functions_user.h"

namespace krv::test {
namespace {

// Checks the straight-line regression and the multi-term curve fit by filling columns with data,
// running the tool and reading back the block of labels and values it writes. The written formula
// is tested by evaluating its cell at a chosen @X, not just by its text. Expected numbers come
// from exact data or from a separate long double solution. The curve fit takes its input from
// globals, so a test sets RegressionTerms before calling Fit, which fills in the ranges.
class RegressionTest : public DataToolFixture {
protected:
    // Element i lands in row i + 1 of the sheet. Cells below the last element are left as they
    // were.
    void Column(int col, const std::vector<double>& v) {
        for (size_t i = 0; i < v.size(); ++i) PutCellNumber(int(i), col, v[i]);
    }
    // The value of the formula cell at @X = x.
    double FormulaAt(const std::string& addr, double x) {
        // @X reads this global, so it has to be set before the cell is evaluated; the result is
        // then read from the cell itself.
        XValue = x;
        EvaluateCell(CellAt(addr));
        return CellNumber(CellAt(addr));
    }
};

TEST_F(RegressionTest, StraightLineStatistics) {
    Column(0, {1, 2, 3, 4, 5});
    Column(1, {3, 5, 7, 9, 11});
    DataRegression(R("A1..A5"), R("B1..B5"), R("D1"));
    // Both sigma values are mean squared deviations divided by the count, not by the count less
    // one: for x, (4 + 1 + 0 + 1 + 4) / 5 = 2, and for y, 40 / 5 = 8.
    const std::vector<std::pair<std::string, double>> want = {
        {"'Intercept", 1}, {"'Slope", 2}, {"'R^2", 1}, {"'Sum x^2", 55}, {"'Sum y^2", 285}, {"'Sum x*y", 125},
        {"'Count", 5}, {"'Sigma x^2", 2}, {"'Sigma y^2", 8}, {"'RegErr", 0}, {"'SlopeErr", 0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(Contents("D" + std::to_string(i + 1)), want[i].first);
        EXPECT_DOUBLE_EQ(Num("E" + std::to_string(i + 1)), want[i].second) << want[i].first;
    }
    EXPECT_EQ(Contents("D12"), "'Formula:");
    EXPECT_EQ(Contents("E12"), "+1+2*@X");
    EXPECT_EQ(FormulaAt("E12", 10), 21);
}

TEST_F(RegressionTest, WrittenFormulaGivesTheLineWhateverItsSigns) {
    struct Case {
        double a, b;
        const char* text; // "" when only the value is checked
    };
    // The cases cover an intercept of zero, which is left out of the text, negative signs in
    // either place, and sizes far enough apart to strain the number format.
    for (const Case& c : std::vector<Case>{{0, 2, "+2*@X"}, {-1, 2, ""}, {3, -0.5, ""}, {-2, -4, ""}, {1e-7, 3e8, ""}}) {
        // Without this, an E12 left by the previous case could pass for the new result.
        FreeAllCells();
        Column(0, {1, 2, 4});
        Column(1, {c.a + c.b, c.a + 2 * c.b, c.a + 4 * c.b});
        DataRegression(R("A1..A3"), R("B1..B3"), R("D1"));
        if (*c.text) {
            EXPECT_EQ(Contents("E12"), c.text);
        }
        EXPECT_TRUE(IsFormulaCell(CellAt("E12"))) << c.a << " " << c.b;
        // The tolerance is relative because the results run from -42 to about 3e9. None of the
        // cases gives 0 at x = 10, which would leave no tolerance.
        EXPECT_NEAR(FormulaAt("E12", 10), c.a + 10 * c.b, 1e-9 * std::fabs(c.a + 10 * c.b)) << c.a << " " << c.b;
    }
    EXPECT_TRUE(Boxes().empty());
}

// A line through two points leaves 2 - 2 = 0 degrees of freedom, so the error terms have nothing
// to be divided by and are expected as 0.
TEST_F(RegressionTest, TwoPairsHaveNoErrorTerms) {
    Column(0, {1, 2});
    Column(1, {2, 5});
    DataRegression(R("A1..A2"), R("B1..B2"), R("D1"));
    EXPECT_EQ(Num("E7"), 2);
    EXPECT_EQ(Num("E10"), 0);
    EXPECT_EQ(Num("E11"), 0);
}

TEST_F(RegressionTest, NoisyLineMatchesTheClosedForm) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<double> xs, ys;
    for (int i = 0; i < 40; ++i) {
        xs.push_back(i * 0.37 - 3);
        ys.push_back(1.7 - 0.8 * xs.back() + noise(gen));
    }
    Column(0, xs);
    Column(1, ys);
    DataRegression(R("A1..A40"), R("B1..B40"), R("D1"));
    // The expected values use deviations from the means, which lose less precision than
    // differences of large raw sums. They are computed from the same noisy data, so the test
    // doesn't depend on which random numbers the library yields.
    long double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= xs.size();
    my /= ys.size();
    long double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
    }
    // The slope is Sxy / Sxx, and the intercept makes the line pass through the point of the two
    // means.
    const double b = double(sxy / sxx), a = double(my - b * mx);
    EXPECT_NEAR(Num("E1"), a, 1e-10 * std::fabs(a));
    EXPECT_NEAR(Num("E2"), b, 1e-10 * std::fabs(b));
    EXPECT_NEAR(Num("E3"), double(sxy * sxy / (sxx * syy)), 1e-10);
    EXPECT_NEAR(FormulaAt("E12", 2.5), a + b * 2.5, 1e-12);
}

TEST_F(RegressionTest, FailuresAndEmptyRanges) {
    // With every x equal, the spread of x is 0 and no slope exists.
    Column(0, {2, 2, 2});
    Column(1, {1, 2, 3});
    DataRegression(R("A1..A3"), R("B1..B3"), R("D1"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Calc Error"});
    EXPECT_FALSE(Exists("E1"));
    EXPECT_FALSE(Exists("E12"));
    DataRegression(TRangeRec{}, R("B1..B3"), R("D1"));
    EXPECT_EQ(tools.beeps, 2); // the error box's and the refusal's
    DataRegression(R("F1..F3"), R("G1..G3"), R("D1"));
    // D1 is the output corner of all three calls, so its absence shows that none of them left even
    // a label behind.
    EXPECT_FALSE(Exists("D1"));
}

class CurveFitTest : public RegressionTest {
protected:
    // DataRegressionFit has no parameters: the x range, the y range and the output corner all
    // reach it through these globals.
    void Fit(const std::string& x, const std::string& y, const std::string& out) {
        ActiveSettings.ranges[RngRegression1] = R(x);
        ActiveSettings.ranges[RngRegression2] = R(y);
        CurRange = R(out);
        DataRegressionFit();
    }
};

TEST_F(CurveFitTest, QuadraticThroughKnownPoints) {
    // The position selects the kind of term, here constant, x and x squared. Each value is a bit
    // mask of the x columns that get the term, so 1 means the first column only.
    RegressionTerms = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::vector<double> xs, ys;
    for (int i = -3; i <= 5; ++i) {
        xs.push_back(i);
        ys.push_back(2 - 3 * i + 0.5 * i * i);
    }
    Column(0, xs);
    Column(1, ys);
    Fit("A1..A9", "B1..B9", "D1");
    EXPECT_EQ(Contents("D1"), "'Const");
    EXPECT_EQ(Contents("D2"), "'x1");
    EXPECT_EQ(Contents("D3"), "'x1^2");
    EXPECT_NEAR(Num("E1"), 2, 1e-12);
    EXPECT_NEAR(Num("E2"), -3, 1e-12);
    EXPECT_NEAR(Num("E3"), 0.5, 1e-12);
    EXPECT_EQ(Contents("D4"), "'Formula:");
    EXPECT_NEAR(FormulaAt("E4", 7), 2 - 21 + 24.5, 1e-10);
    EXPECT_EQ(Contents("D5"), "'Result:");
    // The result row holds the fitted value for the first data row: at x = -3 that is 2 + 9 + 4.5
    // = 15.5.
    EXPECT_NEAR(Num("E5"), ys[0], 1e-10);
    EXPECT_EQ(Contents("D6"), "'R^2");
    EXPECT_NEAR(Num("E6"), 1, 1e-12);
}

TEST_F(CurveFitTest, NoisyQuadraticMatchesAnIndependentSolution) {
    RegressionTerms = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> xs, ys;
    for (int i = 0; i < 50; ++i) {
        xs.push_back(i * 0.2);
        ys.push_back(1 + 0.3 * xs.back() - 0.7 * xs.back() * xs.back() + noise(gen));
    }
    Column(0, xs);
    Column(1, ys);
    Fit("A1..A50", "B1..B50", "D1");
    // Least squares by Cramer's rule on the 3 x 3 normal equations, in long double.
    long double s[5] = {}, t[3] = {};
    // s[k] gathers the sum of x^k and t[k] the sum of y * x^k. Powers up to 4 are needed because
    // the matrix entry at i, j is s[i + j].
    for (size_t i = 0; i < xs.size(); ++i) {
        long double p = 1;
        for (int k = 0; k < 5; ++k, p *= xs[i]) s[k] += p;
        t[0] += ys[i];
        t[1] += ys[i] * xs[i];
        t[2] += ys[i] * xs[i] * xs[i];
    }
    auto det = [](long double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    long double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    const long double d = det(m);
    for (int k = 0; k < 3; ++k) {
        // For coefficient k, column k of the matrix is replaced by the right-hand side; the ratio
        // of the determinants is the coefficient.
        long double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? t[i] : m[i][j];
        const double c = double(det(mk) / d);
        EXPECT_NEAR(Num("E" + std::to_string(k + 1)), c, 1e-10 * std::fabs(c)) << k;
    }
}

TEST_F(CurveFitTest, SquareRootTermFormulaWorksForNegativeX) {
    RegressionTerms = {1, 0, 0, 0, 0, 0, 1, 0, 0};
    std::vector<double> xs, ys;
    for (int i = -4; i <= 4; ++i) {
        xs.push_back(i);
        ys.push_back(1 + 2 * std::sqrt(std::fabs(double(i))));
    }
    Column(0, xs);
    Column(1, ys);
    Fit("A1..A9", "B1..B9", "D1");
    // The hex escape ends before the x, which is not a hex digit, so the label is that one byte
    // followed by x1.
    EXPECT_EQ(Contents("D2"), "'\xFBx1");
    // The term takes the root of the absolute value: 1 + 2 * sqrt(9) = 7 at x = -9. The cell keeps
    // this evaluation, so the error check below applies to a negative x.
    EXPECT_NEAR(FormulaAt("E3", -9), 7, 1e-10);
    EXPECT_FALSE(KindHasError(Cell(CellAt("E3"))->kind));
}

TEST_F(CurveFitTest, LogarithmOfZeroCannotRegress) {
    RegressionTerms = {1, 0, 0, 0, 0, 0, 0, 1, 0};
    // One zero is enough to refuse the whole fit, though the other two rows have usable
    // logarithms.
    Column(0, {0, 1, 2});
    Column(1, {1, 2, 3});
    Fit("A1..A3", "B1..B3", "D1");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Can not regress! Try another function"});
    EXPECT_FALSE(Exists("D1"));
}

TEST_F(CurveFitTest, SingularSystemAndTooManyTermsCannotRegress) {
    RegressionTerms = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    // A constant x column is just twice the column of the constant term, so the normal equations
    // have no unique solution.
    Column(0, {2, 2, 2});
    Column(1, {1, 2, 3});
    Fit("A1..A3", "B1..B3", "D1");
    RegressionTerms = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}; // 1 + 3 x 8 terms over 8 columns
    Fit("A1..H3", "I1..I3", "D1");
    EXPECT_EQ(Boxes().size(), 2u);
    for (const std::string& b : Boxes()) EXPECT_EQ(b, "Error:Can not regress! Try another function");
    // D1 also lies inside the x range of the second fit, so this shows that the refusal wrote
    // nothing over its input.
    EXPECT_FALSE(Exists("D1"));
}

TEST_F(CurveFitTest, SeveralXColumnsWriteALabelNamingTheFirstRow) {
    // The mask 3 has bits 1 and 2 set, giving a linear term to both x columns. The data follow 2 +
    // x1 + 3 * x2 exactly, for example 2 + 3 + 3 * 4 = 17 in the last row.
    RegressionTerms = {1, 3, 0, 0, 0, 0, 0, 0, 0};
    Block("A2", {{"1", "1", "6"}, {"2", "1", "7"}, {"1", "2", "9"}, {"3", "4", "17"}});
    Fit("A2..B5", "C2..C5", "E1");
    EXPECT_EQ(Contents("E3"), "'x2");
    EXPECT_NEAR(Num("F1"), 2, 1e-12);
    EXPECT_NEAR(Num("F2"), 1, 1e-12);
    EXPECT_NEAR(Num("F3"), 3, 1e-12);
    const std::string f = Contents("F4");
    // @X can stand for one variable only, so with two the formula is written as text that names
    // the cells of the first data row, here row 2.
    EXPECT_EQ(f.substr(0, 1), "'");
    EXPECT_NE(f.find("*A2"), std::string::npos) << f;
    EXPECT_NE(f.find("*B2"), std::string::npos) << f;
}

TEST_F(CurveFitTest, LongFormulaBecomesFormulaTooLarge) {
    RegressionTerms = {1, 7, 7, 7, 7, 7, 7, 0, 0};
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(1, 2);
    // The fourth column is y. Forty rows of random values are ample for 19 unknowns and keep the
    // terms independent enough to solve.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 4; ++c) PutCellNumber(r, c, u(gen));
    Fit("A1..C40", "D1..D40", "F1");
    EXPECT_TRUE(Boxes().empty());
    // The constant and six terms of each of three variables.
    EXPECT_EQ(Contents("F20"), "'Formula:");
    EXPECT_EQ(Contents("G20"), "'Formula too large");
    // Row 19 is the last of the 1 + 6 * 3 coefficients. It must still be written as a number when
    // only the formula text fails to fit.
    EXPECT_TRUE(IsValueCell(CellAt("G19")));
}

} // namespace
} // namespace krv::test
