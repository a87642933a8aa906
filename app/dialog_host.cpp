/*
 * Passes the dialogs' requests on to Form1 through one shared host object, so the dialogs need not
 * know the main window.
 */
#include "app/dialog_host.h"

#include "app/main_window.h"

namespace krv {

namespace {

class TMainDialogHost : public TDialogHost {
public:
    QWidget* Owner() override { return Form1; }

    void UpdateRecentMenu() override {
        if (Form1) Form1->UpdateRecentMenu();
    }

    // An open entry gets the keys back in the edit line; otherwise they go to the grid.
    void ReturnKeys() override {
        if (!Form1) return;
        if (Form1->Editing)
            Form1->FocusEditLine();
        else
            Form1->FocusGrid();
    }
};

} // namespace

// The host is created on the first call and lives until the program ends, so the reference stays
// valid.
TDialogHost& MainDialogHost() {
    static TMainDialogHost host;
    return host;
}

} // namespace krv
