#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_math.h"
#include "engine/functions/functions_stats.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"

namespace krv {
namespace {

enum Kind { Num, Err };

struct Case {
    const char* formula;
    Kind kind;
    double number = 0;
    double tolerance = 0; // relative; 0 = exact
};

// @X as it stands for the query cell while a criteria runs, 0 elsewhere.
void QueryX() {
    if (QueryCell) {
        PushTarget = QueryCell;
        PushCellValue();
    } else {
        PushNumber(0);
    }
}

constexpr int OpX = 138;

class StatFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        InstallMathFunctions();
        InstallStatFunctions();
        SetOpHandler(OpX, QueryX);
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    void TearDown() override {
        ArgSeparator = ',';
        BuildCharSets();
        FillOpHandlers();
        FreeAllSheetDocs();
        ClosePool();
    }

    static void At(const char* address, int& row, int& col) {
        TRangeRec r;
        ParseRange(address, r);
        row = r.row1;
        col = r.col1;
    }
    static void Number(const char* address, double x) {
        int row, col;
        At(address, row, col);
        PutTestNumber(row, col, x);
    }
    static void Numbers(const char* first, const std::vector<double>& xs, bool across = false) {
        int row, col;
        At(first, row, col);
        for (double x : xs) {
            PoolRef p = GetCell(row, col);
            Cell(p)->kind = KindReal;
            Cell(p)->value.number = x;
            (across ? col : row) += 1;
        }
    }
    static void Label(const char* address, const std::string& withPrefix) {
        int row, col;
        At(address, row, col);
        PutTestLabel(row, col, withPrefix);
    }
    static void ErrorCell(const char* address) {
        int row, col;
        At(address, row, col);
        PoolRef p = GetCell(row, col);
        Cell(p)->kind = KindFormulaNumber | KindErrorBit;
        Cell(p)->value.number = -1;
    }

    static void Expect(const Case& c) {
        double x = 0;
        std::string s;
        bool error = false;
        ASSERT_TRUE(EvaluateTestFormula(c.formula, x, s, error)) << "does not compile: " << c.formula;
        if (c.kind == Err) {
            EXPECT_TRUE(error) << c.formula << " gave " << x;
            return;
        }
        EXPECT_FALSE(error) << c.formula;
        if (c.tolerance == 0)
            EXPECT_EQ(x, c.number) << c.formula;
        else
            EXPECT_NEAR(x, c.number, std::fabs(c.number) * c.tolerance) << c.formula;
    }
    static void ExpectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) Expect(c);
    }

    int doc = 0;
};

TEST_F(StatFunctionsTest, ListFunctionsGatherValuesAndNumericCells) {
    Number("A1", 1);
    Label("A2", "'x");
    Number("A3", 3);
    Numbers("B1", {1, 2, 3, 4});
    Label("C1", "'a");
    Label("C2", "'b");
    ErrorCell("D1");
    Number("D2", 5);
    Numbers("E1", {-3, -3});
    ExpectAll({
        {"@SUM(A1..A3)", Num, 4},
        {"@COUNT(A1..A3)", Num, 2},
        {"@COUNT(1,\"t\",A1..A3)", Num, 4},
        {"@AVG(A1..A3)", Num, 2},
        {"@SUM((B1..B4))", Num, 10},
        {"@SUM(B1..B4,A1..A3,100)", Num, 114},
        // A single cell is one value, whatever it holds.
        {"@COUNT(A2)", Num, 1},
        {"@SUM(A2,1)", Num, 1},
        {"@MIN(B1..B4,-2)", Num, -2},
        {"@MAX(B1..B4,10)", Num, 10},
        {"@MIN(5,3,9)", Num, 3},
        {"@MAX(C1..C2)", Num, 0},
        {"@MIN(C1..C2)", Num, 0},
        {"@COUNT(C1..C2)", Num, 0},
        {"@AVG(C1..C2)", Err},
        {"@SUM(D1..D2)", Err},
        {"@COUNT(D1..D2)", Err},
        {"@SUM(D1,1)", Err},
        {"@SUM(1,D1)", Num, 0}, // a later single error goes in as its value
        {"@SUM(@ERR,1)", Err},
        // A function's result is one value, not the range it was given.
        {"@SUM(@ABS(E1..E2),10)", Num, 13},
        {"@SUM(@SUM(B1..B4),B1..B4)", Num, 20},
        {"@SUM(E1+1,1)", Num, -1},
        // A range in an expression is the value of its corner written last.
        {"@SUM(B1..B4+1)", Num, 5},
        {"@SUM(B1..B4,B1..B4*2)", Num, 18},
        {"@SUM((B1..B4)+0,B1..B4)", Num, 14},
        {"@COUNT(B1..B4,(B1..B4),-B1..B4)", Num, 9},
        // Ranges before single values of every shape: a range alone, in
        // parentheses or in an expression.
        {"@SUM(B1..B4,B1*2)", Num, 12},
        {"@SUM(B1..B4+1,2)", Num, 7},
        {"@SUM((B1..B4)*1,(2))", Num, 6},
        {"@COUNT((B1..B4),(5),B1..B4)", Num, 9},
        {"@SUM(B1..B4,(B1)+0,B1..B4,A3)", Num, 24},
        {"@SUM(B1..B4,@ABS(E1..E2),B2..B3)", Num, 18},
        {"@SUM(B1..B4,-B1..B4,3)", Num, 9},
    });
}

