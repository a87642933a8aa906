#pragma once
// The rows of the @functions that evaluate formulas of their own, row(opcode,
// name, argument class, handler): the catalogue (function_catalogue.cpp) takes
// the first three, InstallEvaluatingFunctions in functions_user.cpp the
// handlers. Only those two sources read this list, so that a new row
// recompiles them and no other.
#define KRV_EVALUATING_FUNCTIONS(row) \
    row(138, "X", ClassFunc0, XHandler) \
    row(182, "INTG", ClassFunc3, IntgHandler) \
    row(184, "RECUR", ClassFunc3, RecurHandler)
