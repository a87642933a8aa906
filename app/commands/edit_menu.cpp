/*
 * Supplies the Edit menu's rows, tying captions and shortcut texts to handlers, several of which
 * also serve the popup menu or the quick buttons. A change to such a handler therefore shows in
 * more than one place.
 */
#include "app/commands/command_table.h"
#include "app/edit_commands.h"

namespace krv {

// In app/edit_commands.cpp.
void Cut1Click(TCommandContext& frame);
void Clip1Click(TCommandContext& frame);
void Paste1Click(TCommandContext& frame);
void Delete1Click(TCommandContext& frame);
// In app/dialog_commands.cpp.
void FindReplace1Click(TCommandContext& frame);
void SpwordClick(TCommandContext& frame);

std::span<const TCommand> EditMenuCommands() {
    // The menu's own rule combines an open sheet with not being busy. Items add just what is
    // special to them: UndoRedo1 needs an undo snapshot, and Paste1 needs text on the clipboard.
    static constexpr TCommand rows[] = {
        MenuRow("Edit2", "&Edit", "Cut,Copy,Paste,Find/Replace,Word", RuleSheet | RuleNotBusy),
        ItemRow("Edit2", "UndoRedo1", "&Undo", "", UndoRedo1Click, RuleUndo, 0, StylePlain, "Ctrl+Z"),
        SeparatorRow("Edit2"),
        ItemRow("Edit2", "Cut1", "Cu&t", "Transfer Range to Clipboard", Cut1Click, RuleAlways, 0, StylePlain, "Ctrl+X"),
        ItemRow("Edit2", "Clip1", "&Copy", "Copy Range to Clipboard", Clip1Click, RuleAlways, 0, StylePlain, "Ctrl+C"),
        ItemRow("Edit2", "Paste1", "&Paste", "Paste Clipboard to Range", Paste1Click, RuleClipText, 0, StylePlain, "Ctrl+V"),
        ItemRow("Edit2", "Delete1", "&Delete", "Erase Block", Delete1Click, RuleAlways, 0, StylePlain, "Ctrl+D"),
        SeparatorRow("Edit2"),
        ItemRow("Edit2", "FindReplace1", "&Find/Replace...", "Search for string", FindReplace1Click),
        ItemRow("Edit2", "Word1", "&Word...", "Simple Word Processor", SpwordClick),
    };
    return rows;
}

} // namespace krv
