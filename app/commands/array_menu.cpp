/*
 * Supplies the Array menu's rows, built at compile time by PagedMenu. The items share
 * ArrayItemClick, which reads the Tag to choose the dialog's page.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/array_commands.cpp.
void ArrayItemClick(TCommandContext& frame);

std::span<const TCommand> ArrayMenuCommands() {
    // The place in this list is the page number: Add1 gets Tag 0 and Linear1 gets 7, so reordering
    // items changes the pages they open.
    static constexpr TPageItem items[] = {
        {"Add1", "&Add", "Add: Source1, Source2, Desti"},
        {"Subtract1", "&Subtract", "Subtract: S1,S2,D"},
        {"Multiply1", "&Multiply", "Multiply: S1,S2,O1"},
        {"Transpose1", "&Transpose", "Transpose: S1,O1"},
        {"Invert1", "&Invert", "Invert: S1,O1"},
        {"ESolv1", "&E-Solve", "Equation Solve: S1,O1"},
        {"Determinate1", "&Determinate", "Determinat: S1,O1"},
        {"Linear1", "&Linear", "Linear Equations: S1,O1"},
    };
    static constexpr auto rows = PagedMenu(
        MenuRow("Array1", "&Array", "Add,Subtract,Multiply,Transpose,Invert,E-Solve,Determinate,Linear", RuleSheet),
        ArrayItemClick, items);
    return rows;
}

} // namespace krv
