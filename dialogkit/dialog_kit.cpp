#include "dialogkit/dialog_kit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include "controls/number_text.h"
#include "engine/formula/recalc.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "sheetview/range_prompt.h"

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

} // namespace

void SetFieldRange(TPEdit& field, const TRangeRec& range) {
    std::string text;
    RangeTextPlain(range, text);
    field.SetText(text);
}

void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& start,
                std::function<void()> answered) {
    dialog.hide();
    QCoreApplication::processEvents();
    QPointer<QWidget> shown(&dialog);
    QPointer<TPEdit> target(&field);
    PointPrompt(prompt, [shown, target, answered = std::move(answered)](const std::string& answer) {
        if (target && !answer.empty())
            target->SetText(answer);
        if (!shown)
            return;
        if (answered)
            answered();
        shown->show();
        shown->raise();
        shown->activateWindow();
    }, start);
}

void OnEscInDialog(QDialog& dialog, std::function<void()> esc) {
    qApp->installEventFilter(new TDialogEsc(dialog, std::move(esc)));
}

} // namespace krv
