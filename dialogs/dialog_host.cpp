#include "dialogs/dialog_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

// Whether the window is one of ours that the open modal dialog blocks (the
// dialog's own windows are not).
bool BlockedByModal(const QWindow* w) {
    const QWidget* const modal = QApplication::activeModalWidget();
    if (!w || !modal || !modal->isVisible())
        return false;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != w)
            continue;
        for (const QWidget* p = top; p; p = p->parentWidget())
            if (p == modal)
                return false;
        return true;
    }
    return false;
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

void ReturnFocusWhenDialogsClose(QWidget& mainWindow) {
    auto* watch = new TFocusReturn(mainWindow);
    qApp->installEventFilter(watch);
    // Without a window manager a click on a window a modal dialog blocks
    // gives that window the keys, where they go nowhere: the dialog takes them back.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch,
                     [watch, main = QPointer<QWidget>(&mainWindow)](QWindow* w) {
                         if (BlockedByModal(w))
                             QTimer::singleShot(0, watch, [main] { SettleFocus(main); });
                     });
}

} // namespace krv
