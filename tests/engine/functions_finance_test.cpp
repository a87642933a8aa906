/*
 * Checks loan, growth, depreciation and cash flow formulas against numbers worked out beforehand,
 * and checks which arguments must end in an error. Tables of cases go through ExpectAll to Expect,
 * which compiles and evaluates one formula. The cash flow tests first write cells into the current
 * document, because those functions read ranges; the last one also enters its formulas into cells.
 */
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_finance.h"
#include "engine/functions/functions_math.h"
#include "engine/store/memory_pool.h"

namespace krv {
namespace {

enum Kind { Num, Err };

// An Err case leaves the number at 0, and Expect does not compare it.
struct Case {
    const char* formula;
    Kind kind;
    double number = 0;
    double tolerance = 1e-13; // relative, or absolute around 0
};

class FinanceFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        InstallFinanceFunctions();
        // The math functions are needed too: one case wraps @FV in @ISERR.
        InstallMathFunctions();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    void TearDown() override {
        FillOpHandlers();
        FreeAllSheetDocs();
        ClosePool();
    }

    // GetCell makes the cell when it is missing, so an address the tests never pass here stays
    // nonexistent. The address must parse, as the result of ParseRange is not looked at.
    static PoolRef CellAt(const char* address) {
        TRangeRec r;
        ParseRange(address, r);
        return GetCell(r.row1, r.col1);
    }
    static void Number(const char* address, double x) {
        PoolRef p = CellAt(address);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = x;
    }
    // The text includes its leading alignment mark, as in 'x.
    static void Label(const char* address, const std::string& withPrefix) {
        PoolRef p = CellAt(address);
        Cell(p)->text = NewHeapString(withPrefix);
        Cell(p)->kind = KindLabel;
    }

    static void Expect(const Case& c) {
        double x = 0;
        std::string s;
        bool error = false;
        // A failed ASSERT leaves just this function, so ExpectAll still goes on to the next
        // formula.
        ASSERT_TRUE(EvaluateTestFormula(c.formula, x, s, error)) << "does not compile: " << c.formula;
        if (c.kind == Err) {
            EXPECT_TRUE(error) << c.formula << " gave " << x;
            return;
        }
        EXPECT_FALSE(error) << c.formula;
        EXPECT_NEAR(x, c.number, std::max(std::fabs(c.number), 1.0) * c.tolerance) << c.formula;
    }
    static void ExpectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) Expect(c);
    }

    int doc = 0;
};

// A rate of 0 is an error, not a plain division by the number of periods. @TERM(100,0.1,-2000)
// fails because 1 + -2000 * 0.1 / 100 is -1, which has no logarithm. @FV(1,10,1000) fails because
// 11 to the power 1000 is beyond a double.
TEST_F(FinanceFunctionsTest, AnnuitiesAndGrowth) {
    ExpectAll({
        {"@PMT(1000,0.1,2)", Num, 576.1904761904762},
        {"@PV(576.1904761904762,0.1,2)", Num, 1000},
        {"@FV(100,0.1,2)", Num, 210},
        {"@PMT(100000,0.01,360)", Num, 1028.6125969255042},
        // Small rates keep their digits.
        {"@FV(1,1E-12,2)", Num, 2.000000000001, 1e-15},
        {"@PMT(1000,0,12)", Err},
        {"@PV(1,0,1)", Err},
        {"@FV(1,0,1)", Err},
        {"@PMT(1000,0.1,0)", Err},
        {"@FV(1,10,1000)", Err},
        {"@ISERR(@FV(1,10,1000))", Num, 1},
        {"@RATE(200,100,1)", Num, 1},
        {"@RATE(121,100,2)", Num, 0.1},
        {"@RATE(1,100,0)", Err},
        {"@RATE(1,0,2)", Err},
        {"@TERM(100,0.1,210)", Num, 2},
        {"@TERM(100,0,210)", Err},
        {"@TERM(100,0.1,-2000)", Err},
        {"@TERM(0,0.1,210)", Err},
        {"@CTERM(0.1,121,100)", Num, 2},
        {"@CTERM(0,121,100)", Err},
        {"@CTERM(0.1,-1,100)", Err},
        {"@CTERM(0.1,1,0)", Err},
    });
}

