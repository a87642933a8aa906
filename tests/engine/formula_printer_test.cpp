/*
 * Checks that compiled formula code prints as the expected text and, for well-formed formulas,
 * that this text compiles back to identical bytes. ExpectPrints drives most cases: Code compiles
 * the formula, Printed turns the bytes into text, and a second compile closes the circle. Damaged
 * or unusual code is patched or written byte by byte and goes straight to Printed. The engine
 * keeps its state in globals (the pool, the current document, CalcError, the argument separator,
 * the function hooks), so the fixture sets up a fresh document for each test and puts changed
 * globals back.
 */
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/formula/formula_compiler.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"

namespace krv {
namespace {

class FormulaPrinterTest : public ::testing::Test {
protected:
    int doc = 0;

    // The pool has to exist before a document is opened in it, and the document must be current
    // before the worksheet defaults are set. CalcError is global, so clearing it keeps an error of
    // an earlier test out of this one.
    void SetUp() override {
        InitPool();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        CalcError = 0;
    }
    // The hooks and the separator outlive a test, so they are reset even where the test left them
    // alone. BuildCharSets follows the separator because the character sets depend on it.
    // Documents are freed while the pool is still open.
    void TearDown() override {
        SheetUserFunctionHook = nullptr;
        SheetFuncInfoHook = nullptr;
        ArgSeparator = ',';
        BuildCharSets();
        FreeAllSheetDocs();
        ClosePool();
    }

    static void AddName(const std::string& name, const std::string& rangeText) {
        TRangeRec r;
        ParseRange(rangeText, r);
        ASSERT_EQ(CalcError, 0);
        // A negative result means the name is absent, and its negation is the 1-based place to
        // insert it. A name that already exists stops the helper here, but ASSERT leaves only this
        // function and not the calling test.
        const int pos = SearchRangeName(name, 1, RangeNameCount);
        ASSERT_LT(pos, 0);
        InsertRangeName(name, r, -pos, RangeNameCount);
    }

    // CompileFormula replaces the text by its code in the same string. A failed compile is
    // reported with the formula, yet the string is still returned and the test goes on.
    static TFormulaCode Code(const std::string& formula) {
        std::string code = formula;
        CompileFormula(code);
        EXPECT_EQ(CalcError, 0) << formula;
        return code;
    }

    static std::string Printed(const TFormulaCode& code) {
        std::string text;
        FormulaText(CodeBytes(code), text);
        return text;
    }

