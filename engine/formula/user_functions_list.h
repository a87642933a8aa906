#pragma once
// The rows of the user-function module's @function, row(opcode, name, argument
// class, handler): the catalogue (function_catalogue.cpp) takes the first
// three, InstallUserFunctions in user_functions.cpp the handlers. Only those
// two sources read this list, so that a new row recompiles them and no other.
#define KRV_USER_FUNCTIONS(row) \
    row(179, "A", ClassFunc1, UserArgHandler)
