/*
 * Supplies the rows of the Sheet menu, including its nested submenus, as a span over constant
 * data. Nesting is expressed by name: a submenu row introduces a name such as "Insert1", and its
 * items repeat that name as their parent. Choosing an item runs the handler in its row, and where
 * several rows share a handler the tag tells it which one was chosen.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/sheet_commands.cpp.
void InsPageClick(TCommandContext& frame);
void InsRowClick(TCommandContext& frame);
void InsColClick(TCommandContext& frame);
// This row and its Delete counterpart take RulePages where their neighbours take RuleAlways, so
// their availability depends on a condition of their own.
void Across1Click(TCommandContext& frame);
void DelRowClick(TCommandContext& frame);
void DelColClick(TCommandContext& frame);
void Across2Click(TCommandContext& frame);
// Serves two rows: Colwidth passes tag 1 and Rowheight passes tag 2. Swapping the tags would swap
// what the two items do.
void Rowheight1Click(TCommandContext& frame);
void Table2Click(TCommandContext& frame);
void Reset1Click(TCommandContext& frame);
// In app/macro_commands.cpp.
void Macro1Click(TCommandContext& frame);
// In app/dialog_commands.cpp.
void General1Click(TCommandContext& frame);
void Audit1Click(TCommandContext& frame);

// The six General items share General1Click, which hands the tag on unchanged as the page, so
// Format opens page 0 and Advanced page 5. Reordering the rows is harmless to this as long as each
// keeps its tag.
std::span<const TCommand> SheetMenuCommands() {
    // The compiler does not compare parent names with the names of submenu rows, so renaming a
    // submenu means changing its items as well.
    static constexpr TCommand rows[] = {
        MenuRow("Sheet1", "&Sheet", "General,Insert,Delete,Macro,Colwidth,Rowheight,Audit", RuleSheet | RuleNotBusy),
        SubmenuRow("Sheet1", "General1", "&General...", "Set General Features for Worksheet"),
        ItemRow("General1", "Format1", "&Format...", "", General1Click, RuleAlways, 0),
        ItemRow("General1", "Option1", "&Option...", "", General1Click, RuleAlways, 1),
        ItemRow("General1", "Font1", "&Typeface...", "", General1Click, RuleAlways, 2),
        ItemRow("General1", "Color1", "&Color...", "", General1Click, RuleAlways, 3),
        ItemRow("General1", "Files1", "F&iles", "", General1Click, RuleAlways, 4),
        ItemRow("General1", "Additional1", "&Advanced", "", General1Click, RuleAlways, 5),
        SubmenuRow("Sheet1", "Insert1", "&Insert", "Insert Row or Column at Cursor Position"),
        ItemRow("Insert1", "InsPage", "&Page Break", "Insert a Page Break/Row at current Pos", InsPageClick, RuleAlways, 3),
        ItemRow("Insert1", "InsRow", "&Row", "Insert a Row at Cursor Pos.", InsRowClick, RuleAlways, 6),
        ItemRow("Insert1", "InsCol", "&Column", "Insert Col(s) at cursor pos.", InsColClick, RuleAlways, 5),
        SeparatorRow("Insert1"),
        ItemRow("Insert1", "Across1", "&Across Row", "", Across1Click, RulePages),
        SubmenuRow("Sheet1", "Delete2", "&Delete", "Delete Row or Column at Cursor Position"),
        ItemRow("Delete2", "DelRow", "&Row", "", DelRowClick, RuleAlways, 2),
        ItemRow("Delete2", "DelCol", "&Column", "", DelColClick, RuleAlways, 1),
        SeparatorRow("Delete2"),
        ItemRow("Delete2", "Across2", "&Across Row", "", Across2Click, RulePages),
        ItemRow("Sheet1", "Macro1", "&Macro Step", "", Macro1Click),
        ItemRow("Sheet1", "Colwidth1", "&Colwidth...", "", Rowheight1Click, RuleAlways, 1),
        ItemRow("Sheet1", "Rowheight1", "&Rowheight...", "", Rowheight1Click, RuleAlways, 2),
        ItemRow("Sheet1", "Audit1", "&Audit...", "", Audit1Click),
        SubmenuRow("Sheet1", "External1", "&External @"),
        ItemRow("External1", "Table2", "&Table", "", Table2Click),
        ItemRow("External1", "Reset1", "&Reset", "", Reset1Click),
    };
    return rows;
}

} // namespace krv
