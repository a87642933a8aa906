#pragma once
// The rows of the arithmetic, rounding, trigonometric and logical @functions,
// row(opcode, name, argument class, handler): the catalogue
// (function_catalogue.cpp) takes the first three, InstallMathFunctions in
// functions_math.cpp the handlers. Only those two sources read this list, so
// that a new row recompiles them and no other.
#define KRV_MATH_FUNCTIONS(row) \
    row(31, "NA", ClassFunc0, Constant) \
    row(32, "ERR", ClassFunc0, Constant) \
    row(33, "ABS", ClassFunc1, OneArg) \
    row(34, "INT", ClassFunc1, OneArg) \
    row(35, "SQRT", ClassFunc1, OneArg) \
    row(36, "LOG", ClassFunc1, OneArg) \
    row(37, "LN", ClassFunc1, OneArg) \
    row(38, "PI", ClassFunc0, Constant) \
    row(39, "SIN", ClassFunc1, OneArg) \
    row(40, "COS", ClassFunc1, OneArg) \
    row(41, "TAN", ClassFunc1, OneArg) \
    row(43, "ATAN", ClassFunc1, OneArg) \
    row(44, "ASIN", ClassFunc1, OneArg) \
    row(45, "ACOS", ClassFunc1, OneArg) \
    row(46, "EXP", ClassFunc1, OneArg) \
    row(47, "MOD", ClassFunc2, Mod) \
    row(48, "CASE", ClassFuncList, Case) \
    row(49, "ISNA", ClassFunc1, ErrorTest) \
    row(50, "ISERR", ClassFunc1, ErrorTest) \
    row(51, "FALSE", ClassFunc0, Constant) \
    row(52, "TRUE", ClassFunc0, Constant) \
    row(53, "RAND", ClassFunc0, Random) \
    row(59, "IF", ClassFunc3, If) \
    row(63, "ROUND", ClassFunc2, Rounding) \
    row(122, "FACT", ClassFunc1, FactorialHandler) \
    row(126, "CSC", ClassFunc1, OneArg) \
    row(127, "CTN", ClassFunc1, OneArg) \
    row(128, "SEC", ClassFunc1, OneArg) \
    row(129, "COSH", ClassFunc1, OneArg) \
    row(130, "SINH", ClassFunc1, OneArg) \
    row(131, "TANH", ClassFunc1, OneArg) \
    row(132, "ASINH", ClassFunc1, OneArg) \
    row(133, "ACOSH", ClassFunc1, OneArg) \
    row(134, "ATANH", ClassFunc1, OneArg) \
    row(135, "COMB", ClassFunc2, Comb) \
    row(136, "PERM", ClassFunc2, Perm) \
    row(174, "LOGB", ClassFunc2, Logb) \
    row(175, "CEIL", ClassFunc2, Rounding) \
    row(176, "FLOOR", ClassFunc2, Rounding) \
    row(185, "RGB", ClassFunc3, Rgb)
