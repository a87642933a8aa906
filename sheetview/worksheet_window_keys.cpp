// The worksheet's keyboard: the window sees every key before its panes
// (function keys, End mode, Enter and Esc of POINT mode and the range
// prompt, the Ctrl+letter macro keys); after a pane's navigation come the
// Ctrl shortcuts and Delete; a typed character starts an entry in the edit
// line, "/" opens the menu bar, and a macro waiting for a key takes it.
#include <QApplication>
#include <QKeyEvent>

#include "engine/files/settings_file.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "platform/beep.h"
#include "platform/key_queue.h"
#include "platform/text.h"
#include "sheetview/end_navigation.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {

int PointAbsFlags = 0;
int LastArrowKey = 0;
std::string PendingCtrlMacro;
bool StepPause = false;
char WaitKeyChar = 0;

namespace {

TSheetEntryPort SilentEntry;
TSheetCommandPort SilentCommands;
TSheetEntryPort* Entry = &SilentEntry;
TSheetCommandPort* Commands = &SilentCommands;

// The character as the keyboard would type it into whatever has the focus;
// never back into the pane it came from, should the focus not have moved.
void SendCharToFocus(char ch, const TGrid* from) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target == from || from->isAncestorOf(target)) return;
    const Qt::Key key = ch == '\r' ? Qt::Key_Return : Qt::Key_unknown;
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, ToQString(std::string(1, ch)));
    QCoreApplication::sendEvent(target, &e);
}

constexpr int VK_F(int n) { return VK_F1 + n - 1; }

} // namespace

TSheetEntryPort& SheetEntry() { return *Entry; }
TSheetCommandPort& SheetCommands() { return *Commands; }
void SetSheetEntry(TSheetEntryPort* port) { Entry = port ? port : &SilentEntry; }
void SetSheetCommands(TSheetCommandPort* port) { Commands = port ? port : &SilentCommands; }

void CyclePointAbsFlags(bool range) {
    // 3, 2, 1, 0, 3 ... for the single reference, or for the second corner.
    int k = (range ? PointAbsFlags >> 2 : PointAbsFlags) - 1;
    if (k < 0) k = 3;
    PointAbsFlags = range ? (PointAbsFlags & 3) | (k << 2) : k;
}

void TForm2::FormKeyDown(int& key, TShiftState shift) {
    TGrid* pane = ActivePane();
    TSheetEntryPort& entry = SheetEntry();
    TSheetCommandPort& commands = SheetCommands();
    const bool plain = (shift & ssKeys) == 0;
    switch (key) {
    case VK_CANCEL:
        commands.MacroBreak();
        key = 0;
        return;
    case VK_RETURN:
        if (entry.IsPointing()) pane->SetAnchored(false);
        if (RangePromptActive) {
            entry.AcceptPrompt();
            PointAbsFlags = 0;
            key = 0;
        }
        return;
    case VK_CONTROL:
        ctrlHeld_ = true;
        return;
    case VK_CAPITAL:
    case VK_INSERT:
    case VK_NUMLOCK:
    case VK_SCROLL:
        commands.UpdateLockPanels(key);
        return;
    case VK_ESCAPE:
        // The Esc a macro types is a key of the macro, not the user's break.
        if (!PlayingKeyEvent()) commands.MacroBreak();
        if (entry.IsPointing()) {
            entry.CancelPoint();
        } else if (RangePromptActive) {
            const TRangeRec sel = pane->GetSelection();
            if (!IsMultiCell(sel)) {
                entry.CancelPrompt();
            } else {
                // The first corner goes to the cursor, so a second Esc cancels.
                TRangeRec r = sel;
                r.col1 = int16_t(pane->CursorCol());
                r.row1 = int16_t(pane->CursorRow());
                SetGridSelection(r);
            }
        }
        key = 0;
        return;
    case VK_END:
        commands.SetEndMode(!commands.InEndMode());
        key = 0;
        return;
    case VK_HOME:
        if (!commands.InEndMode()) return;
        key = 0;
        GotoCell(LastRow, LastCol);
        commands.SetEndMode(false);
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (!commands.InEndMode()) return;
        int row = pane->CursorRow(), col = pane->CursorCol();
        EndMove(key, 0, 0, col, row, GridMaxCol, GridMaxRow);
        key = 0;
        pane->ExtendByShift(shift);
        pane->MoveTo(row, col);
        commands.SetEndMode(false);
        return;
    }
    case VK_F(3):
        key = 0;
        if (shift & ssShift) commands.SetMacroStepMode();
        commands.RangeNamePrompt(false);
        return;
    case VK_F(6):
        key = 0;
        if (shift & ssShift) {
            MessageBeep(BeepRefused);
            BeepOnMove = !BeepOnMove;
        }
        SwitchPanes();
        return;
    default:
        break;
    }
    if (!plain) return;
    switch (key) {
    case VK_F(1):
        MessageBeep(BeepRefused);
        commands.ShowHelp();
        break;
    case VK_F(2):
        EditCurrentCell();
        break;
    case VK_F(4):
        MessageBeep(BeepRefused);
        CyclePointAbsFlags(pane->Extending() && IsMultiCell(pane->GetSelection()));
        SheetServices().UpdateStatusLine(pane->CursorRow(), pane->CursorCol());
        break;
    case VK_F(5):
        commands.RangeNamePrompt(true);
        break;
    case VK_F(7):
        commands.NextWindow();
        break;
    case VK_F(8):
        if (pane->HasTitles())
            pane->ClearTitles();
        else
            pane->SetTitlesHere(3);
        break;
    case VK_F(9):
        commands.RecalcAllWindows();
        break;
    case VK_F(11):
        commands.LinksPrompt();
        break;
    case VK_F(12):
        commands.ShowGraphWindow(0, 0);
        break;
    default:
        return;
    }
    key = 0;
}

