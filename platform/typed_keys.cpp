#include "platform/typed_keys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/break_watch.h"

namespace krv {

namespace {

using TKeyEvent = QWindowSystemInterfacePrivate::KeyEvent;

// The window the program asked the window system to give the keys to. The
// keys read before the window system gave it the focus were sent to the
// window that had it; those read after went to it anyway.
QPointer<QWidget> Asked;
constexpr size_t NotYet = SIZE_MAX;
// The number of keys read when the window asked for got the focus.
size_t AskedFocusedAfter = NotYet;

void ForgetAsked() {
    Asked = nullptr;
    AskedFocusedAfter = NotYet;
}

bool Shown(const QWidget* w) { return w && w->isVisible() && w->windowHandle(); }

QWidget* WidgetOf(const QWindow* window) {
    if (!window)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool Blocked(QWindow* window) { return window && QGuiApplicationPrivate::instance()->isWindowBlocked(window); }

// Where a key the window system sent to `addressed` goes, now that the keys
// before it have been handled; `number` counts the keys read.
QWidget* Holder(QWindow* addressed, size_t number) {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!addressed || Blocked(addressed)))
        return modal;
    if (Shown(Asked) && number <= AskedFocusedAfter)
        return Asked;
    // The window with the keys closed before the window system moved the
    // focus: the one it was shown over takes them.
    QWidget* w = addressed ? WidgetOf(addressed) : QApplication::activeWindow();
    while (w && !Shown(w))
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

// A push button pressed by its key shows itself down for a moment before it
// acts (the toolkit's animated click): the keys after it are the next
// window's. (Tool buttons are held down to show a mode.)
QPushButton* ClickUnderWay(const QWidget* holder) {
    if (!holder || QGuiApplication::mouseButtons() != Qt::NoButton)
        return nullptr;
    for (QPushButton* b : holder->findChildren<QPushButton*>())
        if (b->isDown() && b->isVisible())
            return b;
    return nullptr;
}

// The window manager's "are you there" ping, answered by the toolkit as it
// reads it, is answered here only once the input read before it has been
// handled: a program with keys still to take is not idle. (Input stays in
// the window-system queue and in the keys' queue until it is handled.)
class TPingAfterInput : public QAbstractNativeEventFilter {
public:
    explicit TPingAfterInput(std::function<bool()> busy) : busy_(std::move(busy)) {
        retry_.setInterval(1);
        QObject::connect(&retry_, &QTimer::timeout, [this] { SendDeferred(); });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->format != 32 || m->data.data32[0] != PingAtom() || !busy_())
            return false;
        deferred_.push_back(*m);
        retry_.start();
        return true;
    }

private:
    static xcb_atom_t PingAtom() {
        static const xcb_atom_t atom = [] {
            xcb_connection_t* c = Connection();
            if (!c)
                return xcb_atom_t(XCB_ATOM_NONE);
            static const char name[] = "_NET_WM_PING";
            xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return a;
        }();
        return atom;
    }
    // Sent back to the window it was for, the ping comes in again behind
    // what is read by then.
    void SendDeferred() {
        if (busy_())
            return;
        retry_.stop();
        xcb_connection_t* c = Connection();
        for (const xcb_client_message_event_t& m : deferred_)
            if (c)
                xcb_send_event(c, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        deferred_.clear();
        if (c)
            xcb_flush(c);
    }

    std::function<bool()> busy_;
    std::vector<xcb_client_message_event_t> deferred_;
    QTimer retry_;
};

class TTypedKeys : public QWindowSystemEventHandler {
public:
    // Keys wait to be handled, in the toolkit's queue or in this one.
    bool InputWaiting() const {
        return !waiting_.empty() || QWindowSystemInterfacePrivate::windowSystemEventsQueued() > 0;
    }

