/*
 * Converts calendar dates to day serials and clock times to day fractions, and both back into
 * parts and text. DateSerial and SerialToDate have to agree on day 0 and on the October 1582
 * change of calendar, so a change in one needs its match in the other. DateText goes through
 * SerialToDate, and ParseDateTimeText feeds the numbers found by ParseNumbers into DateSerial or
 * TimeFraction. The functions for the current day and time read the local clock through ReadClock.
 */
#include "engine/values/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "engine/values/text_routines.h"

namespace krv {

bool DateDayFirst = false;

namespace {

// Day 0 of the Julian day count, and a bound that keeps every year an int.
constexpr double FirstDateSerial = -2415019.0;
constexpr double LastDateSerial = 1e11;
// From this serial on the Gregorian calendar applies (15 October 1582).
constexpr double GregorianSerial = -115858.0;

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendInt(std::string& s, int n) {
    std::string t;
    IntText(n, t);
    s += t;
}

// At least `digits` digits, zero-padded; a negative number keeps its sign in front.
void AppendPadded(std::string& s, int n, int digits) {
    std::string t;
    // Widened before negating, as the lowest int has no positive counterpart. The padding counts
    // digits only, so -5 in two digits gives "-05".
    IntText(n < 0 ? -int64_t(n) : int64_t(n), t);
    if (n < 0) s += '-';
    for (int i = int(t.size()); i < digits; ++i) s += '0';
    s += t;
}

struct LocalNow {
    std::tm tm{};
    int ms = 0;
};

LocalNow ReadClock() {
    LocalNow now;
    const auto t = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    now.ms = int(sinceEpoch.count() % 1000);
    if (now.ms < 0) now.ms += 1000;
    localtime_r(&secs, &now.tm);
    return now;
}

} // namespace

double DateSerial(double d, double m, double y) {
    if (y >= 0 && y < 100) y += 1900;
    y = std::fabs(y);
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the year. 1 January 1900 becomes month 13 of 1899: 693609 + 428 + 1 - 694024 =
    // 14, and the century step below makes it 14 - 18 + 4 + 2 = 2.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    double serial = std::floor(365.25 * y) + std::trunc(30.6001 * (m + 1)) + d - 694024;
    // The limit is tested before the correction: 15 October 1582 comes to -115848 here and to
    // -115848 - 15 + 3 + 2 = -115858 after it, the day following 4 October's uncorrected -115859.
    if (serial >= -115848) {
        const double a = std::floor(y / 100);
        serial = serial - a + std::floor(a / 4) + 2;
    }
    return serial;
}

void SerialToDate(int& y, int& m, int& d, double serial) {
    y = m = d = 0;
    if (!(serial >= FirstDateSerial && serial <= LastDateSerial)) return; // NaN too
    // Truncating after the shift, where nothing is negative, rounds down: -0.5 belongs to day -1,
    // not to day 0.
    double j = std::trunc(serial + 2415019);
    if (serial >= GregorianSerial) {
        const double alpha = std::floor((j - 1867216.25) / 36524.25);
        j += 1 + alpha - std::floor(alpha / 4);
    }
    // Serial 2 has j = 2415021, raised by 1 + 14 - 3 to 2415033; then b = 2416557, c = 6615 and e
    // = 14, which gives day 429 - 428 = 1, month 1 and year 6615 - 4715 = 1900.
    const double b = j + 1524;
    const double c = std::trunc((b - 122.1) / 365.25);
    const double daysBefore = std::trunc(365.25 * c);
    const double e = std::trunc((b - daysBefore) / 30.6001);
    const double day = b - daysBefore - std::trunc(30.6001 * e);
    const double month = e > 13.5 ? e - 13 : e - 1;
    const double year = month < 3 ? c - 4715 : c - 4716;
    d = int(day);
    m = int(month);
    y = int(year);
}

void DateText(int style, std::string& s, double serial) {
    int y, m, d;
    SerialToDate(y, m, d, serial);
    s.clear();
    // SerialToDate reports month 0 when there is no date; style 0 then leads to the default case.
    if (m < 1 || m > 12) style = 0;
    const char* month = m >= 1 && m <= 12 ? MonthNames[m - 1] : "";
    switch (style) {
    case 2: // DD-Mon-YYYY
        AppendPadded(s, d, 2);
        s += '-';
        s += month;
        s += '-';
        AppendPadded(s, y, 4);
        break;
    case 3: // DD-Mon
        AppendPadded(s, d, 2);
        s += '-';
        s += month;
        break;
    case 4: // Mon YYYY
        s += month;
        s += ' ';
        AppendPadded(s, y, 4);
        break;
    case 9: // MM/DD/YYYY
        AppendPadded(s, m, 2);
        s += '/';
        AppendPadded(s, d, 2);
        s += '/';
        AppendPadded(s, y, 4);
        break;
    case 10: // DD/MM/YYYY
        AppendPadded(s, d, 2);
        s += '/';
        AppendPadded(s, m, 2);
        s += '/';
        AppendPadded(s, y, 4);
        break;
    case 12: // YYYYMMDD
        AppendPadded(s, y, 4);
        AppendPadded(s, m, 2);
        AppendPadded(s, d, 2);
        break;
    default:
        s = "0/0/0";
        break;
    }
}

void TodayParts(int& y, int& m, int& d) {
    const LocalNow now = ReadClock();
    y = now.tm.tm_year + 1900;
    m = now.tm.tm_mon + 1;
    d = now.tm.tm_mday;
}

void TodayText(std::string& s) {
    int y, m, d;
    TodayParts(y, m, d);
    DateText(2, s, DateSerial(d, m, y));
}

double TimeFraction(double h, double m, double s, double hundredths) {
    return h / 24 + m / 1440 + s / 86400 + hundredths / 8640000;
}

double NowFraction() {
    const LocalNow now = ReadClock();
    return TimeFraction(now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec + now.ms / 1000.0, 0);
}

void NowTimeText(std::string& s) {
    const LocalNow now = ReadClock();
    TimeText(now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec, s, 0);
}

void TimeText(int h, int m, int s, std::string& out, int style) {
    const bool twelveHour = style == 0 || style == 1;
    const bool withSeconds = style == 0 || style == 4;
    out.clear();
    if (twelveHour)
        AppendInt(out, h > 12 ? h - 12 : h);
    else
        AppendPadded(out, h, 2);
    out += ':';
    AppendPadded(out, m, 2);
    if (withSeconds) {
        out += ':';
        AppendPadded(out, s, 2);
    }
    if (twelveHour) out += h < 12 ? " am" : " pm";
}

void SplitTime(double x, int& hours, int& minutes, int& seconds) {
    hours = minutes = seconds = 0;
    if (!std::isfinite(x)) return;
    double f = x - std::trunc(x);
    // The allowance rounds away from zero, so a negative time splits as the
    // negated parts of its magnitude.
    const bool negative = f < 0;
    f = std::fabs(f);
    double h = std::trunc(f * 24);
    // 0.0000694 of an hour is about a quarter of a second; it keeps a value that floating point
    // left just below a whole second from showing one second less.
    const double u = f * 24 - h + 0.0000694;
    double mi = std::trunc(u * 60);
    const double se = std::trunc((u * 60 - mi) * 60);
    // The allowance can reach the next hour (59:59.8 past the hour), and at the
    // end of the day the next day's midnight.
    if (mi >= 60) {
        mi -= 60;
        h += 1;
    }
    if (h >= 24) h -= 24;
    hours = RoundToInt(h);
    minutes = RoundToInt(mi);
    seconds = RoundToInt(se);
    if (negative) {
        hours = -hours;
        minutes = -minutes;
        seconds = -seconds;
    }
}

std::array<double, 3> ParseNumbers(const std::string& text) {
    std::array<double, 3> numbers{0, 0, 0};
    size_t count = 0;
    std::string piece;
    // The added blank closes a number that ends the text.
    const std::string walked = text + ' ';
    for (char c : walked) {
        // "12/25/1999" gives 12, 25 and 1999, but a '-' belongs to the number, so "12-25-1999" is
        // one piece that StrToNumber rejects, and it takes one slot as 0.
        if (c == '-' || (c >= '0' && c <= '9')) {
            piece += c;
            continue;
        }
        if (piece.empty()) continue;
        if (count < numbers.size()) {
            double x = 0;
            int errpos = 0;
            StrToNumber(piece, x, errpos);
            numbers[count++] = errpos == 0 ? x : 0;
        }
        piece.clear();
    }
    return numbers;
}

double ParseDateTimeText(int kind, const std::string& text) {
    std::array<double, 3> n = ParseNumbers(text);
    std::string upper = text;
    UpperStr(upper);
    if (kind == DateTimeDate) {
        if (DateDayFirst) std::swap(n[0], n[1]);
        return DateSerial(n[1], n[0], n[2]);
    }
    if (kind == DateTimeTime) {
        double h = n[0];
        // The sign is taken off the hours and put on the whole: "-1:30" means -(1.5 / 24) =
        // -0.0625, where adding 30 minutes to -1 hour would give minus half an hour.
        const bool negative = h < 0;
        h = std::fabs(h);
        if (upper.find('P') != std::string::npos) {
            if (h < 12) h += 12;
        } else if (h == 12 && upper.find('A') != std::string::npos) {
            h = 0; // 12 am is the first hour of the day
        }
        const double t = TimeFraction(h, n[1], n[2], 0);
        return negative ? -t : t;
    }
    return 0;
}

} // namespace krv
