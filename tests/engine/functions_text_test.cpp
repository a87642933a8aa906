/*
 * Evaluates formulas in a worksheet cell and compares the result with a written expectation, for
 * functions that measure, cut, search, change and convert texts. The fixture sets up a pool, the
 * engine and one worksheet before a test and frees them after it. The tests are tables of cases: a
 * loop hands the rows to Expect, which looks at the kind of the evaluated cell before its value.
 * One test fills cells of the sheet first, so that its formulas read references as well as
 * constants.
 */
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <string>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/store/memory_pool.h"

namespace krv {
namespace {

enum Kind { Num, Txt, Err };

std::string Times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Only the field that matches kind is compared: number for Num, text for Txt, neither for Err. The
// rows fill the rest with 0 or "".
struct Case {
    const char* formula;
    Kind kind;
    double number;
    std::string text;
};

class TextFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    // The documents go first, while the pool that SetUp opened for them still exists.
    void TearDown() override {
        FreeAllSheetDocs();
        ClosePool();
    }

    static void Number(int row, int col, double x) { PutTestNumber(row, col, x); }
    static void Label(int row, int col, const std::string& withPrefix) { PutTestLabel(row, col, withPrefix); }

    // Evaluates the formula in Z100 and checks what the cell holds.
    static void Expect(const Case& c) {
        const PoolRef p = EvaluateInTestCell(c.formula);
        // A fatal failure returns from Expect only, so the loop in the test still goes on to its
        // next row.
        ASSERT_NE(p, 0u) << c.formula;
        const TCellRec* r = Cell(p);
        // An error case asks only for the error mark in the kind; which error it is does not
        // matter here.
        if (c.kind == Err) {
            EXPECT_TRUE(KindHasError(r->kind)) << c.formula;
            return;
        }
        ASSERT_FALSE(KindHasError(r->kind)) << c.formula;
        if (c.kind == Txt) {
            // The kind is settled before strResult is read, because it tells which member of value
            // holds the result.
            ASSERT_EQ(CellKind(r->kind), KindFormulaText) << c.formula << " gave " << r->value.number;
            EXPECT_EQ(HeapString(r->value.strResult), c.text) << c.formula;
        } else {
            ASSERT_EQ(CellKind(r->kind), KindFormulaNumber) << c.formula;
            EXPECT_DOUBLE_EQ(r->value.number, c.number) << c.formula;
        }
    }