// One argument of a list function: a range, a cell, or a number written out.
struct TListArg {
    enum { Range, CellArg, Constant } what;
    int row1, col1, row2, col2; // a cell: row1, col1
    double constant;
    std::string Text() const {
        auto at = [](int row, int col) { return std::string(1, char('A' + col)) + std::to_string(row + 1); };
        switch (what) {
        case Range: return at(row1, col1) + ".." + at(row2, col2);
        case CellArg: return at(row1, col1);
        default: return std::to_string(constant);
        }
    }
};

struct TListModel {
    bool error;
    double value;
};

// What a list function gives, computed plainly from the cells: the arguments
// from the last to the first, a range's cells row by row and each row by
// column; error cells in a range make it ERR, labels, text results and blanks
// there count nowhere; a single argument is one value (a text 0, an error
// cell -1), and the first one's error is the result's. A range of one cell
// is written as that cell.
TListModel ModelList(const std::string& function, const std::vector<TListArg>& args) {
    std::vector<double> xs;
    bool error = false;
    for (size_t k = args.size(); k-- > 0;) {
        const TListArg& a = args[k];
        if (a.what == TListArg::Constant) {
            xs.push_back(a.constant);
        } else if (a.what == TListArg::CellArg || (a.row1 == a.row2 && a.col1 == a.col2)) {
            const uint8_t kind = Cell(FindCell(a.row1, a.col1))->kind;
            xs.push_back(KindHasError(kind) ? -1.0 : CellNumber(FindCell(a.row1, a.col1)));
            if (k == 0 && KindHasError(kind)) error = true;
        } else {
            for (int r = a.row1; r <= a.row2; ++r)
                for (int c = a.col1; c <= a.col2; ++c) {
                    const PoolRef p = FindCell(r, c);
                    if (!p) continue;
                    const uint8_t kind = Cell(p)->kind;
                    if (KindHasError(kind))
                        error = true;
                    else if (IsValueKind(CellKind(kind)))
                        xs.push_back(CellNumber(p));
                }
        }
    }
    const double n = double(xs.size());
    double sum = 0, min = 0, max = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        if (i == 0) min = max = xs[i];
        if (xs[i] > max) max = xs[i];
        if (xs[i] < min) min = xs[i];
        sum += xs[i];
    }
    const double mean = sum / n;
    double sq = 0;
    for (const double x : xs) sq += (x - mean) * (x - mean);
    if (error) return {true, 0};
    if (function == "SUM") return {false, sum};
    if (function == "COUNT") return {false, n};
    if (function == "MIN") return {false, min};
    if (function == "MAX") return {false, max};
    if (function == "AVG") return {n == 0, sum / n};
    if (function == "VAR") return {n == 0, sq / n};
    if (function == "STD") return {n == 0, std::sqrt(sq / n)};
    if (function == "VARU") return {n < 2, sq / (n - 1)};
    return {n < 2, std::sqrt(sq / (n - 1))}; // STDU
}

