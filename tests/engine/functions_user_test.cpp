#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_stats.h"
#include "engine/functions/functions_user.h"
#include "engine/store/memory_pool.h"
#include "engine/store/range_names.h"
#include "engine/formula/recalc.h"
#include "engine/functions/user_functions.h"

namespace krv {
namespace {

enum Kind { Num, Txt, Err };

struct Case {
    const char* formula;
    Kind kind;
    double number;
    std::string text;
};

// Records the boxes and the looks for Ctrl+Break; the break is pressed at
// the look breakAt (0: never).
struct WatchingHost : EngineHost {
    std::vector<std::string> events;
    int looks = 0;
    int breakAt = 0;
    void ErrorBox(const std::string& text) override { events.push_back(text); }
    bool BreakPressed() override { return ++looks == breakAt; }
    void BreakWatchEnded() override { events.push_back("watch ended"); }
};

class EvaluatingFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        InstallEvaluatingFunctions();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        SetEngineHost(&host);
        XValue = 0;
    }
    void TearDown() override {
        FormulaWorkBudget = FormulaWorkLimit;
        SetEngineHost(nullptr);
        XValue = 0;
        QueryCell = 0;
        TextIsCode = false;
        UserFuncCount = 0;
        SheetFuncCount = 0;
        FreeAllSheetDocs();
        ClosePool();
    }

    static void Number(int row, int col, double x) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = x;
    }
    static void Label(int row, int col, const std::string& withPrefix) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewHeapString(withPrefix);
        Cell(p)->kind = KindLabel;
    }
    // A compiled formula, registered with the cells it names.
    static PoolRef Formula(int row, int col, const std::string& text) {
        std::string code = text;
        CompileFormula(code);
        EXPECT_EQ(CalcError, 0) << text;
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewFormulaCode(code);
        Cell(p)->kind = KindFormulaNumber;
        RegisterFormulaRefs(p, true);
        return p;
    }
    static void Name(const std::string& name, int col1, int row1, int col2, int row2) {
        const int at = SearchRangeName(name, 1, RangeNameCount);
        ASSERT_LT(at, 0);
        InsertRangeName(name, TRangeRec{int16_t(col1), int16_t(row1), int16_t(col2), int16_t(row2)}, -at, RangeNameCount);
    }
    static void Define(const std::string& name, int args, const std::string& formula) {
        TUserFunc f{};
        f.name.set(name);
        f.formula.set(formula);
        f.argCount = args;
        UserFuncs[++UserFuncCount] = f;
    }

    // Evaluates the formula in Z100 and checks what the cell holds.
    static void Expect(const Case& c, double tolerance = 0) {
        const PoolRef p = Formula(99, 25, c.formula);
        EvaluateCell(p);
        const TCellRec* r = Cell(p);
        if (c.kind == Err) {
            EXPECT_TRUE(KindHasError(r->kind)) << c.formula << " gave " << r->value.number;
            return;
        }
        ASSERT_FALSE(KindHasError(r->kind)) << c.formula;
        if (c.kind == Txt) {
            ASSERT_EQ(CellKind(r->kind), KindFormulaText) << c.formula << " gave " << r->value.number;
            EXPECT_EQ(HeapString(r->value.strResult), c.text) << c.formula;
        } else {
            ASSERT_EQ(CellKind(r->kind), KindFormulaNumber) << c.formula << " gave " << HeapString(r->value.strResult);
            if (tolerance > 0)
                EXPECT_NEAR(r->value.number, c.number, tolerance) << c.formula;
            else
                EXPECT_DOUBLE_EQ(r->value.number, c.number) << c.formula;
        }
    }

    int doc = 0;
    WatchingHost host;
};

