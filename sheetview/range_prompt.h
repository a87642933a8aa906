#pragma once
// The range prompt: a command or dialog asks for a range on the main
// window's prompt line while the user points at cells in the active pane or
// types an address or a range name. The answer comes back through a callback.
#include <functional>
#include <string>

#include "engine/store/records.h"

namespace krv {

class TGrid;
class Tprompt;

// Called once when the prompt ends, with the answer text.
using TPromptCallback = std::function<void(const std::string& answer)>;

// What the range prompt needs of the main window, which installs itself with
// SetPromptHost. Without one a silent host answers.
class TPromptHost {
public:
    virtual ~TPromptHost() = default;
    // The main window's prompt line (prompt1); nullptr when there is none.
    virtual Tprompt* PromptLine() { return nullptr; }
    // The main window itself is enabled (a dialog that hid itself may have
    // left it disabled).
    virtual void EnableMainForm() {}
    // The menus and the tool bars on or off.
    virtual void EnableAllMenus(bool on) { (void)on; }
    // The mode panel: attr's high nibble the panel colour, low nibble the text
    // colour, both Palette16 indexes.
    virtual void SetMode(const std::string& text, int attr) { (void)text; (void)attr; }
    virtual void SetModeReady() {}
    // The active pane takes the focus.
    virtual void FocusGrid() {}
};

TPromptHost& PromptHost();
// nullptr puts the silent host back. A prompt still open on the old host is
// dropped without calling its callback.
void SetPromptHost(TPromptHost* host);

constexpr int RangeModeAttr = 0xB1;
// The longest starting-range text a cancelled prompt hands back.
constexpr size_t PromptCancelTextMax = 20;

extern TPromptCallback PromptCallback;
// The active pane's selection before the prompt, put back when it ends.
extern TRangeRec PromptSavedSelection;
// The starting range.
extern TRangeRec PromptRange;
extern bool RangePromptActive;
// Cleared by a caller right after PointPrompt when a cancel should call nothing.
extern bool PromptCallOnCancel;

// Opens the prompt with the question prompt, selecting range in the active
// pane. With no sheet at all (no pane and no document) there is nothing to
// point at: it beeps and opens nothing, and false says so.
bool PointPrompt(const std::string& prompt, TPromptCallback callback, const TRangeRec& range);
// Closes the open prompt and calls its callback: with the prompt line's text
// on accept; on cancel with the starting range's text while
// PromptCallOnCancel is set. Nothing when no prompt is open.
void EndPointPrompt(bool accept);
// The pane the open prompt points in; null when none is open.
TGrid* PromptGrid();

} // namespace krv