// Sheets of numbers that do not add up exactly, labels, blanks, error results
// and numeric formulas, with missing cells between them, under lists of one
// to three arguments: ranges of one row and of many (several from the same
// first row, as running totals have them), single cells and numbers. Every
// result is the model's to the last bit, after a whole recalculation and
// after changed cells recalculated their dependents.
TEST_F(StatFunctionsTest, ListFunctionsGiveWhatAPlainModelComputes) {
    const char* functions[] = {"SUM", "AVG", "COUNT", "MIN", "MAX", "VAR", "STD", "VARU", "STDU"};
    constexpr int dataRows = 40, dataCols = 6, firstOut = 7, outCols = 4;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        auto number = [&] { return (double(rng()) - 2147483648.0) / 2097152.0 + 1e-7 * pick(1000); };
        for (int r = 0; r < dataRows; ++r)
            for (int c = 0; c < dataCols; ++c) {
                const int k = pick(20);
                if (k < 10) {
                    PutTestNumber(r, c, number());
                } else if (k < 12) {
                    PutTestLabel(r, c, "'x");
                } else if (k < 14) {
                    PoolRef p = GetCell(r, c);
                    EmptyCell(p);
                    Cell(p)->kind = KindBlank;
                } else if (k < 15) {
                    PutCellText("@ERR", r, c);
                } else if (k < 17) {
                    PutCellText("+" + std::to_string(pick(1000)) + "/7", r, c);
                } else if (k < 18) {
                    PutCellText("+\"t\"", r, c);
                }
                // else no cell
            }
        auto existing = [&](int& row, int& col) {
            while (!FindCell(row, col)) row = pick(dataRows), col = pick(dataCols);
        };
        struct TOut {
            int row, col;
            std::string function, text;
            std::vector<TListArg> args;
        };
        std::vector<TOut> outs;
        const int sharedRows[] = {0, 3, 17};
        for (int r = 0; r < dataRows; ++r)
            for (int c = firstOut; c < firstOut + outCols; ++c) {
                TOut o{r, c, functions[pick(9)], "", {}};
                const int n = 1 + pick(3);
                for (int k = 0; k < n; ++k) {
                    TListArg a{TListArg::Range, 0, 0, 0, 0, 0};
                    const int kind = pick(10);
                    if (kind < 7) {
                        a.row1 = pick(2) ? sharedRows[pick(3)] : pick(dataRows);
                        a.row2 = pick(3) ? a.row1 + pick(dataRows - a.row1) : a.row1;
                        a.col1 = pick(2) ? 0 : pick(dataCols);
                        a.col2 = a.col1 + pick(2) * pick(dataCols - a.col1);
                        existing(a.row2, a.col2); // the corner a range pushes
                        if (a.row2 < a.row1) std::swap(a.row1, a.row2);
                        if (a.col2 < a.col1) std::swap(a.col1, a.col2);
                    } else if (kind < 9) {
                        a.what = TListArg::CellArg;
                        a.row1 = pick(dataRows);
                        a.col1 = pick(dataCols);
                        existing(a.row1, a.col1);
                    } else {
                        a.what = TListArg::Constant;
                        a.constant = pick(2000) / 8.0 - 100;
                    }
                    o.args.push_back(a);
                }
                o.text = "@" + o.function + "(";
                for (size_t k = 0; k < o.args.size(); ++k) o.text += (k ? "," : "") + o.args[k].Text();
                o.text += ")";
                PutCellText(o.text, o.row, o.col);
                outs.push_back(o);
            }
        // The range corners written in the second place are pushed: swapped
        // ones above must still exist.
        for (const TOut& o : outs)
            for (const TListArg& a : o.args)
                if (a.what == TListArg::Range) {
                    ASSERT_NE(FindCell(a.row2, a.col2), 0u) << o.text;
                }

        auto check = [&](const char* when) {
            for (const TOut& o : outs) {
                const TListModel want = ModelList(o.function, o.args);
                const PoolRef p = FindCell(o.row, o.col);
                ASSERT_EQ(KindHasError(Cell(p)->kind), want.error) << o.text << " seed " << seed << " " << when;
                const double got = Cell(p)->value.number; // a packed field: copied, not bound
                if (!want.error) {
                    ASSERT_EQ(got, want.value) << o.text << " seed " << seed << " " << when;
                }
            }
        };
        RecalcWorksheet();
        check("after the whole recalculation");
        for (int i = 0; i < 5; ++i) {
            int r = pick(dataRows), c = pick(dataCols);
            PutCellNumber(r, c, number());
        }
        check("after changed cells");
        FreeAllCells();
    }
}

