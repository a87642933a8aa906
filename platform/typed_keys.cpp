#include "platform/typed_keys.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <deque>

namespace krv {

namespace {

using TKeyEvent = QWindowSystemInterfacePrivate::KeyEvent;

// The window the program last gave the keys to: where they go while the
// window system has given the focus to none of the program's windows.
QPointer<QWidget> LastGiven;

bool Shown(const QWidget* w) { return w && w->isVisible() && w->windowHandle(); }

// A push button pressed by its key shows itself down for a moment before it
// acts (the toolkit's animated click); the keys after it are the next
// window's. (Tool buttons are held down to show a mode.)
QPushButton* ClickUnderWay(const QWidget* holder) {
    if (!holder || QGuiApplication::mouseButtons() != Qt::NoButton)
        return nullptr;
    for (QPushButton* b : holder->findChildren<QPushButton*>())
        if (b->isDown() && b->isVisible())
            return b;
    return nullptr;
}

class TTypedKeys : public QWindowSystemEventHandler {
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override {
        if (e->type != QWindowSystemInterfacePrivate::Key)
            return QWindowSystemEventHandler::sendEvent(e);
        auto* key = static_cast<TKeyEvent*>(e);
        // The toolkit asks the focus object whether it overrides a shortcut
        // while it delivers a key: that question belongs to the key in hand.
        if (key->keyType == QEvent::ShortcutOverride)
            return QWindowSystemEventHandler::sendEvent(e);
        waiting_.push_back(*key);
        const size_t mine = ++received_;
        DeliverWaiting();
        // A key handed over at once (a test's synchronous one) tells whether it was taken.
        if (delivered_ == mine)
            e->eventAccepted = lastAccepted_;
        return true;
    }

private:
    // A key that opens a modal loop is still being handled while the loop
    // runs; the loop delivers the keys after it, in order, to the dialog.
    // Nested calls take the keys from the same queue, so the order holds.
    void DeliverWaiting() {
        while (!waiting_.empty() && !clicking_) {
            // What the keys before posted (the menu bar's Alt after "/") is theirs.
            QCoreApplication::sendPostedEvents();
            QWidget* holder = KeyboardWindow();
            // And what the window taking the keys set going as it took them.
            QCoreApplication::sendPostedEvents();
            if (QPushButton* button = ClickUnderWay(holder)) {
                WaitForClick(button);
                return;
            }
            TKeyEvent key = waiting_.front();
            waiting_.pop_front();
            // This key may open a modal loop: the keys already waiting go on
            // from inside it.
            if (!waiting_.empty())
                QTimer::singleShot(0, qApp, [this] { DeliverWaiting(); });
            const size_t number = ++delivered_;
            if (holder) {
                key.window = holder->windowHandle();
                key.flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
            }
            QGuiApplicationPrivate::processKeyEvent(&key);
            if (number == delivered_)
                lastAccepted_ = key.eventAccepted;
        }
    }

    // The keys go on once the button has acted (or is gone), from the event
    // loop, after what the click itself set going.
    void WaitForClick(QPushButton* button) {
        clicking_ = button;
        const auto goOn = [this] {
            clicking_ = nullptr;
            QTimer::singleShot(0, qApp, [this] { DeliverWaiting(); });
        };
        QObject::connect(button, &QAbstractButton::released, qApp, goOn, Qt::SingleShotConnection);
        QObject::connect(button, &QObject::destroyed, qApp, goOn, Qt::SingleShotConnection);
    }

    std::deque<TKeyEvent> waiting_;
    QPointer<QPushButton> clicking_;
    size_t received_ = 0;
    size_t delivered_ = 0;
    bool lastAccepted_ = true;
};

} // namespace

void RouteTypedKeys() {
    static TTypedKeys router;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&router);
}

QWidget* KeyboardWindow() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (QApplication::activeWindow() != modal)
            GiveKeysTo(modal);
        return modal;
    }
    QWidget* active = QApplication::activeWindow();
    if (Shown(active))
        return active;
    // The window with the keys closed before the window system moved the
    // focus: the one that opened it takes them back.
    QWidget* back = active ? active : LastGiven.data();
    while (back && !Shown(back))
        back = back->parentWidget() ? back->parentWidget()->window() : nullptr;
    if (back)
        GiveKeysTo(back);
    return back;
}

void GiveKeysTo(QWidget* window) {
    if (!window)
        return;
    window = window->window();
    LastGiven = window;
    window->activateWindow();
    QWindow* handle = window->windowHandle();
    if (handle && window->isVisible() && QGuiApplication::focusWindow() != handle)
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            handle, Qt::ActiveWindowFocusReason);
}

} // namespace krv
