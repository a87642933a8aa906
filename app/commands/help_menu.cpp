/*
 * Supplies the Help menu's rows, tying three items to their dialog commands; with RuleAlways on
 * the menu and the items, they need no open worksheet.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/dialog_commands.cpp.
void Contents1Click(TCommandContext& frame);
void About1Click(TCommandContext& frame);
void Tips1Click(TCommandContext& frame);

std::span<const TCommand> HelpMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Help1", "&Help", "Contents,About", RuleAlways),
        ItemRow("Help1", "Contents1", "&Contents", "", Contents1Click),
        ItemRow("Help1", "About1", "&About ...", "", About1Click),
        ItemRow("Help1", "Tips1", "&Tips...", "", Tips1Click),
    };
    return rows;
}

} // namespace krv
