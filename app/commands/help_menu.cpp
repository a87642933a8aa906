#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> HelpMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Help1", "&Help", "Contents,About", RuleAlways),
        ItemRow("Help1", "Contents1", "&Contents", "", &TForm1::Contents1Click),
        ItemRow("Help1", "About1", "&About ...", "", &TForm1::About1Click),
        ItemRow("Help1", "Tips1", "&Tips...", "", &TForm1::Tips1Click),
    };
    return rows;
}

} // namespace krv