// Long ranges that share their first row and columns keep totals for one
// another, in one formula and across formulas, also where a range is
// gathered after other values: over columns of whole numbers, binary
// fractions, decimals, signed zeros and numbers near where whole numbers
// stop adding exactly or the sum overflows, with formulas, labels, blanks
// and errors among them. Every result is a plain sum's to the last bit.
TEST_F(StatFunctionsTest, KeptRangeTotalsGiveWhatAPlainSumGives) {
    const char* functions[] = {"SUM", "SUM", "SUM", "COUNT", "MIN", "MAX", "MIN", "MAX", "AVG", "VAR"};
    constexpr int dataRows = 60, dataCols = 4, firstOut = 6, outCols = 5;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // Each column of one kind of number, so that whole columns add
        // exactly or do not.
        auto number = [&](int col) -> double {
            switch ((col + int(seed)) % 7) {
            case 0: return pick(2001) - 1000;
            case 1: return (pick(2001) - 1000) / 1024.0;
            case 2: return (pick(2001) - 1000) / 10.0;
            case 3: return pick(2) ? 0.0 : -0.0;
            case 4: return std::ldexp(1.0, 50 + pick(3)) + pick(7) - 3; // near 2^53 in a few additions
            case 5: return (pick(2) ? 1 : -1) * std::ldexp(1.0, 1021 + pick(3)); // overflows in a few
            default: return std::ldexp(double(pick(1000) - 500), -1074 + pick(4)); // below the normal numbers
            }
        };
        for (int r = 0; r < dataRows; ++r)
            for (int c = 0; c < dataCols; ++c) {
                const int k = pick(40);
                if (k < 34)
                    PutTestNumber(r, c, number(c));
                else if (k < 35)
                    PutTestLabel(r, c, "'x");
                else if (k < 36)
                    PutCellText("@ERR", r, c);
                else if (k < 38)
                    PutCellText("+" + std::to_string(pick(100)) + "/4", r, c);
                // else no cell
            }
        auto existing = [&](int& row, int& col) {
            while (!FindCell(row, col)) row = pick(dataRows), col = pick(dataCols);
        };
        struct TOut {
            int row, col;
            std::string function, text;
            std::vector<TListArg> args;
        };
        std::vector<TOut> outs;
        // More shared starts than sets are kept side by side.
        auto longRange = [&] {
            TListArg a{TListArg::Range, 0, 0, 0, 0, 0};
            a.row1 = pick(3) ? 3 * pick(8) : pick(dataRows - 8);
            a.col1 = pick(dataCols);
            a.col2 = pick(3) ? a.col1 : a.col1 + pick(dataCols - a.col1);
            a.row2 = pick(2) ? dataRows - 1 : a.row1 + 8 + pick(dataRows - 8 - a.row1);
            int corner = a.col2;
            existing(a.row2, corner);
            a.col2 = std::max(corner, a.col1);
            if (corner < a.col1) a.col1 = corner, a.col2 = corner;
            if (a.row2 < a.row1) std::swap(a.row1, a.row2);
            return a;
        };
        for (int r = 0; r < dataRows; ++r)
            for (int c = firstOut; c < firstOut + outCols; ++c) {
                TOut o{r, c, functions[pick(10)], "", {}};
                const int n = 1 + pick(3);
                for (int k = 0; k < n; ++k) {
                    if (pick(4)) {
                        o.args.push_back(longRange());
                    } else {
                        TListArg a{TListArg::Constant, 0, 0, 0, 0, double(pick(3) - 1)};
                        o.args.push_back(a);
                    }
                }
                o.text = "@" + o.function + "(";
                for (size_t k = 0; k < o.args.size(); ++k) o.text += (k ? "," : "") + o.args[k].Text();
                o.text += ")";
                PutCellText(o.text, o.row, o.col);
                outs.push_back(o);
            }
        auto check = [&](const char* when) {
            for (const TOut& o : outs) {
                const TListModel want = ModelList(o.function, o.args);
                const PoolRef p = FindCell(o.row, o.col);
                const bool error = KindHasError(Cell(p)->kind);
                const double got = Cell(p)->value.number; // a packed field: copied, not bound
                // What overflows is ERR by its fault flags, which the model
                // does not raise; a minimum beside a sum that overflowed is
                // as the flags fall.
                if (!want.error && !std::isfinite(want.value)) {
                    ASSERT_TRUE(error) << o.text << " seed " << seed << " " << when;
                    continue;
                }
                const TListModel sum = ModelList("SUM", o.args);
                if (!sum.error && !std::isfinite(sum.value)) continue;
                ASSERT_EQ(error, want.error) << o.text << " seed " << seed << " " << when;
                if (!want.error) {
                    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want.value))
                        << o.text << " seed " << seed << " " << when << ": " << got << " for " << want.value;
                }
            }
        };
        RecalcWorksheet();
        check("after the whole recalculation");
        for (int i = 0; i < 6; ++i) {
            const int r = pick(dataRows), c = pick(dataCols);
            PutCellNumber(r, c, number(c));
            check("after a changed cell");
        }
        FreeAllCells();
    }
}

