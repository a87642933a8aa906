#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The window commands; the list of open windows is appended as the menu opens.
std::span<const TCommand> WindowMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Window1", "&Window", "New,Tile,Cascade,Arrange,Close,Split", RuleSheet),
        ItemRow("Window1", "NewView1", "&New View", "Create a new view of focused sheet", &TForm1::NewView1Click),
        ItemRow("Window1", "Tile1", "&Tile", "Tile windows", &TForm1::Tile1Click),
        ItemRow("Window1", "Cascade1", "&Cascade", "Layer windows", &TForm1::Cascade1Click),
        ItemRow("Window1", "ArrangeIcons1", "&Arrange Icons", "Rearrange minimized windows", &TForm1::ArrangeIcons1Click),
        ItemRow("Window1", "CloseAll1", "C&lose All", "Close all open windows", &TForm1::CloseAll1Click),
    };
    return rows;
}

} // namespace krv
