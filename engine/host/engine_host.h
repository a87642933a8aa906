#pragma once
// The one way the engine reaches the windows. The application installs its
// implementation at start-up; without one a silent host answers.
#include <string>

#include "engine/store/records.h"

namespace krv {

// A picture loaded by the windows side; 0 = none. It fits the cell's value slot.
using TBitmapHandle = uint32_t;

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
    // A modal box with an OK button telling what went through, with a reservation.
    virtual void NoticeBox(const std::string& text) { (void)text; }
    // kind: 0 the default beep, 0xFFFF clamped moves, -1 refused keys.
    virtual void Beep(int kind) { (void)kind; }
    virtual void SetBusy(bool busy) { (void)busy; }
    virtual std::string ActiveCaption() { return {}; }
    // The stored column widths or row heights of the current document are
    // about to be replaced, and have been.
    virtual void SheetSizesChanging() {}
    virtual void SheetSizesChanged() {}
    // Width of a column of the active worksheet window, in characters: the
    // stored width kept with the document, whatever the zoom.
    virtual int ColumnWidthChars(int col) { (void)col; return 9; }
    // A tone of the frequency for a time that grows with duration (macro TONE).
    virtual void Tone(int frequency, int duration) { (void)frequency; (void)duration; }
    // The zoom percent of the worksheet windows.
    virtual int ZoomPercent() { return 100; }
    // The printer's orientation: 1 landscape, 0 portrait.
    virtual int PrinterOrientation() { return 0; }
    virtual void SetPrinterOrientation(int orientation) { (void)orientation; }
    // A bitmap file loaded into a bitmap the windows side keeps; 0 when it fails.
    virtual TBitmapHandle LoadBitmapFile(const std::string& fileName) { (void)fileName; return 0; }
    virtual void FreeBitmap(TBitmapHandle bitmap) { (void)bitmap; }
    // The number of open worksheet windows (@QVIEW).
    virtual int SheetWindowCount() { return 0; }
    // The operating system's version numbers (@OSVER).
    virtual void OsVersion(int& major, int& minor) { major = 0; minor = 0; }
    // Asked now and then while formulas evaluate long: whether Ctrl+Break was
    // pressed since the last look. The user's other input waits meanwhile,
    // until BreakWatchEnded.
    virtual bool BreakPressed() { return false; }
    // The evaluations that asked BreakPressed are over.
    virtual void BreakWatchEnded() {}
};

EngineHost& Host();
// nullptr puts the silent host back.
void SetEngineHost(EngineHost* host);

} // namespace krv
