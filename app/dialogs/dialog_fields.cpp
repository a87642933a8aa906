/*
 * Gives small dialogs their shared behaviour: fields that evaluate or parse what was typed,
 * pointing at a range on the sheet, Esc handling, standard buttons, and the return of focus to the
 * main window. Two event filters on the application do the focus and Esc work, since they must see
 * events before the widgets do. Pointing hides the dialog, and the prompt's answer callback fills
 * the field and shows it again. Parse errors travel through the global CalcError.
 */
#include "app/dialogs/dialog_fields.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/main_window.h"
#include "controls/number_text.h"
#include "engine/formula/recalc.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"

namespace krv {

// Typing 2+3 leaves 5 in the field. An empty field is left empty and is not evaluated.
void EvaluateOnExit(TPEdit& field) {
    field.OnExit = [](TPEdit& f) {
        if (f.Text().empty())
            return;
        std::string s;
        const double v = EvaluateText(f.Text(), s);
        f.SetText(GeneralNumberText(v));
    };
}

// CalcError is neither cleared nor read here, unlike in FieldRangeOrEmpty; a caller that must
// notice bad text has to look at it.
TRangeRec FieldRange(const TPEdit& field, const TRangeRec& fallback) {
    if (field.Text().empty())
        return fallback;
    TRangeRec r;
    ParseRange(field.Text(), r);
    return r;
}

TRangeRec FieldRangeOrEmpty(const TPEdit& field) {
    TRangeRec range;
    // Cleared before the parse so an older error is not taken for this one, and again afterwards
    // so this one does not reach later code.
    CalcError = 0;
    ParseRange(field.Text(), range);
    if (CalcError) ClearRange(range);
    CalcError = 0;
    return range;
}

namespace {

// Gives the main window the keys if nobody else has a claim to them. The tests run from strongest
// claim to weakest: an open popup, a modal dialog, another active window, a visible dialog that is
// not active, and last a usable focus already inside the main window.
void SettleFocus() {
    if (!Form1 || !Form1->isVisible() || !Form1->isEnabled())
        return;
    if (QApplication::activePopupWidget())
        return;
    QWidget* const active = QApplication::activeWindow();
    // A question over a modal dialog closed: the dialog still waits for an
    // answer, and without a window manager nobody else gives it the keys.
    if (QWidget* const modal = QApplication::activeModalWidget()) {
        if (active != modal)
            modal->activateWindow();
        return;
    }
    if (active && active != Form1 && active->isVisible())
        return;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != Form1 && w->isVisible() && qobject_cast<const QDialog*>(w))
            return;
    const QWidget* focus = QApplication::focusWidget();
    // A focus widget that is hidden or disabled does not count, because keys sent to it would be
    // lost.
    if (active == Form1 && focus && Form1->isAncestorOf(focus) && focus->isEnabled() && focus->isVisible())
        return;
    Form1->activateWindow();
    if (Form1->Editing)
        Form1->FocusEditLine();
    else
        Form1->FocusGrid();
}

// Settles the focus one turn after a dialog hid, once whatever comes next
// (another dialog, a range prompt) has shown itself.
class TFocusReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // isWindow() leaves out dialogs embedded in another widget, whose hiding closes no window.
        // The zero timer runs once control returns to the event loop, and returning false lets the
        // hide go on as usual.
        if (e->type() == QEvent::Hide && qobject_cast<QDialog*>(watched) &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, this, &SettleFocus);
        return false;
    }
};

// Sees Esc before the dialog's controls do. A key meant for an open list
// goes to the list's own window, so it never reaches the dialog here.
class TDialogEsc : public QObject {
public:
    // The dialog is the parent, so the filter is deleted with it and the stored reference does not
    // outlive the dialog.
    TDialogEsc(QDialog& dialog, std::function<void()> esc) : QObject(&dialog), dialog_(dialog), esc_(std::move(esc)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Qt also delivers key events to window objects that are not widgets; skipping them keeps
        // the cast below valid.
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
            return false;
        // The filter sees keys for the whole application, so a key for another window must pass
        // through.
        if (static_cast<QWidget*>(watched)->window() != &dialog_)
            return false;
        esc_();
        return true;
    }

private:
    QDialog& dialog_;
    std::function<void()> esc_;
};

} // namespace

void ReturnFocusWhenDialogsClose(QWidget& mainWindow) {
    qApp->installEventFilter(new TFocusReturn(&mainWindow));
}

// The callback holds the dialog and the field by reference, so both must live until the prompt is
// answered. The saved range is copied, because the caller's variable may be gone by then.
void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& at,
                const TRangeRec& saved) {
    dialog.hide();
    PointPrompt(prompt, [&dialog, &field, saved](const std::string& answer) {
        field.SetText(answer);
        SetGridSelection(saved);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }, at);
}

void OnEscInDialog(QDialog& dialog, std::function<void()> esc) {
    qApp->installEventFilter(new TDialogEsc(dialog, std::move(esc)));
}

QPushButton* DialogButton(QWidget* parent, const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    // The button is also the connection's context, so the click function goes away with the
    // button.
    QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
    return b;
}

// Ok is created before Cancel, which puts it first in the tab order. The dialog owns the buttons
// and the column takes over the row layout.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QDialog& dialog, QBoxLayout& column, std::function<void()> ok) {
    QPushButton* okButton = DialogButton(&dialog, "&Ok", std::move(ok));
    QPushButton* cancelButton = DialogButton(&dialog, "&Cancel", [&dialog] { dialog.reject(); });
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    column.addLayout(row);
    return {okButton, cancelButton};
}

} // namespace krv