// Of equal values the first gathered stays the minimum and the maximum: a
// zero before a range of negative zeros, in every formula of a column of
// them (the first meets the range, the second keeps its totals, the others
// read them). The last argument is gathered first.
TEST_F(StatFunctionsTest, KeptTotalsAfterAValueKeepTheFirstOfEqualValues) {
    for (int r = 0; r < 10; ++r) PutTestNumber(r, 0, -0.0);
    PutTestNumber(0, 2, -0.0);
    const struct {
        const char* formula;
        bool negative;
    } cases[] = {
        {"@MAX(A1..A10,0)", false},
        {"@MIN(A1..A10,0)", false},
        {"@MAX(A1..A10,0,A1..A10)", true},
        {"@MAX(A1..A10,C1)", true},
    };
    for (const auto& c : cases) {
        for (int r = 0; r < 4; ++r) PutCellText(c.formula, r, 1);
        RecalcWorksheet();
        for (int r = 0; r < 4; ++r) {
            const double got = Cell(FindCell(r, 1))->value.number;
            EXPECT_EQ(std::signbit(got), c.negative) << c.formula << " in row " << r + 1;
        }
    }
}

// A range gathered after another value is kept from a start of its own; a
// sum that overflows there and not in the formula's own order leaves no
// fault behind: each formula of the column gives the finite sum.
TEST_F(StatFunctionsTest, KeptTotalsOfALaterRangeRaiseNoFaultOfTheirOwn) {
    const double big = std::ldexp(1.0, 1023);
    PutTestNumber(0, 0, big);
    PutTestNumber(1, 0, big);
    for (int r = 2; r < 10; ++r) PutTestNumber(r, 0, 0);
    PutTestNumber(0, 2, -1.5 * big);
    for (int r = 0; r < 4; ++r) PutCellText("@SUM(A1..A10,C1)", r, 1);
    RecalcWorksheet();
    for (int r = 0; r < 4; ++r) {
        const PoolRef p = FindCell(r, 1);
        EXPECT_FALSE(KindHasError(Cell(p)->kind)) << "row " << r + 1;
        const double got = Cell(p)->value.number;
        EXPECT_EQ(got, big / 2) << "row " << r + 1;
    }
}

