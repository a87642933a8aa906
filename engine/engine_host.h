#pragma once
// The one way the engine reaches the windows. The application installs its
// implementation at start-up; without one a silent host answers.
#include <string>

#include "engine/records.h"

namespace krv {

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // The active grid's selection; the empty range when there is no grid.
    virtual TRangeRec GetSelection() { return TRangeRec{}; }
    // The active grid's cursor cell (row through all pages, column).
    virtual void GetCursor(int& row, int& col) { row = 0; col = 0; }
    // The active document's window must show it is modified.
    virtual void SheetModified() {}
    // A modal error box with an OK button.
    virtual void ErrorBox(const std::string& text) { (void)text; }
    // kind: 0 the default beep, 0xFFFF clamped moves, -1 refused keys.
    virtual void Beep(int kind) { (void)kind; }
    virtual void SetBusy(bool busy) { (void)busy; }
    virtual std::string ActiveCaption() { return {}; }
    // Width of a column of the active worksheet window, in characters.
    virtual int ColumnWidthChars(int col) { (void)col; return 9; }
    // A tone of the frequency for a time that grows with duration (macro TONE).
    virtual void Tone(int frequency, int duration) { (void)frequency; (void)duration; }
};

EngineHost& Host();
// nullptr puts the silent host back.
void SetEngineHost(EngineHost* host);

} // namespace krv
