#include "platform/accelerators.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcutEvent>

namespace krv {

namespace {

// The line edit that has the keys, when it is the label's buddy or lies in it.
QLineEdit* BuddyField(const QLabel& label) {
    QWidget* const buddy = label.buddy();
    QWidget* const focus = QApplication::focusWidget();
    if (!buddy || !focus || (focus != buddy && !buddy->isAncestorOf(focus)))
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit;
    auto* combo = qobject_cast<QComboBox*>(focus);
    return combo ? combo->lineEdit() : nullptr;
}

class TAccelerators : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Shortcut)
            return false;
        // A letter two controls share only moves the focus, as the toolkit does.
        if (auto* button = qobject_cast<QAbstractButton*>(watched);
            button && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
            button->click();
            return true;
        }
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            // The label gives its buddy the focus as ever; a focus that
            // stayed where it was would leave the text unselected.
            static_cast<QObject*>(label)->event(e);
            if (QLineEdit* field = BuddyField(*label))
                field->selectAll();
            return true;
        }
        return false;
    }
};

} // namespace

void TakeAcceleratorsAsTyped() { qApp->installEventFilter(new TAccelerators(qApp)); }

} // namespace krv
