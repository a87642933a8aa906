/*
 * Supplies the Window menu's fixed rows as a span over constant data, with a handler and a hint
 * for each item. The handlers are declared here except CloseAll1Click, which comes with the
 * included header.
 */
#include "app/commands/command_table.h"
#include "app/file_commands.h"

namespace krv {

// In app/file_commands.cpp.
void NewView1Click(TCommandContext& frame);
void Tile1Click(TCommandContext& frame);
void Cascade1Click(TCommandContext& frame);
void ArrangeIcons1Click(TCommandContext& frame);

// The window commands; the list of open windows is appended as the menu opens.
std::span<const TCommand> WindowMenuCommands() {
    // The menu row asks for RuleSheet alone, without the RuleNotBusy that the Range, Sheet and
    // View menu rows add.
    static constexpr TCommand rows[] = {
        MenuRow("Window1", "&Window", "New,Tile,Cascade,Arrange,Close,Split", RuleSheet),
        ItemRow("Window1", "NewView1", "&New View", "Create a new view of focused sheet", NewView1Click),
        ItemRow("Window1", "Tile1", "&Tile", "Tile windows", Tile1Click),
        ItemRow("Window1", "Cascade1", "&Cascade", "Layer windows", Cascade1Click),
        ItemRow("Window1", "ArrangeIcons1", "&Arrange Icons", "Rearrange minimized windows", ArrangeIcons1Click),
        ItemRow("Window1", "CloseAll1", "C&lose All", "Close all open windows", CloseAll1Click),
    };
    return rows;
}

} // namespace krv
