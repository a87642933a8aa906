/*
 * Supplies the rows of the two button bars: the quick buttons in their groups and the format bar
 * in the status bar. BuildBarControls walks these rows in order, making a group at its row and
 * then the controls that name it as parent. Speed buttons run through RunCommand with their Tag,
 * while two-way buttons and boxes call their handlers directly. Two-way buttons and boxes must
 * also have an entry in the face or width list beside that builder.
 */
#include "app/commands/command_table.h"
#include "app/file_commands.h"

namespace krv {

// In app/file_commands.cpp and app/commands/file_menu.cpp.
void Retr1Click(TCommandContext& frame);
void PrintClick(TCommandContext& frame);
// In app/edit_commands.cpp.
void spcutClick(TCommandContext& frame);
void Paste1Click(TCommandContext& frame);
void Delete1Click(TCommandContext& frame);
// In app/speed_commands.cpp.
void SpFillClick(TCommandContext& frame);
void SpSumClick(TCommandContext& frame);
// A two-way button needs a pair of handlers: Upclick goes first in its row and serves the upper or
// left half, Dnclick the other.
void spdbtn2Upclick(TCommandContext& frame);
void spdbtn2Dnclick(TCommandContext& frame);
void spdbtn3Upclick(TCommandContext& frame);
void spdbtn3Dnclick(TCommandContext& frame);
void spdbtn4Upclick(TCommandContext& frame);
void spdbtn4Dnclick(TCommandContext& frame);
// In app/format_commands.cpp.
void SpJustify(TCommandContext& frame);
void SpLockClick(TCommandContext& frame);
void spProperUpclick(TCommandContext& frame);
void spProperDnclick(TCommandContext& frame);
void BoldClick(TCommandContext& frame);
void FontBoxChange(TCommandContext& frame);
void SizeboxChange(TCommandContext& frame);
void FormatBoxChange(TCommandContext& frame);
void clrcombo1change(TCommandContext& frame);
void clrcombo2change(TCommandContext& frame);
void SizeUpClick(TCommandContext& frame);
void SizeDownClick(TCommandContext& frame);
// In app/macro_commands.cpp.
void spbtokClick(TCommandContext& frame);
void sPsTEPClick(TCommandContext& frame);
void SpMacroDoClick(TCommandContext& frame);
// In app/graph_commands.cpp.
void SpQgrClick(TCommandContext& frame);
// In app/dialog_commands.cpp.
void spATClick(TCommandContext& frame);
void SpMcClick(TCommandContext& frame);
void SpwordClick(TCommandContext& frame);
void FindReplace1Click(TCommandContext& frame);

// The quick-button bar: its groups side by side, each with its buttons. The
// captions stand where a button has no glyph of its own.
std::span<const TCommand> QuickButtonCommands() {
    // Shared handlers tell their buttons apart by Tag: spcutClick gets 1 from spcut and 2 from
    // sppaste, and SpJustify gets 1, 3 and 2 for left, centre and right. In ButtonRow the Tag
    // comes before the group index, so the 2 of sPsTEP is a Tag, while spbtok has Tag 0 and group
    // 2. spdbtn3 passes StylePlain to replace the vertical default, which splits it into left and
    // right halves.
    static constexpr TCommand rows[] = {
        ButtonGroupRow("pnbar1"),
        ButtonRow("pnbar1", "spsave", "Sv", "Save Worksheet", Save2Click),
        ButtonRow("pnbar1", "spcut", "Ct", "Cut Text", spcutClick, 1),
        ButtonRow("pnbar1", "sppaste", "Cp", "Copy Text", spcutClick, 2),
        ButtonRow("pnbar1", "spcopyo", "Ps", "Paste Text", Paste1Click),
        ButtonRow("pnbar1", "SpERASE", "Er", "Erase Range", Delete1Click),
        ButtonRow("pnbar1", "SpFill", "Fl", "Speed Fill", SpFillClick),
        ButtonRow("pnbar1", "SpSum", "+S", "Speed @SUM", SpSumClick),
        ButtonRow("pnbar1", "spPrt", "Pr", "Print Worksheet", PrintClick),
        TwoWayRow("pnbar1", "spdbtn2", "Ins/Del Rows", spdbtn2Upclick, spdbtn2Dnclick),
        TwoWayRow("pnbar1", "spdbtn3", "INS/DEL COL", spdbtn3Upclick, spdbtn3Dnclick, StylePlain),
        TwoWayRow("pnbar1", "spdbtn4", "Ascend/Descend Sort", spdbtn4Upclick, spdbtn4Dnclick),
        ButtonGroupRow("pnbar2"),
        ButtonRow("pnbar2", "spAT", "@", "Function Pick", spATClick),
        ButtonRow("pnbar2", "SpMc", "{", "Macro Pick", SpMcClick),
        ButtonGroupRow("pnbar3"),
        ButtonRow("pnbar3", "SpLeft", "L", "Left Justify", SpJustify, 1),
        ButtonRow("pnbar3", "SpCenter", "C", "Center", SpJustify, 3),
        ButtonRow("pnbar3", "SpRight", "R", "Right Justify", SpJustify, 2),
        ButtonRow("pnbar3", "Spword", "W", "Text Processor", SpwordClick),
        ButtonRow("pnbar3", "spbtok", "Ub", "User Button", spbtokClick, 0, 2, StyleHidden),
        ButtonRow("pnbar3", "sPsTEP", "St", "Macro Single Step", sPsTEPClick, 2),
        ButtonRow("pnbar3", "spFind", "Fd", "Find & Replace Text", FindReplace1Click),
        ButtonRow("pnbar3", "SpLock", "Lk", "Protect/Unprotect Sheet", SpLockClick, 0, 21),
        ButtonRow("pnbar3", "SpMacroDo", "Mc", "Execute Macro", SpMacroDoClick),
        ButtonRow("pnbar3", "SpQgr", "Gr", "Quick Graph", SpQgrClick),
        TwoWayRow("pnbar3", "spProper", "Upper/Proper", spProperUpclick, spProperDnclick),
        ButtonGroupRow("pnbar8"),
        ButtonRow("pnbar8", "spopen", "Op", "Open Worksheet", Retr1Click),
    };
    return rows;
}

// The format bar at the left of the status bar: the style toggles, the
// typeface, size and format boxes, the two colour boxes and the size steps.
std::span<const TCommand> FormatBarCommands() {
    // StyleStatus is what sends Panel9 to the status bar pass of the builder. BoldClick serves
    // three buttons, whose Tags 1, 2 and 4 are separate bits. The colour boxes go through BoxRow
    // too, but their last argument changes the kind, so a colour control is made. spdbtn1 names
    // StyleVertical again because a style given here replaces the default instead of adding to it:
    // 32 | 64 gives 96.
    static constexpr TCommand rows[] = {
        ButtonGroupRow("Panel9", StyleStatus),
        ButtonRow("Panel9", "Bold", "B", "Bold", BoldClick, 1, 1),
        ButtonRow("Panel9", "Italic", "I", "Italic", BoldClick, 2, 2),
        ButtonRow("Panel9", "Under", "U", "Underline", BoldClick, 4, 4),
        BoxRow("Panel9", "fontbox", "Font", "Font Type", FontBoxChange),
        BoxRow("Panel9", "Sizebox", "Sz", "Font Size", SizeboxChange),
        BoxRow("Panel9", "Formatbox", "Format", "Speed Format", FormatBoxChange),
        BoxRow("Panel9", "clrcombo1", "B", "Background", clrcombo1change, TCommandKind::ColourBox),
        BoxRow("Panel9", "clrcombo2", "F", "Foreground", clrcombo2change, TCommandKind::ColourBox),
        TwoWayRow("Panel9", "spdbtn1", "Font Size", SizeUpClick, SizeDownClick,
                  StyleVertical | StyleRepeat),
    };
    return rows;
}

} // namespace krv
