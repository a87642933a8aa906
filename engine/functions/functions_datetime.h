#pragma once
// Date and time @functions over day serials (30 December 1899 is day 0) and
// fractions of a day.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallDateTimeFunctions();

} // namespace krv

// The rows of this family, row(opcode, name, argument class, handler): the
// catalogue takes the first three, the installer above the handlers.
#define KRV_DATETIME_FUNCTIONS(row) \
    row(54, "DATE", ClassFunc3, Date) \
    row(55, "TODAY", ClassFunc0, Today) \
    row(60, "DAY", ClassFunc1, DatePart) \
    row(61, "MONTH", ClassFunc1, DatePart) \
    row(62, "YEAR", ClassFunc1, DatePart) \
    row(64, "TIME", ClassFunc3, Time) \
    row(65, "HOUR", ClassFunc1, TimePart) \
    row(66, "MINUTE", ClassFunc1, TimePart) \
    row(67, "SECOND", ClassFunc1, TimePart) \
    row(77, "DATEVAL", ClassFunc1, DateTimeValue) \
    row(78, "TIMEVAL", ClassFunc1, DateTimeValue)
