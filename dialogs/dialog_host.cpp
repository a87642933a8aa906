#include "dialogs/dialog_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/typed_keys.h"

namespace krv {

namespace {

TDialogHost SilentHost;
TDialogHost* CurrentHost = &SilentHost;

// A window that takes the keys: the main window, a dialog or a tool window;
// not a popup, a tooltip or the like.
bool TakesKeys(const QWidget& w) {
    if (!w.isWindow())
        return false;
    const Qt::WindowType type = w.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

void SettleFocus(QWidget* mainWindow, QWidget* opener) {
    if (!mainWindow || !mainWindow->isVisible())
        return;
    if (QApplication::activePopupWidget())
        return;
    QWidget* const active = QApplication::activeWindow();
    // A question over a modal dialog closed: the dialog still waits for an
    // answer, and without a window manager nobody else gives it the keys.
    if (QWidget* const modal = QApplication::activeModalWidget()) {
        if (active != modal)
            GiveKeysTo(modal);
        return;
    }
    if (active && active != mainWindow && active->isVisible())
        return;
    // The window that opened the one closed takes the keys back.
    if (opener && opener != mainWindow) {
        if (opener->isVisible() && opener->isEnabled()) {
            GiveKeysTo(opener);
            return;
        }
    }
    if (!mainWindow->isEnabled())
        return;
    const QWidget* focus = QApplication::focusWidget();
    if (active == mainWindow && focus && mainWindow->isAncestorOf(focus) && focus->isEnabled() && focus->isVisible())
        return;
    GiveKeysTo(mainWindow);
    DialogHost().ReturnKeys();
}

// Notes which window had the keys when another one showed, and one turn
// after that one hid, once whatever comes next (another dialog, a range
// prompt) has shown itself, settles the focus.
class TFocusReturn : public QObject {
public:
    explicit TFocusReturn(QWidget& mainWindow) : QObject(&mainWindow), mainWindow_(&mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || e->spontaneous() || !watched->isWidgetType())
            return false;
        auto* const window = static_cast<QWidget*>(watched);
        if (window == mainWindow_ || !TakesKeys(*window))
            return false;
        if (e->type() == QEvent::Show) {
            QWidget* opener = QApplication::activeWindow();
            if (!opener || opener == window)
                opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
            openers_.insert(window, opener);
        } else {
            QTimer::singleShot(0, this, [this, opener = openers_.take(window)] { SettleFocus(mainWindow_, opener); });
        }
        return false;
    }

private:
    QPointer<QWidget> mainWindow_;
    QHash<const QObject*, QPointer<QWidget>> openers_;
};

} // namespace

TDialogHost& DialogHost() { return *CurrentHost; }
void SetDialogHost(TDialogHost* host) { CurrentHost = host ? host : &SilentHost; }

void ReturnFocusWhenDialogsClose(QWidget& mainWindow) { qApp->installEventFilter(new TFocusReturn(mainWindow)); }

} // namespace krv
