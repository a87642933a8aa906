/*
 * Runs a modeless dialog over a disabled main window and gives that window back whenever the
 * dialog hides. Open raises a flag and shows the dialog; the window activation that follows
 * arrives in event, and FormActivate then loads the fields once through FirstActivation and
 * disables the main window. PointAt sends the user to the grid for a field, and its answer
 * disables the main window again.
 */
#include "dialogs/range_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/typed_keys.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

void MarkActiveSheetModified() {
    if (TForm2* sheet = ActiveSheet()) sheet->SetModified();
}

TRangeDialog::TRangeDialog(QWidget* mainForm) : QDialog(nullptr), mainForm_(mainForm) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);
}

void TRangeDialog::Open() {
    // Set before show, so that the activation show brings about already finds the flag.
    activating_ = true;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        move(a.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    GiveKeysTo(this);
}

void TRangeDialog::FormActivate() {
    if (activating_) {
        activating_ = false;
        FirstActivation();
    }
    DisableMainForm();
}

void TRangeDialog::PointAt(TPEdit& field, const std::string& prompt, const TRangeRec& fallback,
                           const TRangeRec* reselect) {
    TRangeRec start = FieldRangeOrEmpty(field);
    if (start.col1 < 0) start = fallback;
    // reselect is captured as a pointer and read only when the answer comes, so the range it
    // points at must live until then.
    PointField(*this, field, prompt, start, [this, reselect] {
        if (reselect) SetGridSelection(*reselect);
        DisableMainForm();
    });
}

void TRangeDialog::DisableMainForm() {
    if (mainForm_) mainForm_->setEnabled(false);
}

void TRangeDialog::EnableMainForm() {
    if (mainForm_) mainForm_->setEnabled(true);
}

void TRangeDialog::HideAndPump() {
    hide();
    // Handles the pending events now, so the windows have caught up before the caller goes on.
    QApplication::processEvents();
}

bool TRangeDialog::event(QEvent* e) {
    // An activation still queued when the dialog hid must not take the main window away.
    if (e->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(e);
}

void TRangeDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter in a field only takes the focus away from it, and with no control
    // focused it presses no default button: only a focused Ok takes Enter.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void TRangeDialog::hideEvent(QHideEvent* e) {
    EnableMainForm();
    QDialog::hideEvent(e);
}

} // namespace krv
