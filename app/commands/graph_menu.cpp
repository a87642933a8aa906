#include "app/commands/command_table.h"

#include "app/main_window.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_window.h"

namespace krv {

std::span<const TCommand> GraphMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Graph1", "&Graph", "Type,Range,Legends,Scale,Options,Names,Headings,Fonts,Clear,View", RuleSheet),
        ItemRow("Graph1", "Type1", "&Type...", "Specify Type of Graph", &TForm1::Graph1Click, RuleAlways, 0),
        ItemRow("Graph1", "Ranges1", "&Ranges...", "Define X , Y Data", &TForm1::Graph1Click, RuleAlways, 1),
        ItemRow("Graph1", "Legends1", "&Legends...", "Specify Dependent Data", &TForm1::Graph1Click, RuleAlways, 8),
        ItemRow("Graph1", "Scale1", "&Scale...", "Set X and Y scale,Format and Type", &TForm1::Graph1Click, RuleAlways, 3),
        ItemRow("Graph1", "Options1", "&Options...", "Specify Color, Reference Marks and Line Styles", &TForm1::Graph1Click,
                RuleAlways, 2),
        ItemRow("Graph1", "Names1", "&Names...", "Name a Graph", &TForm1::Graph1Click, RuleAlways, 4),
        ItemRow("Graph1", "Headings1", "&Headings...", "Specify Main, Second, X-axis and Y-axis headings", &TForm1::Graph1Click,
                RuleAlways, 5),
        ItemRow("Graph1", "Fonts1", "&Fonts...", "Specify Font Type and Size", &TForm1::Graph1Click, RuleAlways, 7),
        ItemRow("Graph1", "Clear1", "&Clear...", "Reset all settings.", &TForm1::Clear1Click),
        SeparatorRow("Graph1"),
        ItemRow("Graph1", "View1", "&View...", "Display Graph with Current Settings", &TForm1::View1Click, RuleAlways, 0,
                StylePlain, "Shift+F10"),
    };
    return rows;
}

void TForm1::Graph1Click() {
    ShowGraphDialog(CommandTag);
}

void TForm1::ShowGraphDialog(int page) {
    TGrange& dialog = GraphDialog(this);
    dialog.ShowGraphModal = [] {
        if (!GraphView) return;
        GraphView->GraphIndex = -1;
        GraphView->setWindowModality(Qt::ApplicationModal);
        GraphView->ShowGraph();
    };
    dialog.ShowPage(page);
}

} // namespace krv
