#pragma once
// Cell entry: every typed text and every computed number reaches a cell
// through PutCellText or PutCellNumber, which enforce protection, replace the
// old contents, decide what a text is (date, time, number, formula, label),
// keep the dependents lists right and recalculate. Also the status-line text
// of a cell and the splitting of a delimited line into cells.
#include <cstdint>
#include <string>

#include "engine/store/memory_pool.h"

namespace krv {

// Set by PutCellText when it recalculated dependents: the caller refreshes
// the whole view rather than the one cell.
extern uint8_t RefreshAfterEntry;
// While set (a data fill), PutCellNumber does not recalculate.
extern uint8_t NoEntryRecalc;

// What becomes of a text that would be a formula.
enum class EntryRule {
    AsTyped,            // compiled; one that does not compile fails the entry
    LabelWhenNoFormula, // compiled; one that does not compile becomes a label
    NoFormulas,         // a label: only numbers and labels are entered
};

// Enters a text as typed (cut to 240 characters). Afterwards CalcError tells
// whether it failed: refusals ("Protected Cell", "Out of Range",
// "Out of Memory") are shown with ShowError; a formula that does not compile
// leaves the cell blank and shows nothing, unless the rule makes it a label
// (with the sheet's default prefix).
void PutCellText(const std::string& text, int row, int col, EntryRule rule = EntryRule::AsTyped);
// Stores a computed number. Under protection a missing or locked cell is left
// alone silently. A position outside the sheet or a cell the pool refuses sets
// CalcError and ErrorText without a message box (the caller reports).
void PutCellNumber(int row, int col, double x);
// A whole number with |x| < 32767 as a 16-bit integer cell, anything else as a real.
void StoreCellNumber(PoolRef cell, double x);

// The status text shown after the cell address (" [F2,17 w12]", empty when
// there is nothing to show) and the text editing starts from. False when
// protection forbids editing the position.
bool CellStatusText(int row, int col, std::string& status, std::string& editText);

// Splits a line at blanks, ";" and the thousands character (and before the
// signs ( + - @ that do not follow an exponent's E), keeping double-quoted
// parts together (a doubled quote inside them is one quote of the text), and
// enters the fields from col on by the rule. Fields past column IV are left
// out, and cut tells whether there were any. Ends with CalcError clear;
// gives the number of fields entered.
int PutDelimitedLine(const std::string& text, int row, int col, EntryRule rule, bool& cut);

} // namespace krv
