/*
 * Compiles spreadsheet formulas against a live document and compares the resulting postfix bytes,
 * or the refusal, with expected values written by hand. Expectations are hex patterns in which
 * cell references and text are symbolic, because a reference token depends on where the cell
 * landed in the pool. The fixture opens a document for each test and fills in range names where a
 * test needs them. The compiler reports through the global CalcError and reads its argument
 * separator and user function hooks from globals too, so a test that changes those relies on the
 * teardown to put them back.
 */
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_compiler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/store/range_names.h"

namespace krv {
namespace {

std::string Hex(const std::string& bytes) {
    std::string s;
    char buf[4];
    // Iterating as unsigned char keeps bytes from 80 up at two digits; a signed char would be
    // widened to a negative int and print as FFFFFF80, which buf would cut short.
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

// The reference token of an existing cell, written like an address with its
// "$" marks: "$A3" has the column mark (bit 30), "A$3" the row mark (bit 31).
std::string RefHex(const std::string& addr) {
    size_t i = 0;
    const bool colAbs = addr[i] == '$';
    if (colAbs) ++i;
    int col = -1;
    // Counts columns in base 26 without a zero digit, starting from -1 so that the result is
    // zero-based: "A" gives 0, "Z" 25 and "AA" (0+1)*26+0 = 26.
    for (; i < addr.size() && std::isupper(uint8_t(addr[i])); ++i) col = (col + 1) * 26 + (addr[i] - 'A');
    const bool rowAbs = addr[i] == '$';
    if (rowAbs) ++i;
    const int row = std::stoi(addr.substr(i)) - 1;
    const PoolRef cell = FindCell(row, col);
    // A non-fatal check, since the fatal ASSERT forms need a function returning void. On failure
    // the token is still built from cell 0 and the byte comparison fails as well.
    EXPECT_NE(cell, 0u) << addr << " was not created";
    const TCellRef ref = SetRefFlags(cell, rowAbs, colAbs);
    std::string bytes;
    // Tokens are stored low byte first, so the absolute marks in bits 30 and 31 end up in the
    // fourth byte.
    for (int k = 0; k < 4; ++k) bytes += char(uint8_t(ref >> (8 * k)));
    return Hex(bytes);
}

// Expected code in hex; {addr} stands for a reference token and 'text' for
// the bytes of the text.
std::string Expand(const std::string& pattern) {
    std::string out;
    // There is no step in the loop header because each branch advances by its own amount. Every
    // opening mark needs its closing mark, and quoted text cannot itself contain an apostrophe.
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '{' || c == '\'') {
            const size_t close = pattern.find(c == '{' ? '}' : '\'', i + 1);
            const std::string inner = pattern.substr(i + 1, close - i - 1);
            out += c == '{' ? RefHex(inner) : Hex(inner);
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// CompileFormula replaces the text it is given with the code, so it works on a copy and callers
// keep the formula for their failure messages.
std::string Compiled(const std::string& formula) {
    std::string code = formula;
    CompileFormula(code);
    return code;
}

class FormulaCompilerTest : public ::testing::Test {
protected:
    int doc = 0;

    // The pool must exist before a document is opened in it, and the document must be current
    // before the worksheet defaults are set.
    void SetUp() override {
        InitPool();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        CalcError = 0;
    }
    // Undoes the global changes tests make. BuildCharSets has to follow the separator assignment
    // because the character sets depend on it, and the documents are freed while their pool still
    // exists.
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
        // For a name not yet in the table the search gives a negative number whose negation is the
        // place to insert it. A result of zero or more stops the helper, so a name cannot be added
        // twice.
        const int pos = SearchRangeName(name, 1, RangeNameCount);
        ASSERT_LT(pos, 0);
        InsertRangeName(name, r, -pos, RangeNameCount);
    }

    void ExpectCode(const std::string& formula, const std::string& pattern) {
        // Compiling must come before Expand: the pattern's references are looked up with FindCell,
        // and it is the compiler that creates those cells.
        const std::string code = Compiled(formula);
        EXPECT_EQ(CalcError, 0) << formula;
        EXPECT_EQ(Hex(code), Expand(pattern)) << formula;
    }

    // A refusal has two signs, CalcError set to 1 and the text emptied. Tests go on to compile
    // valid formulas afterwards without resetting CalcError, so the compiler is expected to clear
    // it itself.
    void ExpectRefused(const std::string& formula) {
        const std::string code = Compiled(formula);
        EXPECT_EQ(CalcError, 1) << formula;
        EXPECT_TRUE(code.empty()) << formula;
    }
};

// The code starts with a 16-bit length, low byte first, that equals the index of the last byte,
// and it ends with 03. For "5%" the bytes 05 05 00 19 03 follow the length, making 7 in total, so
// the length is 6. Whole numbers up to 32766 take the short form 05 plus two bytes; 32767 and
// fractions take 00 plus an eight-byte double.
TEST_F(FormulaCompilerTest, CompilesToItsPostfixCode) {
    // A range is written with its second corner first, in the order typed: A1..A3 gives {A3} {A1},
    // while b2..a1 gives {A1} {B2} without sorting the corners. A range of one cell becomes a
    // plain reference. @SUM is followed by its argument count, whereas @IF, whose count is fixed,
    // has none. A leading plus leaves no code.
    const struct {
        const char* formula;
        const char* code;
    } cases[] = {
        {"2+3*4", "0D 00 05 02 00 05 03 00 05 04 00 0B 09 03"},
        {"(2+3)*4", "0E 00 05 02 00 05 03 00 09 04 05 04 00 0B 03"},
        {"5%", "06 00 05 05 00 19 03"},
        {"3!", "06 00 05 03 00 1A 03"},
        {"1.5", "0B 00 00 00 00 00 00 00 00 F8 3F 03"},
        {"32766", "05 00 05 FE 7F 03"},
        {"32767", "0B 00 00 00 00 00 00 C0 FF DF 40 03"},
        {"1E3", "05 00 05 E8 03 03"},
        {"1e-2", "0B 00 00 7B 14 AE 47 E1 7A 84 3F 03"},
        {"@PI", "03 00 26 03"},
        {"@NOT(1)", "06 00 05 01 00 16 03"},
        {"\"ab\"&\"c\"", "0A 00 06 'ab' 00 06 'c' 00 18 03"},
        {"+A1", "07 00 01 {A1} 03"},
        {"-A1", "08 00 01 {A1} 08 03"},
        {"a1*2", "0B 00 01 {A1} 05 02 00 0B 03"},
        {"$A$1+A$2+$A3", "13 00 01 {$A$1} 01 {A$2} 09 01 {$A3} 09 03"},
        {"@SUM(A1..A3,B1)", "12 00 02 {A3} {A1} 01 {B1} 50 02 03"},
        {"@sum(b2..a1)", "0D 00 02 {A1} {B2} 50 01 03"},
        {"@SUM(A1..A1)", "09 00 01 {A1} 50 01 03"},
        {"@IF(A1>0,1,2)", "12 00 01 {A1} 05 00 00 13 05 01 00 05 02 00 3B 03"},
        {"@@(A1)", "08 00 01 {A1} 73 03"},
        {"@SUM(A1..A2)+B1..B2", "17 00 02 {A2} {A1} 50 01 02 {B2} {B1} 09 03"},
    };
    for (const auto& c : cases) ExpectCode(c.formula, c.code);
}

// Grouping shows in where the operators fall: "-2^2" negates before raising, giving 4, "2^3^2" is
// (2^3)^2 = 64, and "8/2*2" is 8. Both spellings of a two-character comparison, such as "<=" and
// "=<", give the same operator byte.
TEST_F(FormulaCompilerTest, OperatorsBindByTheirLevels) {
    const struct {
        const char* formula;
        const char* code;
    } cases[] = {
        // Unary minus binds tighter than "^"; equal levels group to the left.
        {"-2^2", "0A 00 05 02 00 08 05 02 00 0D 03"},
        {"2^3^2", "0D 00 05 02 00 05 03 00 0D 05 02 00 0D 03"},
        {"2^-2", "0A 00 05 02 00 05 02 00 08 0D 03"},
        // "&" binds tightest: the concatenation is compared with C1.
        {"A1&B1=C1", "13 00 01 {A1} 01 {B1} 18 01 {C1} 0E 03"},
        {"1<2=1", "0D 00 05 01 00 05 02 00 12 05 01 00 0E 03"},
        {"8/2*2", "0D 00 05 08 00 05 02 00 0C 05 02 00 0B 03"},
        {"1<>2", "09 00 05 01 00 05 02 00 0F 03"},
        {"1><2", "09 00 05 01 00 05 02 00 0F 03"},
        {"1<=2", "09 00 05 01 00 05 02 00 10 03"},
        {"1=<2", "09 00 05 01 00 05 02 00 10 03"},
        {"1>=2", "09 00 05 01 00 05 02 00 11 03"},
        {"1=>2", "09 00 05 01 00 05 02 00 11 03"},
        {"1#AND#2", "09 00 05 01 00 05 02 00 14 03"},
        {"1#or#2", "09 00 05 01 00 05 02 00 15 03"},
        {"1#and#2#OR#0", "0D 00 05 01 00 05 02 00 14 05 00 00 15 03"},
    };
    for (const auto& c : cases) ExpectCode(c.formula, c.code);
}

// In "1+-+2" the signs come out innermost first: 17 for the inner plus, 08 for the minus, then 09
// for the addition. Unlike a plus at the start of a formula, a plus after an operator does produce
// code.
TEST_F(FormulaCompilerTest, PrefixOperatorsApplyToWhatFollowsThem) {
    // A sign after an operator must not pop the operators waiting for it:
    // 1---2 is 1-(-(-2)), not (-1)-(-2).
    const struct {
        const char* formula;
        const char* code;
    } cases[] = {
        {"1---2", "0B 00 05 01 00 05 02 00 08 08 0A 03"},
        {"--2", "07 00 05 02 00 08 08 03"},
        {"1+-+2", "0B 00 05 01 00 05 02 00 17 08 09 03"},
        {"2&-3", "0A 00 05 02 00 05 03 00 08 18 03"},
        {"2*-A1", "0C 00 05 02 00 01 {A1} 08 0B 03"},
    };
    for (const auto& c : cases) ExpectCode(c.formula, c.code);
}

TEST_F(FormulaCompilerTest, ReferencesCreateTheirCells) {
    // FindCell takes zero-based row and column, so (9, 3) is D10. Checking that it is absent first
    // proves that the compiler creates it.
    ASSERT_EQ(FindCell(9, 3), 0u);
    ExpectCode("@SUM(C9..D10)", "0D 00 02 {D10} {C9} 50 01 03");
    EXPECT_NE(FindCell(8, 2), 0u);
    EXPECT_NE(FindCell(9, 3), 0u);
    EXPECT_EQ(CellKindOf(FindCell(9, 3)), KindBlank);
}

TEST_F(FormulaCompilerTest, PagedAddressesCompileToTheirRows) {
    // With 2048 rows to a page, row 1 of page B is row 1*2048+1 = 2049 of the sheet.
    ActiveSettings.rowsPerPage = 2048;
    ExpectCode("+B:A1", "07 00 01 {A2049} 03");
    ExpectCode("+B:$A$2", "07 00 01 {$A$2050} 03");
}

// An external reference holds 07, the zero-based coordinates of both corners as 16-bit numbers,
// and the file path ended by a zero byte. It points to no cells of this document, so nothing in
// the pattern needs looking up.
TEST_F(FormulaCompilerTest, ExternalReferencesFillTheirPlaceholder) {
    // The name keeps its case: the names rule finds it on disk.
    ExpectCode("+[c:\\data\\Budget.wks]B2..C3",
               "1E 00 07 01 00 01 00 02 00 02 00 'c:\\data\\Budget.wks' 00 03");
    ExpectCode("@SUM([C:\\X.WKS]A1..B2)", "16 00 07 00 00 00 00 01 00 01 00 'C:\\X.WKS' 00 50 01 03");
    // A name without a drive is taken in the current directory.
    const std::string dir = std::filesystem::current_path().string() + "\\budget";
    const std::string code = Compiled("+[budget]D4");
    EXPECT_EQ(CalcError, 0);
    // The explicit length is needed because the literal contains zero bytes, at the first of which
    // the string would otherwise end. A single cell is stored as a range with equal corners, here
    // 3,3 twice for D4.
    const std::string coords("\x07\x03\x00\x03\x00\x03\x00\x03\x00", 9);
    // The length word is skipped because it varies with the length of the current directory.
    EXPECT_EQ(code.substr(2), coords + dir + '\0' + char(OpEnd));
}

// Names match in any case, and a "$" before one makes both corners fully absolute. TOTAL covers
// one cell and compiles to a plain reference. RATES alone is refused because a formula may not
// consist of just a range of several cells.
TEST_F(FormulaCompilerTest, RangeNamesCompileToTheirRanges) {
    AddName("RATES", "B2..C4");
    AddName("TOTAL", "C5");
    AddName("_X", "D4");
    ExpectCode("@SUM(RATES)", "0D 00 02 {C4} {B2} 50 01 03");
    ExpectCode("@SUM($rates)", "0D 00 02 {$C$4} {$B$2} 50 01 03");
    ExpectCode("TOTAL*2", "0B 00 01 {C5} 05 02 00 0B 03");
    ExpectCode("_X+1", "0B 00 01 {D4} 05 01 00 09 03");
    ExpectRefused("RATES");
}

// F spans columns A and B, so a call needs exactly two arguments. Their code comes first, then FF
// and the range, whose corners are absolute even without a "$".
TEST_F(FormulaCompilerTest, RangeFunctionsTakeOneArgumentPerColumn) {
    AddName("F", "A1..B2");
    ExpectCode("@F(3,4)", "12 00 05 03 00 05 04 00 FF 02 {$B$2} {$A$1} 03");
    ExpectCode("@$F(3,4)", "12 00 05 03 00 05 04 00 FF 02 {$B$2} {$A$1} 03");
    for (const char* f : {"@F(3)", "@F(3,4,5)", "@F", "@F()", "1+@F"}) ExpectRefused(f);
}

// Spaces are refused anywhere outside text. IW1 is refused too; its column would be 8+1 times 26
// plus 22 = 256 counting from zero.
TEST_F(FormulaCompilerTest, SyntaxErrorsAreRefused) {
    const char* cases[] = {
        "", "1+", "*2", "1 + 2", "1 2", "A1 ", " A1", "(1", "1)", "((1)", "1,2",
        "@PI()", "@SUM", "@NOSUCH(1)", "@MOD(1)", "@MOD(1,2,3)", "@IF(1,2)", "@SUM(1,)", "@SUM(,1)",
        "@%(1)", "+A1..A3", "A0", "IW1", "A1.B2", "A1..", "XYZ", "1.2.3", "\"abc", "\"a\"b", "[f", "[f]",
        "[c:\\f]+1", "[c:\\f]5", "[c:\\a][c:\\b]A1", "(1)(2)", "A1(2)", "5(2)", "1()", "A1()", "1#2", "1\\2", "1#AN", "1==2",
    };
    for (const char* f : cases) ExpectRefused(f);
}

// Checked for whatever worksheet will use it, a formula may name ranges that
// worksheet defines; everything else is refused as in a cell. The check
// creates no cells and leaves CalcError alone.
TEST_F(FormulaCompilerTest, ACheckForAnyWorksheetTakesNamesStillToBeDefined) {
    // F is defined, so its two-column argument count is still enforced and "@F(3)" fails. STEP is
    // unknown, so any number of arguments passes as long as there is at least one.
    AddName("F", "D1..E2");
    const struct {
        const char* formula;
        bool compiles;
    } cases[] = {
        {"RATE*2", true},       {"@SUM(PRICES)", true}, {"@STEP(1,2)+_X", true},   {"+A1*$B$2", true},
        {"@SUM(A1..A3)", true}, {"@F(3,4)", true},      {"[c:\\f]RATE", true},   {"@STEP", false},
        {"@STEP()", false},     {"@F(3)", false},       {"1 + RATE", false},       {"RATE ", false},
        {"+A1..A3", false},     {"@SUM()", false},      {"@MOD(RATE)", false},     {"RATE+", false},
    };
    for (const auto& c : cases) {
        // Set to a value that a successful compilation would clear, so that the check below
        // notices any write to it.
        CalcError = 1;
        EXPECT_EQ(FormulaCompilesGivenNames(c.formula), c.compiles) << c.formula;
        EXPECT_EQ(CalcError, 1) << c.formula;
    }
    // A1..C3 covers the addresses written in the cases; the range of F lies outside it.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) EXPECT_EQ(FindCell(row, col), 0u) << row << "," << col;
}

TEST_F(FormulaCompilerTest, EmptyParenthesesNeverReachTheEvaluator) {
    // Counted as one argument, these would make the evaluator pop a value
    // that was never pushed.
    for (const char* f : {"@SUM()", "@ABS()", "@COUNT()+1", "()", "+()*2", "@IF(1,@SUM(),2)"}) ExpectRefused(f);
}

// In "1+@COUNT(@MOD(2))" two values, 1 and 2, would be on the stack when @MOD runs, so counting
// stack depth alone would accept it although only the 2 is its own.
TEST_F(FormulaCompilerTest, CallsTakeOnlyTheValuesOfTheirOwnArguments) {
    // A call with too few arguments must not reach out for a value of the
    // enclosing expression, nor may a list absorb the miscount as zero.
    for (const char* f : {"@SUM(@MOD(1))", "1+@COUNT(@MOD(2))", "-A1>@ABS(@COUNT(@MOD(A2&@PI)))", "2*(@MOD(3))",
                          "@SUM(1 2)", "@IF(1,2,3 4)"})
        ExpectRefused(f);
}

TEST_F(FormulaCompilerTest, CodeLongerThan240BytesIsRefused) {
    // 120 ones and 119 pluses take 479 bytes of code.
    std::string sum = "1";
    for (int i = 1; i < 120; ++i) sum += "+1";
    ASSERT_EQ(sum.size(), 239u);
    ExpectRefused(sum);

    // A string of 235 characters ends exactly at byte 239; one more does not fit.
    const std::string fits = Compiled("\"" + std::string(235, 'a') + "\"");
    EXPECT_EQ(CalcError, 0);
    ASSERT_EQ(fits.size(), 240u);
    EXPECT_EQ(uint8_t(fits[0]), 239);
    EXPECT_EQ(uint8_t(fits[239]), OpEnd);
    ExpectRefused("\"" + std::string(236, 'a') + "\"");
}

TEST_F(FormulaCompilerTest, TextLongerThanAnEntryIsRefused) {
    ExpectRefused("+" + std::string(240, '('));
}

TEST_F(FormulaCompilerTest, ArgumentSeparatorFollowsTheSettings) {
    ArgSeparator = ';';
    // Changing ArgSeparator alone is not enough; the sets must be rebuilt from it. The code is the
    // same as for the comma form, and the comma is then no longer accepted.
    BuildCharSets();
    ExpectCode("@IF(A1>0;1;2)", "12 00 01 {A1} 05 00 00 13 05 01 00 05 02 00 3B 03");
    ExpectRefused("@IF(A1>0,1,2)");
}

// User functions of the test document: TAX takes one argument, NOW0 none.
int TestUserFunction(const std::string& name) { return name == "TAX" ? 1 : name == "NOW0" ? 2 : 0; }
// The reverse of TestUserFunction: it turns the one-based index back into the name and argument
// count. False means no such index, as 0 means no such name there.
bool TestFuncInfo(int index, std::string& name, int& args) {
    if (index == 1) {
        name = "TAX";
        args = 1;
        return true;
    }
    if (index == 2) {
        name = "NOW0";
        args = 0;
        return true;
    }
    return false;
}

// A user function compiles to FE and its index, with no argument count stored. One without
// arguments may be written with or without empty parentheses, unlike @PI. The lower-case "@tax"
// works only because the name reaches the hook in capitals, which is all the hook compares with.
TEST_F(FormulaCompilerTest, UserFunctionsCompileToTheirIndex) {
    ExpectRefused("@TAX(100)"); // no user functions installed
    SheetUserFunctionHook = TestUserFunction;
    SheetFuncInfoHook = TestFuncInfo;
    ExpectCode("@TAX(100)", "07 00 05 64 00 FE 01 03");
    ExpectCode("@NOW0", "04 00 FE 02 03");
    ExpectCode("@NOW0()", "04 00 FE 02 03");
    ExpectCode("@tax(@NOW0)*2", "0A 00 FE 02 FE 01 05 02 00 0B 03");
    // Built-in names come first.
    ExpectCode("@PI", "03 00 26 03");
    for (const char* f : {"@TAX", "@TAX()", "@TAX(1,2)", "@NOW0(1)", "2+@TAX"}) ExpectRefused(f);
}

} // namespace
} // namespace krv
