/*
 * Pins down how doubles, format codes and colours turn into cell text, tags and palette indices,
 * and how typed text is read back. Tables of value, format code, width and expected text go
 * through FormatValue, by way of ExpectCases or Show; other tests call the routines beneath it
 * directly, where blanks and error texts can differ. The formatter reads global characters and
 * settings, so the fixture restores those around each test. CalcError is not among them, and a
 * test that sets it has to clear it itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

class ValueFormatTest : public ::testing::Test {
protected:
    // The currency suffix is one blank, which comes on top of the blank that ends ordinary
    // numbers. That is why positive currency texts below end in two blanks and negative ones have
    // a blank before the closing parenthesis.
    void SetUp() override {
        DecimalChar = '.';
        ThousandsChar = ',';
        CurrencyPrefix = "$";
        CurrencySuffix = " ";
        ActiveSettings.hideZeros = 0;
        ActiveSettings.protection = 0;
    }
    // Restores the defaults after the test as well, so that a decimal comma or protection left on
    // cannot reach another suite in the same process.
    void TearDown() override { SetUp(); }

    // The width matters only to formats that show the general form. Tests that cut text pass their
    // own; elsewhere the default of 12 has no effect on the result.
    static std::string Show(double x, int format, int width = 12) {
        std::string s;
        FormatValue(width, TFormatCode(format), s, x);
        return s;
    }
};

// In a format code bits 4 to 6 are the type. For the numeric types the low bits are the decimals,
// so 0x42 is type 4 with two decimals; under type 7 the low four bits pick separate formats such
// as dates and times. Bit 7 is the protected bit.
struct Case {
    double x;
    int format;
    int width;
    const char* text;
};

void ExpectCases(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        std::string s;
        FormatValue(cases[i].width, TFormatCode(cases[i].format), s, cases[i].x);
        // A non-fatal check, so one wrong row does not hide the rows after it; the message carries
        // value, code and width because the row's position is not reported.
        EXPECT_EQ(s, cases[i].text) << "value " << cases[i].x << " format " << cases[i].format << " width "
                                    << cases[i].width;
    }
}

TEST_F(ValueFormatTest, FixedScientificAndPercent) {
    // Rounding can carry into a new digit: 9.999 with one decimal becomes 10.0, which scientific
    // form has to shift to 1.0E+001. The percent sign takes the place of the closing blank, so
    // percent texts end without one.
    const Case cases[] = {
        {1234.5, 0x02, 9, "1234.50 "},
        {-1234.5, 0x02, 9, "-1234.50 "},
        {0, 0x02, 9, "0.00 "},
        {2.675, 0x02, 9, "2.68 "},  // as typed, not as the binary value
        {0.125, 0x02, 9, "0.13 "},  // halves round away from zero
        {-0.125, 0x02, 9, "-0.13 "},
        {-0.001, 0x02, 9, "0.00 "}, // rounds to zero: no sign
        {9.9999, 0x02, 9, "10.00 "},
        {0.5, 0x00, 9, "1 "},
        {123.456, 0x0F, 9, "123.456000000000000 "},
        {1e-20, 0x0F, 9, "0.000000000000000 "},
        {1e20, 0x00, 9, "100000000000000000000 "},
        {1234.5, 0x12, 9, "1.23E+003 "},
        {-0.000123, 0x12, 9, "-1.23E-004 "},
        {0, 0x12, 9, "0.00E+000 "},
        {1e300, 0x10, 9, "1E+300 "},
        {9.999, 0x11, 9, "1.0E+001 "},
        {0.1, 0x1F, 9, "1.000000000000000E-001 "},
        {0.125, 0x31, 9, "12.5%"},
        {-0.5, 0x30, 9, "-50%"},
        {0, 0x32, 9, "0.00%"},
        {0.125, 0x39, 9, "12.5%"}, // bit 3 plays no part in percent
    };
    ExpectCases(cases, std::size(cases));
}

TEST_F(ValueFormatTest, CommaAndCurrencyGroupTheIntegerDigits) {
    const Case cases[] = {
        {1234.5, 0x42, 9, "1,234.50 "},
        {-1234.5, 0x42, 9, "(1,234.50)"},
        {1234.5, 0x4A, 9, "1,234.50 "}, // the A code
        {123, 0x40, 9, "123 "},
        {999.5, 0x40, 9, "1,000 "},
        {1234567890, 0x40, 9, "1,234,567,890 "},
        {-0.001, 0x42, 9, "0.00 "},
        {1234.5, 0x22, 9, "$1,234.50  "},
        {-1234.5, 0x22, 9, "($1,234.50 )"},
        {0, 0x20, 9, "$0  "},
        {999.996, 0x22, 9, "$1,000.00  "},
    };
    ExpectCases(cases, std::size(cases));
}

TEST_F(ValueFormatTest, ConfiguredCharactersReplaceTheDefaults) {
    DecimalChar = ',';
    ThousandsChar = '.';
    CurrencyPrefix = "";
    CurrencySuffix = "DM";
    EXPECT_EQ(Show(1234567.891, 0x22), "1.234.567,89DM ");
    EXPECT_EQ(Show(-1234.5, 0x22), "(1.234,50DM)");
    // Fixed format never groups, so only the decimal character changes here, although a thousands
    // character is set.
    EXPECT_EQ(Show(1234.5, 0x02), "1234,50 ");
    EXPECT_EQ(Show(0.125, 0x31), "12,5%");
    EXPECT_EQ(Show(1234.5, 0x12), "1,23E+003 ");
    EXPECT_EQ(Show(3.25, 0x71), "3,25 ");
    // The width cut has to look for the configured decimal character, not a point: five characters
    // and the blank fill the width of 6.
    EXPECT_EQ(Show(3.14159265, 0x71, 6), "3,141 ");
    EXPECT_EQ(Show(1000, 0x52), "1,00k ");
}

TEST_F(ValueFormatTest, EngineeringPrefixes) {
    // Prefixes go in steps of a thousand, so -0.0005 is shown as -500.0u. 0.1 keeps no prefix
    // although it is below one. Beyond the prefixes the text turns to an exponent form of 15
    // characters plus the blank, where a minus sign costs one mantissa digit.
    const Case cases[] = {
        {999, 0x52, 9, "999.00  "}, // no prefix: its blank stays
        {1000, 0x52, 9, "1.00k "},
        {0.001, 0x52, 9, "1.00m "},
        {0, 0x52, 9, "0.00  "},
        {1234567, 0x53, 9, "1.235M "},
        {-0.0005, 0x51, 9, "-500.0u "},
        {1e12, 0x50, 9, "1T "},
        {1e-18, 0x52, 9, "1.00a "},
        {0.1, 0x52, 9, "0.10  "},
        {1e20, 0x52, 9, "1.00000000E+020 "},
        {-1e20, 0x52, 9, "-1.0000000E+020 "},
        {1e-30, 0x52, 9, "1.00000000E-030 "},
    };
    ExpectCases(cases, std::size(cases));
}

TEST_F(ValueFormatTest, EngineeringTextStaysWithinFifteenCharactersWithoutLosingItsScale) {
    // Cutting the text blindly would drop the prefix letter or exponent digits.
    std::string s;
    // Fifteen decimals are asked for but nine fit: the sign, three digits, the point and the
    // letter k take six of the 15 characters.
    EngineeringText(15, s, -123456);
    EXPECT_EQ(s, "-123.456000000k");
    EngineeringText(15, s, 1000);
    EXPECT_EQ(s, "1.000000000000k");
    // The exponent form takes no notice of the two decimals asked for and fills the 15 characters.
    EngineeringText(2, s, 1e20);
    EXPECT_EQ(s, "1.00000000E+020");
    EngineeringText(2, s, -1.23456789e-25);
    EXPECT_EQ(s, "-1.2345679E-025");
    // Called directly, the routine gives a blank in front of the number and another in the
    // prefix's place. FormatValue's texts have no such leading blank.
    EngineeringText(2, s, 1);
    EXPECT_EQ(s, " 1.00 ");
}

TEST_F(ValueFormatTest, EngineeringLeavesTheErrorFlagAlone) {
    // Repainting a cell must not make a failed entry look successful.
    CalcError = 1;
    std::string s;
    // Zero offers no magnitude to choose a prefix by, and 1e300 lies beyond the prefixes: two
    // inputs where a calculation on the way could touch the flag.
    FormatValue(9, 0x52, s, 0);
    FormatValue(9, 0x52, s, 1e300);
    EXPECT_EQ(CalcError, 1);
    // Cleared by hand because the fixture does not reset it. The check above is non-fatal, so this
    // line is reached even when it fails.
    CalcError = 0;
}

TEST_F(ValueFormatTest, Fractions) {
    // The low three bits give the denominator as a power of two: 0x29 is halves, 0x2B eighths,
    // 0x2F 128ths. The result is reduced, so 0.75 goes from 6/8 to 3/4. 3.99 in halves gives 1.98,
    // rounded to 2/2, which carries into the whole number. A value as large as 1e20 falls back to
    // an exponent form.
    const Case cases[] = {
        {3.5, 0x29, 9, "3-1/2 "},
        {0.75, 0x2B, 9, "3/4 "},
        {-2.25, 0x2A, 9, "-2-1/4 "},
        {3.99, 0x29, 9, "4 "},   // the fraction reached one
        {0.999, 0x2F, 9, "1 "},
        {3, 0x29, 9, "3 "},      // nothing to show after the whole number
        {-0.001, 0x2A, 9, "0 "},
        {0.25, 0x29, 9, "0 "},   // a tie goes to the even numerator
        {5.375, 0x2F, 9, "5-3/8 "},
        {0.0078125, 0x2F, 9, "1/128 "},
        {1e20, 0x2B, 9, "1E+20 "},
    };
    ExpectCases(cases, std::size(cases));
    std::string s;
    // Only a direct call shows this text: FormatValue answers NAN for the same code. The direct
    // result below also has its blank in front instead of at the end.
    FractionText(0x2B, s, NaN);
    EXPECT_EQ(s, "<Err>");
    FractionText(0x29, s, 3.5);
    EXPECT_EQ(s, " 3-1/2");
}

TEST_F(ValueFormatTest, GeneralNumberText) {
    // Magnitudes from 1e-6 to 1e6, both ends included, are written plainly, and others but zero
    // with an exponent of at least two digits. The exponent form keeps at most nine decimals in
    // the mantissa, so -123456789.01 loses its last digits. Negative zero shows no sign.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e6, "1000000"},
        {1e-6, "0.000001"},
        {-1e-6, "-0.000001"},
        {9.9999999e-7, "9.9999999E-07"},
        {1e-7, "1E-07"},
        {1234567, "1.234567E+06"},
        {12345678, "1.2345678E+07"},
        {-123456789.01, "-1.23456789E+08"},
        {1e100, "1E+100"},
        {1.7976931348623157e308, "1.797693135E+308"},
        {5e-324, "5E-324"},
        {NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const auto& c : cases) {
        std::string s;
        GeneralNumberText(s, c.x);
        EXPECT_EQ(s, c.text) << c.x;
    }
}

TEST_F(ValueFormatTest, GeneralFormatCutsOnlyDecimalsToTheWidth) {
    // A cut text has width - 1 characters and a blank. For 1234.5678 a width of 6 would leave
    // "1234.", so the text stays whole, while 7 leaves "1234.5". A width of zero or less means no
    // cut; INT_MIN is tried because subtracting one from it would overflow.
    const Case cases[] = {
        {3.14159265, 0x71, 6, "3.141 "},
        {1234567, 0x71, 6, "1.234567E+06 "}, // exponent forms are never cut
        {0.000123456789, 0x71, 5, "0.00 "},
        {123456.789, 0x71, 4, "123456.789 "}, // cutting would lose whole digits
        {1234.5678, 0x71, 6, "1234.5678 "},   // would end in the decimal character
        {1234.5678, 0x71, 7, "1234.5 "},
        {3.14159265, 0x71, 0, "3.14159265 "},
        {3.14159265, 0x71, -5, "3.14159265 "},
        {3.14159265, 0x71, INT_MIN, "3.14159265 "},
        {3.14159265, 0x71, INT_MAX, "3.14159265 "},
        {3.14159265, 0x63, 6, "3.141 "}, // type 6
        {3.14159265, 0x75, 6, "3.141 "},
        {3.14159265, 0x7D, 6, "3.141 "},
        {3.14159265, 0x7E, 6, "3.141 "},
        {3.14159265, 0x7F, 6, "3.141 "},
        {3.14159265, 0xF1, 6, "3.141 "}, // the protected bit plays no part
    };
    ExpectCases(cases, std::size(cases));
}

TEST_F(ValueFormatTest, OtherFormatsIgnoreTheWidth) {
    // The painter puts its overflow marks over a text longer than the column.
    const int formats[] = {0x02, 0x12, 0x22, 0x29, 0x31, 0x42, 0x52, 0x70, 0x72, 0x77};
    for (int f : formats) {
        // The text at width 40 is the reference, and each other width, negative and extreme ones
        // included, has to give exactly the same.
        const std::string wide = Show(-12345.678, f, 40);
        for (int width : {INT_MIN, -3, 0, 1, 2, 5, INT_MAX}) EXPECT_EQ(Show(-12345.678, f, width), wide) << f;
    }
}

TEST_F(ValueFormatTest, BarHiddenAndHideZeros) {
    // The bar has one mark for each whole unit, with the fraction dropped: 2.5 gives two marks,
    // and 0.4 gives none and so shows the point.
    const Case cases[] = {
        {3, 0x70, 9, "+++ "},
        {-2, 0x70, 9, "-- "},
        {0, 0x70, 9, ". "},
        {0.4, 0x70, 9, ". "},
        {2.5, 0x70, 9, "++ "},
        {240, 0x70, 9, ""},
        {-1e300, 0x70, 9, ""},
        {123, 0x76, 9, ""},
    };
    ExpectCases(cases, std::size(cases));
    // The longest bar: 239 marks and the blank make 240 characters, and a value of 240 already
    // gives an empty text.
    EXPECT_EQ(Show(239, 0x70), std::string(239, '+') + " ");

    // Hiding applies to dates and times too, where zero would otherwise read as 30-Dec-1899 or
    // midnight. Negative zero counts as zero.
    ActiveSettings.hideZeros = 1;
    for (int f : {0x02, 0x12, 0x22, 0x31, 0x42, 0x52, 0x70, 0x71, 0x72, 0x77, 0x29})
        EXPECT_EQ(Show(0, f), "") << f;
    EXPECT_EQ(Show(-0.0, 0x02), "");
    EXPECT_EQ(Show(5, 0x02), "5.00 ");
}

TEST_F(ValueFormatTest, DatesAndTimes) {
    // The whole part counts days, with 2 as 01-Jan-1900, and the fraction is the time of day.
    // Seconds are cut: 0.999 of a day is 23:58:33.6 and shows 33. Yet 0.2 seconds before eleven
    // shows 11:00:00, not 10:59:59, and just before midnight the hour wraps to 00. A time format
    // drops whole days but keeps the sign.
    const Case cases[] = {
        {35064, 0x72, 9, "31-Dec-1995 "},
        {35064, 0x73, 9, "31-Dec "},
        {35064, 0x74, 9, "Dec 1995 "},
        {35064, 0x79, 9, "12/31/1995 "},
        {35064, 0x7A, 9, "31/12/1995 "},
        {35064.75, 0x72, 9, "31-Dec-1995 "},
        {2, 0x72, 9, "01-Jan-1900 "},
        {0, 0x72, 9, "30-Dec-1899 "},
        {-1, 0x72, 9, "29-Dec-1899 "},
        {1e300, 0x72, 9, "0/0/0 "},
        {0.5, 0x78, 9, "12:00 pm "},
        {0.25, 0x7C, 9, "06:00 "},
        {0, 0x77, 9, "0:00:00 am "},
        {0.75, 0x77, 9, "6:00:00 pm "},
        {0.999, 0x7B, 9, "23:58:33 "},
        {-0.25, 0x7B, 9, "-06:00:00 "},
        {1.5, 0x7C, 9, "12:00 "},
        {35064 + 13.0 / 24 + 5.0 / 1440, 0x78, 9, "1:05 pm "},
        {(10 * 3600 + 3599.8) / 86400, 0x7B, 9, "11:00:00 "},
        {(23 * 3600 + 3599.9) / 86400, 0x7B, 9, "00:00:00 "},
    };
    ExpectCases(cases, std::size(cases));
}

TEST_F(ValueFormatTest, NonFiniteValuesNeverCrash) {
    for (int f = 0; f < 256; ++f) {
        for (double x : {NaN, Inf, -Inf}) {
            const std::string s = Show(x, f);
            // Takes off the protected bit, so that the bar and hidden formats are recognised in
            // the upper 128 codes as well.
            const int special = f & 0x7F;
            if (special == 0x70 || special == 0x76)
                EXPECT_EQ(s, "") << f;
            else
                EXPECT_EQ(s, std::isnan(x) ? "NAN " : x > 0 ? "INF " : "-INF ") << f;
        }
    }
}

TEST_F(ValueFormatTest, ExtremeValuesInEveryFormat) {
    // Besides the ends of the double range, these lie just outside 32-bit integers and at 2 to the
    // 63rd, where a conversion to an integer type would overflow.
    const double extremes[] = {DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 5e-324, 1e15, -1e15, 2147483648.0,
                               -2147483649.0, 9.2233720368547758e18, 1e-300};
    for (int f = 0; f < 128; ++f) {
        for (double x : extremes) {
            const std::string s = Show(x, f);
            if (f != 0x70 && f != 0x76) {
                EXPECT_FALSE(s.empty()) << f << " " << x;
            }
        }
    }
    const std::string big = Show(DBL_MAX, 0x00);
    // 309 digits and the closing blank.
    EXPECT_EQ(big.size(), 310u);
    EXPECT_EQ(big.substr(0, 17), "17976931348623157");
    // 309 digits take (309 - 1) / 3 = 102 separators, and the blank makes one more.
    EXPECT_EQ(Show(DBL_MAX, 0x40).size(), 309u + 102u + 1u);
    EXPECT_EQ(Show(5e-324, 0x02), "0.00 ");
    // The value is finite, but a hundred times it is not, so infinity arises inside the percent
    // format and keeps the percent sign. An infinite input shows "INF " with a blank instead.
    EXPECT_EQ(Show(DBL_MAX, 0x30), "INF%");
}

TEST_F(ValueFormatTest, ExactNumberTextReadsBackToTheSameDouble) {
    std::string s;
    ExactNumberText(s, 123456789.01);
    // The general form stops at 1.23456789E+08 for this value and would read back without the .01.
    EXPECT_EQ(s, "1.2345678901E+08");
    ExactNumberText(s, 0.1 + 0.2);
    EXPECT_EQ(s, "0.30000000000000004");
    // Where the general form already reads back, both forms agree.
    for (double x : {0.0, 0.1, 12345678.0, -2.5, 1e-7, 1e100, 123456.789}) {
        std::string general;
        GeneralNumberText(general, x);
        ExactNumberText(s, x);
        EXPECT_EQ(s, general) << x;
    }

    // A fixed seed, so that each run tries the same sequence and a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::vector<double> values = {123456789.01, 1.0 / 3, 2.0 / 3, 1e-7 / 3, 5e-324, DBL_MAX, -DBL_MIN,
                                  1e6 + 0.1, 999999.99999999988, 1.0000000000000002, 9007199254740993.0,
                                  -0.0000012345678901234567};
    for (int i = 0; i < 5000; ++i) {
        // Random bits reach all exponents, denormals included. Patterns that are NaN or infinite
        // are left out, as they are not numbers to read back.
        const uint64_t bits = random();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x)) values.push_back(x);
        // The shift leaves 53 bits, which a double holds exactly; the division by up to 2 to the
        // 79th then gives values of more everyday size than raw bit patterns do.
        values.push_back(std::ldexp(double(random() >> 11), -int(random() % 80)));
    }
    for (char decimal : {'.', ','}) {
        // Writer and reader both use this global, so the round trip has to hold for either
        // character.
        DecimalChar = decimal;
        for (double x : values) {
            ExactNumberText(s, x);
            double back = 0;
            // Starts at a value that fails the check, so the reader has to store the zero that
            // means success.
            int errpos = -1;
            StrToNumber(s, back, errpos);
            ASSERT_EQ(errpos, 0) << s;
            ASSERT_EQ(back, x) << s;
            // Equality cannot tell 0 from -0, so the sign is checked apart. Negative zero is
            // written as "0" and is expected back as positive.
            ASSERT_EQ(std::signbit(back), std::signbit(x) && x != 0) << s;
        }
    }
}

TEST_F(ValueFormatTest, ParseFormatCode) {
    // The number lands in the low bits, so C11 is 0x20 + 11 = 0x2B, a fraction format. At most two
    // digits are read: F123 counts as F12. P, M and A have three bits for decimals and stop at 7;
    // A also sets bit 3, which makes A9 0x4F. The tag Fr3 does not read back as a fraction: it is
    // F without a number. Unknown letters and empty text give 0x7F.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"F2", 0x02}, {"f2", 0x02},  {"F", 0x00},   {"S3", 0x13},  {"E2", 0x52},  {"A2", 0x4A},
        {"C2", 0x22}, {"C11", 0x2B}, {"M2", 0x42},  {"G", 0x71},   {"+", 0x70},   {"P1", 0x31},
        {"D1", 0x72}, {"D2", 0x73},  {"D3", 0x74},  {"D4", 0x79},  {"D5", 0x7A},  {"T", 0x75},
        {"T1", 0x77}, {"T2", 0x78},  {"T3", 0x7B},  {"T4", 0x7C},  {"H", 0x76},   {"X", 0x75},
        {"R", 0x7F},  {"L", 0x7E},   {"Q", 0x7F},   {"", 0x7F},    {"G,General", 0x71},
        {"F123", 0x0C}, {"Fr3", 0x00},
        // decimals beyond the field stay in the format's own type
        {"F20", 0x0F}, {"S99", 0x1F}, {"E16", 0x5F}, {"C99", 0x2F}, {"P9", 0x37}, {"M9", 0x47},
        {"A9", 0x4F},
        // styles that do not exist
        {"D0", 0x72}, {"D", 0x72}, {"D9", 0x72}, {"T0", 0x77}, {"T7", 0x77},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFormatCode(c.text), c.code) << c.text;
}

TEST_F(ValueFormatTest, FormatCodeText) {
    // Tags are not always the letters typed: percent shows as %, M as a comma, and fractions as Fr
    // with bit 3 taken off, so 0x2B is Fr3. Codes without a tag give an empty text.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0x02, "F2"}, {0x12, "S2"}, {0x22, "C2"}, {0x31, "%1"}, {0x42, ",2"}, {0x53, "E3"},
        {0x60, "G0"}, {0x2B, "Fr3"}, {0x0C, "F12"}, {0x1F, "S15"}, {0x58, "E8"}, {0x4A, "A2"}, {0x39, ""},   {0x70, "+"},
        {0x71, "G"},  {0x72, "D1"}, {0x73, "D2"}, {0x74, "D3"}, {0x75, "T"},  {0x76, "H"},
        {0x77, "T1"}, {0x78, "T2"}, {0x79, "D4"}, {0x7A, "D5"}, {0x7B, "T3"}, {0x7C, "T4"},
        {0x7D, ""},   {0x7E, "Lb"}, {0x7F, ""},   {0xF2, "D1"}, {0x82, "F2"},
    };
    for (const auto& c : cases) {
        std::string s;
        FormatCodeText(TFormatCode(c.code), s);
        EXPECT_EQ(s, c.text) << c.code;
    }
    // With protection on, the prefix follows bit 7 and stands even before an empty tag, as 0x7F
    // shows. With it off, bit 7 leaves no trace in the text.
    ActiveSettings.protection = 1;
    std::string s;
    FormatCodeText(0x82, s);
    EXPECT_EQ(s, "Pr F2");
    FormatCodeText(0x02, s);
    EXPECT_EQ(s, "Un F2");
    FormatCodeText(0xAB, s);
    EXPECT_EQ(s, "Pr Fr3");
    FormatCodeText(0x7F, s);
    EXPECT_EQ(s, "Un ");
}

// Every format the format letters make has a tag that names its kind and
// its decimals whole, with "Pr " or "Un " in front under protection and
// nothing cut: F12 is never F1. The decimals named are those the format shows.
TEST_F(ValueFormatTest, EveryFormatThatCanBeMadeNamesItsKindAndDecimalsWhole) {
    struct Made {
        TFormatCode code;
        std::string tag;
    };
    std::vector<Made> made;
    auto add = [&](const std::string& typed, const std::string& tag) {
        made.push_back({ParseFormatCode(typed), tag});
    };
    for (int n = 0; n <= 15; ++n) {
        const std::string d = std::to_string(n);
        add("F" + d, "F" + d);
        add("S" + d, "S" + d);
        add("E" + d, "E" + d);
        // From 8 on the number sets bit 3 of the currency type, which turns it into a fraction
        // format: C11 is named Fr3.
        add("C" + d, n < 8 ? "C" + d : "Fr" + std::to_string(n - 8));
        // These have three bits for decimals. A larger number would be held at 7, and its tag
        // would not name the number typed.
        if (n < 8) {
            add("P" + d, "%" + d);
            add("M" + d, "," + d);
            add("A" + d, "A" + d);
        }
    }
    for (const char* t : {"G", "+", "D1", "D2", "D3", "D4", "D5", "T", "T1", "T2", "T3", "T4", "H", "L"})
        add(t, t == std::string("L") ? "Lb" : t);
    // X gives the same code as T, so its tag can only be T.
    add("X", "T");

    // The digits after the decimal point of 1 as the format shows it.
    auto shownDecimals = [](TFormatCode code) {
        std::string s;
        FormatValue(40, code, s, 1.0);
        // Relies on the decimal point the fixture sets. The count after it stops at the first
        // character that is no digit, so an exponent, a percent sign or a blank is not counted.
        const size_t point = s.find('.');
        if (point == std::string::npos) return 0;
        size_t end = point + 1;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        return int(end - point - 1);
    };
    for (const Made& m : made) {
        const int type = m.code >> 4;
        // Type 2 with bit 3 set is a fraction, whose number names a denominator and not decimals.
        const bool numeric = type <= 5 && !(type == 2 && (m.code & 8));
        const size_t digitsAt = m.tag.find_first_of("0123456789");
        if (numeric) {
            // Fatal, because substr with npos below would throw.
            ASSERT_NE(digitsAt, std::string::npos) << m.tag;
            // Scientific shows 1 as 1.000E+000: its decimals are the mantissa's.
            // Engineering keeps to 15 characters with its prefix letter, its
            // decimals giving way.
            const int named = std::stoi(m.tag.substr(digitsAt));
            // For 1, engineering needs two characters for "1." and one for the prefix's place,
            // which leaves 12 of its 15 for decimals. E13 to E15 therefore name more than is
            // shown.
            EXPECT_EQ(type == 5 ? std::min(named, 12) : named, shownDecimals(m.code)) << m.tag;
        }
        for (int locked : {0, 1}) {
            const auto code = TFormatCode(m.code | (locked ? FmtProtectedBit : 0));
            std::string s;
            ActiveSettings.protection = 0;
            FormatCodeText(code, s);
            EXPECT_EQ(s, m.tag) << std::hex << int(code);
            ActiveSettings.protection = 1;
            FormatCodeText(code, s);
            EXPECT_EQ(s, (locked ? "Pr " : "Un ") + m.tag) << std::hex << int(code);
        }
    }
    // No code at all loses a character of its tag to protection.
    for (int code = 0; code < 256; ++code) {
        // Compares each code with its own unprotected text, so codes that no letters make, and
        // those without a tag, are covered as well.
        std::string open, locked;
        ActiveSettings.protection = 0;
        FormatCodeText(TFormatCode(code), open);
        ActiveSettings.protection = 1;
        FormatCodeText(TFormatCode(code), locked);
        EXPECT_EQ(locked, ((code & FmtProtectedBit) ? "Pr " : "Un ") + open) << code;
    }
}

TEST_F(ValueFormatTest, PaletteAndCellColours) {
    // Red is in the lowest byte and blue in the third: 0x800000 is navy and 0x0000FF red.
    EXPECT_EQ(Palette16[1], 0x800000u);
    EXPECT_EQ(Palette16[12], 0x0000FFu);
    EXPECT_EQ(Palette16[14], 0x00FFFFu);
    const struct {
        uint32_t colour;
        int index;
    } cases[] = {
        {0x000000, 0},  {0xFFFFFF, 15}, {0x0000FE, 12}, {0xC0C0C0, 7}, {0x7F7F7F, 8},
        {0x400000, 0},  // equally near black and navy: the first wins
        {0xFF0000FF, 12}, // bits above the colour are ignored
        {0x00F0F0, 14}, {0x808001, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestPaletteIndex(c.colour), c.index) << std::hex << c.colour;

    // A cell colour packs the background in the low 24 bits and the text's palette index in the
    // four bits above. The top bits mark defaults, and the index has to be read without them: 0x4C
    // still gives 12.
    EXPECT_TRUE(CellColorDefaultBackground(0xC0000000u));
    EXPECT_TRUE(CellColorDefaultText(0xC0000000u));
    EXPECT_FALSE(CellColorDefaultBackground(0x0C123456u));
    EXPECT_FALSE(CellColorDefaultText(0x0C123456u));
    EXPECT_EQ(CellColorBackground(0x0C123456u), 0x123456u);
    EXPECT_EQ(CellColorTextIndex(0x4C123456u), 12);
}

} // namespace
} // namespace krv
