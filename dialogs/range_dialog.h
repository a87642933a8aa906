#pragma once
// What the data dialogs share: each is made once and kept for the run, shown
// modeless while the main window is disabled, loads its fields only on the
// first activation after it was opened, and hides itself while the user
// points at a range for one of its fields.
#include <QDialog>
#include <QPointer>
#include <string>

#include "dialogkit/dialog_kit.h"
#include "engine/store/records.h"

namespace krv {

class TPEdit;

class TRangeDialog : public QDialog {
public:
    // mainForm is disabled while the dialog is up; the dialog is a window of
    // its own, so that disabling the main window leaves it usable.
    explicit TRangeDialog(QWidget* mainForm);

    // Sets the first-activation flag and shows the dialog, centred.
    void Open();
    // The activation handler: the first one after Open loads the fields.
    void FormActivate();
    bool Activating() const { return activating_; }

protected:
    virtual void FirstActivation() = 0;
    // Points the field from its range (the fallback when it has none); the
    // answer selects reselect again (unless null) and keeps the main window
    // disabled while the dialog is back.
    void PointAt(TPEdit& field, const std::string& prompt, const TRangeRec& fallback, const TRangeRec* reselect);
    void DisableMainForm();
    void EnableMainForm();
    // Hides the dialog and lets the windows catch up.
    void HideAndPump();

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Hidden by any means (Ok, Cancel, Esc, the close box, a range prompt),
    // the dialog gives the main window back.
    void hideEvent(QHideEvent* e) override;

    QPointer<QWidget> mainForm_;
    bool activating_ = false;
};

// The active worksheet window shows its document modified.
void MarkActiveSheetModified();

} // namespace krv