// The declining balance takes 2/5 of what is left: 400, 240, 144, 86.4. That leaves 129.6, so
// period 5 may take only 29.6 before reaching the salvage value 100. Period 4.6 gives the same
// amount, so it counts as 5.
TEST_F(FinanceFunctionsTest, Depreciation) {
    ExpectAll({
        {"@SLN(1000,100,5)", Num, 180},
        {"@SLN(1,0,0)", Err},
        {"@SYD(1000,100,5,1)", Num, 300},
        {"@SYD(1000,100,5,5)", Num, 60},
        {"@SYD(1,0,0,1)", Err},
        {"@DDB(1000,100,5,1)", Num, 400},
        {"@DDB(1000,100,5,2)", Num, 240},
        {"@DDB(1000,100,5,5)", Num, 29.6}, // stops at the salvage value
        {"@DDB(1000,100,5,4.6)", Num, 29.6},
        {"@DDB(1000,100,5,0)", Num, 0},
        {"@DDB(1000,100,5,6)", Err},
        // A period count past what is counted one by one is refused, not wrapped.
        {"@DDB(1000,100,70000,70000)", Err},
    });
}

// The payment is 576.19. Period 1 owes 100 interest and repays 476.19, leaving 523.81; period 2
// adds 52.38 interest. @ACI is a running sum, 152.38 after two periods, whereas @PMTP is the share
// of one period.
TEST_F(FinanceFunctionsTest, LoanBalances) {
    ExpectAll({
        {"@BAL(1000,0.1,2,1)", Num, 523.8095238095237},
        {"@BAL(1000,0.1,2,2)", Num, 0},
        {"@BAL(1000,0.1,2,0)", Num, 1000},
        {"@ACI(1000,0.1,2,1)", Num, 100},
        {"@ACI(1000,0.1,2,2)", Num, 152.38095238095252},
        {"@PMTP(1000,0.1,2,1)", Num, 476.1904761904762},
        {"@PMTP(1000,0.1,2,2)", Num, 523.8095238095237},
        {"@BAL(1000,0,12,1)", Err},
        {"@ACI(1000,-0.1,12,1)", Err},
        {"@PMTP(1000,0,12,1)", Err},
        {"@BAL(1000,0.1,0,1)", Err},
    });
}

TEST_F(FinanceFunctionsTest, DiscountedCashFlows) {
    Number("A1", 110);
    Number("C1", 121); // B1 does not exist
    Number("A2", 110);
    // Unlike the missing B1, a label uses up a period: 110/1.1 + 121/1.331 is 190.91 instead of
    // 200.
    Label("B2", "'x");
    Number("C2", 121);
    Number("A3", 110);
    Number("B3", 5);
    // The number 5 stays in the cell; the error bit alone must make @NPV and @IRR fail.
    Cell(CellAt("B3"))->kind = KindFormulaNumber | KindErrorBit;
    Number("C3", 121);
    Number("D1", -100);
    Number("D2", 60);
    Number("D3", 60);
    Number("E1", 100);
    Number("E2", 100);
    Number("E3", 100);
    ExpectAll({
        {"@NPV(0.1,A1..C1)", Num, 200},
        {"@NPV(0.1,A2..C2)", Num, 190.9090909090909},
        {"@NPV(0.1,A3..C3)", Err},
        {"@NPV(0.1,A1)", Num, 100},
        {"@NPV(-1,A1..C1)", Err},
        {"@NPV(0.1,5)", Err},
        {"@IRR(0.1,D1..D3)", Num, 0.1306623862918075, 1e-6},
        {"@NPV(@IRR(0.1,D1..D3),D1..D3)", Num, 0, 1e-5},
        {"@IRR(0,D1..D3)", Err},
        // Flows of one sign have no rate, though the sum fades at huge rates.
        {"@IRR(0.1,E1..E3)", Err},
        {"@IRR(0.1,A3..C3)", Err},
    });
}

TEST_F(FinanceFunctionsTest, BlankCellsTakeNoPeriodHoweverTheFormulaCameIn) {
    Number("A1", 110);
    Number("C1", 121);
    Number("B2", 50);
    Number("F1", -100);
    Number("F3", 60);
    Number("F5", 60);
    // The formulas go into column index 25, which is Z, clear of the data in A to G. The first one
    // lands in Z1, where the last check reads it.
    ExpectSameWhenEntered({
        "@NPV(0.1,A1..C1)", "@NPV(0.1,A1..C2)", "@NPV(0.1,A1..E3)", "@IRR(0.1,F1..F5)", "@IRR(0.1,F1..G6)",
    }, 25);
    // Typed in, the first still gives 200: B1 is now a blank cell, not a period.
    EXPECT_EQ(CellNumber(FindCell(0, 25)), 200);
}

} // namespace
} // namespace krv
