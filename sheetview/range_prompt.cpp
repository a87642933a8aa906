#include "sheetview/range_prompt.h"

#include <QPointer>

#include "controls/prompt_line.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/beep.h"
#include "sheetview/grid.h"

namespace krv {

TPromptCallback PromptCallback;
TRangeRec PromptSavedSelection;
TRangeRec PromptRange;
bool RangePromptActive = false;
bool PromptCallOnCancel = true;

namespace {

TPromptHost SilentHost;
TPromptHost* CurrentHost = &SilentHost;

// The pane the open prompt was started on. It takes the keyboard back before
// the prompt line goes: the focus would otherwise move on to whatever comes
// next, a pane of another window, which would then become the active one.
QPointer<TGrid> PromptPane;

// The selection to put back. A pane whose block was cleared has no rows
// selected; restoring that would send the cursor to the top of the sheet,
// so the cursor cell stands in for it.
TRangeRec SelectionToRestore() {
    TRangeRec sel = GetGridSelection();
    if (sel.row1 < 0 || sel.row2 < 0) {
        if (TGrid* g = ActiveGrid()) {
            int row = 0, col = 0;
            g->GetCursor(row, col);
            sel = {int16_t(col), int16_t(row), int16_t(col), int16_t(row)};
        }
    }
    return sel;
}

} // namespace

TPromptHost& PromptHost() { return *CurrentHost; }

void SetPromptHost(TPromptHost* host) {
    TPromptHost* next = host ? host : &SilentHost;
    // A prompt open on the host that goes is dropped unanswered: its callback
    // belongs to the window going away and its line goes with it.
    if (next != CurrentHost && RangePromptActive) {
        RangePromptActive = false;
        PromptCallback = nullptr;
        PromptPane = nullptr;
    }
    CurrentHost = next;
}

bool PointPrompt(const std::string& prompt, TPromptCallback callback, const TRangeRec& range) {
    if (!ActiveGrid() && !CellTable) {
        MessageBeep(BeepDefault);
        return false;
    }
    TPromptHost& host = PromptHost();
    PromptCallback = std::move(callback);
    PromptSavedSelection = SelectionToRestore();
    PromptRange = range;
    PromptPane = ActiveGrid();
    SetGridSelection(range);
    host.EnableMainForm();
    host.EnableAllMenus(false);
    if (Tprompt* line = host.PromptLine()) {
        std::string text;
        RangeText(range, text);
        line->SetCaption(" " + prompt);
        line->SetText(text);
        line->show();
    }
    RangePromptActive = true;
    PromptCallOnCancel = true;
    host.SetMode("RANGE", RangeModeAttr);
    host.FocusGrid();
    return true;
}

TGrid* PromptGrid() { return RangePromptActive ? PromptPane.data() : nullptr; }

void EndPointPrompt(bool accept) {
    // The callback runs once per prompt, however many ways the end is asked for.
    if (!RangePromptActive)
        return;
    TPromptHost& host = PromptHost();
    Tprompt* line = host.PromptLine();
    const std::string answer = line ? line->Text() : std::string();
    host.SetModeReady();
    host.EnableAllMenus(true);
    if (PromptPane)
        PromptPane->FocusGrid();
    if (line)
        line->hide();
    RangePromptActive = false;
    SetGridSelection(PromptSavedSelection);
    // The callback may open the next prompt, which replaces PromptCallback.
    TPromptCallback callback = std::move(PromptCallback);
    PromptCallback = nullptr;
    if (!callback)
        return;
    if (accept) {
        callback(answer);
    } else if (PromptCallOnCancel) {
        std::string text;
        RangeText(PromptRange, text);
        callback(text.substr(0, PromptCancelTextMax));
    }
}

} // namespace krv
