/*
 * Checks the conversions between dates, times, their texts and serial numbers, where whole days
 * count from 30 December 1899 and the fraction is the time of day. Tables of fixed points cover
 * the edges, and full sweeps run through each day from the year 100 to 9999 and each second of a
 * day. Expected values for parsing are partly built with DateSerial and TimeFraction, so a fault
 * in those shows up in several tests. DateDayFirst is a global that one test changes and puts
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/values/date_time.h"

namespace krv {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The Julian rule makes every fourth year a leap year; the Gregorian one leaves out full centuries
// not divisible by 400. So 1900 is a leap year only under the Julian rule, 2000 under both.
bool IsLeap(int y, bool gregorian) { return gregorian ? (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) : y % 4 == 0; }

int MonthLength(int y, int m, bool gregorian) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y, gregorian) ? 29 : lengths[m - 1];
}

TEST(DateTimeTest, DateSerialFixedPoints) {
    const struct {
        // DateSerial takes day, month, year, while SerialToDate gives year, month, day; the two
        // orders are easy to mix up. Years 0 to 99 mean the 1900s, so 95 and 1995 give the same
        // serial.
        int d, m, y;
        double serial;
    } cases[] = {
        {30, 12, 1899, 0}, {1, 1, 1900, 2},  {28, 2, 1900, 60}, {1, 3, 1900, 61},
        {31, 12, 95, 35064}, {31, 12, 1995, 35064}, {1, 1, 0, 2}, {29, 2, 2000, 36585},
        {15, 10, 1582, -115858}, {4, 10, 1582, -115859},
    };
    for (const auto& c : cases) EXPECT_EQ(DateSerial(c.d, c.m, c.y), c.serial) << c.d << "." << c.m << "." << c.y;
    // Months and days past their end run on.
    EXPECT_EQ(DateSerial(1, 13, 95), DateSerial(1, 1, 1996));
    // January has 31 days, so its day 40 is 9 February. Day 0 is the last day of the month before.
    EXPECT_EQ(DateSerial(40, 1, 1996), DateSerial(9, 2, 1996));
    EXPECT_EQ(DateSerial(0, 3, 2000), DateSerial(29, 2, 2000));
}

TEST(DateTimeTest, EverySerialRoundTripsThroughItsDate) {
    // From the year 100 (0..99 mean the 1900s) to 9999, through the calendar
    // change of October 1582 and every leap-year rule on both sides of it.
    const double first = DateSerial(1, 1, 100), last = DateSerial(31, 12, 9999);
    int py = 0, pm = 0, pd = 0;
    // Starts with the day before the first one, so that the first round already has a neighbour to
    // compare with.
    SerialToDate(py, pm, pd, first - 1);
    for (double s = first; s <= last; ++s) {
        int y, m, d;
        SerialToDate(y, m, d, s);
        ASSERT_EQ(DateSerial(d, m, y), s) << y << "-" << m << "-" << d;
        const bool gregorian = s >= -115858;
        // Has to come first: 4 October is followed by 15 October, which is neither the next day
        // number nor the first of a month, so the other branches would fail.
        if (s == -115858) {
            ASSERT_TRUE(py == 1582 && pm == 10 && pd == 4 && y == 1582 && m == 10 && d == 15);
        } else if (d == pd + 1) {
            ASSERT_TRUE(m == pm && y == py) << s;
        } else {
            ASSERT_EQ(d, 1) << s;
            // A new month may begin only after the last day of the previous one, with the length
            // taken from the calendar in force.
            ASSERT_EQ(pd, MonthLength(py, pm, gregorian)) << py << "-" << pm;
            ASSERT_TRUE((m == pm + 1 && y == py) || (m == 1 && pm == 12 && y == py + 1)) << s;
        }
        py = y, pm = m, pd = d;
    }
}

TEST(DateTimeTest, SerialToDateEdges) {
    int y, m, d;
    // The fraction is rounded down, not towards zero: 35064.99 is still 31 December, and -0.5
    // belongs to day -1, which is 29 December 1899.
    SerialToDate(y, m, d, 35064.99);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19951231);
    SerialToDate(y, m, d, -0.5);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    SerialToDate(y, m, d, -2415019); // the first day of the Julian day count
    EXPECT_EQ(y, -4712);
    EXPECT_EQ(m * 100 + d, 101);
    // 1e11 is the last serial accepted and -2415019 the first. Anything beyond them, or not
    // finite, gives zeros for all three parts.
    for (double s : {1e9, 1e10, 1e11}) {
        SerialToDate(y, m, d, s);
        EXPECT_EQ(DateSerial(d, m, y), s) << s;
    }
    for (double s : {NaN, Inf, -Inf, 1e11 + 1, 1e300, -2415020.0, -1e300}) {
        SerialToDate(y, m, d, s);
        EXPECT_TRUE(y == 0 && m == 0 && d == 0) << s;
    }
}

// Styles 0 and 5 are no date styles and give the same "0/0/0" as a serial out of range. Years are
// padded to four digits, as in 0100.
TEST(DateTimeTest, DateTextStyles) {
    const struct {
        int style;
        double serial;
        const char* text;
    } cases[] = {
        {2, 35064, "31-Dec-1995"}, {3, 35064, "31-Dec"},      {4, 35064, "Dec 1995"},
        {9, 35064, "12/31/1995"},  {10, 35064, "31/12/1995"}, {12, 35064, "19951231"},
        {2, 2, "01-Jan-1900"},     {9, 36585, "02/29/2000"},  {0, 35064, "0/0/0"},
        {5, 35064, "0/0/0"},       {2, NaN, "0/0/0"},         {12, 1e300, "0/0/0"},
        {2, DateSerial(5, 6, 100), "05-Jun-0100"},
    };
    for (const auto& c : cases) {
        std::string s;
        DateText(c.style, s, c.serial);
        EXPECT_EQ(s, c.text) << c.style << " " << c.serial;
    }
}

TEST(DateTimeTest, TodayAndNowAgreeWithTheCalendar) {
    int y = 0, m = 0, d = 0;
    std::string today, expected;
    for (int attempt = 0; attempt < 3; ++attempt) { // midnight may pass in between
        TodayParts(y, m, d);
        TodayText(today);
        DateText(2, expected, DateSerial(d, m, y));
        if (today == expected) break;
    }
    EXPECT_EQ(today, expected);
    EXPECT_GE(y, 2000);
    const double now = NowFraction();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 1.0);
    std::string clock;
    NowTimeText(clock);
    // The shortest form, such as "1:05:09 pm", has 10 characters.
    EXPECT_GE(clock.size(), 10u);
    EXPECT_TRUE(clock.ends_with(" am") || clock.ends_with(" pm")) << clock;
}

TEST(DateTimeTest, TimeFraction) {
    EXPECT_DOUBLE_EQ(TimeFraction(12, 30, 0, 0), 0.5208333333333334);
    // The fourth argument counts hundredths of a second, so 50 is half a second. Hours past 24 are
    // not wrapped: 25 gives more than one day.
    EXPECT_DOUBLE_EQ(TimeFraction(0, 0, 0, 50), 0.5 / 86400);
    EXPECT_DOUBLE_EQ(TimeFraction(25, 0, 0, 0), 25.0 / 24);
}

// Styles 0 and 1 use the 12-hour clock without padding the hour, and midnight shows as 0, not 12.
// Styles 4 and 5 use 24 hours with two digits.
TEST(DateTimeTest, TimeTextStyles) {
    const struct {
        int h, m, s, style;
        const char* text;
    } cases[] = {
        {13, 5, 9, 0, "1:05:09 pm"}, {13, 5, 9, 1, "1:05 pm"},  {13, 5, 9, 4, "13:05:09"},
        {13, 5, 9, 5, "13:05"},      {0, 0, 0, 0, "0:00:00 am"}, {12, 0, 0, 1, "12:00 pm"},
        {11, 59, 59, 0, "11:59:59 am"}, {9, 7, 3, 4, "09:07:03"}, {23, 0, 0, 5, "23:00"},
    };
    for (const auto& c : cases) {
        std::string s;
        TimeText(c.h, c.m, c.s, s, c.style);
        EXPECT_EQ(s, c.text);
    }
}

TEST(DateTimeTest, SplitTimeAtBoundaries) {
    const struct {
        double x;
        int h, m, s;
    } cases[] = {
        {0.99999, 23, 59, 59},
        {0.5, 12, 0, 0},
        {30.0 / 86400, 0, 0, 30},
        {35064.75, 18, 0, 0},
        {(12 * 3600 + 0.8) / 86400, 12, 0, 1},            // the quarter-second allowance
        {(10 * 3600 + 3599.8) / 86400, 11, 0, 0},         // carried into the next hour
        {(23 * 3600 + 3599.9) / 86400, 0, 0, 0},          // and into the next day
        {-0.25, -6, 0, 0},
        {-(30.0 * 60) / 86400, 0, -30, 0},                // not -29:59
        {-(3 * 3600 + 4 * 60 + 5.0) / 86400, -3, -4, -5},
        {1e300, 0, 0, 0},
        {NaN, 0, 0, 0},
        {Inf, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a part that SplitTime left unset would be noticed.
        int h = -1, m = -1, s = -1;
        SplitTime(c.x, h, m, s);
        EXPECT_EQ(h, c.h) << c.x;
        EXPECT_EQ(m, c.m) << c.x;
        EXPECT_EQ(s, c.s) << c.x;
    }
}

TEST(DateTimeTest, SplitTimeGivesBackEverySecondOfTheDay) {
    for (int t = 0; t < 86400; ++t) {
        const int eh = t / 3600, em = t / 60 % 60, es = t % 60;
        int h, m, s;
        SplitTime(TimeFraction(eh, em, es, 0), h, m, s);
        ASSERT_TRUE(h == eh && m == em && s == es) << eh << ":" << em << ":" << es;
        // The negative time must mirror the positive one exactly, with no second lost to rounding.
        SplitTime(-TimeFraction(eh, em, es, 0), h, m, s);
        ASSERT_TRUE(h == -eh && m == -em && s == -es) << "-" << eh << ":" << em << ":" << es;
    }
}

// Other characters than digits and minus signs separate the numbers, and a fourth number is
// ignored. A minus inside a piece spoils it: "12-31-95" gives 0, and "--5 7" gives 0 and then 7.
TEST(DateTimeTest, ParseNumbers) {
    const struct {
        const char* text;
        double a, b, c;
    } cases[] = {
        {"12/31/95", 12, 31, 95}, {"1.5", 1, 5, 0},       {"12-31-95", 0, 0, 0}, {"a1b2c3d4", 1, 2, 3},
        {"", 0, 0, 0},            {"-", 0, 0, 0},          {"--5 7", 0, 7, 0},    {"-1:00", -1, 0, 0},
        {"2:30 PM", 2, 30, 0},    {"007/08", 7, 8, 0},
    };
    for (const auto& c : cases) {
        const auto n = ParseNumbers(c.text);
        EXPECT_EQ(n[0], c.a) << c.text;
        EXPECT_EQ(n[1], c.b) << c.text;
        EXPECT_EQ(n[2], c.c) << c.text;
    }
}

TEST(DateTimeTest, ParseDateText) {
    EXPECT_EQ(ParseDateTimeText(DateTimeDate, "12/31/95"), 35064);
    EXPECT_EQ(ParseDateTimeText(DateTimeDate, "3/4/97"), DateSerial(4, 3, 1997));
    EXPECT_NE(ParseDateTimeText(DateTimeDate, "12-31-95"), 35064);
    DateDayFirst = true;
    EXPECT_EQ(ParseDateTimeText(DateTimeDate, "31/12/95"), 35064);
    EXPECT_EQ(ParseDateTimeText(DateTimeDate, "3/4/97"), DateSerial(3, 4, 1997));
    // Put back because the setting is global and later parsing would otherwise read the day first.
    DateDayFirst = false;
    // A kind that is neither date nor time gives 0, whatever the text.
    EXPECT_EQ(ParseDateTimeText(0, "12/31/95"), 0);
    EXPECT_EQ(ParseDateTimeText(3, "2:30"), 0);
}

// The letter after the time adjusts the hour: am turns 12 into 0, and pm adds 12 only to hours
// below 12, so "12:30 PM" and "13:00 pm" keep theirs. Case does not matter and a single A is
// enough. The comparison allows 1e-12 for rounding in the division.
TEST(DateTimeTest, ParseTimeText) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2:30 PM", 14.5 / 24},
        {"2:30", 2.5 / 24},
        {"-1:00", -1.0 / 24},
        {"12:30 AM", 0.5 / 24}, // 12 am is the first hour of the day
        {"12:30am", 0.5 / 24},
        {"12:00 A", 0},
        {"12:30 PM", 12.5 / 24}, // 12 pm stays noon
        {"12:30", 12.5 / 24},
        {"11:59 pm", (23 + 59.0 / 60) / 24},
        {"0:15 am", 0.25 / 24},
        {"1:02:03", TimeFraction(1, 2, 3, 0)},
        {"13:00 pm", 13.0 / 24},
    };
    for (const auto& c : cases) EXPECT_NEAR(ParseDateTimeText(DateTimeTime, c.text), c.value, 1e-12) << c.text;
}

} // namespace
} // namespace krv
