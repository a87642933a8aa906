/*
 * Supplies the rows of the popup menu, which reuses the Edit menu's clipboard and delete handlers,
 * so both menus act alike.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/edit_commands.cpp.
void Cut1Click(TCommandContext& frame);
void Clip1Click(TCommandContext& frame);
void Paste1Click(TCommandContext& frame);
void Delete1Click(TCommandContext& frame);
// In app/dialog_commands.cpp.
void Properties1Click(TCommandContext& frame);

// The menu a right click on a worksheet opens.
std::span<const TCommand> PopupMenuCommands() {
    // The edit items need names of their own, such as PopCut1 beside Cut1, because
    // CommandTableFault rejects a name used twice in the whole table.
    static constexpr TCommand rows[] = {
        PopupRow("PopupMenu1"),
        ItemRow("PopupMenu1", "Properties1", "&Properties", "", Properties1Click),
        SeparatorRow("PopupMenu1"),
        ItemRow("PopupMenu1", "PopCut1", "Cu&t", "", Cut1Click, RuleAlways, 0, StylePlain, "Ctrl+X"),
        ItemRow("PopupMenu1", "PopCopy1", "&Copy", "", Clip1Click, RuleAlways, 0, StylePlain, "Ctrl+C"),
        ItemRow("PopupMenu1", "PopPaste1", "&Paste", "", Paste1Click, RuleClipText, 0, StylePlain, "Ctrl+V"),
        ItemRow("PopupMenu1", "PopDelete1", "&Delete", "", Delete1Click, RuleAlways, 0, StylePlain, "Ctrl+D"),
    };
    return rows;
}

} // namespace krv
