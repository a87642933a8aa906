#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The quick-button bar: its groups side by side, each with its buttons.
std::span<const TCommand> QuickButtonCommands() {
    static constexpr TCommand rows[] = {
        ButtonGroupRow("pnbar1"),
        ButtonRow("pnbar1", "spsave", "Sv", "Save Worksheet", &TForm1::spsaveClick),
        ButtonRow("pnbar1", "spcut", "Ct", "Cut Text", nullptr, 1),
        ButtonRow("pnbar1", "sppaste", "Cp", "Copy Text", nullptr, 2),
        ButtonRow("pnbar1", "spcopyo", "Ps", "Paste Text", nullptr),
        ButtonRow("pnbar1", "SpERASE", "Er", "Erase Range", nullptr),
        ButtonRow("pnbar1", "SpFill", "Fl", "Speed Fill", nullptr),
        ButtonRow("pnbar1", "SpSum", "+S", "Speed @SUM", nullptr),
        ButtonRow("pnbar1", "spPrt", "Pr", "Print Worksheet", nullptr),
        ButtonRow("pnbar1", "spdbtn2", "R+-", "Ins/Del Rows", nullptr),
        ButtonRow("pnbar1", "spdbtn3", "C+-", "INS/DEL COL", nullptr),
        ButtonRow("pnbar1", "spdbtn4", "AZ", "Ascend/Descend Sort", nullptr),
        ButtonGroupRow("pnbar2"),
        ButtonRow("pnbar2", "spAT", "@", "Function Pick", nullptr),
        ButtonRow("pnbar2", "SpMc", "{", "Macro Pick", nullptr),
        ButtonGroupRow("pnbar3"),
        ButtonRow("pnbar3", "SpLeft", "L", "Left Justify", nullptr, 1),
        ButtonRow("pnbar3", "SpCenter", "C", "Center", nullptr, 3),
        ButtonRow("pnbar3", "SpRight", "R", "Right Justify", nullptr, 2),
        ButtonRow("pnbar3", "Spword", "W", "Text Processor", nullptr),
        ButtonRow("pnbar3", "spbtok", "Ub", "User Button", &TForm1::spbtokClick, 0, 2, StyleHidden),
        ButtonRow("pnbar3", "sPsTEP", "St", "Macro Single Step", &TForm1::sPsTEPClick, 2),
        ButtonRow("pnbar3", "spFind", "Fd", "Find & Replace Text", nullptr),
        ButtonRow("pnbar3", "SpLock", "Lk", "Protect/Unprotect Sheet", nullptr, 0, 21),
        ButtonRow("pnbar3", "SpMacroDo", "Mc", "Execute Macro", nullptr),
        ButtonRow("pnbar3", "SpQgr", "Gr", "Quick Graph", nullptr),
        ButtonRow("pnbar3", "spProper", "Aa", "Upper/Proper", nullptr),
        ButtonGroupRow("pnbar8"),
        ButtonRow("pnbar8", "spopen", "Op", "Open Worksheet", &TForm1::spopenClick),
    };
    return rows;
}

} // namespace krv
