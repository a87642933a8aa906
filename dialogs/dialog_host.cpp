#include "dialogs/dialog_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace krv {

namespace {

TDialogHost SilentHost;
TDialogHost* CurrentHost = &SilentHost;

void SettleFocus(QWidget* mainWindow) {
    if (!mainWindow || !mainWindow->isVisible() || !mainWindow->isEnabled())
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
    if (active && active != mainWindow && active->isVisible())
        return;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && w->isVisible() && qobject_cast<const QDialog*>(w))
            return;
    const QWidget* focus = QApplication::focusWidget();
    if (active == mainWindow && focus && mainWindow->isAncestorOf(focus) && focus->isEnabled() && focus->isVisible())
        return;
    mainWindow->activateWindow();
    DialogHost().ReturnKeys();
}

// Settles the focus one turn after a dialog hid, once whatever comes next
// (another dialog, a range prompt) has shown itself.
class TFocusReturn : public QObject {
public:
    explicit TFocusReturn(QWidget& mainWindow) : QObject(&mainWindow), mainWindow_(&mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && qobject_cast<QDialog*>(watched) &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, this, [this] { SettleFocus(mainWindow_); });
        return false;
    }

private:
    QPointer<QWidget> mainWindow_;
};

} // namespace

TDialogHost& DialogHost() { return *CurrentHost; }
void SetDialogHost(TDialogHost* host) { CurrentHost = host ? host : &SilentHost; }

void ReturnFocusWhenDialogsClose(QWidget& mainWindow) { qApp->installEventFilter(new TFocusReturn(mainWindow)); }

} // namespace krv
