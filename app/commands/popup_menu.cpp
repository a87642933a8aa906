#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The menu a right click on a worksheet opens.
std::span<const TCommand> PopupMenuCommands() {
    static constexpr TCommand rows[] = {
        PopupRow("PopupMenu1"),
        ItemRow("PopupMenu1", "Properties1", "&Properties", "", &TForm1::Properties1Click),
        SeparatorRow("PopupMenu1"),
        ItemRow("PopupMenu1", "PopCut1", "Cu&t", "", &TForm1::Cut1Click, RuleAlways, 0, StylePlain, "Ctrl+X"),
        ItemRow("PopupMenu1", "PopCopy1", "&Copy", "", &TForm1::Clip1Click, RuleAlways, 0, StylePlain, "Ctrl+C"),
        ItemRow("PopupMenu1", "PopPaste1", "&Paste", "", &TForm1::Paste1Click, RuleClipText, 0, StylePlain, "Ctrl+V"),
        ItemRow("PopupMenu1", "PopDelete1", "&Delete", "", &TForm1::SpERASEClick, RuleAlways, 0, StylePlain, "Ctrl+D"),
    };
    return rows;
}

} // namespace krv
