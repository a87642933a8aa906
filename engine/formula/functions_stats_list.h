#pragma once
// The rows of the statistical and query @functions, row(opcode, name, argument
// class, handler): the catalogue (function_catalogue.cpp) takes the first
// three, InstallStatFunctions in functions_stats.cpp the handlers. Only those
// two sources read this list, so that a new row recompiles them and no other.
#define KRV_STAT_FUNCTIONS(row) \
    row(80, "SUM", ClassFuncList, ListStatistic) \
    row(81, "AVG", ClassFuncList, ListStatistic) \
    row(82, "COUNT", ClassFuncList, ListStatistic) \
    row(83, "MIN", ClassFuncList, ListStatistic) \
    row(84, "MAX", ClassFuncList, ListStatistic) \
    row(87, "VAR", ClassFuncList, ListStatistic) \
    row(88, "STD", ClassFuncList, ListStatistic) \
    row(91, "QSUM", ClassFunc3, QueryStatistic) \
    row(92, "QAVG", ClassFunc3, QueryStatistic) \
    row(93, "QCOUNT", ClassFunc3, QueryStatistic) \
    row(94, "QMIN", ClassFunc3, QueryStatistic) \
    row(95, "QMAX", ClassFunc3, QueryStatistic) \
    row(96, "QVAR", ClassFunc3, QueryStatistic) \
    row(97, "QSTD", ClassFunc3, QueryStatistic) \
    row(140, "PSUM", ClassFunc2, PairHandler) \
    row(149, "VARU", ClassFuncList, ListStatistic) \
    row(150, "STDU", ClassFuncList, ListStatistic) \
    row(162, "MEDIAN", ClassFunc1, MedianHandler) \
    row(163, "DET", ClassFunc1, DetHandler) \
    row(164, "RANK", ClassFunc1, RankHandler) \
    row(165, "TRACE", ClassFunc1, TraceHandler) \
    row(170, "AVEDEV", ClassFunc1, MomentHandler) \
    row(171, "SKEW", ClassFunc1, MomentHandler) \
    row(172, "KURT", ClassFunc1, MomentHandler) \
    row(173, "COV", ClassFunc1, MomentHandler) \
    row(181, "COUNTA", ClassFunc1, CountaHandler) \
    row(183, "XYTERP", ClassFunc3, XyterpHandler) \
    row(187, "COVAR", ClassFunc2, PairHandler)