    // The printed text, and that it compiles back to the very same bytes.
    static void ExpectPrints(const std::string& formula, const std::string& expected) {
        const TFormulaCode code = Code(formula);
        const std::string text = Printed(code);
        EXPECT_EQ(text, expected) << formula;
        std::string again = text;
        CompileFormula(again);
        EXPECT_EQ(CalcError, 0) << text;
        // Comparing bytes catches a text that looks right but would be stored as another formula.
        EXPECT_EQ(again, code) << formula << " printed as " << text;
    }
};

// A "+" is put in front unless the text already starts with "-", "(" or "@". Corners stay in the
// order typed, so B2..A1 is not sorted. 32767 and 40000 lie on either side of the signed 16-bit
// limit, and both must print as plain digits.
TEST_F(FormulaPrinterTest, PrintsTheFormulaTextAndCompilesBack) {
    const struct {
        const char* formula;
        const char* text;
    } cases[] = {
        {"2+3*4", "+2+3*4"},
        {"(2+3)*4", "(2+3)*4"},
        {"-A1", "-A1"},
        {"5%", "+5%"},
        {"3!", "+3!"},
        {"A1*2", "+A1*2"},
        {"@SUM(A1..A3,B1)", "@SUM(A1..A3,B1)"},
        {"@sum(a1..b2)*2", "@SUM(A1..B2)*2"},
        {"@SUM(B2..A1)", "@SUM(B2..A1)"},
        {"@IF(A1>0,1,2)", "@IF(A1>0,1,2)"},
        {"@pi", "@PI"},
        {"@NOT(A1)", "@NOT(A1)"},
        {"@@(A1)", "@@(A1)"},
        {"$A$1*B$2+$C3", "+$A$1*B$2+$C3"},
        {"a1><b1", "+A1<>B1"},
        {"1=>2", "+1>=2"},
        {"1=<2", "+1<=2"},
        {"1#and#2#or#0", "+1#AND#2#OR#0"},
        {"\"ab\"&A1", "+\"ab\"&A1"},
        {"\"\"", "+\"\""},
        {"1---2", "+1---2"},
        {"((1))", "((1))"},
        // The compiler skips the first "+" inside parentheses.
        {"(++1)", "(++1)"},
        {"@MAX(++A1,+A2)", "@MAX(++A1,+A2)"},
        {"-(A1+1)", "-(A1+1)"},
        {"0.1", "+0.1"},
        {"1E7", "+1E+07"},
        {"1.5E-20", "+1.5E-20"},
        {"40000", "+40000"},
        {"32767", "+32767"},
        {"12345678901.5", "+1.23456789015E+10"},
        {"[c:\\x.wks]B3", "+[c:\\x.wks]B3"},
        {"[C:\\X.WKS]A1..B2*2", "+[C:\\X.WKS]A1..B2*2"},
        {"@SUM(A1..A2)+B1..B2", "@SUM(A1..A2)+B1..B2"},
    };
    for (const auto& c : cases) ExpectPrints(c.formula, c.text);
}

TEST_F(FormulaPrinterTest, ExternalNamesOfTheCurrentDirectoryPrintBackUnchanged) {
    const TFormulaCode code = Code("+[budget]A1");
    const std::string text = Printed(code);
    // The directory in front depends on where the test runs, so just the last 10 characters are
    // compared: the backslash, "budget", "]" and "A1".
    EXPECT_EQ(text.substr(text.size() - 10), "\\budget]A1");
    std::string again = text;
    CompileFormula(again);
    EXPECT_EQ(again, code);
}

TEST_F(FormulaPrinterTest, ArgumentsAreJoinedByTheCurrentSeparator) {
    ArgSeparator = ';';
    // The compiler would not accept ";" between arguments until the character sets are rebuilt
    // from the new separator.
    BuildCharSets();
    ExpectPrints("@IF(A1>0;1;2)", "@IF(A1>0;1;2)");
    ExpectPrints("@SUM(A1;2;3)", "@SUM(A1;2;3)");
}

// With pages on, a reference typed without a letter gets one too: A1 prints as A:A1. In a range
// the second corner carries its own letter.
TEST_F(FormulaPrinterTest, PagedSheetsPrintPageLetters) {
    ActiveSettings.rowsPerPage = 2048;
    ExpectPrints("+B:A1+A1", "+B:A1+A:A1");
    ExpectPrints("@SUM(A:$B$3..B:C4)", "@SUM(A:$B$3..B:C4)");
}

TEST_F(FormulaPrinterTest, DeletedReferencesPrintAsErr) {
    TFormulaCode code = Code("+A1*2");
    // Offset 3 is the reference of the first token: two bytes of length, then the opcode at offset
    // 2. A reference of 0 stands for a deleted cell.
    PutCodeRef(CodeBytes(code), 3, 0);
    EXPECT_EQ(Printed(code), "+ERR*2");
    // A range token holds its second corner first.
    code = Code("@SUM(A1..B2)");
    PutCodeRef(CodeBytes(code), 3, 0);
    EXPECT_EQ(Printed(code), "@SUM(A1..ERR)");
}

// A name replaces a reference when both corners match in order and the dollar signs are all
// present or all absent. All present gives "$" before the name; a mix keeps the plain addresses.
TEST_F(FormulaPrinterTest, RangeNamesStandForExactlyTheirRange) {
    AddName("TOTAL", "C5");
    AddName("RATES", "B2..C4");
    const struct {
        const char* formula;
        const char* text;
    } cases[] = {
        {"+C5*2", "+TOTAL*2"},
        {"+$C$5", "+$TOTAL"},
        // One mark only: "$TOTAL" would compile with both.
        {"+$C5", "+$C5"},
        {"+C$5", "+C$5"},
        {"@SUM(B2..C4)", "@SUM(RATES)"},
        {"@SUM($B$2..$C$4)", "@SUM($RATES)"},
        {"@SUM($B$2..C4)", "@SUM($B$2..C4)"},
        // Starting at a name's corner is not enough.
        {"@SUM(B2..C5)", "@SUM(B2..C5)"},
        {"@SUM(B2)", "@SUM(B2)"},
        {"@SUM(C4..B2)", "@SUM(C4..B2)"},
    };
    for (const auto& c : cases) ExpectPrints(c.formula, c.text);
}

// The "$" before the name shows that the token's reference is absolute, whether or not it was
// typed that way. F covers a block and G a single cell, so both kinds of reference are tried.
TEST_F(FormulaPrinterTest, RangeFunctionsPrintTheirNameAndArguments) {
    AddName("F", "A1..B2");
    AddName("G", "D1");
    ExpectPrints("@F(3,A1+1)", "@$F(3,A1+1)");
    ExpectPrints("@g(5)*2", "@$G(5)*2");
}

TEST_F(FormulaPrinterTest, TooLongATextPrintsAsOverflow) {
    AddName("ABCDEFGHIJKL", "A1");
    // 16 names of 12 characters and 11 of B1 joined by "*" make 240
    // characters; the "+" in front would make 241.
    std::string fits = "A1";
    for (int i = 1; i < 16; ++i) fits += "*A1";
    for (int i = 0; i < 10; ++i) fits += "*B1";
    const std::string tooLong = fits + "*B1";

    const std::string text = Printed(Code(fits));
    // 16 names give 192 characters, ten B1 give 20 and 25 stars join them: 237, and the "+" in
    // front makes 238.
    EXPECT_EQ(text.size(), 238u);
    ExpectPrints(fits, text);

    // Cleared so that the 1 expected below comes from printing; Code itself checks that the long
    // formula compiles without error.
    CalcError = 0;
    EXPECT_EQ(Printed(Code(tooLong)), "+OVERFLOW");
    EXPECT_EQ(CalcError, 1);
    // Re-entering the printed text cannot store a different formula.
    std::string again = "+OVERFLOW";
    CompileFormula(again);
    EXPECT_EQ(CalcError, 1);
}

TEST_F(FormulaPrinterTest, TooLongAnArgumentListPrintsAsOverflow) {
    AddName("ABCDEFGHIJKL", "A1");
    std::string formula = "@SUM(A1";
    // 19 names of 12 characters and 18 commas make 246, so the argument list alone passes 240
    // before "@SUM(" and ")" are added.
    for (int i = 1; i < 19; ++i) formula += ",A1";
    formula += ")";
    CalcError = 0;
    EXPECT_EQ(Printed(Code(formula)), "+OVERFLOW");
    EXPECT_EQ(CalcError, 1);
}

TEST_F(FormulaPrinterTest, MalformedCodePrintsAsNoEnd) {
    // The first two bytes, low byte first, hold the index of the last byte, which is the size less
    // one. Lengths are passed explicitly because a zero byte would otherwise end the literal.
    const std::string cases[] = {
        std::string(),
        std::string("\x03\x00\x26\x05", 4),          // last byte not END
        std::string("\x04\x00\x05\x01\x03", 5),      // integer runs into END
        std::string("\x05\x00\x06\x61\x62\x03", 6),  // string without its 0 byte
        std::string("\x03\x00\xFF\x03", 4),          // range function without its range
    };
    for (const std::string& code : cases) EXPECT_EQ(Printed(code), "+NOEND") << code.size();
    // Complete in itself, but 241 bytes long.
    std::string tooLong(241, char(OpEnd));
    // 240 is the index of the last of 241 bytes, so the length agrees with the string and its size
    // is what gets refused.
    tooLong[0] = char(240);
    tooLong[1] = 0;
    EXPECT_EQ(Printed(tooLong), "+NOEND");
}

TEST_F(FormulaPrinterTest, UnknownOpcodesAndMissingUserFunctionsPrintMarks) {
    // The integer 1 is the argument of opcode 200, which has no name; the argument still prints.
    EXPECT_EQ(Printed(std::string("\x06\x00\x05\x01\x00\xC8\x03", 7)), "@UKW(1)");
    EXPECT_EQ(Printed(std::string("\x04\x00\xFE\x01\x03", 5)), "@NOFUN");
}

// Compiling asks this hook for a 1-based index, with 0 for an unknown name, and printing asks
// TestFuncInfo for the name behind that index. The two must agree or the round trip fails.
int TestUserFunction(const std::string& name) { return name == "TAX" ? 1 : name == "NOW0" ? 2 : 0; }
bool TestFuncInfo(int index, std::string& name, int& args) {
    if (index < 1 || index > 2) return false;
    name = index == 1 ? "TAX" : "NOW0";
    args = index == 1 ? 1 : 0;
    return true;
}

TEST_F(FormulaPrinterTest, UserFunctionsPrintTheirNameAndArguments) {
    SheetUserFunctionHook = TestUserFunction;
    SheetFuncInfoHook = TestFuncInfo;
    ExpectPrints("@tax(100)", "@TAX(100)");
    // A function without arguments prints with empty parentheses even when typed without them, and
    // both spellings compile alike.
    ExpectPrints("@NOW0*2", "@NOW0()*2");
    EXPECT_EQ(Printed(std::string("\x04\x00\xFE\x03\x03", 5)), "@NOFUN");
}

TEST_F(FormulaPrinterTest, ContentsTextReadsBackToTheSameContents) {
    const PoolRef real = GetCell(0, 0);
    Cell(real)->kind = KindReal;
    // The sum is not the double nearest to 0.3, so a text cut to 15 digits would read back as a
    // different number.
    Cell(real)->value.number = 0.1 + 0.2;
    const PoolRef integer = GetCell(1, 0);
    Cell(integer)->kind = KindInteger;
    Cell(integer)->value.integer = -12;
    const PoolRef label = GetCell(2, 0);
    Cell(label)->kind = KindLabel;
    Cell(label)->text = NewHeapString("'abc");
    const PoolRef formula = GetCell(3, 0);
    Cell(formula)->text = NewFormulaCode(Code("A1*2"));
    Cell(formula)->kind = KindFormulaNumber;
    const PoolRef blank = GetCell(4, 0);

    std::string s;
    CellContentsText(real, s);
    double x = 0;
    // Starts at 1 so that the 0 expected below must have been written by StrToNumber.
    int errpos = 1;
    StrToNumber(s, x, errpos);
    EXPECT_EQ(errpos, 0) << s;
    EXPECT_EQ(x, 0.1 + 0.2) << s;
    CellContentsText(integer, s);
    EXPECT_EQ(s, "-12");
    CellContentsText(label, s);
    EXPECT_EQ(s, "'abc");
    CellContentsText(formula, s);
    EXPECT_EQ(s, "+A1*2");
    // s still holds the formula's text here, so a blank cell has to clear it.
    CellContentsText(blank, s);
    EXPECT_EQ(s, "");
    CellContentsText(0, s);
    EXPECT_EQ(s, "");
}

} // namespace
} // namespace krv
