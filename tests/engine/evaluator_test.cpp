#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/function_catalogue.h"

namespace krv {
namespace {

constexpr int Faults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Code written by hand, token by token in postfix order.
struct Code {
    std::string b = std::string(2, '\0');
    Code& Op(int op) {
        b += char(op);
        return *this;
    }
    Code& Byte(int v) { return Op(v); }
    Code& Int(int16_t v) {
        Op(OpInteger);
        uint8_t t[2];
        PutCodeInt16(t, 0, v);
        b.append(reinterpret_cast<char*>(t), 2);
        return *this;
    }
    Code& Num(double v) {
        Op(OpNumber);
        uint8_t t[8];
        PutCodeDouble(t, 0, v);
        b.append(reinterpret_cast<char*>(t), 8);
        return *this;
    }
    Code& Str(const std::string& s) {
        Op(OpString);
        b += s;
        b += '\0';
        return *this;
    }
    Code& RefBytes(TCellRef r) {
        uint8_t t[4];
        PutCodeRef(t, 0, r);
        b.append(reinterpret_cast<char*>(t), 4);
        return *this;
    }
    Code& Ref(TCellRef cell) { return Op(OpCellRef).RefBytes(cell); }
    // The second corner is stored first.
    Code& Range(TCellRef first, TCellRef second) { return Op(OpRange).RefBytes(second).RefBytes(first); }
    Code& Ext(int col1, int row1, int col2, int row2, const std::string& name) {
        Op(OpExternal);
        uint8_t t[8];
        PutCodeInt16(t, 0, int16_t(col1));
        PutCodeInt16(t, 2, int16_t(row1));
        PutCodeInt16(t, 4, int16_t(col2));
        PutCodeInt16(t, 6, int16_t(row2));
        b.append(reinterpret_cast<char*>(t), 8);
        b += name;
        b += '\0';
        return *this;
    }
    TFormulaCode End() {
        TFormulaCode c = b;
        c += char(OpEnd);
        c[0] = char(c.size() - 1);
        return c;
    }
};

enum Kind { Num, Txt, Err };

struct Outcome {
    Kind kind;
    double number;
    std::string text;
};

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        FillOpHandlers();
        std::feclearexcept(Faults);
    }
    void TearDown() override {
        FillOpHandlers();
        LoadExternalSheet = nullptr;
        FreeAllSheetDocs();
        ClosePool();
    }

    static PoolRef PutCode(int row, int col, const TFormulaCode& code) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewFormulaCode(code);
        Cell(p)->kind = KindFormulaNumber;
        return p;
    }
    static TFormulaCode Compile(const std::string& text) {
        std::string code = text;
        CompileFormula(code);
        EXPECT_EQ(CalcError, 0) << text;
        return code;
    }
    static PoolRef Number(int row, int col, double x) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = x;
        return p;
    }
    static PoolRef Label(int row, int col, const std::string& withPrefix) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewHeapString(withPrefix);
        Cell(p)->kind = KindLabel;
        return p;
    }
    static Outcome Read(PoolRef p) {
        const TCellRec* c = Cell(p);
        if (KindHasError(c->kind)) return {Err, c->value.number, ""};
        if (CellKind(c->kind) == KindFormulaText) return {Txt, 0, HeapString(c->value.strResult)};
        return {Num, c->value.number, ""};
    }
    // Evaluates code in the formula cell Z100.
    static Outcome Run(const TFormulaCode& code) {
        PoolRef p = PutCode(99, 25, code);
        EvaluateCell(p);
        return Read(p);
    }
    static Outcome Eval(const std::string& text) { return Run(Compile(text)); }

    static void ExpectOutcome(const Outcome& got, Kind kind, double number, const std::string& text,
                              const std::string& what) {
        ASSERT_EQ(got.kind, kind) << what << " gave " << got.number << " '" << got.text << "'";
        if (kind == Num) {
            EXPECT_DOUBLE_EQ(got.number, number) << what;
        } else if (kind == Txt) {
            EXPECT_EQ(got.text, text) << what;
        } else {
            EXPECT_EQ(got.number, -1.0) << what;
        }
    }

    int doc = 0;
};

struct Case {
    const char* formula;
    Kind kind;
    double number;
    const char* text;
};

