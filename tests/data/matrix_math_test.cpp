// Matrix operations and the linear program.
#include <cmath>
#include <random>

#include "data/matrix_math.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

class MatrixTest : public DataToolFixture {
protected:
    using Matrix = std::vector<std::vector<double>>;
    void Put(const std::string& topLeft, const Matrix& m) {
        const auto [row, col] = At(topLeft);
        for (size_t r = 0; r < m.size(); ++r)
            for (size_t c = 0; c < m[r].size(); ++c) PutCellNumber(row + int(r), col + int(c), m[r][c]);
    }
    Matrix Get(const std::string& topLeft, int rows, int cols) {
        const auto [row, col] = At(topLeft);
        Matrix m(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) m[size_t(r)][size_t(c)] = Number(row + r, col + c);
        return m;
    }
    static void ExpectNear(const Matrix& got, const Matrix& want, double tol) {
        for (size_t r = 0; r < want.size(); ++r)
            for (size_t c = 0; c < want[r].size(); ++c) EXPECT_NEAR(got[r][c], want[r][c], tol) << r << "," << c;
    }
};

TEST_F(MatrixTest, AddAndSubtractWithEmptyCellsAsZero) {
    Put("A1", {{1, 2}, {3, 4}});
    Put("D1", {{10, 20}, {30}});
    ArrayAddSub(ArrayAdd, R("A1..B2"), R("D1..E2"), R("G1"));
    ExpectNear(Get("G1", 2, 2), {{11, 22}, {33, 4}}, 0);
    ArrayAddSub(ArraySubtract, R("A1..B2"), R("D1..E2"), R("G4"));
    ExpectNear(Get("G4", 2, 2), {{-9, -18}, {-27, 4}}, 0);
}

