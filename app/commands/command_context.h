#pragma once
// What a command of the table sees of the frame: the row's Tag, the window
// its dialogs belong to, the worksheet windows' area, the selection and the
// view, the edit line and the frame's controls by their component names. The main window
// provides it; a command needs no more of the main window.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/records.h"

class QAction;
class QLineEdit;
class QMdiArea;
class QWidget;

namespace krv {

class TCbox;
class Tclrcombo;
class TForm2;
class TSpeedButton;

class TCommandContext {
public:
    // The Tag of the item or button whose command runs.
    int CommandTag = 0;
    // The style bits of the cursor cell as the format bar shows them.
    uint8_t StyleBits = 0;

    // The owner of the windows a command opens.
    virtual QWidget* Frame() = 0;
    // Where the worksheet windows live.
    virtual QMdiArea* SheetArea() = 0;
    virtual TRangeRec GetSelection() = 0;
    virtual void RefreshActiveView() = 0;
    virtual void FocusGrid() = 0;
    virtual void UpdateStatusAtCursor() = 0;
    virtual void EnableSheetUI(bool on) = 0;
    virtual void ClearEditLine() = 0;
    // The edit line, which the function and macro lists type into.
    virtual QLineEdit* EditLine() = 0;
    // Shift is held (the frame's key preview keeps it).
    virtual bool ShiftHeld() const = 0;
    // A window for name; nullptr when the document table is full.
    virtual TForm2* NewSheetWindow(const std::string& name, bool isNew) = 0;
    // Runs the macro whose first cell is (row, col), as a Ctrl key would.
    virtual void RunMacroFrom(int row, int col) = 0;
    // The mode panel: WAIT! while a command works, READY when it is done.
    virtual void SetModeWait() = 0;
    virtual void SetModeReady() = 0;
    // Shows or hides a bar: 1 the quick-button bar, 2 the macro toolbar, 3 the status bar.
    virtual void ShowBar(int kind, bool visible) = 0;
    // The frame's controls by component name; a name not in the table stops the program.
    virtual QAction* Item(std::string_view name) const = 0;
    virtual TSpeedButton* Button(std::string_view name) const = 0;
    virtual TCbox* Box(std::string_view name) const = 0;
    virtual Tclrcombo* ColourBox(std::string_view name) const = 0;

protected:
    ~TCommandContext() = default;
};

} // namespace krv
