#pragma once
// The formula printer: compiled code back to formula text, which compiles
// again to the same code. Also the editable contents text of any cell.
#include <string>

#include "engine/formula/formula_code.h"
#include "engine/store/memory_pool.h"

namespace krv {

// Results for code that cannot be printed.
inline constexpr const char* FormulaNoEndText = "+NOEND";    // malformed code
inline constexpr const char* FormulaOverflowText = "+OVERFLOW"; // longer than 240 characters

// The text of code held in bytes 0..code[0] (a cell's pool string will do).
// Malformed code prints as +NOEND; a text that would not fit into 240
// characters prints as +OVERFLOW and sets CalcError.
void FormulaText(const uint8_t* code, std::string& text);

// The address of a reference with its "$" marks, a range name standing for
// exactly that cell, or ERR for a deleted reference.
std::string CellRefText(TCellRef ref);

// What editing the cell starts from: a formula's text, a number that reads
// back to the same value, a label with its prefix; empty for anything else.
void CellContentsText(PoolRef cell, std::string& s);

} // namespace krv
