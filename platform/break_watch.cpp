#include "platform/break_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/vkeys.h"

namespace krv {

namespace {

// The user's input, and timers, which start work of their own (the
// keystroke playback among them).
bool HeldBack(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
    case QEvent::Timer:
        return true;
    default:
        return false;
    }
}

struct THeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

class TBreakWatch : public QObject {
public:
    using QObject::QObject;

    bool Look() {
        const uint32_t now = GetTickCount();
        if (looking_ || (looked_ && now - lastLook_ < BreakLookInterval))
            return false;
        looked_ = true;
        lastLook_ = now;
        looking_ = true;
        lookLevel_ = QThread::currentThread()->loopLevel();
        QCoreApplication::processEvents();
        looking_ = false;
        return std::exchange(broken_, false);
    }

    void Release() {
        looked_ = false;
        Replay();
    }

    // A look is handling the messages, and not from within a modal loop that
    // one of them opened: that one takes its input as always.
    bool Holding() const { return looking_ && QThread::currentThread()->loopLevel() == lookLevel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A window's own close (a dialog closing itself) is no input.
        if (!HeldBack(e->type()) || (e->type() == QEvent::Close && !watched->isWindowType()))
            return false;
        const bool replayed = replayed_.erase(e) > 0;
        if (Holding()) {
            if (e->type() == QEvent::KeyPress && TranslateKeyPress(*static_cast<QKeyEvent*>(e)).vk == VK_CANCEL) {
                broken_ = true;
                return true;
            }
            // A timer is due again at every look: once is enough.
            if (e->type() == QEvent::Timer && HoldsTimer(watched, static_cast<QTimerEvent*>(e)->timerId()))
                return true;
        } else if (replayed || marks_ == 0 || e->type() == QEvent::Timer || !watched->isWindowType()) {
            return false;
        }
        // Input from the window system while held events are replayed goes
        // after them.
        held_.push_back({watched, std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

    bool event(QEvent* e) override {
        if (e->type() != MarkType())
            return QObject::event(e);
        if (--marks_ == 0) {
            replayed_.clear(); // delivered, or dropped with their receivers
            Replay();
        }
        return true;
    }

private:
    static QEvent::Type MarkType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    // Posts the held events again, followed by a mark that tells when they
    // have all been handled.
    void Replay() {
        if (held_.empty())
            return;
        for (THeldEvent& h : std::exchange(held_, {})) {
            if (!h.receiver)
                continue;
            replayed_.insert(h.event.get());
            QCoreApplication::postEvent(h.receiver, h.event.release());
        }
        ++marks_;
        QCoreApplication::postEvent(this, new QEvent(MarkType()));
    }

    bool HoldsTimer(const QObject* receiver, int id) const {
        for (const THeldEvent& h : held_)
            if (h.receiver == receiver && h.event->type() == QEvent::Timer &&
                static_cast<const QTimerEvent*>(h.event.get())->timerId() == id)
                return true;
        return false;
    }

    bool looking_ = false;
    int lookLevel_ = 0;   // the event loop's level the look runs in
    bool looked_ = false; // since the last release
    uint32_t lastLook_ = 0;
    bool broken_ = false;
    int marks_ = 0; // replays not yet handled to their end
    std::vector<THeldEvent> held_;
    std::unordered_set<const QEvent*> replayed_; // posted again, not yet delivered
};

QPointer<TBreakWatch> Installed;

// Installed on the application at the first look, after the program's own
// filters, so that it is asked before them.
TBreakWatch* Watch() {
    if (!Installed && QCoreApplication::instance()) {
        Installed = new TBreakWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(Installed);
    }
    return Installed;
}

} // namespace

bool LookForBreak() {
    TBreakWatch* w = Watch();
    return w && w->Look();
}

void ReleaseHeldInput() {
    if (Installed)
        Installed->Release();
}

bool LookingForBreak() { return Installed && Installed->Holding(); }

} // namespace krv
