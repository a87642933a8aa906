#pragma once
// The formula compiler: formula text to postfix code (TFormulaCode).
// References become cell pointers (the cells are created), range names their
// addresses, @function, user-function and range-function names opcodes.
#include <string>

#include "engine/formula/formula_code.h"

namespace krv {

// Compiles the formula in text and replaces text with its code. CalcError is
// cleared first; on any error it is set and text is left empty. Refused:
// syntax errors, wrong argument counts (empty parentheses included), a range
// outside every @function call, code that would not fit into 240 bytes, and
// code that would not leave exactly one value for the evaluator.
void CompileFormula(std::string& text);

// Whether text compiles in a worksheet that defines the names it uses: a
// name that is no @function, user function or range name of the current
// document stands for a range name (a cell as an operand; called, a
// function of as many columns as it is given arguments). Creates no cells
// and leaves CalcError as it was; user functions are found through the hooks.
bool FormulaCompilesGivenNames(const std::string& text);

// The current document's user functions (SheetFuncs) belong to the
// user-function module, which installs these two. While they are unset no
// name is a user function, and a compiled call prints as @NOFUN.
// The index of the document's copy of the named function (copied there on
// first use), 0 when the name is not a user function.
extern int (*SheetUserFunctionHook)(const std::string& name);
// Name and argument count of entry index of SheetFuncs; false when absent.
extern bool (*SheetFuncInfoHook)(int index, std::string& name, int& argCount);

} // namespace krv