TEST_F(EvaluatorTest, OperatorsFollowPrecedenceAndFoldErrors) {
    const Case cases[] = {
        {"2+3*4", Num, 14, ""},
        {"(2+3)*4", Num, 20, ""},
        {"10-4-3", Num, 3, ""},
        {"7/2", Num, 3.5, ""},
        {"-2^2", Num, 4, ""},
        {"2^3^2", Num, 64, ""},
        {"0^0", Num, 0, ""},
        {"0^-1", Num, 0, ""},
        {"5^0", Num, 1, ""},
        {"2^-2", Num, 0.25, ""},
        {"(-2)^3", Num, -8, ""},
        {"4^0.5", Num, 2, ""},
        {"(-8)^(1/3)", Err, 0, ""},
        {"2^1024", Err, 0, ""},
        {"1/0", Err, 0, ""},
        {"(1/0)+1", Err, 0, ""},
        {"1+(1/0)", Err, 0, ""},
        {"-(1/0)", Err, 0, ""},
        {"(1/0)=(1/0)", Err, 0, ""},
        {"1<2", Num, 1, ""},
        {"2<=2", Num, 1, ""},
        {"3>=4", Num, 0, ""},
        {"1<>1", Num, 0, ""},
        {"2>1", Num, 1, ""},
        {"2=2", Num, 1, ""},
        {"2#AND#1", Num, 0, ""},
        {"3#AND#1", Num, 1, ""},
        {"0#OR#2", Num, 2, ""},
        {"-1#AND#5", Num, 5, ""},
        {"1<2#AND#3<4", Num, 1, ""},
        {"@NOT(5)", Num, 0, ""},
        {"@NOT(0)", Num, 1, ""},
        {"5%", Num, 0.05, ""},
        {"50%*2", Num, 1, ""},
        {"3!", Num, 6, ""},
        {"0!", Num, 1, ""},
        {"2.5!", Num, 2, ""},
        {"170!", Num, 7.257415615307994e306, ""},
        {"171!", Err, 0, ""},
        {"\"a\"+1", Num, 1, ""},
        {"-\"abc\"", Num, 0, ""},
    };
    for (const Case& c : cases) ExpectOutcome(Eval(c.formula), c.kind, c.number, c.text, c.formula);
}

TEST_F(EvaluatorTest, TextsCompareByteByByteAndConcatenate) {
    const Case cases[] = {
        {"\"abc\"=\"abc\"", Num, 1, ""},
        {"\"abc\"=\"ABC\"", Num, 0, ""},
        {"\"ab\"<\"abc\"", Num, 1, ""},
        {"\"abc\"<=\"ab\"", Num, 0, ""},
        {"\"abc\"<=\"abc\"", Num, 1, ""},
        {"\"abc\">=\"abc\"", Num, 1, ""},
        {"\"b\">\"abc\"", Num, 1, ""},
        {"\"abc\"<>\"abd\"", Num, 1, ""},
        {"\"\xE9\">\"z\"", Num, 1, ""}, // bytes compare unsigned
        {"\"\"=\"\"", Num, 1, ""},
        // A text against a number compares the text's value, 0.
        {"\"a\"<5", Num, 1, ""},
        {"\"a\"=0", Num, 1, ""},
        {"\"A\"&1", Txt, 0, "A1"},
        {"1&2", Txt, 0, "12"},
        {"\"x\"&0.5", Txt, 0, "x0.5"},
        {"\"x\"&12345678", Txt, 0, "x1.2345678E+07"},
        {"\"\"&\"\"", Txt, 0, ""},
        {"\"A\"&\"B\"=\"AB\"", Num, 1, ""},
        {"+\"abc\"", Txt, 0, "abc"},
        {"(\"ab\")", Txt, 0, "ab"},
        // An error on either side of & is not lost.
        {"\"A\"&(1/0)", Err, 0, ""},
        {"(1/0)&\"A\"", Err, 0, ""},
    };
    for (const Case& c : cases) ExpectOutcome(Eval(c.formula), c.kind, c.number, c.text, c.formula);
}

TEST_F(EvaluatorTest, ReferencesPushTheCellsValues) {
    Label(0, 0, "'hello");                           // A1
    GetCell(0, 1);                                   // B1, blank
    PoolRef c1 = GetCell(0, 2);                      // C1, integer
    Cell(c1)->kind = KindInteger;
    Cell(c1)->value.integer = -7;
    Number(0, 3, 2.5);                               // D1
    PoolRef e1 = PutCode(0, 4, Code().Str("x").End()); // E1, a text result
    Cell(e1)->kind = KindFormulaText;
    Cell(e1)->value.strResult = NewHeapString("xyz");
    PoolRef f1 = PutCode(0, 5, Code().Int(1).End()); // F1, an error result
    Cell(f1)->kind = KindFormulaNumber | KindErrorBit;
    Cell(f1)->value.number = -1.0;
    Label(0, 6, "'");                                // G1, an empty label

    const Case cases[] = {
        {"+A1", Txt, 0, "hello"},
        {"A1&\"!\"", Txt, 0, "hello!"},
        {"A1+1", Num, 1, ""},
        {"+B1", Txt, 0, ""},
        {"B1+0", Num, 0, ""},
        {"B1=\"\"", Num, 1, ""},
        {"+C1", Num, -7, ""},
        {"D1*2", Num, 5, ""},
        {"+E1", Txt, 0, "xyz"},
        {"+F1", Err, 0, ""},
        {"F1&\"a\"", Err, 0, ""},
        {"+G1", Txt, 0, ""},
        {"H1+1", Num, 1, ""}, // compiling made H1 a blank cell
    };
    for (const Case& c : cases) ExpectOutcome(Eval(c.formula), c.kind, c.number, c.text, c.formula);
    EXPECT_EQ(PushTarget, FindCell(0, 7));

    // A deleted reference is a missing cell: ERR.
    ExpectOutcome(Run(Code().Ref(0).End()), Err, 0, "", "deleted reference");
    ExpectOutcome(Run(Code().Ref(0).Int(1).Op(OpAdd).End()), Err, 0, "", "deleted reference + 1");
    // A range pushes the corner stored first (its second corner).
    ExpectOutcome(Run(Code().Range(GetCell(0, 3), GetCell(0, 2)).End()), Num, -7, "", "range D1..C1");
    ExpectOutcome(Run(Code().Range(GetCell(0, 3), 0).End()), Err, 0, "", "range with a deleted corner");
}