TEST_F(StatFunctionsTest, VariancesArePopulationOrSample) {
    Numbers("B1", {1, 2, 3, 4});
    Numbers("B10", {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4});
    ExpectAll({
        {"@VAR(1,2,3,4)", Num, 1.25},
        {"@VAR(B1..B4)", Num, 1.25},
        {"@STD(B1..B4)", Num, 1.118033988749895, 1e-15},
        {"@VARU(1,2,3,4)", Num, 1.6666666666666667, 1e-15},
        {"@STDU(B1..B4)", Num, 1.2909944487358056, 1e-15},
        {"@VAR(B10..B13)", Num, 1.25}, // deviations from the mean, not squares of large values
        {"@STD(5)", Num, 0},
        {"@VAR(B1..B4,B1..B4)", Num, 1.25},
        {"@VARU(5)", Err},
        {"@STDU(5)", Err},
        {"@VAR(Z1..Z2)", Err},
        {"@STD(Z1..Z2)", Err},
    });
}

TEST_F(StatFunctionsTest, QueriesSumTheValueColumnWhereTheCriteriaHolds) {
    Numbers("F1", {1, 2, 3, 4, 5});
    Numbers("G1", {10, 20, 30, 40, 50});
    ExpectAll({
        {"@QSUM(@X>2,F1..F5,1)", Num, 120},
        {"@QSUM(\"@X>2\",F1..F5,1)", Num, 120},
        {"@QCOUNT(@X>2,F1..F5,1)", Num, 3},
        {"@QAVG(@X>2,F1..F5,1)", Num, 40},
        {"@QMIN(@X>2,F1..F5,1)", Num, 30},
        {"@QMAX(@X>2,F1..F5,1)", Num, 50},
        {"@QVAR(@X>2,F1..F5,1)", Num, 66.66666666666667, 1e-15},
        {"@QSTD(@X>2,F1..F5,1)", Num, 8.16496580927726, 1e-15},
        {"@QSUM(@X>9,F1..F5,1)", Num, 0},
        {"@QMAX(@X>9,F1..F5,1)", Num, 0},
        {"@QAVG(@X>9,F1..F5,1)", Err},
        {"@QVAR(@X>9,F1..F5,1)", Err},
        {"@QSUM(@X>20,G1..G5,-1)", Num, 12},
        {"@QSUM(@X>2,F1..F5,0)", Num, 12},
        {"@QSUM(@X>2,F1..F5,300)", Num, 0},
        {"@QCOUNT(@X>2,F1..F5,300)", Num, 3},
        // The criteria may contain separators, other queries and lists.
        {"@QSUM(@IF(@X>2,1,0),F1..F5,1)", Num, 120},
        {"@QSUM(@X>@AVG(F1..F5),F1..F5,1)", Num, 90},
        {"@QSUM(@X>2,F1..F5,1)+@QSUM(@X<2,F1..F5,1)", Num, 130},
        {"@IF(0,\"@QSUM(@X>0,\",0)+@QSUM(@X>2,F1..F5,1)", Num, 120},
        {"@QSUM(@QCOUNT(@X>2,F1..F5,1)=3,F1..F2,1)", Num, 30},
        // Only the rows' values of the criteria count.
        {"@QSUM(1/@X>0.3,F1..F5,1)", Num, 60},
        {"@QSUM(1/(@X-3)>0,F1..F5,1)", Err},
        {"@QSUM(\"@X>>\",F1..F5,1)", Err},
        {"@QSUM(@X>2,5,1)", Err},
    });
}

