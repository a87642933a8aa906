/*
 * Checks the numeric, logical and error functions, many of them to the exact bit, with most effort
 * on limits where a simple formula would overflow, lose digits or pick the wrong branch. Each
 * table is an array of cases passed one by one to Expect, which evaluates the formula and compares
 * number, text or error flag. The random number test instead compiles its formula once and
 * evaluates the code repeatedly.
 */
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_math.h"
#include "engine/store/memory_pool.h"

namespace krv {
namespace {

enum Kind { Num, Txt, Err };

// The defaults let a row stop early: an Err case needs just the formula and kind, and a Num case
// without a tolerance is compared exactly.
struct Case {
    const char* formula;
    Kind kind;
    double number = 0;
    const char* text = "";
    double tolerance = 0; // relative; 0 = exact
};

class MathFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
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

    static void Expect(const Case& c) {
        double x = 0;
        std::string s;
        bool error = false;
        ASSERT_TRUE(EvaluateTestFormula(c.formula, x, s, error)) << "does not compile: " << c.formula;
        switch (c.kind) {
        case Err: EXPECT_TRUE(error) << c.formula << " gave " << x << s; break;
        case Txt:
            EXPECT_FALSE(error) << c.formula;
            EXPECT_EQ(s, c.text) << c.formula;
            break;
        case Num:
            EXPECT_FALSE(error) << c.formula;
            // A number result must leave the text empty, which catches a function that returns
            // text where a number is due.
            EXPECT_TRUE(s.empty()) << c.formula << " gave the text " << s;
            if (c.tolerance == 0)
                EXPECT_EQ(x, c.number) << c.formula;
            else
                EXPECT_NEAR(x, c.number, std::fabs(c.number) * c.tolerance) << c.formula;
            break;
        }
    }