// The token table against the handlers and the layout of the code: every
// opcode's step, given the arguments its shape counts, takes its operand
// bytes and leaves one value, and a walk by NextTokenPos steps over the
// token as it is written.
TEST_F(EvaluatorTest, EveryStepTakesWhatItsTokenShapeSays) {
    const PoolRef a1 = Number(0, 0, 1), b1 = Number(0, 1, 2);
    for (int op = 0; op < 256; ++op) {
        if (op == OpEnd) continue;
        const TTokenShape shape = TokenShapes[size_t(op)];
        int args = shape.pops;
        if (shape.kind == TokenCount) args = 2;
        if (shape.kind == TokenRangeFunc) args = 1; // one column: its reference
        if (!shape.pushes) args = 1;                // the parentheses marker follows a value
        Code c;
        for (int i = 0; i < args; ++i) c.Int(1);
        const int at = int(c.b.size());
        switch (op) {
        case OpNumber: c.Num(1); break;
        case OpCellRef: c.Ref(a1); break;
        case OpRange: c.Range(a1, b1); break;
        case OpInteger: c.Int(1); break;
        case OpString: c.Str("ab"); break;
        case OpExternal: c.Ext(0, 0, 0, 0, "NOFILE.WKS"); break;
        default:
            c.Op(op);
            if (shape.kind == TokenCount) c.Byte(args);
            if (shape.kind == TokenUserFunc) c.Byte(1);
        }
        const int after = int(c.b.size());
        if (shape.kind == TokenRangeFunc) c.Ref(a1);
        const TFormulaCode code = c.End();
        SCOPED_TRACE(testing::Message() << "opcode " << op);
        EXPECT_EQ(NextTokenPos(CodeBytes(code), at), after);
        EXPECT_EQ(shape.refs, op == OpCellRef ? 1 : op == OpRange ? 2 : 0);
        Run(code);
        EXPECT_EQ(EvalPC, uint8_t(code[0]));
        EXPECT_EQ(EvalSP, 1);
    }
}

TEST_F(EvaluatorTest, FaultsAreCaughtThroughTheFloatingPointFlags) {
    // An overflow ends the evaluation and leaves CalcError set for the caller.
    ExpectOutcome(Eval("1E300*1E300"), Err, 0, "", "overflow");
    EXPECT_EQ(CalcError, 1);
    ExpectOutcome(Eval("1E300*1E300+1"), Err, 0, "", "overflow then more");
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(std::fetestexcept(Faults), 0);
    // A zero divisor is a checked error: CalcError is folded into the result.
    ExpectOutcome(Eval("1/0"), Err, 0, "", "division by zero");
    EXPECT_EQ(CalcError, 0);
    ExpectOutcome(Eval("1E300/1E-300"), Err, 0, "", "division overflow");
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(std::fetestexcept(Faults), 0);

    // Flags raised before an evaluation are not its faults, and stay raised.
    std::feraiseexcept(FE_OVERFLOW);
    ExpectOutcome(Eval("1+1"), Num, 2, "", "after a stray flag");
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
    std::feclearexcept(Faults);
}

// Handlers for an opcode without a function of its own (class 11: one
// argument), standing in for a step that faults.
int StepsAfter = 0;
void HideAnOverflow() {
    // An overflow inside the step whose result is finite all the same.
    volatile double big = 1e300;
    volatile double r = big * big;
    (void)r;
    EvalStack[EvalSP].value = 2;
}
void CountStep() { ++StepsAfter; }

TEST_F(EvaluatorTest, AFaultAnywhereInTheFormulaGivesErr) {
    Number(0, 0, HUGE_VAL); // A1: an infinity that no step of a formula made
    const struct {
        const char* formula;
        Kind kind;
        double number;
        uint8_t calcError;
    } cases[] = {
        {"1E300*1E300", Err, 0, 1},
        {"1E300*1E300*0", Err, 0, 1},
        {"1/(1E300*1E300)", Err, 0, 1},      // a later step makes the infinity 0
        {"(1E300*1E300)>0", Err, 0, 1},      // a comparison makes it 1
        {"@ISERR(1E300*1E300)", Err, 0, 1},  // a test of it would make it 0
        {"-(1E300*1E300)+1E308", Err, 0, 1},
        {"@EXP(1000)-@EXP(1000)", Err, 0, 1},
        {"2+3", Num, 5, 0},
        {"+A1", Num, HUGE_VAL, 0},           // read, not made: no fault
        {"+A1*2", Num, HUGE_VAL, 0},
        {"+A1-A1", Err, 0, 1},               // infinity less infinity is invalid
        {"@ISERR(A1-A1)", Err, 0, 1},
    };
    for (const auto& c : cases) {
        ExpectOutcome(Eval(c.formula), c.kind, c.number, "", c.formula);
        EXPECT_EQ(CalcError, c.calcError) << c.formula;
        EXPECT_EQ(std::fetestexcept(Faults), 0) << c.formula;
    }

    // A step that hides its fault: the formula is still ERR, and CalcError stays set.
    OpHandlers[27] = HideAnOverflow;
    ExpectOutcome(Run(Code().Int(1).Op(27).Int(1).Op(OpAdd).End()), Err, 0, "", "a hidden overflow");
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(std::fetestexcept(Faults), 0);
    // A step whose fault shows in its result ends the evaluation there: the steps after it do not run.
    OpHandlers[28] = CountStep;
    StepsAfter = 0;
    ExpectOutcome(Run(Code().Num(1e300).Num(1e300).Op(OpMultiply).Op(28).End()), Err, 0, "", "steps after an overflow");
    EXPECT_EQ(StepsAfter, 0);
    ExpectOutcome(Run(Code().Num(1).Op(28).End()), Num, 1, "", "the counting step itself");
    EXPECT_EQ(StepsAfter, 1);
}

