#pragma once
// The macro interpreter: runs a macro synchronously, one cell of the sheet
// (or one text) at a time. It types the keys it meets through the keystroke
// playback and executes the commands; it processes window messages before
// every command and every cell, and while it waits, so the program stays
// responsive and Ctrl+Break can stop it.
#include <array>
#include <cstdint>
#include <string>

#include "sheetview/sheet_operations.h"

#include "engine/host/error_box.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {

// What the interpreter asks of the main window, which installs itself with
// SetMacroHost; without one a silent stand-in answers.
class TMacroHost {
public:
    virtual ~TMacroHost() = default;
    virtual void RefreshActiveView() {}
    // The main window's caption (single-step mode shows the cell there).
    virtual void ShowCaption(const std::string& text) { (void)text; }
    // The mode panel once a macro has ended: READY, unless the macro's keys
    // left an entry open, which then shows its own mode.
    virtual void ShowModeAfterMacro();
    // Cell, range, data and settings commands
    virtual void MacroUndo() {}
    // kind 1 quick buttons, 2 macro toolbar, 3 status bar.
    virtual void MacroShowBar(int kind, bool visible) { (void)kind; (void)visible; }
    // 2^power pages.
    virtual void MacroSetSheetPages(int power) { (void)power; }
    virtual void MacroShowDataForm(const TRangeRec& range) { (void)range; }

    // File and text-file commands
    // File > New, File > Save and File > Exit.
    virtual void FileNew() {}
    virtual void FileSave() {}
    virtual void FileExit() {}
    // The menu's save of the active document under name, without a dialog;
    // false when nothing was written.
    virtual bool FileSaveAs(const std::string& name) { (void)name; return false; }
    // The Save As dialog for the active document, offering name.
    virtual void FileSaveAsDialog(const std::string& name) { (void)name; }
    // Opens the worksheet file into a new window as File > Open does; false
    // when nothing was opened.
    virtual bool FileOpen(const std::string& name) { (void)name; return false; }
    // File > Close All; CloseAllMode decides what is asked.
    virtual void FileCloseAll() {}
    // The open dialog at path with the filter ("Text|*.txt"); empty when cancelled.
    virtual std::string FilePick(const std::string& path, const std::string& filter) {
        (void)path;
        (void)filter;
        return {};
    }

    // Graph and print commands
    // The graph window, shown as Graph > View shows it.
    virtual void ViewGraph() {}

    // Input, menu and sound commands
    // The main window is disabled while a macro menu is shown.
    virtual void EnableMainWindow(bool on) { (void)on; }
};
TMacroHost& MacroHost();
// nullptr puts the silent stand-in back.
void SetMacroHost(TMacroHost* host);

struct TMacroCallRec {
    int16_t row;
    int16_t col;
    int16_t pos;
};
struct TMacroForRec {
    int32_t row;
    int32_t col;
    int32_t end;
    int32_t step;
};
constexpr int MacroCallMax = 20;
constexpr int MacroForMax = 5;
// The row of a macro given as text.
constexpr int16_t MacroTextRow = -2;

extern bool MacroBreakFlag;
extern bool MacroStepMode;
// StepPause and WaitKeyChar (the interpreter waits for a key, which a pane
// or the Macro Single Step button gives) belong to the worksheet window.
// The next macro cell to load, MacroRow and MacroCol, is kept with the sheet
// operations, which move it with its cells.
// The coded line being run and its read position (from 1).
extern std::string MacroLine;
extern int MacroPos;
// Return points 1..MacroCallLevel; FOR loops 1..MacroForCount.
extern std::array<TMacroCallRec, MacroCallMax + 1> MacroCallStack;
extern int MacroCallLevel;
extern std::array<TMacroForRec, MacroForMax + 1> MacroForStack;
extern int32_t MacroForCount;
// The cell recorded by ONERROR (column -1: none).
extern int32_t MacroErrorRow, MacroErrorCol;
// Plain keys collected since the last flush.
extern std::string PendingKeys;

void RunMacroAt(int row, int col);
void RunMacroString(const std::string& text);
// Ctrl+Break: stops a running macro at once, with a beep.
void MacroBreak();
void MacroStart();
void MacroStop();
void MacroQuit();

void LoadMacroCell(int16_t& row, int16_t col);
// The next character of the running macro; 0 once it has stopped.
char MacroNextChar();
void MacroRunLoop();
void ExecMacroCommand();
// "Syntax Error:" with the address of the cell being run; stops the macro.
void MacroSyntaxError();

// Argument readers: each reads the next argument up to its end.
std::string ReadArgText();
std::string ReadArgString();
// text: what the argument left as text (a text result, or the text as
// typed when it is no formula, TRUE and FALSE); empty for a number.
double ReadArgNumber(std::string& text);
int32_t ReadArgInt();
// Into CurRange; an empty argument is the cursor cell, NUL the empty range.
void ReadArgRange();

} // namespace krv
