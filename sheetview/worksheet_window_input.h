#pragma once
// What the worksheet window's keys and mouse ask of the main window: the
// edit line and prompt line (an entry started by typing, F2, POINT mode,
// the range prompt) and the commands some keys start. The main window
// implements both and installs itself; without it silent stand-ins answer.
// Also the key state the window shares with the edit line and the macros.
#include <string>

namespace krv {

// The "$" flags of the reference being pointed: two bits per corner.
extern int PointAbsFlags;
// The last arrow key released in a worksheet.
extern int LastArrowKey;
// "\" and the letter or digit released while Ctrl was held; its macro runs
// when Ctrl comes up.
extern std::string PendingCtrlMacro;
// A running macro waits for a key (single step, or a command that reads one):
// the next character typed into a pane clears it and lands in WaitKeyChar.
extern bool StepPause;
extern char WaitKeyChar;

// F4: the "$" flags step 3, 2, 1, 0, 3 ... for the single reference, or
// for the second corner when a range is being pointed.
void CyclePointAbsFlags(bool range);

class TSheetEntryPort {
public:
    virtual ~TSheetEntryPort() = default;
    virtual bool IsPointing() { return false; }
    virtual void CancelPoint() {}
    // The range prompt's answer accepted or cancelled.
    virtual void AcceptPrompt() {}
    virtual void CancelPrompt() {}
    virtual void FocusPromptAnswer() {}
    // The edit panel and the edit line take typing.
    virtual bool EditLineEnabled() { return false; }
    // POINT mode ends with the pointed reference appended to the entry.
    virtual void SetPend() {}
    // f2: the cell's contents are edited rather than typed over.
    virtual void EditEnter(bool f2) {
        (void)f2;
    }
    virtual void FocusEditLine(bool caretAtEnd) {
        (void)caretAtEnd;
    }
};

class TSheetCommandPort {
public:
    virtual ~TSheetCommandPort() = default;
    // Stops a running macro.
    virtual void MacroBreak() {}
    // The next macro runs one cell at a time.
    virtual void SetMacroStepMode() {}
    virtual void UpdateLockPanels(int vk) { (void)vk; }
    // End mode and its END panel.
    virtual bool InEndMode() { return false; }
    virtual void SetEndMode(bool on) { (void)on; }
    // The GOTO prompt (gotoCell) or the MACRO prompt over the range names.
    virtual void RangeNamePrompt(bool gotoCell) { (void)gotoCell; }
    // The prompt listing the cells that refer to the cursor cell.
    virtual void LinksPrompt() {}
    virtual void ShowHelp() {}
    virtual void RecalcAllWindows() {}
    virtual void ShowGraphWindow(int flags, int interval) {
        (void)flags;
        (void)interval;
    }
    virtual void NextWindow() {}
    // Style bit 1 bold, 2 italic, 4 underline, flipped over the selection.
    virtual void SetStyleAtCursor(int bit) { (void)bit; }
    virtual void ClipCutCopy(bool cut) { (void)cut; }
    virtual void ClipPaste() {}
    virtual void EraseSelection() {}
    virtual void Undo() {}
    // The menu bar waits for a menu's letter.
    virtual void SlashMenu() {}
    virtual void PopupAtCursor() {}
    virtual void ShowProperties() {}
    // The macro at (row, col) starts from the main window's macro timer.
    virtual void StartMacroTimer(int row, int col) {
        (void)row;
        (void)col;
    }
};

TSheetEntryPort& SheetEntry();
TSheetCommandPort& SheetCommands();
// nullptr puts the silent stand-in back.
void SetSheetEntry(TSheetEntryPort* port);
void SetSheetCommands(TSheetCommandPort* port);

} // namespace krv