TEST_F(EvaluatorTest, LongTextsAreCutAndTheArenaIsReused) {
    Label(0, 0, "'" + std::string(200, 'a'));
    ExpectOutcome(Eval("A1&A1"), Txt, 0, std::string(240, 'a'), "cut to 240");

    Label(0, 0, "'" + std::string(120, 'a'));
    // Texts used up in stack order give their bytes back: twenty partial
    // results of up to 240 characters pass through the 1024-byte arena.
    std::string chain = "A1";
    for (int i = 0; i < 19; ++i) chain += "&A1";
    ExpectOutcome(Eval(chain + "=A1&A1"), Num, 1, "", "chain");
    // Five live texts of 239 do not fit: the fifth is stored as the empty text.
    Label(0, 0, "'" + std::string(239, 'a'));
    const TCellRef a1 = FindCell(0, 0);
    Code c;
    for (int i = 0; i < 5; ++i) c.Ref(a1);
    c.Op(OpEqual).Op(OpAdd).Op(OpAdd).Op(OpAdd);
    ExpectOutcome(Run(c.End()), Num, 0, "", "five live texts");
}

TEST_F(EvaluatorTest, StackUnderflowAndOverflowGiveErr) {
    static int calls;
    calls = 0;
    // A handler that reads three slots below the top.
    SetOpHandler(33, [] {
        ++calls;
        SetSlotNumber(EvalSP, EvalTop[-3].value);
    });
    const int16_t sumOp = 80;
    struct Fault {
        const char* what;
        TFormulaCode code;
    };
    const Fault faults[] = {
        {"infix on an empty stack", Code().Op(OpAdd).End()},
        {"infix with one operand", Code().Int(1).Op(OpMultiply).End()},
        {"prefix on an empty stack", Code().Op(OpNegate).End()},
        {"postfix on an empty stack", Code().Op(OpPercent).End()},
        {"@function whose argument was never pushed", Code().Op(33).End()},
        {"list longer than the stack", Code().Int(1).Int(2).Op(sumOp).Byte(3).End()},
        {"two values left", Code().Int(1).Int(2).End()},
        {"no value left", Code().Op(OpParen).End()},
    };
    for (const Fault& f : faults) {
        ExpectOutcome(Run(f.code), Err, 0, "", f.what);
        EXPECT_EQ(CalcError, 1) << f.what;
    }
    EXPECT_EQ(calls, 0);

    // 60 values fit the stack; a 61st does not.
    Code fits, overflows;
    for (int i = 0; i < 60; ++i) fits.Str("");
    for (int i = 0; i < 59; ++i) fits.Op(OpAdd);
    ExpectOutcome(Run(fits.End()), Num, 0, "", "60 values");
    for (int i = 0; i < 61; ++i) overflows.Str("");
    for (int i = 0; i < 60; ++i) overflows.Op(OpAdd);
    ExpectOutcome(Run(overflows.End()), Err, 0, "", "61 values");

    // Handlers that pop or push beyond the stack end the evaluation instead.
    SetOpHandler(34, [] {
        PopSlot();
        PopSlot();
    });
    ExpectOutcome(Run(Code().Int(1).Op(34).End()), Err, 0, "", "handler pops two of one");
    SetOpHandler(38, [] {
        for (int i = 0; i < 100; ++i) PushNumber(i);
    });
    ExpectOutcome(Run(Code().Op(38).End()), Err, 0, "", "handler pushes 100");
    // The machine is sound afterwards.
    ExpectOutcome(Eval("1+2"), Num, 3, "", "afterwards");
}

TEST_F(EvaluatorTest, OpcodesWithoutAHandlerConsumeTheirArgumentsAndGiveErr) {
    ExpectOutcome(Eval("@REPLACE(1)"), Err, 0, "", "@REPLACE");
    ExpectOutcome(Eval("@REPLACE(1)+1"), Err, 0, "", "@REPLACE(1)+1");
    ExpectOutcome(Run(Code().Int(1).Int(2).Int(3).Op(OpAdd).Op(27).Op(OpAdd).End()), Err, 0, "", "opcode 27");
    // Opcodes the compiler never emits do nothing.
    ExpectOutcome(Run(Code().Int(5).Op(200).End()), Num, 5, "", "opcode 200");
}

