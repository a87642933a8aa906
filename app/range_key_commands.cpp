// The worksheet's Ctrl keys and Delete: clipboard cut, copy and paste of the
// selection, erase, the cursor cell's style bits flipped over the selection,
// and Undo.
#include <algorithm>

#include "app/edit_line.h"
#include "app/main_window.h"
#include "data/range_commands.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "engine/files/settings_file.h"
#include "engine/store/undo.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/vkeys.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

void MarkActiveModified() {
    if (TForm2* f = ActiveSheet()) f->SetModified();
}

} // namespace

void TForm1::ClipCutCopy(bool cut) {
    if (!ActiveSheet()) return;
    ClipboardCopy(GetSelection(), cut);
    if (cut) MarkActiveModified();
}

void TForm1::ClipPaste() {
    if (!ActiveSheet()) return;
    ClipboardPaste(GetSelection());
    MarkActiveModified();
}

void TForm1::EraseSelection() {
    if (!ActiveSheet()) return;
    RangeErase(GetSelection());
    MarkActiveModified();
    Edit1->clear();
    RefreshActiveView();
}

void TForm1::UndoRedo1Click() {
    if (!ActiveSheet()) return;
    RestoreUndo(true);
    RefreshActiveView();
}

bool TForm1::SheetCtrlKey(int& key, TShiftState shift) {
    if (CtrlHeld) {
        if (!WinCtrl) return false;
        switch (key) {
        case 'B': SetStyleAtCursor(1); break;
        case 'I': SetStyleAtCursor(2); break;
        case 'U': SetStyleAtCursor(4); break;
        case 'C': ClipCutCopy(false); break;
        case 'X': ClipCutCopy(true); break;
        case 'V': ClipPaste(); break;
        case 'D': EraseSelection(); break;
        case 'Z': UndoRedo1Click(); break;
        default: return false;
        }
        key = 0;
        return true;
    }
    if (key == VK_DELETE && (shift & ssKeys) == 0) {
        MessageBeep(BeepRefused);
        EraseSelection();
        key = 0;
        return true;
    }
    return false;
}

void TForm1::SheetKeyUp(int key) {
    if (key == VK_CONTROL) {
        CtrlHeld = false;
        if (!PendingCtrlMacro.empty()) {
            const std::string name = PendingCtrlMacro;
            PendingCtrlMacro.clear();
            RunCtrlMacro(name);
        }
        return;
    }
    if (CtrlHeld && ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))) {
        CtrlHeld = false;
        PendingCtrlMacro = std::string("\\") + char(key);
    }
}

void TForm1::RunCtrlMacro(const std::string& name) {
    const int i = RangeNameCount ? SearchRangeName(name, 1, RangeNameCount) : 0;
    if (i <= 0) return;
    const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
    PendingMacroRow = n->range.row1;
    PendingMacroCol = n->range.col1;
    PendingMacroTick = GetTickCount();
    MacroTimer.Start(25);
}

void TForm1::MacroTimerTick() {
    // The macro starts once Ctrl is up and the key has had its time.
    if (CtrlHeld || GetTickCount() - PendingMacroTick < 26) return;
    MacroTimer.Stop();
    if (OnCtrlMacro) OnCtrlMacro(PendingMacroRow, PendingMacroCol);
}

} // namespace krv
