/*
 * Lets a modeless dialog and the main window take turns. Open shows the dialog, and its activation
 * loads the fields once and disables the main window. PointAt hides the dialog, and the hide event
 * enables the main window again so that the user can point in the grid; the callback then ends in
 * TakeAnswer, which reverses this.
 */
#include "data/dialogs/range_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "controls/labelled_entry.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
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
    // Set before show(), since the activation that reads it can follow at once.
    activating_ = true;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        move(a.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TRangeDialog::FormActivate() {
    if (activating_) {
        // Cleared before the fields load, so that another activation during the loading does not
        // load them again.
        activating_ = false;
        FirstActivation();
    }
    DisableMainForm();
}

TRangeRec TRangeDialog::FieldRange(const TPEdit& field) {
    TRangeRec r;
    const std::string text = field.Text();
    if (text.empty()) return r;
    // The parser reports through the global CalcError, so the caller's value is put aside and
    // restored. A text that does not parse gives the empty range, not a half-filled one.
    const uint8_t saved = CalcError;
    CalcError = 0;
    ParseRange(text, r);
    if (CalcError) r = TRangeRec{};
    CalcError = saved;
    return r;
}

void TRangeDialog::SetFieldRange(TPEdit& field, const TRangeRec& r) {
    std::string s;
    RangeTextPlain(r, s);
    field.SetText(s);
}

void TRangeDialog::PointAt(TPEdit& field, const std::string& prompt, const TRangeRec& fallback,
                           std::function<void(const std::string&)> picked) {
    TRangeRec start = FieldRange(field);
    // A negative first column marks the empty range, so a text that does not parse gets the
    // fallback just as an empty one does.
    if (start.col1 < 0) start = fallback;
    // Must be set before the prompt opens, because TakeAnswer writes the answer into this field.
    Pointed = &field;
    HideAndPump();
    PointPrompt(prompt, std::move(picked), start);
}

void TRangeDialog::TakeAnswer(const std::string& answer, const TRangeRec* reselect) {
    if (Pointed) Pointed->SetText(answer);
    if (reselect) SetGridSelection(*reselect);
    // Hiding the dialog had enabled the main window. The first-activation flag is still clear
    // here, so showing the dialog again keeps what the user typed in the other fields.
    DisableMainForm();
    show();
    raise();
    activateWindow();
}

void TRangeDialog::DisableMainForm() {
    // The pointer turns null when the main window is destroyed, which the dialog may briefly
    // outlive.
    if (mainForm_) mainForm_->setEnabled(false);
}

void TRangeDialog::EnableMainForm() {
    if (mainForm_) mainForm_->setEnabled(true);
}

void TRangeDialog::HideAndPump() {
    hide();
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
    QDialog::keyPressEvent(e);
}

void TRangeDialog::hideEvent(QHideEvent* e) {
    EnableMainForm();
    QDialog::hideEvent(e);
}

} // namespace krv
