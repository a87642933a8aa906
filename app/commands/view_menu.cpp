#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> ViewMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("View2", "&View", "Quick,Macro,Status,Window,Borders,Zoom", RuleSheet | RuleNotBusy),
        ItemRow("View2", "Buttonbar1", "Show &Quick Buttons", "", nullptr, RuleAlways, 1, StyleCheck),
        ItemRow("View2", "MacroBar1", "Show &Macro Buttons", "", nullptr, RuleAlways, 2, StyleCheck),
        ItemRow("View2", "Statusbar1", "Show &Status Bar", "", nullptr, RuleAlways, 3, StyleCheck),
        SubmenuRow("View2", "SplitWindow1", "Split Current &Window"),
        ItemRow("SplitWindow1", "Horizontal1", "&Horizontal", "", nullptr),
        ItemRow("SplitWindow1", "Vertical1", "&Vertical", "", nullptr),
        ItemRow("SplitWindow1", "Synch2", "&Synch", "", nullptr),
        ItemRow("SplitWindow1", "Unsynch1", "&Unsynch", "", nullptr),
        ItemRow("SplitWindow1", "Clear3", "&Clear", "", nullptr),
        SubmenuRow("View2", "Borders1", "Set Window &Borders"),
        ItemRow("Borders1", "Horizontal4", "&Horizontal", "", nullptr, RuleAlways, 1),
        ItemRow("Borders1", "Vertical4", "&Vertical", "", nullptr, RuleAlways, 2),
        ItemRow("Borders1", "Both2", "&Both", "", nullptr, RuleAlways, 3),
        ItemRow("Borders1", "Clear4", "&Clear", "", nullptr, RuleAlways, 0),
        SubmenuRow("View2", "Zoom1", "&Zoom"),
        ItemRow("Zoom1", "N2001", "&200%", "", nullptr, RuleAlways, 1, StyleRadio),
        ItemRow("Zoom1", "N1501", "15&0%", "", nullptr, RuleAlways, 2, StyleRadio),
        ItemRow("Zoom1", "N1301", "1&30%", "", nullptr, RuleAlways, 3, StyleRadio),
        ItemRow("Zoom1", "N1001", "&100%", "", nullptr, RuleAlways, 4, StyleRadio | StyleChecked),
        ItemRow("Zoom1", "N751", "&87%", "", nullptr, RuleAlways, 5, StyleRadio),
        ItemRow("Zoom1", "N501", "&75%", "", nullptr, RuleAlways, 6, StyleRadio),
        ItemRow("Zoom1", "N651", "&65%", "", nullptr, RuleAlways, 7, StyleRadio),
        ItemRow("Zoom1", "N502", "&50%", "", nullptr, RuleAlways, 8, StyleRadio),
    };
    return rows;
}

} // namespace krv
