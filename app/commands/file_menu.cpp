#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The file commands; the recent-file items follow the last separator.
std::span<const TCommand> FileMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("File1", "&File", "New,Open,Save,SaveAs,Uplink,Close,Print,Merge,Import,Export,Doc Info,Get Info,Exit",
                RuleNotBusy),
        ItemRow("File1", "New", "&New", "MAIN|Create New Worksheet", &TForm1::NewClick),
        ItemRow("File1", "Retr1", "&Open ...", "Load Selected Worksheet", &TForm1::Retr1Click),
        ItemRow("File1", "Save2", "&Save", "Save Sheet Using Current Name", &TForm1::Save2Click, RuleSheet),
        ItemRow("File1", "SaveAs1", "Save &As ...", "Specify New Name for Worksheet and Save", &TForm1::SaveAs1Click,
                RuleSheet),
        ItemRow("File1", "Uplink1", "&Uplink", "Update &LINK references", &TForm1::Uplink1Click, RuleSheet),
        ItemRow("File1", "Close1", "&Close", "Close worksheet", &TForm1::Close1Click, RuleSheet),
        ItemRow("File1", "Print", "&Print...", "Print Worksheet/Graphs", nullptr, RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Merge1", "&Merge...", "Merge Formula/Value Range", nullptr, RuleSheet),
        ItemRow("File1", "Import1", "&Import...", "Import Comma or Quoted Ascii Files", nullptr, RuleSheet),
        ItemRow("File1", "Transfer1", "&Export ...", "Export Worksheet to WKS or Ascii", nullptr, RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Comments1", "&Doc Info...", "Add worksheet identification info.", &TForm1::Comments1Click, RuleSheet),
        ItemRow("File1", "Status1", "&Get Info ...", "Statistics of Current Sheet", &TForm1::Status1Click),
        SeparatorRow("File1"),
        ItemRow("File1", "Exit1", "E&xit", "Exit KORVEL", &TForm1::Exit1Click),
        SeparatorRow("File1"),
    };
    return rows;
}

} // namespace krv
