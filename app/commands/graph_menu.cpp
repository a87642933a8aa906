/*
 * Supplies the Graph menu's rows. Most items share Graph1Click and differ by Tag, while Clear1 and
 * View1 have handlers of their own.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/graph_commands.cpp.
void Graph1Click(TCommandContext& frame);
void Clear1Click(TCommandContext& frame);
void View1Click(TCommandContext& frame);

std::span<const TCommand> GraphMenuCommands() {
    // The Tags are written out because they don't follow the menu order: Legends1 stands third but
    // has Tag 8, and Options1 stands fifth with Tag 2. PagedMenu would number them by place. View1
    // spells out its default Tag and style just to reach the shortcut argument.
    static constexpr TCommand rows[] = {
        MenuRow("Graph1", "&Graph", "Type,Range,Legends,Scale,Options,Names,Headings,Fonts,Clear,View", RuleSheet),
        ItemRow("Graph1", "Type1", "&Type...", "Specify Type of Graph", Graph1Click, RuleAlways, 0),
        ItemRow("Graph1", "Ranges1", "&Ranges...", "Define X , Y Data", Graph1Click, RuleAlways, 1),
        ItemRow("Graph1", "Legends1", "&Legends...", "Specify Dependent Data", Graph1Click, RuleAlways, 8),
        ItemRow("Graph1", "Scale1", "&Scale...", "Set X and Y scale,Format and Type", Graph1Click, RuleAlways, 3),
        ItemRow("Graph1", "Options1", "&Options...", "Specify Color, Reference Marks and Line Styles", Graph1Click,
                RuleAlways, 2),
        ItemRow("Graph1", "Names1", "&Names...", "Name a Graph", Graph1Click, RuleAlways, 4),
        ItemRow("Graph1", "Headings1", "&Headings...", "Specify Main, Second, X-axis and Y-axis headings", Graph1Click,
                RuleAlways, 5),
        ItemRow("Graph1", "Fonts1", "&Fonts...", "Specify Font Type and Size", Graph1Click, RuleAlways, 7),
        ItemRow("Graph1", "Clear1", "&Clear...", "Reset all settings.", Clear1Click),
        SeparatorRow("Graph1"),
        ItemRow("Graph1", "View1", "&View...", "Display Graph with Current Settings", View1Click, RuleAlways, 0,
                StylePlain, "Shift+F10"),
    };
    return rows;
}

} // namespace krv
