#pragma once
// What the worksheet windows ask of the main window. The main window
// implements it and installs itself with SetSheetServices; without one a
// silent stand-in answers (and never lets a modified sheet go unsaved).
#include <string>

namespace krv {

class TForm2;

enum class TSaveAnswer { Yes, No, Cancel };

class TSheetServices {
public:
    virtual ~TSheetServices() = default;
    // The Yes/No/Cancel question before a modified document's last window closes.
    virtual TSaveAnswer ConfirmSave(const std::string& text) {
        (void)text;
        return TSaveAnswer::Cancel;
    }
    // File > Save As for the form's document, which is current meanwhile;
    // true only when the file was written.
    virtual bool SaveAs(TForm2& form) {
        (void)form;
        return false;
    }
    virtual void UpdateStatusLine(int row, int col) {
        (void)row;
        (void)col;
    }
    // The recalculation panel shows the active settings' mode.
    virtual void ShowRecalcMode() {}
    // The protection button shows the sheet's protection flag.
    virtual void ShowProtection(bool on) { (void)on; }
    // The worksheet controls on or off (off when the last window closes).
    virtual void EnableSheetUI(bool on) { (void)on; }
    // A press on a pane while an entry is open: on the cells the entry may
    // start pointing, otherwise it is stored first. False when it stays open
    // on its own cell, so that the press must not move the cursor.
    virtual bool EndEntryForPress(bool onCells) {
        (void)onCells;
        return true;
    }
    // The progress gauge of a long operation; done 0 hides it.
    virtual void ShowProgress(int done, int total) {
        (void)done;
        (void)total;
    }
};

TSheetServices& SheetServices();
// nullptr puts the silent stand-in back.
void SetSheetServices(TSheetServices* services);

} // namespace krv