TEST_F(EvaluatingFunctionsTest, RangeFunctionsFillTheTopRowAndGiveTheBottomLeftFormula) {
    Name("ADD", 0, 0, 1, 1); // A1..B2
    Formula(1, 0, "A1+B1*10");
    Expect({"@ADD(3,4)", Num, 43, ""});
    EXPECT_EQ(CellKindOf(FindCell(0, 0)), KindReal);
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 3);
    EXPECT_EQ(CellNumber(FindCell(0, 1)), 4);
    Expect({"@ADD(1,2)+@ADD(5,6)", Num, 21 + 65, ""});
    Expect({"@ADD(\"text\",2)", Num, 20, ""}); // a text argument stores 0

    Name("SHOUT", 3, 0, 3, 2); // D1..D3: one argument, the formula in D3
    Formula(2, 3, "@UPPER(\"x\")&@STR(D1,0)");
    Expect({"@SHOUT(7)", Txt, 0, "X7"});
    Name("ONEROW", 5, 0, 6, 0); // F1..G1: the first argument overwrites the formula
    Formula(0, 5, "99");
    Expect({"@ONEROW(1,2)", Num, 0, ""});
    EXPECT_EQ(CellNumber(FindCell(0, 5)), 1);
    Name("EMPTY", 8, 0, 8, 1); // I1..I2 without a formula
    Expect({"@EMPTY(1)", Num, 0, ""});
    // An error inside arrives as the number -1, not as ERR.
    Name("BROKEN", 10, 0, 10, 1);
    Formula(1, 10, "1/0");
    Expect({"@BROKEN(1)", Num, -1, ""});
    Expect({"@ISERR(@BROKEN(1))", Num, 0, ""});
}

TEST_F(EvaluatingFunctionsTest, AnArgumentReplacesAnOldFormulaAndItsRegistration) {
    Name("F", 0, 0, 0, 1); // A1..A2
    Number(0, 2, 5);
    const PoolRef old = Formula(0, 0, "C1*2"); // A1 depends on C1
    ASSERT_NE(Cell(FindCell(0, 2))->dependents, 0u);
    Formula(1, 0, "A1+1");
    Expect({"@F(10)", Num, 11, ""});
    EXPECT_EQ(Cell(old)->kind, KindReal);
    EXPECT_EQ(Cell(old)->text, 0u);
    // C1 no longer lists the formula that is gone.
    for (PoolRef d = Cell(FindCell(0, 2))->dependents; d; d = PoolAs<TDependent>(d)->next)
        EXPECT_NE(PoolAs<TDependent>(d)->formula, old);
}

TEST_F(EvaluatingFunctionsTest, XIsTheVariableOrTheQueryCell) {
    XValue = 2.5;
    Expect({"@X*2", Num, 5, ""});
    Label(3, 3, "'crit");
    QueryCell = FindCell(3, 3);
    Expect({"@X", Txt, 0, "crit"});
    QueryCell = 0;
    Expect({"@X", Num, 2.5, ""});
}

TEST_F(EvaluatingFunctionsTest, RombergIntegration) {
    Label(4, 0, "'@X^3");
    Label(9, 1, "'@X*2");
    XValue = 7;
    const double tol = 1e-9;
    Expect({"@INTG(\"@X^2\",0,3)", Num, 9, ""}, tol);
    Expect({"@INTG(\"@x^2\",3,0)", Num, -9, ""}, tol);
    Expect({"@INTG(\"5\",0,2)", Num, 10, ""}, tol);
    Expect({"@INTG(5,0,2)", Num, 10, ""}, tol);
    Expect({"@INTG(A5,0,2)", Num, 4, ""}, tol);
    Expect({"@INTG(\"@EXP(@X)\",0,1)", Num, std::exp(1.0) - 1, ""}, 1e-9);
    Expect({"@INTG(\"@SIN(@X)\",0,@PI)", Num, 2, ""}, 1e-8);
    // Nested: the inner integral leaves @X, and the outer code, as they were.
    Expect({"@INTG(\"@INTG(B10,0,1)+@X\",0,1)", Num, 1.5, ""}, tol);
    Expect({"@INTG(\"@X+\",0,1)", Err, 0, ""});
    Expect({"@INTG(\"1/@X\",0,1)", Err, 0, ""});
    Expect({"@INTG(\"@X\",0,1)+@X", Num, 7.5, ""}, tol);
    EXPECT_EQ(XValue, 7);
    EXPECT_FALSE(TextIsCode);
}

