#include "engine/functions/functions_datetime.h"

#include <cmath>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"
#include "engine/files/settings_file.h"
#include "engine/formula/functions_datetime_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_DATETIME_FUNCTIONS)

namespace {

// Four hundred years of the Julian calendar, which DateSerial uses before 1582.
constexpr double JulianCycleYears = 400;
constexpr double JulianCycleDays = 146100;

// Months past either end of the year carry whole years first: the serial
// formula only holds for months -9..14. Years 0..99 mean 1900..1999 as
// typed; a year that only the carry brings below 100 is reached through a
// later Julian cycle, so that it is not taken for one of those.
void Date() {
    double y = ArgNumber(1, 3), m = ArgNumber(2, 3);
    const double d = ArgNumber(3, 3);
    if (y >= 0 && y < 100) y += 1900;
    const double carry = std::floor((m - 1) / 12);
    double serial;
    if (carry == 0) {
        serial = DateSerial(d, m, y);
    } else {
        y += carry;
        m -= carry * 12;
        const double cycles = y < 100 ? std::ceil((100 - y) / JulianCycleYears) : 0;
        serial = DateSerial(d, m, y + cycles * JulianCycleYears) - cycles * JulianCycleDays;
    }
    SetResult(3, serial);
}

// The date and the time of day from one reading of the clock: a date read
// again after midnight passed makes the time be read again too.
void Today() {
    int y, m, d, y2, m2, d2;
    TodayParts(y, m, d);
    double t = NowFraction();
    TodayParts(y2, m2, d2);
    if (y2 != y || m2 != m || d2 != d) t = NowFraction();
    SetResult(0, DateSerial(d2, m2, y2) + t);
}

void DatePart() {
    int y, m, d;
    SerialToDate(y, m, d, ArgNumber(1, 1));
    SetResult(1, EvalOp == OpcodeOf("DAY") ? d : EvalOp == OpcodeOf("MONTH") ? m : y);
}

void Time() { SetResult(3, TimeFraction(ArgNumber(1, 3), ArgNumber(2, 3), ArgNumber(3, 3), 0)); }

void TimePart() {
    int h, m, s;
    SplitTime(ArgNumber(1, 1), h, m, s);
    SetResult(1, EvalOp == OpcodeOf("HOUR") ? h : EvalOp == OpcodeOf("MINUTE") ? m : s);
}

// A number argument is read in its general text form.
void DateTimeValue() {
    std::string text;
    SlotText(EvalArgSlot(1, 1), text);
    double x;
    if (EvalOp == OpcodeOf("DATEVAL")) {
        DateDayFirst = !USDates;
        x = ParseDateTimeText(DateTimeDate, text);
        DateDayFirst = false;
    } else {
        x = ParseDateTimeText(DateTimeTime, text);
    }
    SetResult(1, x);
}

} // namespace

void InstallDateTimeFunctions() {
    KRV_DATETIME_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