// The way @function families plug in: handlers read their arguments from the
// top slots and leave the result in the first argument's slot.
TEST_F(EvaluatorTest, RegisteredHandlersReadArgumentsAndLeaveOneResult) {
    Number(0, 0, 1);
    Number(1, 0, 2);
    Label(2, 0, "'x");
    Number(3, 0, 4);
    // @MOD: two fixed arguments; a zero divisor is a bad argument.
    SetOpHandler(47, [] {
        const double x = EvalArg(1, 2).value, y = EvalArg(2, 2).value;
        if (EvalArg(2, 2).error) CalcError = 1;
        PopSlot();
        SetSlotNumber(EvalSP, x - std::trunc(SafeDiv(x, y)) * y);
    });
    // @UPPER: a text result in the argument's slot.
    SetOpHandler(102, [] {
        std::string s;
        SlotText(EvalSP, s);
        for (char& ch : s) ch = char(std::toupper(uint8_t(ch)));
        SetSlotText(EvalSP, s);
    });
    // @PI: no argument, pushes.
    SetOpHandler(38, [] { PushNumber(3.141592653589793); });
    // @SUM: an argument list of values and ranges.
    SetOpHandler(80, [] {
        const int n = ArgListCount();
        double total = 0;
        for (int k = n; k >= 1; --k) {
            const TEvalSlot a = EvalStack[EvalSP];
            if (k > 1) PopSlot(); else EvalPoppedPos = a.opPos;
            if (a.refPos) {
                TRangeRec r;
                ReadRangeArg(r);
                for (const TWalkCell c : CellsIn(r)) total += CellNumber(c.cell);
            } else {
                total += a.value;
            }
        }
        SetSlotNumber(EvalSP, total);
    });
    const Case cases[] = {
        {"@MOD(7,3)", Num, 1, ""},
        {"@MOD(-7,3)+10", Num, 9, ""},
        {"@MOD(7,0)", Err, 0, ""},
        {"@MOD(1/0,2)", Err, 0, ""},
        {"@MOD(7,1/0)", Err, 0, ""},
        {"@UPPER(\"ab\")&\"c\"", Txt, 0, "ABc"},
        {"@UPPER(12)", Txt, 0, "12"},
        {"@UPPER(A3)", Txt, 0, "X"},
        {"@PI*2", Num, 6.283185307179586, ""},
        {"@SUM(A1..A4,10)", Num, 17, ""},
        {"1+@SUM(A4..A1)*2", Num, 15, ""},
        {"@SUM(5)", Num, 5, ""},
        {"@SUM(A1,A2,3)-@MOD(5,3)", Num, 4, ""},
    };
    for (const Case& c : cases) ExpectOutcome(Eval(c.formula), c.kind, c.number, c.text, c.formula);
}

TEST_F(EvaluatorTest, RangeArgumentsDecodeTheirToken) {
    static TRangeRec got;
    static int calcError;
    SetOpHandler(99, [] { // @COLS
        EvalPoppedPos = EvalTop->opPos;
        ReadRangeArg(got);
        calcError = CalcError;
        SetSlotNumber(EvalSP, got.col2 - got.col1 + 1);
    });
    ExpectOutcome(Eval("@COLS(C5..A1)"), Num, 3, "", "range");
    EXPECT_EQ(got, (TRangeRec{0, 0, 2, 4}));
    ExpectOutcome(Eval("@COLS(B2)"), Num, 1, "", "cell");
    EXPECT_EQ(got, (TRangeRec{1, 1, 1, 1}));
    EXPECT_EQ(RangeArgTable, CellTable);
    // A value that no reference pushed is a bad argument.
    ExpectOutcome(Eval("@COLS(5)"), Err, 0, "", "number");
    EXPECT_EQ(calcError, 1);
}

TEST_F(EvaluatorTest, ExternalReferencesReadAttachedSheets) {
    int other = 0;
    ASSERT_TRUE(OpenSheetDoc("/krvdata/B.WKS", other));
    MakeDocCurrent(other);
    InitWorksheetDefaults();
    Number(2, 1, 42); // B3
    MakeDocCurrent(doc);

    ExpectOutcome(Run(Code().Ext(1, 2, 1, 2, "/krvdata/b").End()), Num, 42, "", "[B]B3");
    EXPECT_EQ(ExtFileName, "/krvdata/B.WKS");
    EXPECT_EQ(ExtCellTable, SheetDocs[size_t(other)].cellTable.get());
    ExpectOutcome(Run(Code().Ext(1, 2, 1, 2, "/krvdata/B.WKS").Int(1).Op(OpAdd).End()), Num, 43, "", "[B]B3+1");
    // A cell the other sheet does not have, and a file nobody has: ERR.
    ExpectOutcome(Run(Code().Ext(0, 0, 0, 0, "/krvdata/B").End()), Err, 0, "", "[B]A1");
    ExpectOutcome(Run(Code().Ext(1, 2, 1, 2, "/krvnone").End()), Err, 0, "", "[NONE]B3");
    EXPECT_EQ(ExtCellTable, nullptr);
    EXPECT_EQ(CellTable, SheetDocs[size_t(doc)].cellTable.get());

    // A range argument given by an external reference lies in the attached sheet.
    static TRangeRec got;
    SetOpHandler(99, [] {
        EvalPoppedPos = EvalTop->opPos;
        ReadRangeArg(got);
        SetSlotNumber(EvalSP, RangeArgTable == ExtCellTable && RangeArgTable ? 1 : 0);
    });
    ExpectOutcome(Run(Code().Ext(1, 2, 3, 4, "/krvdata/B").Op(99).End()), Num, 1, "", "@COLS([B]B3..D5)");
    EXPECT_EQ(got, (TRangeRec{1, 2, 3, 4}));
    ExpectOutcome(Run(Code().Ext(1, 2, 3, 4, "/krvnone").Op(99).End()), Err, 0, "", "@COLS([NONE]B3..D5)");
}

