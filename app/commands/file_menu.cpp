/*
 * Supplies the File menu's rows, pairing items with handlers from the file and sheet commands. The
 * menu as a whole is off while an entry is edited or a range is prompted, and items that work on a
 * sheet add RuleSheet. Retr1Click, Save2Click and PrintClick also serve quick buttons, whose rows
 * carry rules of their own.
 */
#include "app/commands/command_table.h"
#include "app/file_commands.h"

namespace krv {

// In app/file_commands.cpp.
void Retr1Click(TCommandContext& frame);
void SaveAs1Click(TCommandContext& frame);
void Uplink1Click(TCommandContext& frame);
void Close1Click(TCommandContext& frame);
void PrintClick(TCommandContext& frame);
void Merge1Click(TCommandContext& frame);
void Import1Click(TCommandContext& frame);
void Transfer1Click(TCommandContext& frame);
void Exit1Click(TCommandContext& frame);
// In app/sheet_commands.cpp.
void Comments1Click(TCommandContext& frame);
void Status1Click(TCommandContext& frame);

// The file commands; the recent-file items follow the last separator.
std::span<const TCommand> FileMenuCommands() {
    // New, Retr1, Status1 and Exit1 have no rule of their own, so they stay available with no
    // worksheet open. Keep the closing separator last, as the recent-file items go after it.
    static constexpr TCommand rows[] = {
        MenuRow("File1", "&File", "New,Open,Save,SaveAs,Uplink,Close,Print,Merge,Import,Export,Doc Info,Get Info,Exit",
                RuleNotBusy),
        ItemRow("File1", "New", "&New", "MAIN|Create New Worksheet", NewClick),
        ItemRow("File1", "Retr1", "&Open ...", "Load Selected Worksheet", Retr1Click),
        ItemRow("File1", "Save2", "&Save", "Save Sheet Using Current Name", Save2Click, RuleSheet),
        ItemRow("File1", "SaveAs1", "Save &As ...", "Specify New Name for Worksheet and Save", SaveAs1Click,
                RuleSheet),
        ItemRow("File1", "Uplink1", "&Uplink", "Update &LINK references", Uplink1Click, RuleSheet),
        ItemRow("File1", "Close1", "&Close", "Close worksheet", Close1Click, RuleSheet),
        ItemRow("File1", "Print", "&Print...", "Print Worksheet/Graphs", PrintClick, RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Merge1", "&Merge...", "Merge Formula/Value Range", Merge1Click, RuleSheet),
        ItemRow("File1", "Import1", "&Import...", "Import Comma or Quoted Ascii Files", Import1Click,
                RuleSheet),
        ItemRow("File1", "Transfer1", "&Export ...", "Export Worksheet to WKS or Ascii", Transfer1Click,
                RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Comments1", "&Doc Info...", "Add worksheet identification info.", Comments1Click, RuleSheet),
        ItemRow("File1", "Status1", "&Get Info ...", "Statistics of Current Sheet", Status1Click),
        SeparatorRow("File1"),
        ItemRow("File1", "Exit1", "E&xit", "Exit KORVEL", Exit1Click),
        SeparatorRow("File1"),
    };
    // The span only points at the rows, so the array has to be static to outlive this call.
    return rows;
}

} // namespace krv
