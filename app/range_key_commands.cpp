// What the worksheet's Ctrl keys and Delete do: clipboard cut, copy and
// paste of the selection, erase, the cursor cell's style bits flipped over
// the selection, Undo; and the timer that starts a Ctrl+letter macro.
#include <algorithm>

#include "app/edit_line.h"
#include "app/main_window.h"
#include "data/range_commands.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/undo.h"
#include "platform/clock.h"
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

void TForm1::SetStyleAtCursor(int bit) {
    TGrid* pane = ActiveGrid();
    if (!pane) return;
    const TRangeRec sel = GetSelection();
    const PoolRef at = GetCell(pane->CursorRow(), pane->CursorCol());
    if (!at || !IsValidRange(sel)) return;
    const uint8_t style = uint8_t(Cell(at)->style ^ bit);
    for (int r = std::min(sel.row1, sel.row2); r <= std::max(sel.row1, sel.row2); ++r)
        for (int c = std::min(sel.col1, sel.col2); c <= std::max(sel.col1, sel.col2); ++c)
            if (PoolRef p = GetCell(r, c)) Cell(p)->style = style;
    CalcError = 0;
    MarkActiveModified();
    RefreshActiveView();
}

void TForm1::UndoRedo1Click() {
    if (!ActiveSheet()) return;
    RestoreUndo(true);
    RefreshActiveView();
}

void TForm1::StartMacroTimer(int row, int col) {
    PendingMacroRow = row;
    PendingMacroCol = col;
    PendingMacroTick = GetTickCount();
    MacroTimer.Start(25);
}

void TForm1::MacroTimerTick() {
    // Ctrl is up already (the macro is pending from its release); the key has its time.
    if (GetTickCount() - PendingMacroTick < 26) return;
    MacroTimer.Stop();
    if (OnCtrlMacro) OnCtrlMacro(PendingMacroRow, PendingMacroCol);
}

} // namespace krv
