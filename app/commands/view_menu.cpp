#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> ViewMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("View2", "&View", "Quick,Macro,Status,Window,Borders,Zoom", RuleSheet | RuleNotBusy),
        ItemRow("View2", "Buttonbar1", "Show &Quick Buttons", "", &TForm1::Statusbar1Click, RuleAlways, 1, StyleCheck),
        ItemRow("View2", "MacroBar1", "Show &Macro Buttons", "", &TForm1::Statusbar1Click, RuleAlways, 2, StyleCheck),
        ItemRow("View2", "Statusbar1", "Show &Status Bar", "", &TForm1::Statusbar1Click, RuleAlways, 3, StyleCheck),
        SubmenuRow("View2", "SplitWindow1", "Split Current &Window"),
        ItemRow("SplitWindow1", "Horizontal1", "&Horizontal", "", &TForm1::Horizontal1Click),
        ItemRow("SplitWindow1", "Vertical1", "&Vertical", "", &TForm1::Vertical1Click),
        ItemRow("SplitWindow1", "Synch2", "&Synch", "", &TForm1::Synch2Click),
        ItemRow("SplitWindow1", "Unsynch1", "&Unsynch", "", &TForm1::Unsynch1Click),
        ItemRow("SplitWindow1", "Clear3", "&Clear", "", &TForm1::Clear3Click),
        SubmenuRow("View2", "Borders1", "Set Window &Borders"),
        ItemRow("Borders1", "Horizontal4", "&Horizontal", "", &TForm1::Horizontal4Click, RuleAlways, 1),
        ItemRow("Borders1", "Vertical4", "&Vertical", "", &TForm1::Horizontal4Click, RuleAlways, 2),
        ItemRow("Borders1", "Both2", "&Both", "", &TForm1::Horizontal4Click, RuleAlways, 3),
        ItemRow("Borders1", "Clear4", "&Clear", "", &TForm1::Horizontal4Click, RuleAlways, 0),
        SubmenuRow("View2", "Zoom1", "&Zoom"),
        ItemRow("Zoom1", "N2001", "&200%", "", &TForm1::N251Click, RuleAlways, 1, StyleRadio),
        ItemRow("Zoom1", "N1501", "15&0%", "", &TForm1::N251Click, RuleAlways, 2, StyleRadio),
        ItemRow("Zoom1", "N1301", "1&30%", "", &TForm1::N251Click, RuleAlways, 3, StyleRadio),
        ItemRow("Zoom1", "N1001", "&100%", "", &TForm1::N251Click, RuleAlways, 4, StyleRadio | StyleChecked),
        ItemRow("Zoom1", "N751", "&87%", "", &TForm1::N251Click, RuleAlways, 5, StyleRadio),
        ItemRow("Zoom1", "N501", "&75%", "", &TForm1::N251Click, RuleAlways, 6, StyleRadio),
        ItemRow("Zoom1", "N651", "&65%", "", &TForm1::N251Click, RuleAlways, 7, StyleRadio),
        ItemRow("Zoom1", "N502", "&50%", "", &TForm1::N251Click, RuleAlways, 8, StyleRadio),
    };
    return rows;
}

} // namespace krv
