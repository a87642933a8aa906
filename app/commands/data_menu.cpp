/*
 * Supplies the Data menu's rows through PagedMenu, with DataItemClick as the handler its items
 * share and the Tag telling them apart.
 */
#include "app/commands/command_table.h"

namespace krv {

// In app/data_commands.cpp.
void DataItemClick(TCommandContext& frame);

std::span<const TCommand> DataMenuCommands() {
    // Tags follow the order here, from 0 for Fill1 to 9 for Firm1, so an item inserted in the
    // middle shifts the Tags after it.
    static constexpr TPageItem items[] = {
        {"Fill1", "&Fill", "Fill: Linear,Mult,Exp"},
        {"Sort1", "&Sort", "Sort Primary,Secondary"},
        {"Query1", "&Query", "Query: Database  Extract"},
        {"Bin1", "&Bin", "Bin: Count, Frequency"},
        {"Parse1", "&Parse", "Parse text into adjacent cells"},
        {"GoalSeek1", "&GoalSeek", "GoalSeek: Input,Output,Desire,Tolerance"},
        {"Regress1", "&Regress", "Linear Regression y=mx+b"},
        {"MultiRegress1", "&MultiRegress", "Multivariable Regression x^1,x^2... "},
        {"Table1", "&Table", "Table: Input 1 {Input 2}, Output"},
        {"Firm1", "F&orm", ""},
    };
    static constexpr auto rows =
        PagedMenu(MenuRow("Data1", "&Data", "Fill,Sort,Query,Bin,Parse,GoalSeek,Regress,Mregress,Table", RuleSheet | RuleNotBusy),
                  DataItemClick, items);
    return rows;
}

} // namespace krv
