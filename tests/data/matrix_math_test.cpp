// Matrix operations and the linear program.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>

#include "data/matrix_math.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

// Runs array commands (sum, product, transpose, inverse, solve, determinant and linear program) on
// ranges of a sheet and compares the cells they write with results worked out beforehand. A test
// writes its input with Put, passes the input ranges and the top-left output cell to a command,
// then reads the output back with Get or Num. Refusals are read from Boxes, which gathers the
// messages in order of arrival, and from the absence of the first output cell. The linear program
// tests share these helpers through a derived fixture, and their largest table of cases checks the
// written solution against its own constraints.
class MatrixTest : public DataToolFixture {
protected:
    using Matrix = std::vector<std::vector<double>>;
    // Writes just the elements that are listed, so rows may differ in length and a short row
    // leaves its remaining cells as they were. This overload hides the fixture's own Put for text,
    // which has to be called with its class name from here on.
    void Put(const std::string& topLeft, const Matrix& m) {
        const auto [row, col] = At(topLeft);
        for (size_t r = 0; r < m.size(); ++r)
            for (size_t c = 0; c < m[r].size(); ++c) PutCellNumber(row + int(r), col + int(c), m[r][c]);
    }
    // Builds a full rows x cols matrix from Number, so it gives no sign of whether a cell exists;
    // tests that care about that ask Exists.
    Matrix Get(const std::string& topLeft, int rows, int cols) {
        const auto [row, col] = At(topLeft);
        Matrix m(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) m[size_t(r)][size_t(c)] = Number(row + r, col + c);
        return m;
    }
    // The loops follow the shape of want, so got must be at least that large or the indexing runs
    // past its end. A tolerance of 0 asks for exact equality, which suits small integers.
    static void ExpectNear(const Matrix& got, const Matrix& want, double tol) {
        for (size_t r = 0; r < want.size(); ++r)
            for (size_t c = 0; c < want[r].size(); ++c) EXPECT_NEAR(got[r][c], want[r][c], tol) << r << "," << c;
    }
};

TEST_F(MatrixTest, AddAndSubtractWithEmptyCellsAsZero) {
    Put("A1", {{1, 2}, {3, 4}});
    // The second row has one value, so E2 gets no cell. The sum and the difference there must both
    // be 4, from 4 + 0 and 4 - 0.
    Put("D1", {{10, 20}, {30}});
    ArrayAddSub(ArrayAdd, R("A1..B2"), R("D1..E2"), R("G1"));
    ExpectNear(Get("G1", 2, 2), {{11, 22}, {33, 4}}, 0);
    ArrayAddSub(ArraySubtract, R("A1..B2"), R("D1..E2"), R("G4"));
    ExpectNear(Get("G4", 2, 2), {{-9, -18}, {-27, 4}}, 0);
}