TEST_F(StatFunctionsTest, BlankCellsCountNowhereHoweverTheFormulaCameIn) {
    Number("A1", 4);
    Number("A3", -2);
    Number("A6", 7);
    Number("B2", 10);
    Number("B3", 20);
    Number("B7", 30);
    ExpectSameWhenEntered({
        "@SUM(A1..A8)", "@AVG(A1..A8)", "@COUNT(A1..A8)", "@MIN(A1..A8)", "@MAX(A1..A8)",
        "@MIN(A7..A8)", "@MAX(A7..A8)", "@VAR(A1..A8)", "@STD(A1..A8)", "@VARU(A1..B8)",
        "@STDU(A1..B8)", "@COUNTA(A1..B8)", "@MEDIAN(A1..A8)", "@AVEDEV(A1..A8)", "@PSUM(A1..A8,B1..B8)",
        "@QCOUNT(@X<5,A1..A8,1)", "@QSUM(@X<5,A1..A8,1)", "@QAVG(@X<5,A1..A8,1)", "@QMIN(@X<5,A1..A8,1)",
        "@QMAX(@X<5,A1..A8,1)", "@QVAR(@X<5,A1..A8,1)", "@QSTD(@X<5,A1..A8,1)",
    }, 25);
}

TEST_F(StatFunctionsTest, QueriesFollowTheConfiguredSeparator) {
    Numbers("F1", {1, 2, 3, 4, 5});
    Numbers("G1", {10, 20, 30, 40, 50});
    ArgSeparator = ';';
    BuildCharSets();
    ExpectAll({
        {"@QSUM(@X>2;F1..F5;1)", Num, 120},
        {"@QSUM(@IF(@X>2;1;0);F1..F5;1)", Num, 120},
    });
}

TEST_F(StatFunctionsTest, MedianIsExactOverEveryCellPosition) {
    Numbers("H1", {1, 2, 3, 100});
    Numbers("I1", {1, 1, 1, 1, 5});
    Numbers("J1", {5, 1, 5});
    Number("K1", 1);
    Numbers("K3", {3, 100});
    Label("L1", "'x");
    Number("L2", -4);
    Label("L3", "'y");
    ExpectAll({
        {"@MEDIAN(H1..H4)", Num, 2.5},
        {"@MEDIAN(I1..I5)", Num, 1},
        {"@MEDIAN(J1..J3)", Num, 5},
        {"@MEDIAN(H1..I5)", Num, 1},
        {"@MEDIAN(K1..K4)", Num, 2}, // the missing K2 is 0
        {"@MEDIAN(L1..L3)", Num, 0},
        {"@MEDIAN(Z1..Z9)", Err},
        {"@MEDIAN(5)", Err},
        {"@MEDIAN(H1+1)", Err},
        {"@MEDIAN(H1)", Num, 1},
    });
}

TEST_F(StatFunctionsTest, MomentsCountaAndPairs) {
    Numbers("B1", {1, 2, 3, 4});
    Numbers("C1", {1, 2, 3, 10});
    Numbers("D1", {7, 7, 7});
    Numbers("E1", {-1, 1});
    Numbers("K1", {2, 4, 6, 8});
    Number("A1", 1);
    Label("A2", "'x");
    Number("A3", 3);
    ErrorCell("F1");
    Number("F2", 5);
    ExpectAll({
        {"@AVEDEV(B1..B4)", Num, 1},
        {"@SKEW(B1..B4)", Num, 0},
        {"@SKEW(C1..C4)", Num, 0.6613622305514579, 1e-14},
        {"@KURT(B1..B4)", Num, -2.0775, 1e-14},
        {"@KURT(C1..C4)", Num, -1.7454000000000003, 1e-14},
        {"@COV(B1..B4)", Num, 0.5163977794943222, 1e-15},
        {"@COV(E1..E2)", Err},
        {"@AVEDEV(D1..D3)", Err},
        {"@SKEW(D1..D3)", Err},
        {"@AVEDEV(B1)", Err},
        {"@COUNTA(A1..A3)", Num, 3},
        {"@COUNTA(F1..F2)", Num, 1},
        {"@COUNTA(Z1..Z5)", Num, 0},
        {"@PSUM(B1..B4,B1..B4)", Num, 30},
        {"@PSUM(A1..A3,B1..B3)", Num, 10},
        {"@PSUM(A1..A2,B1..B3)", Err},
        {"@PSUM(B1..B4,B1..C2)", Err},
        {"@COVAR(B1..B4,B1..B4)", Num, 1.25},
        {"@COVAR(B1..B4,K1..K4)", Num, 2.5},
        {"@COVAR(B1..B4,K1..K3)", Err},
    });
}