    TTypedKeys() {
        next_.setSingleShot(true);
        next_.setInterval(0);
        QObject::connect(&next_, &QTimer::timeout, [this] { DeliverNext(); });
        // Looked at while keys wait for a window: what is shown, pressed or
        // given the focus changes without a key.
        waitingFor_.setInterval(20);
        QObject::connect(&waitingFor_, &QTimer::timeout, [this] { DeliverNext(); });
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [this](QWindow* now) {
            if (now && Asked && Asked->windowHandle() == now && AskedFocusedAfter == NotYet)
                AskedFocusedAfter = received_;
            if (now && neverFocused_ && neverFocused_->windowHandle() == now)
                neverFocused_ = nullptr;
            if (!waiting_.empty() && now)
                next_.start();
        });
    }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* e) override {
        if (e->type == QWindowSystemInterfacePrivate::Mouse) {
            // A click picks the window the keys go to itself.
            if (static_cast<QWindowSystemInterfacePrivate::MouseEvent*>(e)->buttonType == QEvent::MouseButtonPress)
                ForgetAsked();
            return QWindowSystemEventHandler::sendEvent(e);
        }
        if (e->type != QWindowSystemInterfacePrivate::Key)
            return QWindowSystemEventHandler::sendEvent(e);
        auto* key = static_cast<TKeyEvent*>(e);
        // The toolkit asks the focus object whether it overrides a shortcut
        // while it delivers a key: that question belongs to the key in hand.
        if (key->keyType == QEvent::ShortcutOverride)
            return QWindowSystemEventHandler::sendEvent(e);
        const size_t mine = ++received_;
        waiting_.push_back({mine, *key});
        // Inside a key's own handling (a dialog it opened) the keys go on
        // from the event loop, one a turn, so that a key closing the dialog
        // lets the command that opened it finish before the next key.
        // A look for Ctrl+Break during a long computation takes every key as
        // it comes: it stops on that one and holds the others back in order.
        if (LookingForBreak()) {
            while (DeliverNext()) {
            }
        } else if (handling_ == 0) {
            DeliverNext();
        } else {
            next_.start();
        }
        // A key handed over at once (a test's synchronous one) tells whether it was taken.
        if (delivered_ == mine)
            e->eventAccepted = lastAccepted_;
        return true;
    }

private:
    // Hands on the first key waiting, if it can go now.
    bool DeliverNext() {
        if (waiting_.empty()) {
            waitingFor_.stop();
            return false;
        }
        // If what runs next opens a modal loop, the keys go on inside it.
        next_.start();
        // What the keys before posted is theirs (the menu bar's Alt after "/").
        QCoreApplication::sendPostedEvents();
        if (waiting_.empty())
            return false;
        const auto& [number, front] = waiting_.front();
        QWindow* addressed = (front.flags & QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow)
                                 ? QGuiApplication::focusWindow()
                                 : front.window.data();
        QWidget* holder = Holder(addressed, number);
        if (!ReadyFor(holder, addressed)) {
            next_.stop();
            return false;
        }
        waitingFor_.stop();
        TKeyEvent key = front;
        delivered_ = number;
        waiting_.pop_front();
        if (waiting_.empty())
            next_.stop();
        // The keys read before the window asked for had the focus are all on their way.
        if (delivered_ >= AskedFocusedAfter)
            ForgetAsked();
        if (holder && holder != QApplication::activePopupWidget()) {
            key.window = holder->windowHandle();
            key.flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
        }
        const size_t mine = delivered_;
        ++handling_;
        QGuiApplicationPrivate::processKeyEvent(&key);
        --handling_;
        if (mine == delivered_)
            lastAccepted_ = key.eventAccepted;
        return true;
    }

    // A key goes to a window only once that window has the focus, so that it
    // reads the key as the active window (its Alt letters among them); the
    // focus is asked for, and a window that does not get it within a second
    // takes the keys as it is.
    bool ReadyFor(QWidget* holder, QWindow* addressed) {
        if (!holder || holder == QApplication::activePopupWidget()) {
            since_.invalidate();
            return true;
        }
        QWindow* handle = holder->windowHandle();
        const bool clicking = ClickUnderWay(holder) != nullptr;
        // On X the toolkit must have taken in the focus change too: a key
        // handled before it would be undone by the window's activation.
        const bool focused = handle == QGuiApplication::focusWindow() || holder == neverFocused_ ||
                             (handle == addressed && !Connection());
        if (!clicking && focused) {
            since_.invalidate();
            return true;
        }
        if (!since_.isValid()) {
            since_.start();
            if (!focused)
                holder->activateWindow();
        } else if (since_.elapsed() > 1000) {
            // Not waited for again until it has had the focus.
            if (!focused)
                neverFocused_ = holder;
            since_.invalidate();
            return true;
        }
        waitingFor_.start();
        return false;
    }

    std::deque<std::pair<size_t, TKeyEvent>> waiting_; // with the number of each as read
    QTimer next_;
    QTimer waitingFor_;
    QElapsedTimer since_;
    QPointer<QWidget> neverFocused_; // a window that did not get the focus asked for
    int handling_ = 0;
    size_t received_ = 0;
    size_t delivered_ = 0;
    bool lastAccepted_ = true;
};

} // namespace

void RouteTypedKeys() {
    static TTypedKeys router;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&router);
    static TPingAfterInput ping([] { return router.InputWaiting(); });
    qApp->installNativeEventFilter(&ping);
}

void GiveKeysTo(QWidget* window) {
    if (!window)
        return;
    window = window->window();
    window->activateWindow();
    if (window->isVisible() && window->windowHandle() != QGuiApplication::focusWindow()) {
        Asked = window;
        AskedFocusedAfter = NotYet;
    }
}

} // namespace krv
