#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

std::span<const TCommand> DataMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Data1", "&Data", "Fill,Sort,Query,Bin,Parse,GoalSeek,Regress,Mregress,Table", RuleSheet | RuleNotBusy),
        ItemRow("Data1", "Fill1", "&Fill", "Fill: Linear,Mult,Exp", nullptr, RuleAlways, 0),
        ItemRow("Data1", "Sort1", "&Sort", "Sort Primary,Secondary", nullptr, RuleAlways, 1),
        ItemRow("Data1", "Query1", "&Query", "Query: Database  Extract", nullptr, RuleAlways, 2),
        ItemRow("Data1", "Bin1", "&Bin", "Bin: Count, Frequency", nullptr, RuleAlways, 3),
        ItemRow("Data1", "Parse1", "&Parse", "Parse text into adjacent cells", nullptr, RuleAlways, 4),
        ItemRow("Data1", "GoalSeek1", "&GoalSeek", "GoalSeek: Input,Output,Desire,Tolerance", nullptr, RuleAlways, 5),
        ItemRow("Data1", "Regress1", "&Regress", "Linear Regression y=mx+b", nullptr, RuleAlways, 6),
        ItemRow("Data1", "MultiRegress1", "&MultiRegress", "Multivariable Regression x^1,x^2... ", nullptr, RuleAlways, 7),
        ItemRow("Data1", "Table1", "&Table", "Table: Input 1 {Input 2}, Output", nullptr, RuleAlways, 8),
        ItemRow("Data1", "Firm1", "F&orm", "", nullptr, RuleAlways, 9),
    };
    return rows;
}

} // namespace krv
