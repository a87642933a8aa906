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

void TForm1::Erase1Click() {
    if (!ActiveSheet())
        return;
    CommandPrompt("ERASE: Specify Range", [this](const std::string& answer) {
        ParseRange(answer, PromptSource);
        RangeErase(PromptSource);
        MarkActiveModified();
        RefreshActiveView();
    }, GetSelection());
}

namespace {

void CopyOrMove(TForm1& form, bool move) {
    if (!ActiveSheet())
        return;
    form.CommandRange = form.GetSelection();
    const std::string verb = move ? "MOVE" : "COPY";
    CommandPrompt(verb + ": From Range", [&form, move, verb](const std::string& from) {
        if (from.empty())
            return;
        ParseRange(from, form.PromptSource);
        CommandPrompt(verb + ": TO Range", [&form, move](const std::string& to) {
            if (!to.empty()) {
                TRangeRec target;
                ParseRange(to, target);
                CopyMove(move, form.PromptSource, target);
                SetGridSelection(form.CommandRange);
            }
            form.RefreshActiveView();
        }, form.CommandRange);
    }, form.CommandRange);
}

} // namespace

void TForm1::Copy2Click() { CopyOrMove(*this, false); }

void TForm1::Move2Click() { CopyOrMove(*this, true); }

} // namespace krv