// Integrals inside integrals multiply their evaluations: five deep would
// make 244^5 of them, days of work. All that one formula evaluates shares
// a budget, which ends the deep ones with ERR.
TEST_F(EvaluatingFunctionsTest, NestedIntegralsEndWithinABudget) {
    for (int row = 0; row < 4; ++row) Label(row, 1, "'@INTG(B" + std::to_string(row + 2) + ",0,1)");
    Label(4, 1, "'@X");
    Expect({"@INTG(B1,0,1)", Err, 0, ""});
    EXPECT_EQ(XValue, 0);
    EXPECT_FALSE(TextIsCode);
    // The next formula has a budget of its own.
    Expect({"@INTG(B4,0,2)", Num, 1, ""}, 1e-9);
}

// Formulas whose work grows without end: each stops with ERR once it has
// taken the steps of its budget, whatever it nests, and says so once.
TEST_F(EvaluatingFunctionsTest, EveryNestedEvaluationSharesTheBudgetOfItsFormula) {
    // Each call makes three more; the nesting limit ends them 15 deep,
    // after 3^15 calls.
    Define("TRI", 1, "@IF(@A(1)<=0,1,@TRI(@A(1)-1)+@TRI(@A(1)-1)+@TRI(@A(1)-1))");
    for (int row = 0; row < 4; ++row) Label(row, 1, "'@INTG(B" + std::to_string(row + 2) + ",0,1)");
    Label(4, 1, "'@X"); // B1: five integrals deep
    Label(19, 1, "'@INTG(B4,0,1)+@X/2"); // B20: a double integral
    Name("TRIR", 0, 29, 0, 30); // A30..A31, its formula calling itself three times
    Formula(30, 0, "@TRIR(A30-1)+@TRIR(A30-1)+@TRIR(A30-1)");
    const char* formulas[] = {
        "@TRI(12)",
        "@INTG(B1,0,1)",
        "@INTG(B1,0,1)+@INTG(B1,0,1)+@INTG(B1,0,1)",
        "@RECUR(B20,0,1E-3)",
        "@TRIR(12)",
    };
    FormulaWorkBudget = 16 * BreakLookWork;
    for (const char* f : formulas) {
        host.events.clear();
        host.looks = 0;
        Expect({f, Err, 0, ""});
        // It looked for the break after every BreakLookWork but the last.
        EXPECT_EQ(host.looks, 15) << f;
        EXPECT_EQ(host.events, (std::vector<std::string>{"Error:Calc Steps Exceeded", "watch ended"})) << f;
        EXPECT_FALSE(TextIsCode);
        EXPECT_EQ(XValue, 0);
    }
    // Within the budget they give their values.
    FormulaWorkBudget = FormulaWorkLimit;
    host.events.clear();
    Expect({"@INTG(B4,0,2)", Num, 1, ""}, 1e-9);
    Expect({"@RECUR(B20,0,1E-3)", Num, 1, ""}, 2e-3);
    EXPECT_EQ(host.events, (std::vector<std::string>{"watch ended", "watch ended"})); // no box
}

// A recalculation tells once of all its formulas that stopped; Ctrl+Break
// stops the one that runs and every later one that runs long, not the short
// ones, and not the next recalculation.
TEST_F(EvaluatingFunctionsTest, ARecalculationTellsOnceAndCtrlBreakStopsItsLongFormulas) {
    Define("TRI", 1, "@IF(@A(1)<=0,1,@TRI(@A(1)-1)+@TRI(@A(1)-1)+@TRI(@A(1)-1))");
    FormulaWorkBudget = 16 * BreakLookWork;
    const PoolRef formulas[] = {Formula(0, 0, "@TRI(12)"), Formula(1, 0, "@TRI(11)"), Formula(2, 0, "1+2")};
    auto expectResults = [&] {
        EXPECT_TRUE(KindHasError(Cell(formulas[0])->kind));
        EXPECT_TRUE(KindHasError(Cell(formulas[1])->kind));
        EXPECT_FALSE(KindHasError(Cell(formulas[2])->kind));
        EXPECT_EQ(CellNumber(formulas[2]), 3);
    };
    RecalcWorksheet();
    expectResults();
    EXPECT_EQ(host.looks, 30);
    EXPECT_EQ(host.events, (std::vector<std::string>{"Error:Calc Steps Exceeded", "watch ended"}));

    host.events.clear();
    host.looks = 0;
    host.breakAt = 3;
    RecalcWorksheet();
    expectResults();
    EXPECT_EQ(host.looks, 3); // the second long formula stopped at its first look, without asking
    EXPECT_EQ(host.events, (std::vector<std::string>{"watch ended"}));

    host.events.clear();
    host.looks = 0;
    host.breakAt = 0;
    RecalcWorksheet();
    EXPECT_EQ(host.looks, 30);
    EXPECT_EQ(host.events, (std::vector<std::string>{"Error:Calc Steps Exceeded", "watch ended"}));
}

