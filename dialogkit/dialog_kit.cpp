#include "dialogkit/dialog_kit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "controls/number_text.h"
#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/typed_keys.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"

namespace krv {

void EvaluateOnExit(TPEdit& field) {
    field.OnExit = [](TPEdit& f) {
        if (f.Text().empty())
            return;
        std::string s;
        const double v = EvaluateText(f.Text(), s);
        f.SetText(GeneralNumberText(v));
    };
}

TRangeRec FieldRange(const TPEdit& field, const TRangeRec& fallback) {
    if (field.Text().empty())
        return fallback;
    TRangeRec r;
    ParseRange(field.Text(), r);
    return r;
}

TRangeRec FieldRangeOrEmpty(const TPEdit& field) {
    TRangeRec range;
    CalcError = 0;
    ParseRange(field.Text(), range);
    if (CalcError) ClearRange(range);
    CalcError = 0;
    return range;
}

namespace {

// Sees Esc before the dialog's controls do. A key meant for an open list
// goes to the list's own window, so it never reaches the dialog here.
class TDialogEsc : public QObject {
public:
    TDialogEsc(QDialog& dialog, std::function<void()> esc) : QObject(&dialog), dialog_(dialog), esc_(std::move(esc)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
            return false;
        if (static_cast<QWidget*>(watched)->window() != &dialog_)
            return false;
        esc_();
        return true;
    }

private:
    QDialog& dialog_;
    std::function<void()> esc_;
};

// Set on a dialog from the moment it hides to point one of its fields until
// it shows itself again.
constexpr const char* PointingProperty = "krvPointing";

void ShowBackFromPointing(QWidget& dialog) {
    dialog.setProperty(PointingProperty, false);
    dialog.show();
    dialog.raise();
    GiveKeysTo(&dialog);
}

// The first control that Tab reaches in the dialog takes the focus.
void FocusFirstField(QWidget& dialog) {
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
        if (w->window() == &dialog && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&dialog)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Watches one kept dialog's showing and hiding, and the sheet window it was
// last shown over.
class TKeptDialogWatch : public QObject {
public:
    TKeptDialogWatch(QWidget& dialog, bool closesWithSheet)
        : QObject(&dialog), dialog_(dialog), closesWithSheet_(closesWithSheet) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != &dialog_ || e->spontaneous())
            return false;
        if (e->type() == QEvent::Show) {
            // Seen before the dialog's own showEvent, so that a field the
            // dialog focuses itself wins. Qt would give back the control
            // that had the focus when the dialog closed, a button as often as not.
            if (!backFromPointing_)
                FocusFirstField(dialog_);
            backFromPointing_ = false;
            if (closesWithSheet_)
                Follow(ActiveSheet());
        } else if (e->type() == QEvent::Hide) {
            backFromPointing_ = dialog_.property(PointingProperty).toBool();
            // A dialog that opens the range prompt itself does so right after it hides.
            QTimer::singleShot(0, this, [this] {
                if (!dialog_.isVisible() && RangePromptActive)
                    backFromPointing_ = true;
            });
        }
        return false;
    }

private:
    void Follow(TForm2* sheet) {
        QObject::disconnect(gone_);
        doc_ = sheet ? sheet->Document() : nullptr;
        if (doc_)
            gone_ = connect(sheet, &QObject::destroyed, this, [this] { SheetGone(); });
    }
    // Another window on the document takes the place of the one gone; with
    // none the document has closed, and the dialog, which would act on
    // whatever sheet is left or on none, closes as well.
    void SheetGone() {
        for (TForm2* f : SheetWindows())
            if (f->Document() == doc_) {
                Follow(f);
                return;
            }
        doc_ = nullptr;
        QTimer::singleShot(0, &dialog_, [this] { dialog_.close(); });
    }

    QWidget& dialog_;
    const bool closesWithSheet_;
    bool backFromPointing_ = false;
    const TSheetDoc* doc_ = nullptr;
    QMetaObject::Connection gone_;
};

} // namespace

void WatchKeptDialog(QWidget& dialog, bool closesWithSheet) { new TKeptDialogWatch(dialog, closesWithSheet); }

void SetFieldRange(TPEdit& field, const TRangeRec& range) {
    std::string text;
    RangeTextPlain(range, text);
    field.SetText(text);
}

void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& start,
                std::function<void()> answered) {
    dialog.setProperty(PointingProperty, true);
    dialog.hide();
    QCoreApplication::processEvents();
    QPointer<QWidget> shown(&dialog);
    QPointer<TPEdit> target(&field);
    const bool opened = PointPrompt(prompt, [shown, target, answered = std::move(answered)](const std::string& answer) {
        if (target && !answer.empty())
            target->SetText(answer);
        if (!shown)
            return;
        if (answered)
            answered();
        ShowBackFromPointing(*shown);
    }, start);
    if (!opened && shown)
        ShowBackFromPointing(*shown);
}

void OnEscInDialog(QDialog& dialog, std::function<void()> esc) {
    qApp->installEventFilter(new TDialogEsc(dialog, std::move(esc)));
}

} // namespace krv
