#pragma once
// The rows of the date and time @functions, row(opcode, name, argument class,
// handler): the catalogue (function_catalogue.cpp) takes the first three,
// InstallDateTimeFunctions in functions_datetime.cpp the handlers. Only those
// two sources read this list, so that a new row recompiles them and no other.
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
