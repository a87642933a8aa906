/*
 * Places a popup window above its box and decides what a press outside it does. Hiding it, for
 * whatever reason, ends in OnClosed, so that handler also runs after a choice.
 */
#include "controls/drop_popup.h"

#include <QMouseEvent>

namespace krv {

TDropPopup::TDropPopup(QWidget* box) : QWidget(box, Qt::Popup | Qt::FramelessWindowHint), box_(box) {
    hide();
}

void TDropPopup::DropAbove(int width, int height) {
    const QPoint topLeft = box_ ? box_->mapToGlobal(QPoint(0, 0)) : QPoint();
    setGeometry(topLeft.x(), topLeft.y() - height, width, height);
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void TDropPopup::mousePressEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint g = e->globalPosition().toPoint();
    const bool onBox = box_ && QRect(box_->mapToGlobal(QPoint(0, 0)), box_->size()).contains(g);
    // Without this attribute Qt would replay the press to the box, which would open the list
    // again.
    setAttribute(Qt::WA_NoMouseReplay, onBox);
    hide();
}

void TDropPopup::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (OnClosed)
        OnClosed();
}

} // namespace krv
