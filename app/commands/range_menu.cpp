/*
 * Builds a constant table of menu rows and hands it out as a span. A row gives its parent's name
 * first, then its own name, caption and hint, and an item adds the handler to run. Rows with
 * "Range2" as parent belong to the menu, while the last two have an empty parent and stand on the
 * bar itself, so they carry their own enabling rules.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/sheet_commands.cpp.
void Copy1Click(TCommandContext& frame);
// In app/edit_commands.cpp.
void Erase1Click(TCommandContext& frame);
void Copy2Click(TCommandContext& frame);
void Move2Click(TCommandContext& frame);
// In app/dialog_commands.cpp.
void Name1Click(TCommandContext& frame);
void Justify2Click(TCommandContext& frame);
// Six rows share this handler and differ by tag: it asks for page -(tag + 1), so Format with 0
// opens page -1 and Border with 5 opens page -6.
void Format2Click(TCommandContext& frame);

// The Range menu, and Copy and Move: commands of their own on the menu bar.
std::span<const TCommand> RangeMenuCommands() {
    // Static storage keeps the rows alive after the return; a span over an ordinary local array
    // would dangle.
    static constexpr TCommand rows[] = {
        MenuRow("Range2", "&Range", "Property,Copy,Erase,Name,Justify,Shade,Typeface,Prefix,Lock,Border",
                RuleSheet | RuleNotBusy),
        ItemRow("Range2", "Copy1", "&Copy...", "", Copy1Click),
        ItemRow("Range2", "Erase1", "&Erase", "", Erase1Click),
        ItemRow("Range2", "Name1", "&Name ...", "", Name1Click),
        ItemRow("Range2", "Justify2", "&Justify ...", "", Justify2Click),
        SeparatorRow("Range2"),
        ItemRow("Range2", "Format2", "&Format", "", Format2Click, RuleAlways, 0),
        ItemRow("Range2", "Option2", "&Shade", "", Format2Click, RuleAlways, 1),
        ItemRow("Range2", "Typeface1", "&Typeface", "", Format2Click, RuleAlways, 2),
        ItemRow("Range2", "Prefix1", "&Prefix", "", Format2Click, RuleAlways, 3),
        ItemRow("Range2", "Lock1", "&Lock", "", Format2Click, RuleAlways, 4),
        ItemRow("Range2", "Border1", "&Border", "", Format2Click, RuleAlways, 5),
        ItemRow("", "Copy2", "&Copy", "Copy Cells to Destination", Copy2Click, RuleSheet | RuleNotBusy),
        ItemRow("", "Move2", "&Move", "Move Cells to Destination", Move2Click, RuleSheet | RuleNotBusy),
    };
    return rows;
}

} // namespace krv