TEST_F(EvaluatorTest, UnloadedExternalFilesAreLoadedOnce) {
    static std::vector<std::string> loads;
    loads.clear();
    LoadExternalSheet = [](const std::string& name) -> TCellTable* {
        loads.push_back(name);
        int d = 0;
        if (!OpenSheetDoc(name, d)) return nullptr;
        TCellTable* const savedTable = CellTable;
        const int16_t savedRow = LastRow, savedCol = LastCol;
        uint16_t savedKey;
        GetPoolKey(savedKey);
        CellTable = SheetDocs[size_t(d)].cellTable.get();
        SetPoolKey(SheetDocs[size_t(d)].poolKey);
        PoolRef p = GetCell(0, 0);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = 7;
        CellTable = savedTable;
        LastRow = savedRow;
        LastCol = savedCol;
        SetPoolKey(savedKey);
        return SheetDocs[size_t(d)].cellTable.get();
    };
    const TFormulaCode code = Code().Ext(0, 0, 0, 0, "/krvx/X").Ext(0, 0, 0, 0, "/krvx/X").Op(OpAdd).End();
    ExpectOutcome(Run(code), Num, 14, "", "[X]A1+[X]A1");
    ExpectOutcome(Run(code), Num, 14, "", "again");
    EXPECT_EQ(loads, std::vector<std::string>{"/krvx/X.WKS"});
}

TEST_F(EvaluatorTest, NestedEvaluationsKeepTheOuterState) {
    static TFormulaCode inner;
    // A handler that evaluates other code, as user functions do.
    SetOpHandler(145, [] {
        const double x = EvalArg(1, 1).value;
        std::string s;
        bool error = false;
        SaveEvalState();
        const double y = EvaluateCode(CodeBytes(inner), s, &error);
        RestoreEvalState();
        if (error) CalcError = 1;
        if (s.empty())
            SetSlotNumber(EvalSP, x + y);
        else
            SetSlotText(EvalSP, s);
    });
    inner = Compile("2*3");
    ExpectOutcome(Eval("1+@QVIEW(2)*3"), Num, 25, "", "number inside");
    inner = Compile("\"zz\"&\"yy\"");
    ExpectOutcome(Eval("\"left\"&@QVIEW(0)&\"right\""), Txt, 0, "leftzzyyright", "text inside");
    // A fault inside stays inside: the flags do not end the outer evaluation.
    inner = Compile("1E300*1E300");
    ExpectOutcome(Eval("@QVIEW(0)+5"), Err, 0, "", "fault inside");
    SetOpHandler(146, [] {
        std::string s;
        EvaluateCode(CodeBytes(inner), s);
        CalcError = 0;
        SetSlotNumber(EvalSP, 7);
    });
    ExpectOutcome(Eval("@HEX(0)+5"), Num, 12, "", "fault inside, handled");

    // Evaluation that calls itself stops at the nesting limit.
    inner = Code().Int(1).Op(145).End();
    ExpectOutcome(Eval("@QVIEW(1)"), Err, 0, "", "endless nesting");
    ExpectOutcome(Eval("@QVIEW(1)+1"), Err, 0, "", "endless nesting again");
    inner = Compile("4");
    ExpectOutcome(Eval("@QVIEW(1)"), Num, 5, "", "afterwards");
}

TEST_F(EvaluatorTest, EvaluateCodeGivesNumberTextOrErr) {
    std::string s = "old";
    bool error = true;
    EXPECT_EQ(EvaluateCode(CodeBytes(Compile("6*7")), s, &error), 42);
    EXPECT_EQ(s, "");
    EXPECT_FALSE(error);
    EXPECT_EQ(EvaluateCode(CodeBytes(Compile("\"a\"&\"b\"")), s, &error), 0);
    EXPECT_EQ(s, "ab");
    EXPECT_FALSE(error);
    EXPECT_EQ(EvaluateCode(CodeBytes(Compile("\"a\"&(1/0)")), s, &error), -1);
    EXPECT_EQ(s, "");
    EXPECT_TRUE(error);
    // An ERR result is told from the number -1.
    EXPECT_EQ(EvaluateCode(CodeBytes(Compile("-1")), s, &error), -1);
    EXPECT_FALSE(error);
}