void TForm2::SwitchPanes() {
    if (split_) {
        SetActivePane(activePane_ == 1 ? 2 : 1);
        ActivePane()->FocusGrid();
        return;
    }
    // Unsplit, the hidden pane keeps a second view to flip to.
    MessageBeep(BeepRefused);
    const TGrid::TPaneView shown = Grid1->View();
    Grid1->SetView(Grid2->View());
    Grid2->SetView(shown);
    Grid1->Invalidate();
    SheetServices().UpdateStatusLine(Grid1->CursorRow(), Grid1->CursorCol());
}

void TForm2::FormKeyUp(int& key, TShiftState shift) {
    (void)shift;
    if (key >= VK_LEFT && key <= VK_DOWN) LastArrowKey = key;
    if (key == VK_CONTROL) {
        ctrlHeld_ = false;
        if (!PendingCtrlMacro.empty()) {
            const std::string name = PendingCtrlMacro;
            PendingCtrlMacro.clear();
            RunCtrlMacro(name);
            key = 0;
        }
        return;
    }
    if (ctrlHeld_ && ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))) {
        ctrlHeld_ = false;
        PendingCtrlMacro = std::string("\\") + char(key);
        key = 0;
    }
}

void TForm2::RunCtrlMacro(const std::string& name) {
    const int i = RangeNameCount ? SearchRangeName(name, 1, RangeNameCount) : 0;
    if (i <= 0) return;
    const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
    SheetCommands().StartMacroTimer(n->range.row1, n->range.col1);
}

void TForm2::Grid1keydown(TGrid* sender, int& key, TShiftState shift) {
    (void)sender;
    TSheetCommandPort& commands = SheetCommands();
    // The cells being pointed at belong to the entry in progress.
    if (SheetEntry().IsPointing()) return;
    if (ctrlHeld_) {
        if (!WinCtrl) return;
        switch (key) {
        case 'B': commands.SetStyleAtCursor(1); break;
        case 'I': commands.SetStyleAtCursor(2); break;
        case 'U': commands.SetStyleAtCursor(4); break;
        case 'C': commands.ClipCutCopy(false); break;
        case 'X': commands.ClipCutCopy(true); break;
        case 'V': commands.ClipPaste(); break;
        case 'D': commands.EraseSelection(); break;
        case 'Z': commands.Undo(); break;
        default: return;
        }
        key = 0;
        return;
    }
    if (key == VK_DELETE && (shift & ssKeys) == 0) {
        MessageBeep(BeepRefused);
        commands.EraseSelection();
        key = 0;
    }
}

void TForm2::Grid1keypress(TGrid* sender, char& ch) {
    TGrid* pane = ActivePane();
    TSheetEntryPort& entry = SheetEntry();
    const char c = ch;
    ch = 0;
    if (StepPause) {
        StepPause = false;
        WaitKeyChar = c;
        return;
    }
    if (c == '\t' || c == 27) return;
    const bool pointing = entry.IsPointing();
    if (c == '.' && pointing) {
        if (!pane->Extending()) {
            const int row = pane->CursorRow(), col = pane->CursorCol();
            pane->SetAnchor(row, col);
            pane->SetSelection(TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
            pane->SetExtending(true);
            pane->SetAnchored(true);
        }
        SheetServices().UpdateStatusLine(pane->CursorRow(), pane->CursorCol());
        return;
    }
    if (c == '/' && !pointing) {
        SheetCommands().SlashMenu();
        return;
    }
    if (RangePromptActive && c != 0 && c != '\r') {
        entry.FocusPromptAnswer();
        SendCharToFocus(c, sender);
        return;
    }
    if (uint8_t(c) < 32 && !pointing) return;
    // A Ctrl key is no typing: refused while pointing, it leaves the pointing as it was.
    if (pointing && ctrlHeld_) {
        MessageBeep(BeepRefused);
        return;
    }
    if (!entry.EditLineEnabled()) return;
    entry.SetPend();
    pane->SetAnchored(false);
    entry.EditEnter(false);
    entry.FocusEditLine(false);
    SendCharToFocus(c, sender);
}

void TForm2::EditCurrentCell() {
    // A cell whose contents the edit line may not show (protected) opens no
    // entry, as typing on it opens none.
    if (!SheetEntry().EditLineEnabled()) return;
    SheetEntry().EditEnter(true);
    SheetEntry().FocusEditLine(true);
}

} // namespace krv
