#include "app/commands/command_table.h"
#include "app/main_window.h"

namespace krv {

// The quick-button bar: its groups side by side, each with its buttons. The
// captions stand where a button has no glyph of its own.
std::span<const TCommand> QuickButtonCommands() {
    static constexpr TCommand rows[] = {
        ButtonGroupRow("pnbar1"),
        ButtonRow("pnbar1", "spsave", "Sv", "Save Worksheet", &TForm1::spsaveClick),
        ButtonRow("pnbar1", "spcut", "Ct", "Cut Text", &TForm1::spcutClick, 1),
        ButtonRow("pnbar1", "sppaste", "Cp", "Copy Text", &TForm1::spcutClick, 2),
        ButtonRow("pnbar1", "spcopyo", "Ps", "Paste Text", &TForm1::spcopyoClick),
        ButtonRow("pnbar1", "SpERASE", "Er", "Erase Range", &TForm1::SpERASEClick),
        ButtonRow("pnbar1", "SpFill", "Fl", "Speed Fill", &TForm1::SpFillClick),
        ButtonRow("pnbar1", "SpSum", "+S", "Speed @SUM", &TForm1::SpSumClick),
        ButtonRow("pnbar1", "spPrt", "Pr", "Print Worksheet", &TForm1::spPrtClick),
        TwoWayRow("pnbar1", "spdbtn2", "Ins/Del Rows", &TForm1::spdbtn2Upclick, &TForm1::spdbtn2Dnclick),
        TwoWayRow("pnbar1", "spdbtn3", "INS/DEL COL", &TForm1::spdbtn3Upclick, &TForm1::spdbtn3Dnclick, StylePlain),
        TwoWayRow("pnbar1", "spdbtn4", "Ascend/Descend Sort", &TForm1::spdbtn4Upclick, &TForm1::spdbtn4Dnclick),
        ButtonGroupRow("pnbar2"),
        ButtonRow("pnbar2", "spAT", "@", "Function Pick", &TForm1::spATClick),
        ButtonRow("pnbar2", "SpMc", "{", "Macro Pick", &TForm1::SpMcClick),
        ButtonGroupRow("pnbar3"),
        ButtonRow("pnbar3", "SpLeft", "L", "Left Justify", &TForm1::SpJustify, 1),
        ButtonRow("pnbar3", "SpCenter", "C", "Center", &TForm1::SpJustify, 3),
        ButtonRow("pnbar3", "SpRight", "R", "Right Justify", &TForm1::SpJustify, 2),
        ButtonRow("pnbar3", "Spword", "W", "Text Processor", &TForm1::SpwordClick),
        ButtonRow("pnbar3", "spbtok", "Ub", "User Button", &TForm1::spbtokClick, 0, 2, StyleHidden),
        ButtonRow("pnbar3", "sPsTEP", "St", "Macro Single Step", &TForm1::sPsTEPClick, 2),
        ButtonRow("pnbar3", "spFind", "Fd", "Find & Replace Text", &TForm1::FindReplace1Click),
        ButtonRow("pnbar3", "SpLock", "Lk", "Protect/Unprotect Sheet", &TForm1::SpLockClick, 0, 21),
        ButtonRow("pnbar3", "SpMacroDo", "Mc", "Execute Macro", &TForm1::SpMacroDoClick),
        ButtonRow("pnbar3", "SpQgr", "Gr", "Quick Graph", &TForm1::SpQgrClick),
        TwoWayRow("pnbar3", "spProper", "Upper/Proper", &TForm1::spProperUpclick, &TForm1::spProperDnclick),
        ButtonGroupRow("pnbar8"),
        ButtonRow("pnbar8", "spopen", "Op", "Open Worksheet", &TForm1::spopenClick),
    };
    return rows;
}

// The format bar at the left of the status bar: the style toggles, the
// typeface, size and format boxes, the two colour boxes and the size steps.
std::span<const TCommand> FormatBarCommands() {
    static constexpr TCommand rows[] = {
        ButtonGroupRow("Panel9", StyleStatus),
        ButtonRow("Panel9", "Bold", "B", "Bold", &TForm1::BoldClick, 1, 1),
        ButtonRow("Panel9", "Italic", "I", "Italic", &TForm1::BoldClick, 2, 2),
        ButtonRow("Panel9", "Under", "U", "Underline", &TForm1::BoldClick, 4, 4),
        BoxRow("Panel9", "fontbox", "Font", "Font Type", &TForm1::FontBoxChange),
        BoxRow("Panel9", "Sizebox", "Sz", "Font Size", &TForm1::SizeboxChange),
        BoxRow("Panel9", "Formatbox", "Format", "Speed Format", &TForm1::FormatBoxChange),
        BoxRow("Panel9", "clrcombo1", "B", "Background", &TForm1::clrcombo1change, TCommandKind::ColourBox),
        BoxRow("Panel9", "clrcombo2", "F", "Foreground", &TForm1::clrcombo2change, TCommandKind::ColourBox),
        TwoWayRow("Panel9", "spdbtn1", "Font Size", &TForm1::SizeUpClick, &TForm1::SizeDownClick,
                  StyleVertical | StyleRepeat),
    };
    return rows;
}

} // namespace krv
