#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> GraphMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Graph1", "&Graph", "Type,Range,Legends,Scale,Options,Names,Headings,Fonts,Clear,View", RuleSheet),
        ItemRow("Graph1", "Type1", "&Type...", "Specify Type of Graph", nullptr, RuleAlways, 0),
        ItemRow("Graph1", "Ranges1", "&Ranges...", "Define X , Y Data", nullptr, RuleAlways, 1),
        ItemRow("Graph1", "Legends1", "&Legends...", "Specify Dependent Data", nullptr, RuleAlways, 8),
        ItemRow("Graph1", "Scale1", "&Scale...", "Set X and Y scale,Format and Type", nullptr, RuleAlways, 3),
        ItemRow("Graph1", "Options1", "&Options...", "Specify Color, Reference Marks and Line Styles", nullptr,
                RuleAlways, 2),
        ItemRow("Graph1", "Names1", "&Names...", "Name a Graph", nullptr, RuleAlways, 4),
        ItemRow("Graph1", "Headings1", "&Headings...", "Specify Main, Second, X-axis and Y-axis headings", nullptr,
                RuleAlways, 5),
        ItemRow("Graph1", "Fonts1", "&Fonts...", "Specify Font Type and Size", nullptr, RuleAlways, 7),
        ItemRow("Graph1", "Clear1", "&Clear...", "Reset all settings.", &TForm1::Clear1Click),
        SeparatorRow("Graph1"),
        ItemRow("Graph1", "View1", "&View...", "Display Graph with Current Settings", &TForm1::View1Click, RuleAlways, 0,
                StylePlain, "Shift+F10"),
    };
    return rows;
}

} // namespace krv
