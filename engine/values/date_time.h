#pragma once
// Calendar and clock: dates are day serials with 30 December 1899 as day 0,
// times are fractions of a day.
#include <array>
#include <string>

namespace krv {

// While set, ParseDateTimeText reads a date as day, month, year.
extern bool DateDayFirst;

// Years 0..99 mean 1900..1999; months and days past their end run on.
// Julian calendar before 15 October 1582, Gregorian from then on.
double DateSerial(double d, double m, double y);
// The calendar date of a serial (its fraction ignored); all three are 0 for
// a serial outside the calendar's range (or not a number).
void SerialToDate(int& y, int& m, int& d, double serial);
// Styles: 2 DD-Mon-YYYY, 3 DD-Mon, 4 Mon YYYY, 9 MM/DD/YYYY, 10 DD/MM/YYYY,
// 12 YYYYMMDD; any other style, or a serial with no date, gives "0/0/0".
void DateText(int style, std::string& s, double serial);
void TodayParts(int& y, int& m, int& d);
void TodayText(std::string& s);

double TimeFraction(double h, double m, double s, double hundredths);
// The current local time of day as a fraction of a day.
double NowFraction();
void NowTimeText(std::string& s);
// Styles: 0 h:mm:ss am, 1 h:mm am, 4 hh:mm:ss, 5 hh:mm.
void TimeText(int h, int m, int s, std::string& out, int style);
// The clock parts of x's fraction of a day, with a quarter second's allowance;
// the parts of a negative x are negative.
void SplitTime(double x, int& hours, int& minutes, int& seconds);

// The first three numbers of a text; any character but "-" and a digit
// separates them, a piece that is no number counts 0, missing ones are 0.
std::array<double, 3> ParseNumbers(const std::string& text);

enum DateTimeKind : int { DateTimeDate = 1, DateTimeTime = 2 };
// A date text (month/day/year, or day first under DateDayFirst) as a serial,
// or a time text as a day fraction; any other kind gives 0.
double ParseDateTimeText(int kind, const std::string& text);

} // namespace krv
