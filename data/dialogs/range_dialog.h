#pragma once
// What the data dialogs share: each is made once and kept for the run, shown
// modeless while the main window is disabled, loads its fields only on the
// first activation after it was opened, and hides itself while the user
// points at a range for one of its fields.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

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

    // The range of a field's text; the empty range for an empty text.
    static TRangeRec FieldRange(const TPEdit& field);
    static void SetFieldRange(TPEdit& field, const TRangeRec& r);

protected:
    virtual void FirstActivation() = 0;
    // Remembers the field, hides the dialog and opens the range prompt at the
    // field's range (the fallback when the field is empty); picked gets the
    // answer, or the starting range when the prompt is cancelled.
    void PointAt(TPEdit& field, const std::string& prompt, const TRangeRec& fallback,
                 std::function<void(const std::string&)> picked);
    // The end of every callback: the answer in the remembered field, the
    // selection back at reselect (unless null), the dialog shown again.
    void TakeAnswer(const std::string& answer, const TRangeRec* reselect);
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
    TPEdit* Pointed = nullptr;
};

// The dialog of a slot, made on first use and kept until the main window goes.
template <class Dialog>
Dialog& KeptDialog(QPointer<Dialog>& slot, QWidget* mainForm) {
    if (!slot) {
        slot = new Dialog(mainForm);
        QObject::connect(mainForm, &QObject::destroyed, slot, [d = slot.data()] { delete d; });
    }
    return *slot;
}

// The active worksheet window shows its document modified.
void MarkActiveSheetModified();

} // namespace krv
