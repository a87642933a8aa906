/*
 * Supplies the View menu as a span of constant rows: check items for the bars, and submenus for
 * splitting, borders and zoom. Items of one group mostly share a handler and are told apart by
 * tag, while the split items have a handler apiece. The style flags mark which items show a check
 * or radio state, and the rows set just the starting state.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/view_commands.cpp.
void Statusbar1Click(TCommandContext& frame);
// Horizontal1 and Vertical1 belong to the window split; the similarly named Horizontal4 and
// Vertical4 rows belong to the borders and go to Horizontal4Click.
void Horizontal1Click(TCommandContext& frame);
void Vertical1Click(TCommandContext& frame);
void Synch2Click(TCommandContext& frame);
void Unsynch1Click(TCommandContext& frame);
void Clear3Click(TCommandContext& frame);
// Serves the four border rows. Horizontal is 1, Vertical 2, Both 3 (1 + 2) and Clear 0, so the tag
// describes the wanted set of borders and not the row's position.
void Horizontal4Click(TCommandContext& frame);
// Serves the eight zoom rows, tagged 1 to 8 from 200% down to 50%. Go by caption and tag, not by
// row name: N751 is captioned 87% and N501 is 75%. The 100% row, tag 4, is the one that starts
// checked.
void N251Click(TCommandContext& frame);

std::span<const TCommand> ViewMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("View2", "&View", "Quick,Macro,Status,Window,Borders,Zoom", RuleSheet | RuleNotBusy),
        ItemRow("View2", "Buttonbar1", "Show &Quick Buttons", "", Statusbar1Click, RuleAlways, 1, StyleCheck),
        ItemRow("View2", "MacroBar1", "Show &Macro Buttons", "", Statusbar1Click, RuleAlways, 2, StyleCheck),
        ItemRow("View2", "Statusbar1", "Show &Status Bar", "", Statusbar1Click, RuleAlways, 3, StyleCheck),
        SubmenuRow("View2", "SplitWindow1", "Split Current &Window"),
        ItemRow("SplitWindow1", "Horizontal1", "&Horizontal", "", Horizontal1Click),
        ItemRow("SplitWindow1", "Vertical1", "&Vertical", "", Vertical1Click),
        ItemRow("SplitWindow1", "Synch2", "&Synch", "", Synch2Click),
        ItemRow("SplitWindow1", "Unsynch1", "&Unsynch", "", Unsynch1Click),
        ItemRow("SplitWindow1", "Clear3", "&Clear", "", Clear3Click),
        SubmenuRow("View2", "Borders1", "Set Window &Borders"),
        ItemRow("Borders1", "Horizontal4", "&Horizontal", "", Horizontal4Click, RuleAlways, 1),
        ItemRow("Borders1", "Vertical4", "&Vertical", "", Horizontal4Click, RuleAlways, 2),
        ItemRow("Borders1", "Both2", "&Both", "", Horizontal4Click, RuleAlways, 3),
        ItemRow("Borders1", "Clear4", "&Clear", "", Horizontal4Click, RuleAlways, 0),
        SubmenuRow("View2", "Zoom1", "&Zoom"),
        ItemRow("Zoom1", "N2001", "&200%", "", N251Click, RuleAlways, 1, StyleRadio),
        ItemRow("Zoom1", "N1501", "15&0%", "", N251Click, RuleAlways, 2, StyleRadio),
        ItemRow("Zoom1", "N1301", "1&30%", "", N251Click, RuleAlways, 3, StyleRadio),
        ItemRow("Zoom1", "N1001", "&100%", "", N251Click, RuleAlways, 4, StyleRadio | StyleChecked),
        ItemRow("Zoom1", "N751", "&87%", "", N251Click, RuleAlways, 5, StyleRadio),
        ItemRow("Zoom1", "N501", "&75%", "", N251Click, RuleAlways, 6, StyleRadio),
        ItemRow("Zoom1", "N651", "&65%", "", N251Click, RuleAlways, 7, StyleRadio),
        ItemRow("Zoom1", "N502", "&50%", "", N251Click, RuleAlways, 8, StyleRadio),
    };
    return rows;
}

} // namespace krv