TEST_F(MatrixTest, MultiplyChecksShapesAndMayOverwriteAnInput) {
    Put("A1", {{1, 2, 3}, {4, 5, 6}});
    Put("E1", {{1, 0}, {0, 1}, {2, 2}});
    ArrayMultiply(R("A1..C2"), R("E1..F2"), R("H1"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Array sizes do not match"});
    EXPECT_FALSE(Exists("H1"));
    ArrayMultiply(R("A1..C2"), R("E1..F3"), R("A1"));
    ExpectNear(Get("A1", 2, 2), {{7, 8}, {16, 17}}, 0);
}

TEST_F(MatrixTest, TransposeOntoItself) {
    Put("A1", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ArrayTranspose(R("A1..C3"), R("A1"));
    ExpectNear(Get("A1", 3, 3), {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, 0);
}

TEST_F(MatrixTest, InvertSolveAndDeterminantOfSmallCases) {
    Put("A1", {{4, 7}, {2, 6}});
    ArraySolve(ArrayInvert, R("A1..B2"), R("D1"));
    ExpectNear(Get("D1", 2, 2), {{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);
    Put("A4", {{2, 1, 5, 7}, {1, 3, 10, 14}});
    ArraySolve(ArrayESolve, R("A4..D5"), R("F4"));
    ExpectNear(Get("F4", 2, 2), {{1, 1.4}, {3, 4.2}}, 1e-14);
    struct Case {
        Matrix m;
        double det;
    };
    for (const Case& c : std::vector<Case>{{{{0, 1}, {1, 0}}, -1}, {{{2, 0, 0}, {0, 3, 0}, {1, 1, 4}}, 24}, {{{1, 2}, {2, 4}}, 0}}) {
        Put("A8", c.m);
        const std::string last = std::string(1, char('A' + c.m.size() - 1)) + std::to_string(7 + c.m.size());
        ArrayDeterminant(R("A8.." + last), R("H8"));
        EXPECT_DOUBLE_EQ(Num("H8"), c.det);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MatrixTest, SingularAndOversizedAreRefused) {
    Put("A1", {{1, 2}, {2, 4}});
    ArraySolve(ArrayInvert, R("A1..B2"), R("D1"));
    ArraySolve(ArrayESolve, R("A1..B2"), R("D1"));
    TRangeRec big;
    MakeRange(big, 0, 0, 1, 30);
    ArrayDeterminant(big, R("D1"));
    ArrayLinear(big, R("D1"));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error:Unable to Solve, Determinant=0", "Error:Unable to Solve, Determinant=0",
                                                 "Error:Array size>30x30", "Error:Array size>30x30"}));
    EXPECT_FALSE(Exists("D1"));
}

TEST_F(MatrixTest, Inverse30x30TimesMatrixIsIdentity) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 30;
    Matrix a(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[size_t(i)][size_t(j)] = u(gen) + (i == j ? 8 : 0);
    Put("A1", a);
    ArraySolve(ArrayInvert, R("A1..AD30"), R("A40"));
    const Matrix inv = Get("A40", n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += inv[size_t(i)][size_t(k)] * a[size_t(k)][size_t(j)];
            EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12) << i << "," << j;
        }
    // E-solve with the right-hand side in column AE agrees with inverse x b.
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i) PutCellNumber(i, 30, b[size_t(i)] = u(gen));
    ArraySolve(ArrayESolve, R("A1..AE30"), R("AG1"));
    for (int i = 0; i < n; ++i) {
        double x = 0;
        for (int k = 0; k < n; ++k) x += inv[size_t(i)][size_t(k)] * b[size_t(k)];
        EXPECT_NEAR(Number(i, 32), x, 1e-12) << i;
    }
    ArrayDeterminant(R("A1..AD30"), R("AI1"));
    ArrayDeterminant(R("A40..AD69"), R("AI2"));
    EXPECT_NEAR(Num("AI1") * Num("AI2"), 1, 1e-10);
}

class LinearTest : public MatrixTest {};

TEST_F(LinearTest, TextbookMaximumAndMinimum) {
    struct Case {
        std::vector<std::vector<std::string>> table;
        std::string label;
        double optimum;
        std::vector<double> x;
    };
    const std::vector<Case> cases = {
        {{{"1", "0", "'LE", "4"}, {"0", "2", "'LE", "12"}, {"3", "2", "'LE", "18"}, {"3", "5", "'", "'MAX"}}, "'MAX", 36, {2, 6}},
        {{{"1", "1", "'GE", "4"}, {"1", "0", "'GE", "1"}, {"2", "3", "'", "'MIN"}}, "'MIN", 8, {4, 0}},
        {{{"1", "1", "'EQ", "4"}, {"1", "-1", "'GE", "1"}, {"2", "3", "'", "'min"}}, "'min", 8, {4, 0}},
        // A redundant equation keeps an artificial variable in the basis at zero.
        {{{"1", "1", "'EQ", "4"}, {"2", "2", "'EQ", "8"}, {"1", "0", "'", "'MIN"}}, "'MIN", 0, {0, 4}},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        Block("A1", c.table);
        const int rows = int(c.table.size());
        ArrayLinear(R("A1..D" + std::to_string(rows)), R("F1"));
        EXPECT_EQ(Contents("F1"), c.label);
        EXPECT_NEAR(Num("G1"), c.optimum, 1e-9) << c.label;
        for (size_t k = 0; k < c.x.size(); ++k) {
            EXPECT_EQ(Contents("F" + std::to_string(k + 2)), "'X" + std::to_string(k + 1));
            EXPECT_NEAR(Num("G" + std::to_string(k + 2)), c.x[k], 1e-9) << c.label << " X" << k + 1;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LinearTest, UnboundedInfeasibleAndOversizedTables) {
    Block("A1", {{"1", "-1", "'LE", "1"}, {"1", "1", "'", "'MAX"}});
    ArrayLinear(R("A1..D2"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Region & Objective Function Unbounded");
    EXPECT_FALSE(Exists("F1"));
    // X1 <= 1 and X1 >= 2 leave no point to choose.
    FreeAllCells();
    Block("A1", {{"1", "'LE", "1"}, {"1", "'GE", "2"}, {"1", "'", "'MAX"}});
    ArrayLinear(R("A1..C3"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Can Not Solve: No Feasible Solution");
    EXPECT_FALSE(Exists("F1"));
    FreeAllCells();
    Block("A1", {{"1", "1", "'EQ", "4"}, {"1", "1", "'EQ", "5"}, {"1", "1", "'", "'MIN"}});
    ArrayLinear(R("A1..D3"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Can Not Solve: No Feasible Solution");
    // 29 GE rows need 58 columns of their own beside 2 variables and the right-hand side.
    FreeAllCells();
    for (int r = 0; r < 29; ++r) Block("A" + std::to_string(r + 1), {{"1", "1", "'GE", "1"}});
    Block("A30", {{"1", "1", "'", "'MIN"}});
    ArrayLinear(R("A1..D30"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Linear table too large");
    EXPECT_FALSE(Exists("F1"));
    FreeAllCells();
    Block("A1", {{"1", "'LE"}, {"1", "'MAX"}});
    ArrayLinear(R("A1..B2"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Not a linear table");
}

TEST_F(LinearTest, CyclingTableEndsWithAMessage) {
    // A degenerate table on which the entering and leaving rules come back
    // to the same basis for ever.
    Block("A1", {{"0.25", "-8", "-1", "9", "'LE", "0"},
                 {"0.5", "-12", "-0.5", "3", "'LE", "0"},
                 {"0", "0", "1", "0", "'LE", "1"},
                 {"0.75", "-20", "0.5", "-6", "'", "'MAX"}});
    ArrayLinear(R("A1..F4"), R("H1"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Can Not Solve: Too Many Iterations"});
    EXPECT_FALSE(Exists("H1"));
}

TEST_F(MatrixTest, UndoRestoresTheOutput) {
    Put("A1", {{1, 2}, {3, 4}});
    Put("D1", {{9}});
    ArrayTranspose(R("A1..B2"), R("D1"));
    EXPECT_EQ(Num("D1"), 1);
    RestoreUndo(true);
    EXPECT_EQ(Num("D1"), 9);
    EXPECT_FALSE(Exists("E2"));
}

} // namespace
} // namespace krv::test
