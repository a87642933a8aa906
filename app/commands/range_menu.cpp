#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The Range menu, and Copy and Move: commands of their own on the menu bar.
std::span<const TCommand> RangeMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Range2", "&Range", "Property,Copy,Erase,Name,Justify,Shade,Typeface,Prefix,Lock,Border",
                RuleSheet | RuleNotBusy),
        ItemRow("Range2", "Copy1", "&Copy...", "", &TForm1::Copy1Click),
        ItemRow("Range2", "Erase1", "&Erase", "", &TForm1::Erase1Click),
        ItemRow("Range2", "Name1", "&Name ...", "", &TForm1::Name1Click),
        ItemRow("Range2", "Justify2", "&Justify ...", "", &TForm1::Justify2Click),
        SeparatorRow("Range2"),
        ItemRow("Range2", "Format2", "&Format", "", &TForm1::Format2Click, RuleAlways, 0),
        ItemRow("Range2", "Option2", "&Shade", "", &TForm1::Format2Click, RuleAlways, 1),
        ItemRow("Range2", "Typeface1", "&Typeface", "", &TForm1::Format2Click, RuleAlways, 2),
        ItemRow("Range2", "Prefix1", "&Prefix", "", &TForm1::Format2Click, RuleAlways, 3),
        ItemRow("Range2", "Lock1", "&Lock", "", &TForm1::Format2Click, RuleAlways, 4),
        ItemRow("Range2", "Border1", "&Border", "", &TForm1::Format2Click, RuleAlways, 5),
        ItemRow("", "Copy2", "&Copy", "Copy Cells to Destination", &TForm1::Copy2Click, RuleSheet | RuleNotBusy),
        ItemRow("", "Move2", "&Move", "Move Cells to Destination", &TForm1::Move2Click, RuleSheet | RuleNotBusy),
    };
    return rows;
}

} // namespace krv
