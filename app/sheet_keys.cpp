// The keys of a worksheet pane that belong to the entry: a typed character
// starts an entry in the edit line, F2 edits the cell, Enter and Esc end
// POINT mode or the range prompt, "." pins the pointed range; End, then an
// arrow or Home, jumps to the edge of the filled cells. The main
// window's key preview sees them before the pane because the worksheet
// window keeps no preview of its own.
#include <QApplication>
#include <QKeyEvent>

#include "app/edit_line.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "controls/prompt_line.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/vkeys.h"
#include "sheetview/end_navigation.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

void SendChar(QWidget* target, char ch) {
    if (!target)
        return;
    const int vk = ch == '\r' ? VK_RETURN : 0;
    QKeyEvent e(QEvent::KeyPress, vk ? QtKeyFromVirtualKey(vk) : Qt::Key_unknown, Qt::NoModifier,
                ToQString(std::string(1, ch)));
    QCoreApplication::sendEvent(target, &e);
}

} // namespace

TGrid* TForm1::FocusedPane() const {
    auto* g = dynamic_cast<TGrid*>(QApplication::focusWidget());
    if (!g)
        return nullptr;
    for (QWidget* p = g->parentWidget(); p; p = p->parentWidget())
        if (dynamic_cast<TForm2*>(p))
            return g;
    return nullptr;
}

void TForm1::EditCurrentCell() {
    EditMode = 1;
    EditEnter();
    FocusEditLine();
    Edit1->setCursorPosition(int(Edit1->text().size()));
}

bool TForm1::SheetKeyDown(int& key, TShiftState shift) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return false;
    const bool plain = (shift & ssKeys) == 0;
    switch (key) {
    case VK_RETURN:
        if (Pointing)
            pane->SetAnchored(false);
        if (RangePromptActive) {
            prompt1accept();
            PointAbsFlags = 0;
            key = 0;
        }
        return true;
    case VK_ESCAPE:
        if (Pointing) {
            CancelPoint();
        } else if (Editing) {
            EditCancel();
        } else if (RangePromptActive) {
            const TRangeRec sel = pane->GetSelection();
            if (!IsMultiCell(sel)) {
                prompt1cancel();
            } else {
                // The block collapses towards the cursor before a second Esc cancels.
                TRangeRec r = sel;
                r.col1 = int16_t(pane->CursorCol());
                r.row1 = int16_t(pane->CursorRow());
                SetGridSelection(r);
            }
        }
        key = 0;
        return true;
    case VK_END:
        SetEndMode(!EndMode);
        key = 0;
        return true;
    case VK_HOME:
        if (!EndMode)
            return false;
        key = 0;
        SetEndMode(false);
        GotoCell(LastRow, LastCol);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (!EndMode)
            return false;
        int row = pane->CursorRow(), col = pane->CursorCol();
        EndMove(key, 0, 0, col, row, GridMaxCol, GridMaxRow);
        key = 0;
        SetEndMode(false);
        pane->MoveTo(row, col);
        return true;
    }
    case VK_F1:
        if (!plain)
            return false;
        key = 0;
        MessageBeep(BeepRefused);
        ShowHelpFile();
        return true;
    case VK_F1 + 1: // F2
        if (!plain)
            return false;
        key = 0;
        EditCurrentCell();
        return true;
    case VK_F1 + 8: // F9
        if (!plain)
            return false;
        key = 0;
        RecalcAllWindows();
        return true;
    default:
        return false;
    }
}

void TForm1::SheetKeyPress(char& ch) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    const char c = ch;
    if (c == '\t' || c == 27) {
        ch = 0;
        return;
    }
    if (c == '.' && Pointing) {
        ch = 0;
        if (!pane->Extending()) {
            const int row = pane->CursorRow(), col = pane->CursorCol();
            pane->SetAnchor(row, col);
            pane->SetSelection(TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
            pane->SetExtending(true);
            pane->SetAnchored(true);
        }
        UpdateStatusLine(pane->CursorRow(), pane->CursorCol());
        return;
    }
    if (c == '/' && !Pointing) {
        SlashMenu(ch);
        return;
    }
    if (RangePromptActive && c != 0 && c != '\r') {
        ch = 0;
        prompt1->FocusAnswer();
        SendChar(QApplication::focusWidget(), c);
        return;
    }
    ch = 0;
    if (uint8_t(c) < 32 && !Pointing)
        return;
    if (!Panel2->isEnabled() || !Edit1->isEnabled())
        return;
    SetPend();
    pane->SetAnchored(false);
    EditEnter();
    FocusEditLine();
    SendChar(Edit1, c);
}

} // namespace krv
