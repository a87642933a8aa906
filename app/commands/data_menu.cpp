#include <QAction>

#include "app/commands/command_table.h"
#include "app/main_window.h"
#include "data/dialogs/data_dialog.h"

namespace krv {

std::span<const TCommand> DataMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Data1", "&Data", "Fill,Sort,Query,Bin,Parse,GoalSeek,Regress,Mregress,Table", RuleSheet | RuleNotBusy),
        ItemRow("Data1", "Fill1", "&Fill", "Fill: Linear,Mult,Exp", &TForm1::DataItemClick, RuleAlways, 0),
        ItemRow("Data1", "Sort1", "&Sort", "Sort Primary,Secondary", &TForm1::DataItemClick, RuleAlways, 1),
        ItemRow("Data1", "Query1", "&Query", "Query: Database  Extract", &TForm1::DataItemClick, RuleAlways, 2),
        ItemRow("Data1", "Bin1", "&Bin", "Bin: Count, Frequency", &TForm1::DataItemClick, RuleAlways, 3),
        ItemRow("Data1", "Parse1", "&Parse", "Parse text into adjacent cells", &TForm1::DataItemClick, RuleAlways, 4),
        ItemRow("Data1", "GoalSeek1", "&GoalSeek", "GoalSeek: Input,Output,Desire,Tolerance", &TForm1::DataItemClick, RuleAlways, 5),
        ItemRow("Data1", "Regress1", "&Regress", "Linear Regression y=mx+b", &TForm1::DataItemClick, RuleAlways, 6),
        ItemRow("Data1", "MultiRegress1", "&MultiRegress", "Multivariable Regression x^1,x^2... ", &TForm1::DataItemClick, RuleAlways, 7),
        ItemRow("Data1", "Table1", "&Table", "Table: Input 1 {Input 2}, Output", &TForm1::DataItemClick, RuleAlways, 8),
        ItemRow("Data1", "Firm1", "F&orm", "", &TForm1::DataItemClick, RuleAlways, 9),
    };
    return rows;
}

namespace {

QPointer<TSortDlg> DataDialog;

} // namespace

void TForm1::DataItemClick() {
    const auto* item = qobject_cast<const QAction*>(sender());
    KeptDialog(DataDialog, this).ShowPage(item ? item->data().toInt() : 0);
}

} // namespace krv
