// Range > Erase with its prompt, and the menu bar's Copy and Move: a
// "From" prompt and a "TO" prompt, then the block copy or move.
#include "app/command_prompt.h"
#include "app/main_window.h"
#include "data/range_commands.h"
#include "engine/store/addresses.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

void MarkActiveModified() {
    if (TForm2* f = ActiveSheet())
        f->SetModified();
}

} // namespace

namespace {

void EraseDone(const std::string& answer) {
    ParseRange(answer, Form1->PromptSource);
    RangeErase(Form1->PromptSource);
    MarkActiveModified();
    Form1->RefreshActiveView();
}

// The second step of Copy and Move: the block goes to the answer's first
// corner; the selection of the start comes back.
void CopyMoveToDone(bool move, const std::string& to) {
    if (!to.empty()) {
        TRangeRec target;
        ParseRange(to, target);
        CopyMove(move, Form1->PromptSource, target);
        SetGridSelection(Form1->CommandRange);
    }
    Form1->RefreshActiveView();
}

void CopyToDone(const std::string& to) { CopyMoveToDone(false, to); }
void MoveToDone(const std::string& to) { CopyMoveToDone(true, to); }

void CopyFromDone(const std::string& from) {
    if (from.empty())
        return;
    ParseRange(from, Form1->PromptSource);
    CommandPrompt("COPY: TO Range", CopyToDone, Form1->CommandRange);
}

void MoveFromDone(const std::string& from) {
    if (from.empty())
        return;
    ParseRange(from, Form1->PromptSource);
    CommandPrompt("MOVE: TO Range", MoveToDone, Form1->CommandRange);
}

} // namespace

void TForm1::Erase1Click() {
    if (ActiveSheet())
        CommandPrompt("ERASE: Specify Range", EraseDone, GetSelection());
}

void TForm1::Copy2Click() {
    if (!ActiveSheet())
        return;
    CommandRange = GetSelection();
    CommandPrompt("COPY: From Range", CopyFromDone, CommandRange);
}

void TForm1::Move2Click() {
    if (!ActiveSheet())
        return;
    CommandRange = GetSelection();
    CommandPrompt("MOVE: From Range", MoveFromDone, CommandRange);
}

} // namespace krv