// The host's look runs between two steps of a formula: what it does there
// is none of the formula's.
TEST_F(EvaluatingFunctionsTest, ALookForTheBreakLeavesTheFormulasFaultsAndErrors) {
    struct FaultingHost : EngineHost {
        int looks = 0;
        bool BreakPressed() override {
            ++looks;
            volatile double big = 1e300;
            big = big * big; // overflow
            CalcError = uint8_t(looks & 1);
            return false;
        }
    } faulting;
    SetEngineHost(&faulting);
    Label(3, 1, "'@INTG(B5,0,1)");
    Label(4, 1, "'@X");
    Expect({"@INTG(B4,0,2)", Num, 1, ""}, 1e-9);
    EXPECT_GT(faulting.looks, 1);
    std::feclearexcept(FE_ALL_EXCEPT);
    CalcError = 0;
}

TEST_F(EvaluatingFunctionsTest, FixedPointIteration) {
    Expect({"@RECUR(\"(@X+2/@X)/2\",1,1E-9)", Num, std::sqrt(2.0), ""}, 1e-12);
    Expect({"@RECUR(\"@X+1\",0,0.5)", Err, 0, ""});
    Expect({"@RECUR(\"@X/2\",1,1E-3)", Num, 1.0 / 1024, ""});
    // x halves each time: the 19th evaluation may converge, the 20th may not.
    Expect({"@RECUR(\"@X/2\",1,2^-19+1E-12)", Num, std::ldexp(1.0, -19), ""});
    Expect({"@RECUR(\"@X/2\",1,2^-19)", Err, 0, ""});
    Expect({"@RECUR(\"1/(@X-1)\",1,1)", Err, 0, ""});
    Expect({"@RECUR(\"@X+\",1,1)", Err, 0, ""});
    // Inside an integral: each point iterates from its own start.
    Label(19, 1, "'@RECUR(C20,@X,1E-12)");
    Label(19, 2, "'(@X+2/@X)/2");
    Expect({"@INTG(B20,1,2)", Num, std::sqrt(2.0), ""}, 1e-9);
    EXPECT_EQ(XValue, 0);
}

TEST_F(EvaluatingFunctionsTest, UserFunctionsTakeTheirOwnArgumentsAndNest) {
    Define("TIMES10", 1, "@A(1)*10");
    Define("JOIN", 2, "@A(1)&\"-\"&@A(2)");
    Define("THIRD", 2, "@ISERR(@A(3))");
    Define("OUTER", 1, "@TIMES10(@A(1)+1)+@A(1)");
    Define("AREA", 0, "@INTG(\"@X\",0,2)");
    Expect({"@TIMES10(4)", Num, 40, ""});
    Expect({"@JOIN(\"abc\",5)", Txt, 0, "abc-5"});
    Expect({"@OUTER(2)", Num, 32, ""});
    Expect({"@AREA", Num, 2, ""}, 1e-9);
    // @A reads only arguments of the running call: no stale slot of an
    // earlier call, none outside a call.
    Expect({"@TIMES10(7)+@THIRD(1,2)", Num, 71, ""});
    Expect({"@A(1)", Err, 0, ""});
    Expect({"@ISERR(@A(11))", Num, 1, ""});
    // An integrand that calls a user function is refused.
    Expect({"@INTG(\"@TIMES10(@X)\",0,1)", Err, 0, ""});
    Expect({"@TIMES10(@INTG(\"@X\",0,1))", Num, 5, ""}, 1e-9);
}

} // namespace
} // namespace krv