    int doc = 0;
};

// @VAL gives 0, not an error, for text it can't read to the end, such as "12abc". @LENGTH(1/4) is
// 4 because the number is measured as "0.25". @CHR keeps the low byte: 321 - 256 = 65 gives "A",
// and -1 gives the byte FF. @ORD reads bytes as unsigned, so E9 is 233.
TEST_F(TextFunctionsTest, MeasuringAndConverting) {
    const Case cases[] = {
        {"@LENGTH(\"\")", Num, 0, ""},
        {"@LENGTH(123)", Num, 3, ""},
        {"@LENGTH(1/4)", Num, 4, ""},
        {"@VAL(\"1 234\")", Num, 1234, ""},
        {"@VAL(\" -1.5E3 \")", Num, -1500, ""},
        {"@VAL(\"abc\")", Num, 0, ""},
        {"@VAL(\"12abc\")", Num, 0, ""},
        {"@VAL(\"\")", Num, 0, ""},
        {"@ORD(\"A\")", Num, 65, ""},
        {"@ORD(\"\xE9t\xE9\")", Num, 233, ""},
        {"@ORD(\"\")", Num, 0, ""},
        {"@CHR(321)", Txt, 0, "A"},
        {"@CHR(65.4)", Txt, 0, "A"},
        {"@CHR(-1)", Txt, 0, "\xFF"},
        {"@EXACT(\"abc\",\"abc\")", Num, 1, ""},
        {"@EXACT(\"abc\",\"ABC\")", Num, 0, ""},
        {"@EXACT(\"ab\",\"abc\")", Num, 0, ""},
        {"@EXACT(12,\"12\")", Num, 1, ""},
    };
    for (const Case& c : cases) Expect(c);
}

// A start below 1 counts as 1 without shortening the piece, and counts are held between nothing
// and what the text has. @REPEAT keeps whole copies within 240 characters: "ab" stops at 120
// copies, and 81 copies of "abc" would need 243, so 80 remain.
TEST_F(TextFunctionsTest, CuttingCountsFromOne) {
    const Case cases[] = {
        {"@MID(\"abcdef\",0,2)", Txt, 0, "ab"},
        {"@MID(\"abcdef\",-5,2)", Txt, 0, "ab"},
        {"@MID(\"abcdef\",3,2)", Txt, 0, "cd"},
        {"@MID(\"abcdef\",5,10)", Txt, 0, "ef"},
        {"@MID(\"abcdef\",7,1)", Txt, 0, ""},
        {"@MID(\"abcdef\",2,-1)", Txt, 0, ""},
        {"@LEFT(\"abc\",2)", Txt, 0, "ab"},
        {"@LEFT(\"abc\",9)", Txt, 0, "abc"},
        {"@LEFT(\"abc\",-1)", Txt, 0, ""},
        {"@RIGHT(\"abc\",2)", Txt, 0, "bc"},
        {"@RIGHT(\"abc\",5)", Txt, 0, "abc"},
        {"@RIGHT(\"abc\",0)", Txt, 0, ""},
        {"@RIGHT(\"abc\",-2)", Txt, 0, ""},
        {"@RIGHT(12345,2)", Txt, 0, "45"},
        {"@REPEAT(\"ab\",3)", Txt, 0, "ababab"},
        {"@REPEAT(\"ab\",0)", Txt, 0, ""},
        {"@REPEAT(\"ab\",200)", Txt, 0, Times("ab", 120)},
        {"@REPEAT(\"abc\",81)", Txt, 0, Times("abc", 80)},
    };
    for (const Case& c : cases) Expect(c);
}

// The third argument only says where the search begins. From 3 in "abcb" the "b" is the second
// character searched, yet the answer is 4. No match, a start past the end and an empty search text
// give 0.
TEST_F(TextFunctionsTest, FindGivesThePositionInTheWholeText) {
    const Case cases[] = {
        {"@FIND(\"b\",\"abcb\",3)", Num, 4, ""},
        {"@FIND(\"b\",\"abcb\",1)", Num, 2, ""},
        {"@FIND(\"cb\",\"abcb\",1)", Num, 3, ""},
        {"@FIND(\"z\",\"abcb\",1)", Num, 0, ""},
        {"@FIND(\"b\",\"abcb\",5)", Num, 0, ""},
        {"@FIND(\"a\",\"abc\",0)", Num, 1, ""},
        {"@FIND(\"B\",\"abcb\",1)", Num, 0, ""},
        {"@FIND(\"\",\"abc\",1)", Num, 0, ""},
    };
    for (const Case& c : cases) Expect(c);
}

TEST_F(TextFunctionsTest, CaseAndCleaningTouchOnlyAscii) {
    // @CLEAN drops the byte E9 as well as 01 but keeps 7F. Its literal is split because a hex
    // escape takes in all hex digits that follow: "\x01b" would be a single character.
    const Case cases[] = {
        {"@UPPER(\"abc \xE9z\")", Txt, 0, "ABC \xE9Z"},
        {"@LOWER(\"ABC \xC9Z\")", Txt, 0, "abc \xC9z"},
        {"@PROPER(\"hello WORLD 2day\")", Txt, 0, "Hello World 2day"},
        {"@TRIM(\"  a   b  \")", Txt, 0, "a b"},
        {"@CLEAN(\"a\x01" "b\xE9" "c\x7F\")", Txt, 0, "abc\x7F"},
        {"@UPPER(12)", Txt, 0, "12"},
    };
    for (const Case& c : cases) Expect(c);
}

// @STR rounds 2.675 up to 2.68 and writes no minus before a result of zero; a negative digit count
// selects the exponent form. @HEX works in 16 bits, so -1 and 65535 look alike. @DEC takes up to
// eight digits as a signed 32-bit number, hence FFFFFFFF is -1. @DMS cuts the seconds: 1.9999 is
// 1:59:59.64 and shows 1:59:59.
TEST_F(TextFunctionsTest, NumbersAsTexts) {
    ActiveSettings.hideZeros = 1; // display only: @STR still writes the zero
    const Case cases[] = {
        {"@STR(3.14159,2)", Txt, 0, "3.14"},
        {"@STR(2.675,2)", Txt, 0, "2.68"},
        {"@STR(-1.5,0)", Txt, 0, "-2"},
        {"@STR(1234.5,1)", Txt, 0, "1234.5"},
        {"@STR(1234567,0)", Txt, 0, "1234567"},
        {"@STR(0,2)", Txt, 0, "0.00"},
        {"@STR(-0.001,2)", Txt, 0, "0.00"},
        {"@STR(12345,-1)", Txt, 0, "1.234500000E+004"},
        {"@HEX(255)", Txt, 0, "$00FF"},
        {"@HEX(-1)", Txt, 0, "$FFFF"},
        {"@HEX(65535)", Txt, 0, "$FFFF"},
        {"@HEX(70000)", Err, 0, ""},
        {"@HEX(-1E20)", Err, 0, ""},
        {"@DEC(\"FF\")", Num, 255, ""},
        {"@DEC(\"ff\")", Num, 255, ""},
        {"@DEC(\"$10\")", Num, 16, ""},
        {"@DEC(\"FFFFFFFF\")", Num, -1, ""},
        {"@DEC(\"7FFFFFFF\")", Num, 2147483647, ""},
        {"@DEC(\"123456789\")", Err, 0, ""},
        {"@DEC(\"12G\")", Err, 0, ""},
        {"@DEC(\"$\")", Err, 0, ""},
        {"@DEC(\"\")", Err, 0, ""},
        {"@DMS(1.5)", Txt, 0, "1:30:00"},
        {"@DMS(-2.25)", Txt, 0, "-2:15:00"},
        {"@DMS(-0.5)", Txt, 0, "-0:30:00"},
        {"@DMS(1.9999)", Txt, 0, "1:59:59"},
    };
    for (const Case& c : cases) Expect(c);
}

TEST_F(TextFunctionsTest, CellsGiveTheirTextsAndNumbersTheirGeneralForm) {
    // Rows and columns count from 0, so these are A1, B1 and C1. The first character is a prefix,
    // not text: A1 has length 11 and C1 length 0.
    Label(0, 0, "'hello there");
    Number(0, 1, 2.5);
    Label(0, 2, "^");
    const Case cases[] = {
        {"@UPPER(A1)", Txt, 0, "HELLO THERE"},
        {"@LENGTH(A1)", Num, 11, ""},
        {"@LENGTH(B1)", Num, 3, ""},
        {"@LENGTH(C1)", Num, 0, ""},
        {"@LEFT(A1,B1)", Txt, 0, "he"},
        {"@MID(A1,@FIND(\" \",A1,1)+1,99)", Txt, 0, "there"},
        {"@UPPER(A1)&\"!\"", Txt, 0, "HELLO THERE!"},
    };
    for (const Case& c : cases) Expect(c);
}

// An error in a count, position or digit argument reaches the result. @EXACT, like the text
// argument of @FIND, lets none through.
TEST_F(TextFunctionsTest, OnlyTheListedArgumentsPassTheirErrors) {
    const Case cases[] = {
        {"@UPPER(1/0)", Err, 0, ""},
        {"@LEFT(1/0,1)", Err, 0, ""},
        {"@LEFT(\"abc\",1/0)", Err, 0, ""},
        {"@RIGHT(\"abc\",1/0)", Err, 0, ""},
        {"@MID(\"abc\",1/0,1)", Err, 0, ""},
        {"@MID(\"abc\",1,1/0)", Err, 0, ""},
        {"@REPEAT(\"a\",1/0)", Err, 0, ""},
        {"@STR(1,1/0)", Err, 0, ""},
        // The text argument of @FIND passes no error: 1/0 reads as 1.
        {"@FIND(\"1\",1/0,1)", Num, 1, ""},
        {"@EXACT(\"1\",1/0)", Num, 1, ""},
    };
    for (const Case& c : cases) Expect(c);
}

} // namespace
} // namespace krv
