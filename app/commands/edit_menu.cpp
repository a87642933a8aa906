#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> EditMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Edit2", "&Edit", "Cut,Copy,Paste,Find/Replace,Word", RuleSheet | RuleNotBusy),
        ItemRow("Edit2", "UndoRedo1", "&Undo", "", &TForm1::UndoRedo1Click, RuleUndo, 0, StylePlain, "Ctrl+Z"),
        SeparatorRow("Edit2"),
        ItemRow("Edit2", "Cut1", "Cu&t", "Transfer Range to Clipboard", &TForm1::Cut1Click, RuleAlways, 0, StylePlain, "Ctrl+X"),
        ItemRow("Edit2", "Clip1", "&Copy", "Copy Range to Clipboard", &TForm1::Clip1Click, RuleAlways, 0, StylePlain, "Ctrl+C"),
        ItemRow("Edit2", "Paste1", "&Paste", "Paste Clipboard to Range", &TForm1::Paste1Click, RuleClipText, 0, StylePlain, "Ctrl+V"),
        ItemRow("Edit2", "Delete1", "&Delete", "Erase Block", &TForm1::Delete1Click, RuleAlways, 0, StylePlain, "Ctrl+D"),
        SeparatorRow("Edit2"),
        ItemRow("Edit2", "FindReplace1", "&Find/Replace...", "Search for string", &TForm1::FindReplace1Click),
        ItemRow("Edit2", "Word1", "&Word...", "Simple Word Processor", &TForm1::SpwordClick),
    };
    return rows;
}

} // namespace krv