TEST_F(MatrixTest, MultiplyChecksShapesAndMayOverwriteAnInput) {
    Put("A1", {{1, 2, 3}, {4, 5, 6}});
    Put("E1", {{1, 0}, {0, 1}, {2, 2}});
    // A 2x3 range times a 2x2 range: 3 columns on the left do not meet 2 rows on the right, so
    // there is a message and no output.
    ArrayMultiply(R("A1..C2"), R("E1..F2"), R("H1"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Array sizes do not match"});
    EXPECT_FALSE(Exists("H1"));
    // With E1..F3 the shapes fit, 2x3 times 3x2, and the output corner is the left operand's own
    // A1. The first result is 1*1 + 2*0 + 3*2 = 7 and the last is 4*0 + 5*1 + 6*2 = 17.
    ArrayMultiply(R("A1..C2"), R("E1..F3"), R("A1"));
    ExpectNear(Get("A1", 2, 2), {{7, 8}, {16, 17}}, 0);
}

TEST_F(MatrixTest, TransposeOntoItself) {
    Put("A1", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // Source and output are the same cells, so the source has to be read before it is overwritten.
    // Written cell by cell in place, B1 would take the 4 from A2, and A2 would then read that 4
    // back instead of the 2 it needs.
    ArrayTranspose(R("A1..C3"), R("A1"));
    ExpectNear(Get("A1", 3, 3), {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, 0);
}

TEST_F(MatrixTest, InvertSolveAndDeterminantOfSmallCases) {
    Put("A1", {{4, 7}, {2, 6}});
    // The determinant is 4*6 - 7*2 = 10, so the inverse is {6, -7; -2, 4} divided by 10.
    ArraySolve(ArrayInvert, R("A1..B2"), R("D1"));
    ExpectNear(Get("D1", 2, 2), {{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);
    // Two rows and four columns: the left 2x2 block holds the coefficients and the other two
    // columns are separate right-hand sides, solved in one call. For the first, 2x + y = 5 and x +
    // 3y = 10 give x = 1 and y = 3; for the second, 7 and 14 give 1.4 and 4.2.
    Put("A4", {{2, 1, 5, 7}, {1, 3, 10, 14}});
    ArraySolve(ArrayESolve, R("A4..D5"), R("F4"));
    ExpectNear(Get("F4", 2, 2), {{1, 1.4}, {3, 4.2}}, 1e-14);
    struct Case {
        Matrix m;
        double det;
    };
    // The first matrix has a zero in its top-left corner, so elimination cannot start without
    // exchanging rows, and the exchange must show in the sign: -1. The second is lower triangular,
    // 2*3*4 = 24. The third has proportional rows and gives 0.
    for (const Case& c : std::vector<Case>{{{{0, 1}, {1, 0}}, -1}, {{{2, 0, 0}, {0, 3, 0}, {1, 1, 4}}, 24}, {{{1, 2}, {2, 4}}, 0}}) {
        Put("A8", c.m);
        // Address of the bottom-right cell of a square matrix starting at A8. For size 3 the
        // column is 'A' + 2 = C and the row 7 + 3 = 10, so the range is A8..C10, and larger
        // matrices left by an earlier case stay outside it.
        const std::string last = std::string(1, char('A' + c.m.size() - 1)) + std::to_string(7 + c.m.size());
        ArrayDeterminant(R("A8.." + last), R("H8"));
        EXPECT_DOUBLE_EQ(Num("H8"), c.det);
    }
    // A determinant of 0 is an ordinary result here and brings no message, whereas inverting or
    // solving with such a matrix is refused.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MatrixTest, SingularAndOversizedAreRefused) {
    // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0.
    Put("A1", {{1, 2}, {2, 4}});
    ArraySolve(ArrayInvert, R("A1..B2"), R("D1"));
    ArraySolve(ArrayESolve, R("A1..B2"), R("D1"));
    TRangeRec big;
    // The arguments are first column, first row, last column, last row, counted from 0. Rows 0 to
    // 30 make 31, one more than the limit, while the two columns are well within it.
    MakeRange(big, 0, 0, 1, 30);
    ArrayDeterminant(big, R("D1"));
    ArrayLinear(big, R("D1"));
    // The messages are compared as a whole list, so this also checks that every one of the four
    // calls reported exactly once and in order.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error:Unable to Solve, Determinant=0", "Error:Unable to Solve, Determinant=0",
                                                 "Error:Array size>30x30", "Error:Array size>30x30"}));
    EXPECT_FALSE(Exists("D1"));
}

TEST_F(MatrixTest, Inverse30x30TimesMatrixIsIdentity) {
    // The fixed seed makes the engine give the same sequence on every run, so a failure can be
    // repeated. The values the distribution makes from it may still differ between standard
    // libraries.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 30;
    Matrix a(n, std::vector<double>(n));
    // Entries lie between -1 and 1, and the 8 added on the diagonal makes a nearly singular matrix
    // very unlikely, which the tight tolerances below depend on.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[size_t(i)][size_t(j)] = u(gen) + (i == j ? 8 : 0);
    Put("A1", a);
    // A to AD are 30 columns, the largest size accepted. The inverse goes to rows 40 to 69, clear
    // of the input, because both are used again below.
    ArraySolve(ArrayInvert, R("A1..AD30"), R("A40"));
    const Matrix inv = Get("A40", n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            // Element (i, j) of inverse x matrix, summed here from the inverse read off the sheet
            // and the matrix kept in memory, so the check does not lean on ArrayMultiply.
            for (int k = 0; k < n; ++k) s += inv[size_t(i)][size_t(k)] * a[size_t(k)][size_t(j)];
            EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12) << i << "," << j;
        }
    // E-solve with the right-hand side in column AE agrees with inverse x b.
    std::vector<double> b(n);
    // The assignment inside the argument stores the random value in b and hands the same value to
    // the cell. Column 30, counted from 0, is AE, directly to the right of the matrix.
    for (int i = 0; i < n; ++i) PutCellNumber(i, 30, b[size_t(i)] = u(gen));
    // The range is one column wider than it is high, and that extra column is the right-hand side.
    // The solution goes to AG, which is column 32 in the loop below.
    ArraySolve(ArrayESolve, R("A1..AE30"), R("AG1"));
    for (int i = 0; i < n; ++i) {
        double x = 0;
        // Row i of the inverse times b, the same unknown reached by another route.
        for (int k = 0; k < n; ++k) x += inv[size_t(i)][size_t(k)] * b[size_t(k)];
        EXPECT_NEAR(Number(i, 32), x, 1e-12) << i;
    }
    ArrayDeterminant(R("A1..AD30"), R("AI1"));
    ArrayDeterminant(R("A40..AD69"), R("AI2"));
    // The determinants of a matrix and its inverse multiply to 1. The bound is looser than above
    // because rounding from 30 pivots on either side, and from the inverse itself, goes into the
    // product.
    EXPECT_NEAR(Num("AI1") * Num("AI2"), 1, 1e-10);
}

// Adds nothing to the fixture; it gives the linear program tests a suite name of their own, so
// they can be filtered and reported apart.
class LinearTest : public MatrixTest {};

TEST_F(LinearTest, TextbookMaximumAndMinimum) {
    struct Case {
        std::vector<std::vector<std::string>> table;
        std::string label;
        double optimum;
        std::vector<double> x;
    };
    // Each constraint row holds two coefficients, a type and a right-hand side. The last row is
    // the objective, with an empty label in the type column and MAX or MIN in the last. In the
    // first case X = (2, 6) meets 2*6 <= 12 and 3*2 + 2*6 <= 18 exactly and gives 3*2 + 5*6 = 36.
    // The lower-case 'min shows that the word is accepted in either case.
    const std::vector<Case> cases = {
        {{{"1", "0", "'LE", "4"}, {"0", "2", "'LE", "12"}, {"3", "2", "'LE", "18"}, {"3", "5", "'", "'MAX"}}, "'MAX", 36, {2, 6}},
        {{{"1", "1", "'GE", "4"}, {"1", "0", "'GE", "1"}, {"2", "3", "'", "'MIN"}}, "'MIN", 8, {4, 0}},
        {{{"1", "1", "'EQ", "4"}, {"1", "-1", "'GE", "1"}, {"2", "3", "'", "'min"}}, "'min", 8, {4, 0}},
        // A redundant equation keeps an artificial variable in the basis at zero.
        {{{"1", "1", "'EQ", "4"}, {"2", "2", "'EQ", "8"}, {"1", "0", "'", "'MIN"}}, "'MIN", 0, {0, 4}},
    };
    for (const Case& c : cases) {
        // The tables differ in height, so rows of a taller one would otherwise remain below the
        // next.
        FreeAllCells();
        Block("A1", c.table);
        const int rows = int(c.table.size());
        // Two variables, the type and the right-hand side always fill A to D here; just the number
        // of rows varies.
        ArrayLinear(R("A1..D" + std::to_string(rows)), R("F1"));
        // The output is two columns wide. Its first row repeats the objective's word as it was
        // typed, lower case included, beside the optimum; the variables follow, one to a row.
        EXPECT_EQ(Contents("F1"), c.label);
        EXPECT_NEAR(Num("G1"), c.optimum, 1e-9) << c.label;
        for (size_t k = 0; k < c.x.size(); ++k) {
            // X1 stands in row 2, below the optimum, so index k is found in row k + 2 under the
            // label X(k + 1).
            EXPECT_EQ(Contents("F" + std::to_string(k + 2)), "'X" + std::to_string(k + 1));
            EXPECT_NEAR(Num("G" + std::to_string(k + 2)), c.x[k], 1e-9) << c.label << " X" << k + 1;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// Linear programs with the optimum of an outside solver (scipy's linprog,
// confirmed in exact rationals by the vertices or by the solver's basis).
// The X written must meet every constraint and give the optimum written, to
// the precision of doubles.
TEST_F(LinearTest, OptimaOfAnOutsideSolver) {
    // The message texts without the "Error:" in front, which is added where they are compared.
    const char* const Infeasible = "Can Not Solve: No Feasible Solution";
    const char* const Unbounded = "Region & Objective Function Unbounded";
    struct Case {
        // Rows split by "/": the coefficients, the type and the right-hand
        // side; the objective last, ending in MIN or MAX.
        const char* program;
        // Not looked at when a refusal is expected; those cases carry 0 as a filler.
        double optimum;
        // Null, the default, means that a solution must be written.
        const char* refusal = nullptr;
    };
    // "7 GE 58 / 2 OBJ MIN" reads 7*X1 >= 58, minimise 2*X1, so X1 = 58/7 and the optimum is 116/7
    // = 16.571428571428573. The columns of a row are the coefficients, the type and the right-hand
    // side; in the objective row OBJ fills the type column and MIN or MAX the last one.
    const Case cases[] = {
        // Alternate optima: the X written must reach the optimum written.
        {"1 1 LE 1 / 1 1 LE 2 / 1 1 OBJ MAX", 1},
        // A negative right-hand side: zero is not a point of the region.
        {"1 -1 LE -2 / -1 -1 OBJ MAX", -2},
        // A big M in the objective's digits rounds them away.
        {"7 GE 58 / 2 OBJ MIN", 16.571428571428573},
        {"1 0 0 LE 5 / 4 1 0 LE 25 / 8 4 1 LE 125 / 4 2 1 OBJ MAX", 125},
        {"0.1 0.2 GE 0.3 / 0.7 0.3 GE 1.1 / 0.3 0.9 OBJ MIN", 0.9},
        {"1000000 1 GE 3 / 0.001 1 GE 2 / 1 1 OBJ MIN", 2.000000999000001},
        {"3 0 GE 1e-6 / 1e-9 1 LE 1000000 / 1 1 OBJ MIN", 3.3333333333333335e-07},
        {"123456.789 1 LE 987654.321 / 1 3 GE 17.25 / 0.5 0.25 OBJ MAX", 246913.58025},
        {"1.5 2.25 3.125 LE 100.5 / 0.3 -0.7 1.9 GE 3.3 / 2.2 1.1 0.6 EQ 20.2 / 4.4 3.3 -2.2 OBJ MAX", 39.38},
        {"1 1 1 GE 1 / 1 1 1 GE 1 / 1 1 1 LE 1 / 1 2 3 OBJ MIN", 1},
        {"0 0 GE 0 / 0 0 LE 5 / 1 1 OBJ MIN", 0},
        // Scales far from 1, by exact enumeration of the vertices (the
        // outside solver's absolute tolerances lose these).
        {"0.5 LE 1 / 1e12 OBJ MAX", 2e12},
        {"2e-13 1e-13 LE 4e-13 / 1 1 OBJ MAX", 4},
        {"1e-14 1 GE 3e-14 / 1 1e14 OBJ MIN", 3},
        // Pivots whose rounding piles up in the tableau's right-hand side.
        {"-1 0.5 5 0.5 GE 0 / 0 4 -0.25 -2 EQ 0 / -1 1 -2 -0.25 LE 13 / 1 -2 0 5 EQ 2 / "
         "-2 2 0.5 -0.25 GE -4 / -1 0.5 -0.25 5 GE 0 / 0.5 2 -1 -2 OBJ MIN",
         -44},
        // Random programs with small integers: ties, alternate optima, negative
        // right-hand sides, empty regions and unbounded objectives.
        {"1 1 0 GE 3 / 4 -2 3 EQ 8 / 2 5 0 LE 10 / -2 1 -1 OBJ MIN", -4},
        {"2 4 GE 0 / -1 2 LE 13 / 0 0 OBJ MAX", 0},
        {"3 1 -2 GE 1 / 4 1 0 GE 14 / 2 0 0 LE 9 / -1 0 2 LE 15 / -2 -1 2 OBJ MAX", 3.5},
        {"3 2 2 1 GE 1 / 1 1 1 1 LE 12 / 1 3 0 -1 LE 1 / 4 4 1 0 EQ 8 / 0 1 0 4 OBJ MIN", 0},
        {"3 -2 4 GE -1 / 0 0 5 GE 8 / 1 -2 5 GE -1 / -2 -1 0 LE -2 / 3 -1 3 LE 8 / 0 0 1 OBJ MIN", 1.6},
        {"0 -1 -2 0 LE 2 / 4 1 1 1 GE 5 / 0 5 -2 4 LE 9 / 4 0 3 4 LE 7 / 4 2 1 -2 OBJ MIN", 3},
        {"-2 5 5 LE 2 / 0 3 1 LE 6 / 1 0 0 OBJ MIN", 0},
        {"-2 -2 0 5 EQ 6 / 0 0 2 3 GE 1 / 0 4 -1 1 GE -1 / 3 1 1 1 LE 2 / -1 0 0 0 OBJ MAX", 0},
        {"1 1 GE 6 / -2 0 LE -5 / 3 3 OBJ MIN", 18},
        {"2 -1 0 5 LE 15 / 0 1 1 -2 GE 12 / 3 1 2 -2 OBJ MIN", 12},
        {"0 0 4 GE 4 / 3 3 5 GE 12 / -2 0 0 LE 9 / 0 0 2 EQ 12 / -2 2 -1 EQ 5 / 0 4 -1 OBJ MIN", 16},
        {"2 5 1 0 GE 1 / 0 1 2 0 LE 0 / 2 2 4 1 LE 8 / 4 1 2 3 LE 2 / 0 0 0 4 GE 0 / 4 2 4 1 OBJ MAX", 2},
        {"2 3 3 GE 4 / 1 0 2 LE 5 / 1 0 -1 OBJ MAX", 5},
        {"5 0 3 GE 2 / 0 2 0 LE 15 / 2 1 1 LE 7 / 4 3 1 LE 7 / 0 -1 4 GE 0 / 1 0 -2 OBJ MAX", 1.75},
        {"0 1 LE 12 / 0 2 LE 14 / 3 -2 OBJ MIN", -14},
        {"-1 3 EQ 6 / 1 0 LE 10 / 0 1 GE 0 / 2 1 LE 8 / 2 3 OBJ MAX", 13.714285714285714},
        {"1 -1 EQ 6 / 1 0 GE -1 / -1 0 LE 6 / 5 3 GE -1 / 1 0 OBJ MIN", 6},
        {"-1 0 5 5 LE 10 / 1 1 3 2 LE 10 / 1 0 0 -1 GE 0 / 3 1 0 4 OBJ MAX", 30},
        {"5 4 -2 1 LE -6 / 0 0 4 0 GE -1 / 1 1 0 0 LE 13 / 4 1 1 -1 LE 10 / 5 4 -1 5 LE 10 / 3 1 3 0 OBJ MAX", 45},
        {"4 2 -2 LE -2 / 2 5 -1 LE 1 / -1 5 5 EQ 14 / -2 2 2 OBJ MIN", 4},
        {"3 -1 1 1 LE -1 / 1 1 1 0 GE 12 / 1 2 2 0 LE 7 / 4 3 5 5 LE -2 / 4 5 0 -2 EQ 11 / -2 -2 -2 -2 OBJ MIN", 0, Infeasible},
        {"0 1 0 LE 8 / 1 0 3 GE -5 / 0 0 5 LE 11 / 0 3 5 LE -4 / 1 5 -1 LE 14 / 3 -1 -1 OBJ MAX", 0, Infeasible},
        {"-2 -2 GE 9 / 2 0 LE -3 / -1 3 OBJ MAX", 0, Infeasible},
        {"4 0 1 4 LE -2 / 4 0 4 2 EQ -4 / 2 4 3 1 LE 1 / -1 2 2 2 OBJ MAX", 0, Infeasible},
        {"1 4 -2 3 EQ -6 / 0 2 -2 2 LE 13 / 3 -2 3 3 LE 1 / 1 2 4 2 OBJ MAX", 0, Infeasible},
        {"1 5 0 5 GE 6 / 0 1 0 4 LE 3 / -2 1 1 3 OBJ MIN", 0, Unbounded},
        {"3 0 GE -4 / 5 0 GE 0 / -2 4 GE 4 / 4 4 OBJ MAX", 0, Unbounded},
        {"-2 0 1 2 LE 1 / -1 -1 -2 0 LE 8 / -2 3 1 -2 OBJ MAX", 0, Unbounded},
        {"0 4 -2 GE -6 / 0 -2 3 GE 10 / 2 3 4 OBJ MAX", 0, Unbounded},
        {"4 2 4 1 GE -2 / -1 0 -1 -2 LE -4 / 1 -1 0 1 EQ 3 / 1 1 -1 1 OBJ MAX", 0, Unbounded},
        {"-1 0 0 GE -3 / 3 5 0 GE 0 / 0 0 -1 GE -4 / 2 1 -2 OBJ MIN", -8},
        {"5 -2 EQ -2 / 5 5 GE 15 / 3 1 GE 11 / 1 0 OBJ MIN", 1.8181818181818181},
        {"4 1 -1 1 LE -6 / 2 1 2 4 LE 12 / -1 3 -2 1 OBJ MIN", -12},
        {"-2 0 4 GE -4 / 4 0 -2 LE -4 / 3 2 2 OBJ MIN", 4},
        {"1 -2 -2 -1 LE -1 / 0 -2 -2 -1 LE -2 / -1 3 -1 3 LE 4 / 0 3 3 -1 LE 0 / 0 3 3 -1 OBJ MIN", -1.2857142857142858},
        {"1 5 LE 4 / 3 -2 LE 13 / 0 4 LE 6 / 1 1 GE -4 / 0 4 OBJ MAX", 3.2},
        // Decimal data up to 10 variables and 29 constraints.
        {"-1.27 -1.90 3.92 1.66 -1.79 -1.90 LE 25.482 / "
         "0.93 4.40 3.74 7.78 0.01 2.31 LE 10.508 / "
         "4.11 2.98 1.65 2.47 -1.82 0.04 GE 1.089 / "
         "0.03 0.47 1.35 6.87 -1.35 1.45 GE 4.509 / "
         "7.16 -0.35 -1.53 1.15 1.79 4.48 LE 8.015 / "
         "0.51 0.04 -1.37 -1.41 6.01 -1.04 GE 9.289 / "
         "1.15 0.77 2.65 0.74 -1.65 0.77 LE 16.175 / "
         "1.93 6.41 8.15 7.54 2.21 5.47 LE 22.696 / "
         "0.69 7.13 7.65 8.02 4.65 -0.75 LE 45.240 / "
         "2.80 1.05 1.34 8.69 1.69 7.15 LE 24.662 / "
         "0.52 0.96 1.71 -2.83 -1.73 -1.32 OBJ MIN", -7.039224516297672},
        {"5.00 -0.51 4.56 7.73 8.71 2.84 LE 31.366 / "
         "7.14 -0.10 3.85 8.08 0.46 -1.31 LE 15.821 / "
         "4.34 3.69 0.87 2.38 3.98 1.87 GE 20.055 / "
         "2.44 3.81 3.12 -1.03 6.36 4.19 LE 53.612 / "
         "0.29 -1.72 -1.43 1.49 0.41 2.37 LE 42.331 / "
         "4.53 7.15 7.67 -1.29 5.58 -0.56 LE 30.485 / "
         "3.99 4.51 0.39 1.35 2.18 1.30 GE -3.513 / "
         "4.27 0.10 3.73 3.87 -0.21 -1.03 LE 5.706 / "
         "5.24 2.43 1.11 -0.34 -0.91 8.41 GE 33.165 / "
         "3.22 -0.07 7.01 4.23 6.94 8.29 GE 21.311 / "
         "-0.76 -1.73 2.06 1.94 3.60 1.33 OBJ MIN", -4.492360210241707},
        {"0.45 5.13 2.61 -1.35 4.79 -0.07 3.13 1.40 7.23 7.76 0.82 0.46 LE 54.551 / "
         "-1.09 -1.84 1.12 3.70 8.26 6.71 -0.80 8.36 0.13 5.02 -1.85 0.09 EQ 39.674 / "
         "0.14 3.29 -1.35 8.86 3.86 4.96 7.33 0.73 -1.38 0.41 -0.92 2.04 LE 15.093 / "
         "4.83 4.39 5.28 2.88 -0.25 5.55 8.81 5.60 7.19 -1.39 8.22 3.05 GE 42.954 / "
         "-1.95 3.22 6.42 7.84 2.11 -1.64 -0.55 1.85 3.91 0.41 5.98 0.95 LE 27.770 / "
         "4.10 5.14 7.67 1.06 3.27 -0.27 6.32 1.19 2.13 6.34 -1.87 -1.74 GE -2.989 / "
         "6.00 6.33 6.77 4.02 5.09 8.49 2.03 2.91 0.66 2.30 0.45 -0.06 LE 40.954 / "
         "3.06 -1.56 2.39 7.03 -1.97 8.58 4.10 7.57 7.91 4.75 -0.35 8.58 LE 42.539 / "
         "2.96 5.99 8.29 8.27 -0.95 4.99 8.50 6.91 3.56 4.33 3.93 5.00 GE 19.333 / "
         "2.17 -0.71 -1.52 7.95 1.22 1.68 5.53 -1.81 3.59 6.69 5.91 0.46 LE 26.090 / "
         "6.90 5.31 3.76 6.22 1.81 6.04 0.71 0.24 2.13 1.60 1.28 8.84 LE 32.786 / "
         "4.47 -1.17 3.15 3.96 7.32 5.98 3.33 0.82 7.91 6.67 7.16 5.01 LE 10.872 / "
         "-0.50 6.24 0.23 2.73 5.17 2.40 3.25 6.55 -0.11 -0.93 4.40 2.70 GE 13.734 / "
         "8.28 -1.71 -1.17 4.70 -0.15 1.31 5.13 0.95 7.94 7.42 1.20 -1.21 LE 25.439 / "
         "-1.31 4.37 -1.00 8.24 -1.30 6.93 3.42 7.58 3.46 3.11 8.75 6.55 GE 46.748 / "
         "3.36 0.68 6.34 7.86 6.03 -0.77 4.63 -1.03 1.37 0.98 4.83 3.96 LE 46.341 / "
         "3.42 8.61 0.39 5.34 2.69 -0.72 3.44 -0.13 0.77 2.03 5.51 4.42 GE -4.082 / "
         "-1.79 4.68 2.39 -1.76 4.07 4.60 3.17 7.00 6.99 -1.01 -1.15 -0.94 LE 52.758 / "
         "1.61 8.74 6.62 3.81 6.55 1.88 5.11 2.41 8.51 0.94 1.08 2.36 GE 44.356 / "
         "4.59 5.29 0.20 -1.75 0.92 -0.23 1.10 1.99 7.70 4.61 4.84 8.38 LE 33.536 / "
         "5.39 2.07 0.10 1.97 1.58 1.98 5.68 1.01 3.42 -0.80 6.68 -2.11 OBJ MAX", 21.470614263261766},
        {"6.77 2.68 2.53 4.28 6.31 4.37 1.09 3.35 8.02 8.61 3.50 3.82 LE 39.222 / "
         "-1.17 8.53 3.06 0.71 6.07 1.88 3.25 1.70 -0.86 1.83 3.78 0.28 GE 4.932 / "
         "6.54 6.64 1.17 5.93 7.07 7.26 0.19 -1.31 2.60 4.17 3.67 7.92 GE 53.966 / "
         "0.67 1.39 5.97 0.16 3.05 3.18 4.63 5.96 2.17 8.36 0.85 2.49 LE 40.800 / "
         "1.77 1.75 3.51 -0.91 1.82 8.67 2.49 4.41 2.94 5.46 -1.90 -1.32 LE 58.469 / "
         "8.66 -1.98 7.35 5.04 -1.98 -0.79 3.56 7.86 5.36 -0.30 7.68 -1.04 LE 38.534 / "
         "4.04 7.52 5.21 5.79 4.51 4.09 7.68 -1.85 4.47 1.29 3.38 8.40 LE 55.789 / "
         "6.24 0.34 2.45 -1.82 -0.89 7.52 3.97 3.59 0.24 7.07 2.40 2.57 GE 32.037 / "
         "-0.84 0.74 6.01 -1.19 4.84 1.11 1.73 4.20 8.11 1.63 -1.26 0.10 LE 21.961 / "
         "8.67 3.19 6.96 6.32 7.89 -1.51 -1.07 3.14 1.47 1.77 -0.55 2.70 LE 42.910 / "
         "8.10 1.49 -0.75 1.60 7.43 7.45 5.62 1.88 -1.58 2.54 8.59 6.99 GE 59.663 / "
         "0.94 4.33 5.96 0.98 8.08 -1.97 1.87 8.81 2.28 0.41 4.50 7.94 LE 30.441 / "
         "0.96 3.27 7.10 3.89 -1.84 3.35 0.24 0.84 6.15 2.06 0.05 7.82 GE 15.033 / "
         "4.50 6.81 5.39 -0.06 5.53 5.77 7.74 1.26 6.16 -0.72 0.26 8.04 LE 58.200 / "
         "7.18 -0.62 0.77 8.00 6.87 1.16 4.23 0.67 4.45 6.31 2.98 8.62 LE 26.085 / "
         "6.67 1.39 2.37 8.14 7.63 7.10 8.61 5.81 6.63 1.92 5.74 3.69 GE 39.865 / "
         "0.99 -0.32 6.33 3.90 8.04 8.72 -0.31 8.88 4.20 2.05 0.88 4.32 GE 45.521 / "
         "1.57 -1.64 -0.74 0.15 3.26 2.02 2.62 4.27 2.53 0.41 1.15 6.91 GE 3.003 / "
         "6.62 7.43 5.47 1.32 0.44 1.43 0.61 7.38 8.27 4.14 6.44 1.19 LE 55.744 / "
         "-0.70 2.22 2.15 7.03 8.13 -0.22 3.21 2.32 0.86 8.32 7.36 2.28 LE 14.637 / "
         "2.27 1.04 2.04 2.30 2.67 0.34 -1.92 0.00 0.07 2.19 3.78 -0.66 OBJ MIN", -2.190340838062199},
        {"2.29 2.15 5.71 4.43 7.10 5.07 8.96 -0.01 6.90 7.80 GE -2.505 / "
         "6.14 4.18 8.07 8.57 8.41 6.90 1.31 -1.92 0.44 5.18 GE 37.639 / "
         "5.14 4.07 1.08 -0.49 1.71 1.26 6.31 -0.21 7.31 4.20 LE 37.542 / "
         "8.07 8.49 2.91 4.93 4.69 4.42 1.41 -1.67 6.40 0.09 LE 50.077 / "
         "4.41 6.27 7.29 7.00 8.92 7.69 6.34 8.13 2.81 -1.13 GE 22.938 / "
         "7.19 -0.43 7.98 1.28 8.77 -0.21 6.86 5.83 2.74 4.12 GE 25.203 / "
         "-1.45 -0.88 1.51 3.89 3.32 7.43 2.64 5.91 3.57 2.24 LE 52.388 / "
         "-1.93 7.14 0.86 -1.87 8.61 5.77 1.31 -1.79 -1.89 4.14 LE 15.130 / "
         "6.26 -1.88 5.69 -1.00 8.41 1.46 0.99 7.04 2.46 -0.29 LE 47.286 / "
         "3.00 4.95 -0.13 2.64 6.04 7.61 -1.05 -0.68 8.56 2.34 LE 59.110 / "
         "4.20 5.95 -0.19 -1.27 2.71 2.92 2.03 -1.67 -0.78 2.88 LE 30.188 / "
         "5.24 5.33 -1.20 5.31 6.75 2.20 3.70 7.15 3.09 4.69 LE 25.401 / "
         "4.60 0.61 1.90 7.20 -1.62 4.38 0.78 8.97 0.86 -0.68 LE 22.115 / "
         "1.06 5.05 2.92 -1.73 0.74 1.76 5.18 -1.71 4.75 2.89 LE 37.087 / "
         "5.88 4.76 6.40 5.88 4.03 5.17 -0.30 -1.75 5.72 -1.23 LE 48.661 / "
         "7.66 5.73 -0.92 -0.25 6.18 5.05 3.84 7.89 -1.29 5.21 LE 52.558 / "
         "6.77 5.70 6.28 8.10 -1.18 2.61 6.78 7.74 1.44 0.61 LE 29.088 / "
         "1.52 -0.17 0.94 1.12 8.84 6.95 6.15 3.01 -0.46 -1.75 GE 11.738 / "
         "0.02 5.35 8.82 8.01 2.94 0.98 6.92 6.44 0.57 1.71 LE 49.906 / "
         "-1.70 3.55 8.08 8.29 2.61 3.86 7.71 -1.35 2.48 -1.62 LE 45.257 / "
         "4.81 4.03 1.04 5.72 -0.64 5.89 -0.30 7.42 -0.32 6.43 LE 51.508 / "
         "7.09 4.47 1.91 3.03 4.34 0.82 6.81 3.53 2.35 0.12 LE 46.827 / "
         "3.26 6.34 2.83 -1.93 -0.54 4.21 6.50 1.46 7.39 8.66 GE 14.113 / "
         "0.05 6.13 4.61 4.51 4.42 -0.70 8.96 5.04 -0.63 6.55 LE 40.836 / "
         "7.16 5.97 1.07 -0.14 8.46 2.58 8.95 4.45 6.45 -1.20 LE 38.162 / "
         "4.47 -0.09 -0.53 0.50 0.41 4.46 1.37 6.38 8.49 -1.74 LE 52.581 / "
         "4.03 -1.13 7.45 -0.95 1.59 8.44 -0.80 1.03 -0.92 3.57 LE 44.914 / "
         "-1.23 0.79 3.81 7.57 0.77 -1.41 0.68 -0.95 5.16 0.47 GE 2.172 / "
         "1.75 3.95 3.50 1.97 6.39 2.48 3.12 4.63 -0.83 7.45 LE 25.250 / "
         "3.95 2.31 6.53 5.78 2.98 -2.52 5.23 5.83 2.95 -0.46 OBJ MIN", 5.5549127213840865},
    };
    // The gap between 1 and the next double. The tolerances below are multiples of it, scaled by
    // the size of the numbers involved.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        FreeAllCells();
        // Freeing the cells does not stand in for this: the messages are kept apart, and a refusal
        // from an earlier case would fail the checks on Boxes below.
        tools.boxes.clear();
        std::vector<std::vector<double>> a;
        std::vector<std::string> types;
        std::istringstream program(c.program);
        std::string token;
        // The first row has to exist before the first token arrives; after that each "/" opens the
        // next.
        a.emplace_back();
        int row = 0, col = 0;
        while (program >> token) {
            if (token == "/") {
                a.emplace_back();
                ++row;
                col = 0;
                continue;
            }
            // A type or objective word starts with a letter, a number with a digit or a minus
            // sign. The cast is needed because isalpha is undefined for negative char values.
            if (std::isalpha(static_cast<unsigned char>(token[0]))) {
                // The class name is needed because MatrixTest::Put hides this overload. The
                // apostrophe makes the token a label.
                SheetFixture::Put("'" + token, row, col++);
                // Keeps the word that directly follows the coefficients and skips MIN or MAX. With
                // two coefficients the type goes into column 2 and col becomes 3 = 2 + 1, so it is
                // kept; MAX after OBJ makes col 4 and is not. The entry kept for the objective row
                // is OBJ, which the constraint loop never reaches.
                if (col == int(a.back().size()) + 1) types.push_back(token);
            } else {
                // The right-hand side lands here too, after the coefficients, so a constraint row
                // ends up with n + 1 numbers and the objective row with n.
                a.back().push_back(std::strtod(token.c_str(), nullptr));
                PutCellNumber(row, col++, a.back().back());
            }
        }
        // After the last token col is the width of the objective row, which equals that of the
        // constraints. "7 GE 58 / 2 OBJ MIN" gives rows = 2, cols = 3, n = 1 and out = 4, which
        // leaves column 3 free between table and output.
        const int rows = row + 1, cols = col, n = cols - 2, out = cols + 1;
        TRangeRec table, output;
        MakeRange(table, 0, 0, cols - 1, rows - 1);
        // A single cell, the top-left corner of the output.
        MakeRange(output, out, 0, out, 0);
        ArrayLinear(table, output);
        if (c.refusal) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("Error:") + c.refusal});
            // FindCell gives 0 for a cell that does not exist, so a refusal must leave the output
            // untouched.
            EXPECT_EQ(FindCell(0, out), 0u);
            continue;
        }
        // An unexpected message is reported with its text and ends the case; going on would read
        // output cells that were not written and bury the cause under further failures.
        if (!Boxes().empty()) {
            ADD_FAILURE() << Boxes().front();
            continue;
        }
        std::vector<double> x(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            // The values stand one column right of the labels and start one row below the optimum.
            x[size_t(k)] = Number(k + 1, out + 1);
            // No constraint row says so, but the variables of these programs are taken as
            // non-negative, and the comparison allows no rounding below zero.
            EXPECT_GE(x[size_t(k)], 0) << "X" << k + 1;
        }
        // Sum of the terms and its scale, for a bound of a few roundings.
        auto dot = [&](const std::vector<double>& coef, double& scale) {
            double s = 0;
            scale = 0;
            for (int k = 0; k < n; ++k) {
                s += coef[size_t(k)] * x[size_t(k)];
                // The sum of absolute terms, not the absolute sum: terms of 1e6 and -1e6 cancel to
                // 0, yet the rounding error left behind is in proportion to 1e6.
                scale += std::fabs(coef[size_t(k)] * x[size_t(k)]);
            }
            return s;
        };
        // Stops before the last row, which is the objective.
        for (int i = 0; i + 1 < rows; ++i) {
            double scale = 0;
            const double lhs = dot(a[size_t(i)], scale), rhs = a[size_t(i)][size_t(n)];
            // The bound grows with the row's own numbers, so rows of size 1e-14 are judged as
            // strictly as rows of size 1e6. With n = 2, terms 3 and 1 and a right-hand side of 4
            // it is 4 * 2 * eps * 8, about 1.4e-14.
            const double tol = 4 * n * eps * (scale + std::fabs(rhs));
            const std::string& type = types[size_t(i)];
            SCOPED_TRACE("row " + std::to_string(i + 1) + " " + type);
            // LE is held to its upper limit, GE to its lower one by the next test, and EQ passes
            // through both.
            if (type != "GE") {
                EXPECT_LE(lhs, rhs + tol);
            }
            if (type != "LE") {
                EXPECT_GE(lhs, rhs - tol);
            }
        }
        double scale = 0;
        const double objective = dot(a.back(), scale);
        // The optimum written must be the value of the objective at the X written, so the two
        // parts of the output cannot drift apart.
        EXPECT_NEAR(Number(0, out + 1), objective, 4 * n * eps * scale);
        // Relative for large optima and absolute below 1: about 1.4e-14 for an optimum of 0.9,
        // about 0.03 for 2e12. The maximum with 1 keeps the bound above zero when the optimum is
        // 0.
        EXPECT_NEAR(Number(0, out + 1), c.optimum, 64 * eps * std::max(1.0, std::fabs(c.optimum)));
    }
}

TEST_F(LinearTest, UnboundedInfeasibleAndOversizedTables) {
    // X1 - X2 <= 1 puts no limit on X2, so X1 + X2 can grow without end.
    Block("A1", {{"1", "-1", "'LE", "1"}, {"1", "1", "'", "'MAX"}});
    ArrayLinear(R("A1..D2"), R("F1"));
    // Messages add up over the whole test, so the checks look at the last one.
    EXPECT_EQ(Boxes().back(), "Error:Region & Objective Function Unbounded");
    EXPECT_FALSE(Exists("F1"));
    // X1 <= 1 and X1 >= 2 leave no point to choose.
    FreeAllCells();
    Block("A1", {{"1", "'LE", "1"}, {"1", "'GE", "2"}, {"1", "'", "'MAX"}});
    ArrayLinear(R("A1..C3"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Can Not Solve: No Feasible Solution");
    EXPECT_FALSE(Exists("F1"));
    FreeAllCells();
    // X1 + X2 cannot be 4 and 5 at once; here the conflict lies between two equations instead of
    // two inequalities.
    Block("A1", {{"1", "1", "'EQ", "4"}, {"1", "1", "'EQ", "5"}, {"1", "1", "'", "'MIN"}});
    ArrayLinear(R("A1..D3"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Can Not Solve: No Feasible Solution");
    // 29 GE rows need 58 columns of their own beside 2 variables and the right-hand side.
    FreeAllCells();
    for (int r = 0; r < 29; ++r) Block("A" + std::to_string(r + 1), {{"1", "1", "'GE", "1"}});
    Block("A30", {{"1", "1", "'", "'MIN"}});
    // The table itself is 30 rows by 4 columns and so within the 30x30 limit; the refusal comes
    // from the columns the solver adds, and it has its own message.
    ArrayLinear(R("A1..D30"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Linear table too large");
    EXPECT_FALSE(Exists("F1"));
    FreeAllCells();
    // Two columns leave no room for a coefficient, a type and a right-hand side together.
    Block("A1", {{"1", "'LE"}, {"1", "'MAX"}});
    ArrayLinear(R("A1..B2"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Not a linear table");
    // A right-hand side below zero turns LE into GE, which takes two columns.
    FreeAllCells();
    // Multiplied by -1, the row -X1 - X2 <= -1 reads X1 + X2 >= 1, the same constraint as in the
    // oversized table above.
    for (int r = 0; r < 29; ++r) Block("A" + std::to_string(r + 1), {{"-1", "-1", "'LE", "-1"}});
    Block("A30", {{"1", "1", "'", "'MIN"}});
    ArrayLinear(R("A1..D30"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Linear table too large");
    EXPECT_FALSE(Exists("F1"));
    // A constraint of no known type cannot be met or judged.
    FreeAllCells();
    Block("A1", {{"1", "1", "'LT", "4"}, {"1", "1", "'", "'MAX"}});
    ArrayLinear(R("A1..D2"), R("F1"));
    EXPECT_EQ(Boxes().back(), "Error:Not a linear table");
    EXPECT_FALSE(Exists("F1"));
}

TEST_F(LinearTest, CyclingTableEndsWithAMessage) {
    // A degenerate table on which the entering and leaving rules come back
    // to the same basis for ever.
    Block("A1", {{"0.25", "-8", "-1", "9", "'LE", "0"},
                 {"0.5", "-12", "-0.5", "3", "'LE", "0"},
                 {"0", "0", "1", "0", "'LE", "1"},
                 {"0.75", "-20", "0.5", "-6", "'", "'MAX"}});
    ArrayLinear(R("A1..F4"), R("H1"));
    // The first two right-hand sides are 0, so a pivot in those rows changes the basis without
    // moving the point, and the objective never improves. The message names the iterations, since
    // the program is neither empty nor unbounded: X1 = 1, X3 = 1 meets all three rows and gives
    // 0.75 + 0.5 = 1.25.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Can Not Solve: Too Many Iterations"});
    EXPECT_FALSE(Exists("H1"));
}

TEST_F(MatrixTest, UndoRestoresTheOutput) {
    Put("A1", {{1, 2}, {3, 4}});
    Put("D1", {{9}});
    // The output covers D1..E2, where D1 already held 9 and the other cells did not exist.
    ArrayTranspose(R("A1..B2"), R("D1"));
    EXPECT_EQ(Num("D1"), 1);
    // Undo has to do both halves: put back the overwritten 9 and remove the cells the command
    // created.
    RestoreUndo(true);
    EXPECT_EQ(Num("D1"), 9);
    EXPECT_FALSE(Exists("E2"));
}

} // namespace
} // namespace krv::test
