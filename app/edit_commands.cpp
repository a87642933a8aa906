// The Edit menu's clipboard, erase and undo commands (the worksheet's Ctrl
// keys and Delete run them too); Range > Erase with its prompt, and the
// menu bar's Copy and Move: a "From" prompt and a "TO" prompt, then the
// block copy or move.
#include "app/edit_commands.h"

#include "app/command_prompt.h"
#include "app/commands/command_context.h"
#include "data/range_commands.h"
#include "engine/values/addresses.h"
#include "engine/sheet/undo.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// The first range of the two-step prompts, and the selection when Copy or
// Move began.
TRangeRec PromptSource;
TRangeRec CommandRange;

void MarkActiveModified() {
    if (TForm2* f = ActiveSheet())
        f->SetModified();
}

// The second step of Copy and Move: the block goes to the answer's first
// corner; the selection of the start comes back.
void CopyMoveToDone(TCommandContext& frame, bool move, const std::string& to) {
    if (!to.empty()) {
        TRangeRec target;
        ParseRange(to, target);
        CopyMove(move, PromptSource, target);
        SetGridSelection(CommandRange);
    }
    frame.RefreshActiveView();
}

void CopyMoveFrom(TCommandContext& frame, bool move) {
    if (!ActiveSheet())
        return;
    CommandRange = frame.GetSelection();
    CommandPrompt(move ? "MOVE: From Range" : "COPY: From Range",
                  [&frame, move](const std::string& from) {
                      if (from.empty())
                          return;
                      ParseRange(from, PromptSource);
                      CommandPrompt(move ? "MOVE: TO Range" : "COPY: TO Range",
                                    [&frame, move](const std::string& to) { CopyMoveToDone(frame, move, to); },
                                    CommandRange);
                  },
                  CommandRange);
}

} // namespace

void ClipCutCopy(TCommandContext& frame, bool cut) {
    if (!ActiveSheet())
        return;
    ClipboardCopy(frame.GetSelection(), cut);
    if (cut)
        MarkActiveModified();
}

void ClipPaste(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    ClipboardPaste(frame.GetSelection());
    MarkActiveModified();
}

void EraseSelection(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    RangeErase(frame.GetSelection());
    MarkActiveModified();
    frame.ClearEditLine();
    frame.RefreshActiveView();
}

void UndoRedo1Click(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    RestoreUndo(true);
    frame.RefreshActiveView();
}

void Cut1Click(TCommandContext& frame) { ClipCutCopy(frame, true); }
void Clip1Click(TCommandContext& frame) { ClipCutCopy(frame, false); }
void Paste1Click(TCommandContext& frame) { ClipPaste(frame); }
void Delete1Click(TCommandContext& frame) { EraseSelection(frame); }
// The quick bar's cut (Tag 1) and copy (Tag 2) buttons.
void spcutClick(TCommandContext& frame) { ClipCutCopy(frame, frame.CommandTag == 1); }

void Erase1Click(TCommandContext& frame) {
    if (ActiveSheet())
        CommandPrompt("ERASE: Specify Range",
                      [&frame](const std::string& answer) {
                          ParseRange(answer, PromptSource);
                          RangeErase(PromptSource);
                          MarkActiveModified();
                          frame.RefreshActiveView();
                      },
                      frame.GetSelection());
}

void Copy2Click(TCommandContext& frame) { CopyMoveFrom(frame, false); }

void Move2Click(TCommandContext& frame) { CopyMoveFrom(frame, true); }

} // namespace krv