    int doc = 0;
};

// @LOG(1000) and @LOGB(1000,10) must be exactly 3: a quotient of natural logarithms comes out just
// below, and @INT would make it 2. @LOGB needs a base above 1, so 1 and 0.5 both fail. @ISNA tests
// for the value -1, which is how the argument kept by a failed @LN shows.
TEST_F(MathFunctionsTest, ElementaryFunctions) {
    const Case cases[] = {
        {"@ABS(-3.5)", Num, 3.5},
        {"@INT(-2.7)", Num, -2},
        {"@INT(2.7)", Num, 2},
        {"@SQRT(16)", Num, 4},
        {"@SQRT(-4)", Err},
        {"@EXP(1)", Num, 2.718281828459045, "", 1e-15},
        {"@EXP(1000)", Err},
        {"@LN(@EXP(2))", Num, 2, "", 1e-15},
        {"@LN(0)", Err},
        // The value of a failed @LN is its argument.
        {"@ISNA(@LN(-1))", Num, 1},
        {"@LOG(1000)", Num, 3},
        {"@INT(@LOG(1000))", Num, 3},
        {"@LOG(0)", Err},
        {"@LOGB(8,2)", Num, 3},
        {"@LOGB(1000,10)", Num, 3},
        {"@INT(@LOGB(1000,10))", Num, 3},
        {"@LOGB(10,4)", Num, 1.6609640474436813, "", 1e-15},
        {"@LOGB(8,1)", Err},
        {"@LOGB(8,0.5)", Err},
        {"@LOGB(-8,2)", Err},
        {"@LOGB(8,@ERR)", Err},
        {"@PI", Num, 3.141592653589793},
    };
    for (const Case& c : cases) Expect(c);
}

// The hyperbolic functions refuse 700 and -700 although a double could still hold the results;
// this includes @TANH, whose value would be close to 1. @ASINH(1E200) must not square its
// argument, which would overflow. For 1E-20 a plain logarithm of 1 + x would give 0.
TEST_F(MathFunctionsTest, TrigonometricAndHyperbolicFunctions) {
    const Case cases[] = {
        {"@SIN(@PI/2)", Num, 1},
        {"@COS(0)", Num, 1},
        {"@TAN(@PI/4)", Num, 1, "", 1e-15},
        {"@CSC(0)", Err},
        {"@CTN(0)", Err},
        {"@SEC(0)", Num, 1},
        {"@CTN(@PI/4)", Num, 1, "", 1e-15},
        {"@ATAN(1)*4", Num, 3.141592653589793},
        {"@ASIN(1)", Num, 1.5707963267948966},
        {"@ASIN(-1)", Num, -1.5707963267948966},
        {"@ASIN(0.5)", Num, 0.5235987755982989, "", 1e-15},
        {"@ASIN(1.5)", Err},
        {"@ACOS(1)", Num, 0},
        {"@ACOS(-1)", Num, 3.141592653589793},
        {"@ACOS(0.5)", Num, 1.0471975511965979, "", 1e-15},
        {"@ACOS(-2)", Err},
        {"@SINH(1)", Num, 1.1752011936438014, "", 1e-15},
        // Near 0 the difference of two exponentials would keep 7 digits.
        {"@SINH(1E-10)", Num, 1e-10, "", 1e-15},
        {"@SINH(700)", Err},
        {"@SINH(-700)", Err},
        {"@COSH(0)", Num, 1},
        {"@COSH(700)", Err},
        {"@TANH(0.5)", Num, 0.46211715726000974, "", 1e-15},
        {"@TANH(700)", Err},
        // Odd symmetry: large negative arguments neither fail nor lose digits.
        {"@ASINH(-1E10)", Num, -23.7189981105004, "", 1e-15},
        {"@ASINH(-2)", Num, -1.4436354751788103, "", 1e-15},
        {"@ASINH(1E200)", Num, 461.2101657793691, "", 1e-15},
        {"@ASINH(1E-20)", Num, 1e-20, "", 1e-15},
        {"@ACOSH(1)", Num, 0},
        {"@ACOSH(2)", Num, 1.3169578969248166, "", 1e-15},
        {"@ACOSH(0.5)", Err},
        {"@ATANH(0.5)", Num, 0.5493061443340548, "", 1e-15},
        {"@ATANH(1E-20)", Num, 1e-20, "", 1e-15},
        {"@ATANH(1)", Err},
        {"@ATANH(-1)", Err},
        {"@ATANH(2)", Err},
    };
    for (const Case& c : cases) Expect(c);
}

// @MOD takes the sign of its first argument. @ROUND moves ties away from 0, so -2.5 gives -3, and
// negative digits round left of the point. @CEIL goes away from 0 and @FLOOR towards it, for
// negative numbers too. @CEIL ignores an excess as small as 1E-11. @ROUND(2,308) must return 2
// although 2 * 1E308 overflows, while with 400 digits the power of ten itself is out of range.
TEST_F(MathFunctionsTest, ModuloAndRounding) {
    const Case cases[] = {
        {"@MOD(-7,3)", Num, -1},
        {"@MOD(7,3)", Num, 1},
        {"@MOD(7,0)", Err},
        {"@ISNA(@MOD(-1,0))", Num, 1}, // the value of the failure is x
        {"@MOD(7,@ERR)", Err},
        {"@MOD(1,0.1)", Num, 0},
        // A quotient too large for the subtraction still gives the remainder.
        {"@MOD(1E20,3)", Num, 1},
        {"@ROUND(2.5,0)", Num, 3},
        {"@ROUND(-2.5,0)", Num, -3},
        {"@ROUND(0.5,0)", Num, 1},
        {"@ROUND(1234,-2)", Num, 1200},
        {"@ROUND(1250,-2)", Num, 1300},
        {"@ROUND(-1250,-2)", Num, -1300},
        {"@ROUND(3.14159,2)", Num, 3.14},
        {"@ROUND(1E300,2)", Num, 1e300},
        {"@ROUND(2,308)", Num, 2},
        {"@ROUND(5,400)", Err},
        {"@CEIL(2.00000000001,0)", Num, 2},
        {"@CEIL(2.1,0)", Num, 3},
        {"@CEIL(-2.1,0)", Num, -3},
        {"@CEIL(1.231,2)", Num, 1.24},
        {"@CEIL(1201,-2)", Num, 1300},
        {"@CEIL(1E300,3)", Num, 1e300},
        {"@FLOOR(-2.9,0)", Num, -2},
        {"@FLOOR(2.99,1)", Num, 2.9},
        {"@FLOOR(1299,-2)", Num, 1200},
    };
    for (const Case& c : cases) Expect(c);
}

// Arguments are rounded with ties to even: 2.5 becomes 2, giving 2, and 3.5 becomes 4, giving 24.
// 170 is the last factorial a double can hold. @COMB(1000,998) equals @COMB(1000,2), 1000 * 999 /
// 2 = 499500, and must be exact.
TEST_F(MathFunctionsTest, FactorialsPermutationsAndCombinations) {
    const Case cases[] = {
        {"@FACT(0)", Num, 1},
        {"@FACT(5)", Num, 120},
        {"@FACT(2.5)", Num, 2},
        {"@FACT(3.5)", Num, 24},
        {"@FACT(170)", Num, 7.257415615307999e306, "", 1e-13},
        {"@FACT(171)", Err},
        {"@FACT(-1)", Err},
        {"@ISNA(@FACT(-1))", Num, 1}, // the value stays the argument
        {"@PERM(5,2)", Num, 20},
        {"@PERM(5,0)", Num, 1},
        // The factorials would overflow although the result is small.
        {"@PERM(200,2)", Num, 39800},
        {"@PERM(3,4)", Err},
        {"@PERM(-1,0)", Err},
        {"@PERM(5,@ERR)", Err},
        {"@COMB(5,2)", Num, 10},
        {"@COMB(52,5)", Num, 2598960},
        {"@COMB(1000,2)", Num, 499500},
        {"@COMB(1000,998)", Num, 499500},
        {"@COMB(60,30)", Num, 1.1826458156486142e17, "", 1e-15},
        {"@COMB(2,3)", Err},
        {"@COMB(5,@ERR)", Err},
        {"@COMB(2000,1000)", Err}, // beyond the doubles
    };
    for (const Case& c : cases) Expect(c);
}

// @NA is the plain number -1 without an error, so @ISERR gives 0 for it, while @ERR carries the
// error and also counts as -1 for @ISNA. @RGB puts the first argument in the lowest byte: 1 + 2 *
// 256 + 3 * 65536 = 197121.
TEST_F(MathFunctionsTest, ConstantsErrorValuesAndRgb) {
    const Case cases[] = {
        {"@TRUE", Num, 1},
        {"@FALSE", Num, 0},
        {"@NA", Num, -1},
        {"@ERR", Err},
        {"@ERR+1", Err},
        {"@ISNA(@ERR)", Num, 1},
        {"@ISNA(@NA)", Num, 1},
        {"@ISNA(-1)", Num, 1},
        {"@ISNA(0)", Num, 0},
        {"@ISNA(\"x\")", Num, 0},
        {"@ISERR(@NA)", Num, 0},
        {"@ISERR(1/0)", Num, 1},
        {"@ISERR(@ERR)", Num, 1},
        {"@ISERR(@SQRT(-1))", Num, 1},
        {"@ISERR(5)", Num, 0},
        {"@RGB(1,2,3)", Num, 197121},
        {"@RGB(1,@ERR,3)", Err},
        {"@RGB(@ERR,2,3)", Err},
    };
    for (const Case& c : cases) Expect(c);
}

// Only a condition of exactly 1 picks the first branch; 2 and -1 pick the second. An error in the
// branch or list item not chosen is dropped, but one in the condition or index is passed on. @CASE
// counts from 1, and 65537 would become 1 if it were cut to 16 bits.
TEST_F(MathFunctionsTest, IfAndCaseSelect) {
    const Case cases[] = {
        {"@IF(1,10,20)", Num, 10},
        {"@IF(2,10,20)", Num, 20},
        {"@IF(-1,10,20)", Num, 20},
        {"@IF(0,10,20)", Num, 20},
        {"@IF(1,\"yes\",\"no\")", Txt, 0, "yes"},
        {"@IF(0,\"yes\",\"no\")", Txt, 0, "no"},
        {"@IF(1,\"yes\",5)", Txt, 0, "yes"},
        {"@IF(0,\"yes\",5)", Num, 5},
        {"@IF(1,@ERR,2)", Err},
        {"@IF(0,@ERR,2)", Num, 2},
        {"@IF(@ERR,1,2)", Err},
        {"@IF(1,\"a\",\"b\")&@IF(0,\"c\",\"d\")", Txt, 0, "ad"},
        {"@CASE(2,5,6,7)", Num, 6},
        {"@CASE(1,5,6,7)", Num, 5},
        {"@CASE(3,5,6,7)", Num, 7},
        {"@CASE(4,5,6,7)", Err},
        {"@CASE(0,5,6,7)", Err},
        {"@CASE(2.5,5,6,7)", Num, 6}, // a tie goes to the even index
        {"@CASE(1.5,5,6,7)", Num, 6},
        // An index far outside must not wrap round into the list.
        {"@CASE(65537,5,6,7)", Err},
        {"@CASE(1E10,5,6,7)", Err},
        {"@CASE(2,\"a\",\"b\")", Txt, 0, "b"},
        {"@CASE(1,@ERR,6)", Err},
        {"@CASE(2,@ERR,6)", Num, 6},
        {"@CASE(@ERR,5,6)", Err},
    };
    for (const Case& c : cases) Expect(c);
}

TEST_F(MathFunctionsTest, RandIsUniformInTheUnitInterval) {
    std::string code = "@RAND";
    // The compiler replaces the text in the string with code, so the loop can evaluate the same
    // bytes again without compiling.
    CompileFormula(code);
    ASSERT_EQ(CalcError, 0);
    // Both start at the far end of the interval, so the draws themselves have to pull them apart.
    double low = 1, high = 0, sum = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        std::string s;
        // Starting with true proves that EvaluateCode clears the flag itself.
        bool error = true;
        const double x = EvaluateCode(reinterpret_cast<const uint8_t*>(code.data()), s, &error);
        ASSERT_FALSE(error);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        low = std::min(low, x);
        high = std::max(high, x);
        sum += x;
    }
    // The chance that 2000 uniform draws all miss the lowest hundredth is 0.99 to the power 2000,
    // about 2 in a billion.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
    // The mean of 2000 uniform draws has a standard deviation of about 0.0065, so 0.05 leaves more
    // than seven of them.
    EXPECT_NEAR(sum / n, 0.5, 0.05);
}

} // namespace
} // namespace krv