TEST_F(EvaluatorTest, ResultsAreStoredInTheCell) {
    PoolRef a1 = Label(0, 0, "'abc");
    PoolRef f = PutCode(1, 0, Compile("+A1"));
    EvaluateCell(f);
    EXPECT_EQ(Cell(f)->kind, KindFormulaText);
    EXPECT_EQ(HeapString(Cell(f)->value.strResult), "abc");

    // A numeric result gives the old text result back to the pool.
    Number(0, 0, 5);
    const uint32_t before = PoolKeyBytes(SheetDocs[size_t(doc)].poolKey);
    EvaluateCell(f);
    EXPECT_EQ(Cell(f)->kind, KindFormulaNumber);
    EXPECT_EQ(double(Cell(f)->value.number), 5);
    EXPECT_EQ(before - PoolKeyBytes(SheetDocs[size_t(doc)].poolKey), ChunkBytes(4));

    // An empty text result is kind 0 without a string.
    EmptyCell(a1);
    EvaluateCell(f);
    EXPECT_EQ(Cell(f)->kind, KindFormulaText);
    EXPECT_EQ(PoolRef(Cell(f)->value.strResult), 0u);

    // ERR: the error bit and -1.0, also from a text result.
    Label(0, 0, "'abc");
    EvaluateCell(f);
    PoolRef g = PutCode(2, 0, Compile("A1&(1/0)"));
    Cell(g)->kind = KindFormulaText;
    Cell(g)->value.strResult = NewHeapString("old");
    EvaluateCell(g);
    EXPECT_EQ(Cell(g)->kind, KindFormulaNumber | KindErrorBit);
    EXPECT_EQ(double(Cell(g)->value.number), -1.0);
    // Evaluating again clears the error bit and the walk marks.
    PutCode(2, 0, Compile("1+1"));
    Cell(g)->kind = KindFormulaNumber | KindErrorBit | 0x60;
    EvaluateCell(g);
    EXPECT_EQ(Cell(g)->kind, KindFormulaNumber);
    EXPECT_EQ(double(Cell(g)->value.number), 2);

    // Other cells are left alone.
    EvaluateCell(a1);
    EXPECT_EQ(Cell(a1)->kind, KindLabel);
    PoolRef n = Number(3, 0, 9);
    EvaluateCell(n);
    EXPECT_EQ(Cell(n)->kind, KindReal);
    EXPECT_EQ(double(Cell(n)->value.number), 9);
}

TEST_F(EvaluatorTest, QueryCountIsZeroedAndRestoredAroundEachEvaluation) {
    static int16_t seen;
    SetOpHandler(33, [] { seen = QueryCount++; });
    QueryCount = 5;
    ExpectOutcome(Eval("@ABS(1)"), Num, 1, "", "@ABS");
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(QueryCount, 5);
    QueryCount = 0;
}

// SafeDiv as it was, looking at the flags around every division: the model
// of the one that looks only where a quotient could fault.
double FlaggedDiv(double x, double y) {
    if (y == 0) {
        CalcError = 1;
        return 1;
    }
    const int before = std::fetestexcept(Faults);
    volatile double r = x / y;
    const int raised = std::fetestexcept(Faults) & ~before;
    if (raised || !std::isfinite(r)) {
        if (raised) std::feclearexcept(raised);
        CalcError = 1;
        return 1;
    }
    return r;
}

// Random quotients of ordinary, huge, tiny, subnormal and special numbers,
// about the bound where a quotient overflows, under flags raised before:
// the same result to the last bit, the same CalcError, the same flags after.
TEST(EvaluatorArithmetic, SafeDivGivesWhatADivisionBetweenFlagLooksGives) {
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.0, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                              0x1p1023, 0x1p-1, std::nextafter(1.0, 0.0), HUGE_VAL, -HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN()};
    const int flagSets[] = {0, FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO, Faults};
    std::mt19937_64 rng(1216);
    auto number = [&]() -> double {
        switch (rng() % 4) {
        case 0: return special[rng() % std::size(special)];
        case 1: return std::bit_cast<double>(rng()); // any bit pattern: NaNs and subnormals too
        case 2: return std::ldexp(double(rng() % 1000000) / 1000000 + 0.5, int(rng() % 2100) - 1050);
        default: return (rng() % 2 ? -1.0 : 1.0) * double(rng() % 10000) / double(rng() % 100 + 1);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const double x = number(), y = number();
        const int flags = flagSets[rng() % std::size(flagSets)];
        std::feclearexcept(Faults);
        std::feraiseexcept(flags);
        CalcError = 0;
        const double want = FlaggedDiv(x, y);
        const uint8_t wantError = CalcError;
        const int wantFlags = std::fetestexcept(Faults);
        std::feclearexcept(Faults);
        std::feraiseexcept(flags);
        CalcError = 0;
        const double got = SafeDiv(x, y);
        ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " / " << y;
        ASSERT_EQ(CalcError, wantError) << x << " / " << y;
        ASSERT_EQ(std::fetestexcept(Faults), wantFlags) << x << " / " << y;
    }
    std::feclearexcept(Faults);
    CalcError = 0;
}

