#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> SheetMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Sheet1", "&Sheet", "General,Insert,Delete,Macro,Colwidth,Rowheight,Audit", RuleSheet | RuleNotBusy),
        SubmenuRow("Sheet1", "General1", "&General...", "Set General Features for Worksheet"),
        ItemRow("General1", "Format1", "&Format...", "", &TForm1::General1Click, RuleAlways, 0),
        ItemRow("General1", "Option1", "&Option...", "", &TForm1::General1Click, RuleAlways, 1),
        ItemRow("General1", "Font1", "&Typeface...", "", &TForm1::General1Click, RuleAlways, 2),
        ItemRow("General1", "Color1", "&Color...", "", &TForm1::General1Click, RuleAlways, 3),
        ItemRow("General1", "Files1", "F&iles", "", &TForm1::General1Click, RuleAlways, 4),
        ItemRow("General1", "Additional1", "&Advanced", "", &TForm1::General1Click, RuleAlways, 5),
        SubmenuRow("Sheet1", "Insert1", "&Insert", "Insert Row or Column at Cursor Position"),
        ItemRow("Insert1", "InsPage", "&Page Break", "Insert a Page Break/Row at current Pos", &TForm1::InsPageClick, RuleAlways, 3),
        ItemRow("Insert1", "InsRow", "&Row", "Insert a Row at Cursor Pos.", &TForm1::InsRowClick, RuleAlways, 6),
        ItemRow("Insert1", "InsCol", "&Column", "Insert Col(s) at cursor pos.", &TForm1::InsColClick, RuleAlways, 5),
        SeparatorRow("Insert1"),
        ItemRow("Insert1", "Across1", "&Across Row", "", &TForm1::Across1Click, RulePages),
        SubmenuRow("Sheet1", "Delete2", "&Delete", "Delete Row or Column at Cursor Position"),
        ItemRow("Delete2", "DelRow", "&Row", "", &TForm1::DelRowClick, RuleAlways, 2),
        ItemRow("Delete2", "DelCol", "&Column", "", &TForm1::DelColClick, RuleAlways, 1),
        SeparatorRow("Delete2"),
        ItemRow("Delete2", "Across2", "&Across Row", "", &TForm1::Across2Click, RulePages),
        ItemRow("Sheet1", "Macro1", "&Macro Step", "", &TForm1::Macro1Click),
        ItemRow("Sheet1", "Colwidth1", "&Colwidth...", "", &TForm1::Rowheight1Click, RuleAlways, 1),
        ItemRow("Sheet1", "Rowheight1", "&Rowheight...", "", &TForm1::Rowheight1Click, RuleAlways, 2),
        ItemRow("Sheet1", "Audit1", "&Audit...", "", &TForm1::Audit1Click),
        SubmenuRow("Sheet1", "External1", "&External @"),
        ItemRow("External1", "Table2", "&Table", "", &TForm1::Table2Click),
        ItemRow("External1", "Reset1", "&Reset", "", &TForm1::Reset1Click),
    };
    return rows;
}

} // namespace krv
