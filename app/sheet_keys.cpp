// The main window's answers to the worksheet windows' keys and mouse: the
// edit line taking a typed character or an F2 edit, the range prompt's
// answer field, End mode's panel, help, the next window, the popup menu,
// the timer of a Ctrl+letter macro.
#include <QApplication>
#include <QMdiArea>

#include "app/edit_line.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "controls/prompt_line.h"
#include "platform/clock.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

TGrid* TForm1::FocusedPane() const {
    auto* g = dynamic_cast<TGrid*>(QApplication::focusWidget());
    if (!g)
        return nullptr;
    for (QWidget* p = g->parentWidget(); p; p = p->parentWidget())
        if (dynamic_cast<TForm2*>(p))
            return g;
    return nullptr;
}

void TForm1::FocusPromptAnswer() { prompt1->FocusAnswer(); }

bool TForm1::EditLineEnabled() { return Panel2->isEnabled() && Edit1->isEnabled(); }

void TForm1::EditEnter(bool f2) {
    if (f2)
        EditMode = 1;
    EditEnter();
}

void TForm1::FocusEditLine(bool caretAtEnd) {
    FocusEditLine();
    if (caretAtEnd)
        Edit1->setCursorPosition(int(Edit1->text().size()));
}

void TForm1::ShowHelp() { ShowHelpFile(); }

void TForm1::NextWindow() { MdiArea->activateNextSubWindow(); }

void TForm1::SlashMenu() {
    char key = '/';
    SlashMenu(key);
}

void TForm1::PopupAtCursor() { krv::PopupAtCursor(this); }

// The timer that starts a Ctrl+letter macro once the key is up.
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
    RunMacroFrom(PendingMacroRow, PendingMacroCol);
}

} // namespace krv