// Power as it was, looking at the flags around every power: the model of
// the one that looks only where an integral power could fault.
double FlaggedPower(double x, double y) {
    auto checked = [](auto f) {
        const int before = std::fetestexcept(Faults);
        volatile double r = f();
        const int raised = std::fetestexcept(Faults) & ~before;
        if (raised || !std::isfinite(r)) {
            if (raised) std::feclearexcept(raised);
            CalcError = 1;
            return 1.0;
        }
        return double(r);
    };
    auto power = [](double base, int m) {
        double result = 1;
        while (m) {
            if (m & 1) result *= base;
            m >>= 1;
            if (m) base *= base;
        }
        return result;
    };
    if (x == 0) return 0;
    if (y == 0) return 1;
    if (y == std::trunc(y)) {
        if (y >= -32768 && y <= 32767) {
            const int n = int(y);
            if (n < 0) return checked([&] { return SafeDiv(1, power(x, -n)); });
            return checked([&] { return power(x, n); });
        }
        return checked([&] { return std::pow(x, y); });
    }
    if (x > 0) return checked([&] { return std::exp(y * std::log(x)); });
    CalcError = 1;
    return 1;
}

// Random bases, huge, tiny, subnormal and special among them, to integral
// exponents about the bound where a power overflows, under flags raised
// before: the same result to the last bit, the same CalcError, the same
// flags after.
TEST(EvaluatorArithmetic, IntegralPowersGiveWhatAPowerBetweenFlagLooksGives) {
    const double special[] = {1.0, -1.0, 0.5, 2.0, -2.0, DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 0x1p1023,
                              std::nextafter(2.0, 0.0), std::nextafter(1.0, 2.0), 10.0, HUGE_VAL, -HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN()};
    const int flagSets[] = {0, FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO, Faults};
    std::mt19937_64 rng(1217);
    auto base = [&]() -> double {
        switch (rng() % 4) {
        case 0: return special[rng() % std::size(special)];
        case 1: return std::bit_cast<double>(rng());
        case 2: return std::ldexp(double(rng() % 1000000) / 1000000 + 0.5, int(rng() % 2100) - 1050);
        default: return (rng() % 2 ? -1.0 : 1.0) * double(rng() % 10000) / double(rng() % 100 + 1);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const double x = base();
        const int e = std::isfinite(x) && x != 0 ? std::max(1, std::ilogb(std::fabs(x)) + 1) : 1;
        int n;
        switch (rng() % 3) {
        case 0: n = int(rng() % 20) + 1; break;
        case 1: n = 1023 / e + int(rng() % 5) - 2; break; // about the bound
        default: n = int(rng() % 32767) + 1; break;
        }
        if (rng() % 2) n = -n;
        const int flags = flagSets[rng() % std::size(flagSets)];
        std::feclearexcept(Faults);
        std::feraiseexcept(flags);
        CalcError = 0;
        const double want = FlaggedPower(x, n);
        const uint8_t wantError = CalcError;
        const int wantFlags = std::fetestexcept(Faults);
        std::feclearexcept(Faults);
        std::feraiseexcept(flags);
        CalcError = 0;
        const double got = Power(x, n);
        ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " ^ " << n;
        ASSERT_EQ(CalcError, wantError) << x << " ^ " << n;
        ASSERT_EQ(std::fetestexcept(Faults), wantFlags) << x << " ^ " << n;
    }
    std::feclearexcept(Faults);
    CalcError = 0;
}

TEST(EvaluatorArithmetic, SafeDivPowerRoundingAndFactorial) {
    struct PowerCase {
        double x, y, expect;
        bool error;
    };
    const PowerCase powers[] = {
        {0, 0, 0, false},      {0, -1, 0, false},     {3, 0, 1, false},       {2, 10, 1024, false},
        {2, -2, 0.25, false},  {-2, 3, -8, false},    {4, 0.5, 2, false},     {-8, 1.0 / 3, 1, true},
        {10, 400, 1, true},    {2, 40000, 1, true},   {0.5, 40000, 0, false}, {-1, 1e10, 1, false},
        {10, -400, 1, true},
    };
    for (const PowerCase& c : powers) {
        CalcError = 0;
        EXPECT_DOUBLE_EQ(Power(c.x, c.y), c.expect) << c.x << "^" << c.y;
        EXPECT_EQ(CalcError != 0, c.error) << c.x << "^" << c.y;
        EXPECT_EQ(std::fetestexcept(Faults), 0) << c.x << "^" << c.y;
    }

    CalcError = 0;
    EXPECT_EQ(SafeDiv(6, 3), 2);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(SafeDiv(6, 0), 1);
    EXPECT_EQ(CalcError, 1);
    CalcError = 0;
    EXPECT_EQ(SafeDiv(1e300, 1e-300), 1);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(std::fetestexcept(Faults), 0);

    struct RoundCase {
        double x;
        int32_t expect;
        bool error;
    };
    const RoundCase rounds[] = {
        {2.5, 2, false},          {3.5, 4, false},   {-2.5, -2, false}, {-2.6, -3, false},
        {2147483646.4, 2147483646, false}, {2147483647, 1, true}, {-3e9, 1, true}, {NAN, 1, true},
    };
    for (const RoundCase& c : rounds) {
        CalcError = 0;
        EXPECT_EQ(RoundToLong(c.x), c.expect) << c.x;
        EXPECT_EQ(CalcError != 0, c.error) << c.x;
    }

    CalcError = 0;
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(5), 120);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(Factorial(-1), -1);
    EXPECT_EQ(CalcError, 1);
    std::feclearexcept(Faults);
}

} // namespace
} // namespace krv
