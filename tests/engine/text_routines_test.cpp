/*
 * Checks the engine's routines for text, numbers and character classes by calling them directly
 * and comparing results, down to the bits of a double and the position of an error. StrToNumber
 * gets the closest look, with chosen limits, very long digit strings and random texts measured
 * against the standard library. The separator characters, CalcError and the host are globals, so
 * the fixture resets them after each test. A changed separator reaches the character sets through
 * BuildCharSets, whereas StrToNumber follows DecimalChar without it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/host/engine_host.h"
#include "engine/values/text_routines.h"

namespace krv {
namespace {

class RecordingHost : public EngineHost {
public:
    void Tone(int frequency, int duration) override { tones.push_back({frequency, duration}); }
    int ColumnWidthChars(int col) override { return col == 3 ? 17 : 9; }
    std::vector<std::pair<int, int>> tones;
};

// Restores the configurable characters and their sets after each test.
class TextRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override { CalcError = 0; }
    // The characters have to be restored before BuildCharSets, which builds the sets from them.
    // The host is detached because the one a test installs is local to its body.
    void TearDown() override {
        ArgSeparator = ',';
        ThousandsChar = ',';
        DecimalChar = '.';
        BuildCharSets();
        CalcError = 0;
        SetEngineHost(nullptr);
    }
};

// Takes the text by value, so that routines that change a string in place can be given literals.
std::string Apply(void (*f)(std::string&), std::string s) {
    f(s);
    return s;
}

TEST_F(TextRoutinesTest, CaseRoutines) {
    EXPECT_EQ(Apply(UpperStr, "abc XYZ 1@\xE9"), "ABC XYZ 1@\xE9");
    EXPECT_EQ(Apply(LowerStr, "ABC xyz 1@\xC9"), "abc xyz 1@\xC9");
    EXPECT_EQ(Apply(ProperStr, "hello WORLD 2day"), "Hello World 2day");
    EXPECT_EQ(Apply(ProperStr, "mail@HOST.com  x-RAY"), "Mail@host.com  X-ray");
    EXPECT_EQ(Apply(ProperStr, ""), "");
}

TEST_F(TextRoutinesTest, BlankRoutines) {
    EXPECT_EQ(Apply(TrimSpaces, "  a   b  "), "a b");
    EXPECT_EQ(Apply(TrimSpaces, "   "), "");
    EXPECT_EQ(Apply(TrimSpaces, "x"), "x");
    EXPECT_EQ(Apply(RemoveSpaces, " a b  c "), "abc");
    EXPECT_EQ(Apply(SqueezeUpper, " a1 b c "), "A1BC");
    // The literal is split because a hex escape would take a following c, d or e as a further
    // digit, and the length 10 counts the joined bytes. Bytes 0x09, 0x1F, 0x80 and 0xFF go, while
    // 0x7F stays.
    EXPECT_EQ(Apply(StripControlChars, std::string("a\tb\x7F" "c\x80" "d\xFF" "e\x1F", 10)), "ab\x7F" "cde");
}

TEST_F(TextRoutinesTest, PieceRoutines) {
    std::string out;
    StripPrefix("'label", out);
    EXPECT_EQ(out, "label");
    StripPrefix("", out);
    EXPECT_EQ(out, "");

    RepeatChar('*', 5, out);
    EXPECT_EQ(out, "*****");
    RepeatChar('*', 300, out);
    EXPECT_EQ(out, std::string(240, '*'));
    RepeatChar('*', -3, out);
    EXPECT_EQ(out, "");
}

TEST_F(TextRoutinesTest, OverlayNeverLengthens) {
    // Positions count from 1. At 0 the X falls before the text and just Y lands, on the a; at 4
    // just X still fits. INT_MAX is included because adding the length of XY to it would overflow
    // an int.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "XYcd"}, {3, "abXY"}, {4, "abcX"}, {5, "abcd"}, {0, "Ybcd"}, {-5, "abcd"}, {INT_MAX, "abcd"}};
    for (const auto& [pos, text] : cases) {
        std::string dst = "abcd";
        OverlayText("XY", dst, pos);
        EXPECT_EQ(dst, text) << pos;
    }
}

// Decimal texts and the doubles the compiler makes of the same literals.
TEST_F(TextRoutinesTest, StrToNumberRoundsCorrectly) {
    struct Case {
        const char* text;
        double value;
    };
    // 9007199254740993 is 2^53 + 1, midway between two doubles, so it goes to the even one ending
    // in 992; the extra .0000000000001 breaks the tie and lifts it to the one ending in 994. The
    // last two rows have exponents far beyond an int and still must give 0 without an error.
    const Case cases[] = {
        {"0", 0.0},
        {"0.1", 0.1},
        {"0.3", 0.3},
        {"123456789.01", 123456789.01},
        {"1e-300", 1e-300},
        {"1.7976931348623157e308", DBL_MAX},
        {"1.7976931348623158e308", DBL_MAX},
        {"2.2250738585072014E-308", DBL_MIN},
        {"2.2250738585072011e-308", 2.2250738585072011e-308}, // largest subnormal
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324}, // just above half the smallest
        {"2.4703282292062327e-324", 0.0},                     // just below it
        {"1e23", 1e23},
        {"8.98846567431158e307", 8.98846567431158e307},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288},
        {"9007199254740993", 9007199254740992.0}, // a tie goes to the even neighbour
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.0000000000001", 9007199254740994.0},
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"000000.000001", 0.000001},
        {"1E22", 1e22},
        {"1e-22", 1e-22},
        {"7.2057594037927933e16", 7.2057594037927933e16},
        {"-2.5", -2.5},
        {"+40000", 40000.0},
        {"12.", 12.0},
        {".25", 0.25},
        {"-.5", -0.5},
        {"1.5e+3", 1500.0},
        {"1E3", 1000.0},
        {"0e999999999999999999", 0.0},
        {"1e-999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        // Both start with values that no case expects, so a call that leaves them untouched fails.
        double x = -7;
        int errpos = -1;
        StrToNumber(c.text, x, errpos);
        EXPECT_EQ(errpos, 0) << c.text;
        // Bits are compared because == also holds between 0.0 and -0.0.
        EXPECT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(c.value)) << c.text;
    }
}

TEST_F(TextRoutinesTest, StrToNumberHandlesVeryLongDigitStrings) {
    // The exact midpoint between 1 and the next double, then 900 more digits:
    // only a non-zero digit far beyond the 800th decides that it rounds up.
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    double x = 0;
    int errpos = 0;
    StrToNumber(half + std::string(900, '0'), x, errpos);
    EXPECT_EQ(errpos, 0);
    EXPECT_EQ(x, 1.0);
    StrToNumber(half + std::string(900, '0') + "1", x, errpos);
    EXPECT_EQ(errpos, 0);
    EXPECT_EQ(x, 1.0000000000000002);
    // Overflow is an error, but a value too small for a double, as in the next call, becomes 0
    // with errpos 0.
    StrToNumber(std::string(400, '9'), x, errpos);
    EXPECT_NE(errpos, 0);
    StrToNumber("0." + std::string(400, '0') + "123", x, errpos);
    EXPECT_EQ(errpos, 0);
    EXPECT_EQ(x, 0.0);
}

TEST_F(TextRoutinesTest, StrToNumberAgreesWithAnExactReaderOnRandomTexts) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (i % 2 == 0) {
            // The shortest text of a random double reads back to the same bits.
            double d = 0;
            // Random bits may form an infinity or a NaN, which have no decimal digits to read
            // back, so those are drawn again.
            do {
                d = std::bit_cast<double>(rng());
            } while (!std::isfinite(d));
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, d);
            text.assign(buf, res.ptr);
            double x = 0;
            int errpos = -1;
            StrToNumber(text, x, errpos);
            ASSERT_EQ(errpos, 0) << text;
            ASSERT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(d)) << text;
            continue;
        }
        // Random digits and exponents, checked against the library's exact reader.
        const int digits = 1 + int(rng() % 40);
        for (int k = 0; k < digits; ++k) text.push_back(char('0' + rng() % 10));
        if (rng() % 2) text.insert(size_t(rng() % text.size()), ".");
        text += "e" + std::to_string(int(rng() % 700) - 350);
        double expected = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), expected);
        // from_chars leaves expected unchanged when the result is out of range, so there is
        // nothing to compare with.
        if (res.ec != std::errc()) continue; // out of range for the reference
        double x = 0;
        int errpos = -1;
        StrToNumber(text, x, errpos);
        ASSERT_EQ(errpos, 0) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(expected)) << text;
    }
}

TEST_F(TextRoutinesTest, StrToNumberErrorPositions) {
    // Positions count from 1 and name the first character that does not fit; a text that ends too
    // early gives one past its end, so "1E+" gives 4. An overflow points at the first digit: 1 for
    // 1e400, 2 for -1e400. In each case x is set to 0 and not left at 42.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 1},      {"-", 2},    {"+x", 2},     {"12X", 3},     {"1E", 3},       {"1E+", 4},
        {"1.5.2", 4}, {"5 ", 2},   {"5%", 2},     {"1,5", 2},     {"E5", 1},       {"A1", 1},
        {"1e400", 1}, {"-1e400", 2}, {"1.7976931348623159e308", 1}, {"1e99999999999999999999", 1},
    };
    for (const auto& [text, pos] : cases) {
        double x = 42;
        int errpos = 0;
        StrToNumber(text, x, errpos);
        EXPECT_EQ(errpos, pos) << text;
        EXPECT_EQ(x, 0.0) << text;
        EXPECT_TRUE(std::isfinite(x)) << text;
    }
}

TEST_F(TextRoutinesTest, StrToNumberWithCommaDecimal) {
    DecimalChar = ',';
    // The full stop is still read as a decimal point beside the comma, so 1.5 and 1,5 agree.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1,5", 1.5}, {",5", 0.5}, {"5,", 5.0}, {"-,25", -0.25}, {"1,5E2", 150.0}, {"1.5", 1.5}};
    for (const auto& [text, value] : cases) {
        double x = 0;
        int errpos = -1;
        StrToNumber(text, x, errpos);
        EXPECT_EQ(errpos, 0) << text;
        EXPECT_EQ(x, value) << text;
    }
    double x = 0;
    int errpos = 0;
    StrToNumber("1,5,2", x, errpos);
    EXPECT_EQ(errpos, 4);
}

TEST_F(TextRoutinesTest, IntegerTexts) {
    std::string s;
    // INT64_MIN has no positive counterpart in 64 bits, so a routine that negates first would
    // overflow on it.
    const std::vector<std::pair<int64_t, std::string>> ints = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {8192, "8192"}, {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"}};
    for (const auto& [n, text] : ints) {
        IntText(n, s);
        EXPECT_EQ(s, text);
    }
    // Four digits hold the low 16 bits: 0x12345 loses its leading 1, and -1 gives $FFFF.
    const std::vector<std::pair<int, std::string>> words = {
        {0, "$0000"}, {0x1F, "$001F"}, {0xBEEF, "$BEEF"}, {-1, "$FFFF"}, {0x12345, "$2345"}};
    for (const auto& [n, text] : words) {
        HexWord(n, s);
        EXPECT_EQ(s, text);
    }
}

TEST_F(TextRoutinesTest, RoundToIntTiesToEvenAndGuardsItsRange) {
    // The rounded value keeps its low 16 bits as a signed number: 65539.2 rounds to 65539 and
    // gives 65539 - 65536 = 3, and 32768 turns into -32768. From 2147483647 outwards, on either
    // side, and for NaN the result is 1. 0.49999999999999994 is there because adding 0.5 to it
    // gives 1.0 in a double, so rounding by adding and cutting would fail.
    const std::vector<std::pair<double, int>> cases = {
        {2.5, 2},         {3.5, 4},         {-2.5, -2},     {-3.5, -4},
        {0.5, 0},         {1.5, 2},         {0.49999999999999994, 0},
        {2.4999999999999996, 2}, {-0.4, 0}, {32767.0, 32767}, {32768.0, -32768},
        {65539.2, 3},     {-65536.0, 0},    {2147483646.4, -2}, {2147483646.6, -1},
        {2147483647.0, 1}, {-2147483647.0, 1}, {1e300, 1},    {-1e300, 1},
        {HUGE_VAL, 1},    {-HUGE_VAL, 1},   {std::nan(""), 1},
    };
    for (const auto& [x, n] : cases) EXPECT_EQ(RoundToInt(x), n) << x;
}

TEST_F(TextRoutinesTest, SetCalcErrorSetsTheFlag) {
    SetCalcError();
    EXPECT_EQ(CalcError, 1);
}

TEST_F(TextRoutinesTest, CharacterClassesFollowTheConfiguredCharacters) {
    BuildCharSets();
    for (char c : std::string("&(*+,-/<=>@")) EXPECT_TRUE(IsPointTrigger(c)) << c;
    for (char c : std::string(");^#.A1 ")) EXPECT_FALSE(IsPointTrigger(c)) << c;
    for (char c : std::string("0123456789!%.(+-@")) EXPECT_TRUE(IsNumberStart(c)) << c;
    for (char c : std::string(",$A'\" ")) EXPECT_FALSE(IsNumberStart(c)) << c;
    for (char c : std::string("$AZ")) EXPECT_TRUE(InCharSet(RefStartChars, c)) << c;
    for (char c : std::string("az1_")) EXPECT_FALSE(InCharSet(RefStartChars, c)) << c;
    for (char c : std::string("'\"^\\|")) EXPECT_TRUE(IsLabelPrefix(c)) << c;
    for (char c : std::string("a<@ ")) EXPECT_FALSE(IsLabelPrefix(c)) << c;
    for (char c : std::string("AZaz_")) EXPECT_TRUE(InCharSet(NameChars, c)) << c;
    for (char c : std::string("1$ \xC9")) EXPECT_FALSE(InCharSet(NameChars, c)) << c;
    EXPECT_TRUE(InCharSet(DelimiterChars, ','));

    ArgSeparator = ';';
    DecimalChar = ',';
    ThousandsChar = '.';
    // The new characters count in the sets after this call. The comma, now the decimal character,
    // starts a number and is no delimiter any more, while the full stop has become one.
    BuildCharSets();
    EXPECT_TRUE(IsPointTrigger(';'));
    EXPECT_FALSE(IsPointTrigger(','));
    EXPECT_TRUE(IsNumberStart(','));
    EXPECT_FALSE(IsNumberStart('.'));
    EXPECT_TRUE(InCharSet(DelimiterChars, '.'));
    EXPECT_TRUE(InCharSet(DelimiterChars, ';'));
    EXPECT_FALSE(InCharSet(DelimiterChars, ','));
}

TEST_F(TextRoutinesTest, HostServices) {
    RecordingHost host;
    SetEngineHost(&host);
    SpeakerTone(440, 3);
    EXPECT_EQ(host.tones, (std::vector<std::pair<int, int>>{{440, 3}}));
    EXPECT_EQ(ColumnWidthChars(3), 17);
    EXPECT_EQ(ColumnWidthChars(0), 9);
}

TEST_F(TextRoutinesTest, VersionText) {
    std::string s;
    VersionText(s);
    EXPECT_EQ(s, "1.60k");
}

} // namespace
} // namespace krv
