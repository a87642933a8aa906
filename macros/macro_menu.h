#pragma once
// A menu built from worksheet cells: the row of cells from the menu cell
// rightwards gives its rows, the row below their hints and its title.
#include <string>
#include <vector>

namespace krv {

struct TMacroMenuRows {
    std::vector<std::string> items;
    std::vector<std::string> hints;
    std::string title; // empty: the form keeps its own
};
constexpr int MacroMenuMaxRows = 15;

// The rows, hints and title of the menu whose first cell is (row, col);
// no rows when that cell does not exist.
TMacroMenuRows MacroMenuFromCells(int row, int col);
// Shows the menu modally with the main window disabled, then gives the
// focus back; the menu's result (the chosen row + 1, rows + 1 for Esc).
int ShowMacroMenu(const TMacroMenuRows& rows);

} // namespace krv