TEST_F(StatFunctionsTest, MatrixFunctions) {
    Numbers("A1", {1, 2}, true);
    Numbers("A2", {3, 4}, true);
    // A permutation with ones at (1,2), (2,3), (3,1).
    Number("C6", 1);
    Number("D7", 1);
    Number("B8", 1);
    Numbers("F1", {1e-20, 1}, true);
    Numbers("F2", {1, 1}, true);
    Numbers("H1", {1, 2}, true);
    Numbers("H2", {2, 4}, true);
    Numbers("J1", {1, 2}, true);
    Numbers("J2", {3, 4}, true);
    Numbers("J3", {5, 6}, true);
    for (int i = 0; i < 40; ++i) {
        PoolRef p = GetCell(20 + i, 0);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = i;
        p = GetCell(20 + i, 1);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = 2 * i;
    }
    ExpectAll({
        {"@TRACE(A1..B2)", Num, 5},
        {"@TRACE(A1..B1)", Err},
        {"@DET(A1..B2)", Num, -2},
        {"@DET(B6..D8)", Num, 1},
        {"@DET(F1..G2)", Num, -1},
        {"@DET(A1..B1)", Err},
        {"@DET(A100..U120)", Err},
        {"@DET(A100..T119)", Num, 0},
        {"@RANK(A1..B2)", Num, 2},
        {"@RANK(H1..I2)", Num, 1},
        {"@RANK(B6..D8)", Num, 3},
        {"@RANK(J1..K3)", Num, 2},
        {"@RANK(Z1..Z3)", Num, 0},
        {"@RANK(A21..B60)", Num, 1}, // 40 rows, read transposed
        {"@RANK(A100..AE130)", Err},
    });
}

TEST_F(StatFunctionsTest, XyterpInterpolatesInATwoWayTable) {
    Numbers("N1", {10, 20}, true);
    Numbers("M2", {1, 2});
    Numbers("N2", {100, 200}, true);
    Numbers("N3", {300, 400}, true);
    ExpectAll({
        {"@XYTERP(1.5,15,M1..O3)", Num, 250},
        {"@XYTERP(1,10,M1..O3)", Num, 100},
        {"@XYTERP(1,12,M1..O3)", Num, 120},
        {"@XYTERP(2,20,M1..O3)", Num, 400}, // the far edges belong to the table
        {"@XYTERP(2,15,M1..O3)", Num, 350},
        {"@XYTERP(3,15,M1..O3)", Err},
        {"@XYTERP(1.5,5,M1..O3)", Err},
        {"@XYTERP(1.5,25,M1..O3)", Err},
        {"@XYTERP(1.5,15,N2..O3)", Err},
    });
}

TEST_F(StatFunctionsTest, RangeStatisticsFeedsTheAccumulator) {
    Numbers("B1", {4, -2, 7});
    Label("B4", "'x");
    int row, col;
    At("B1", row, col);
    const TRangeRec range{int16_t(col), int16_t(row), int16_t(col), int16_t(row + 3)};
    double min, max, sum, sumSq;
    int32_t count;
    StatFirst = true;
    RangeStatistics(range, min, max, count, sum, sumSq);
    EXPECT_EQ(min, -2);
    EXPECT_EQ(max, 7);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sum, 9);
    StatFirst = true;
    RangeStatistics(TRangeRec{}, min, max, count, sum, sumSq);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(max, 0);
}

} // namespace
} // namespace krv
