// Ctrl+Break looked for inside a long computation: what the user typed
// meanwhile, the timers that fell due and the played keys wait for its end
// and then come in their order; Ctrl+Break itself goes no further.
#include "platform/break_watch.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/key_queue.h"
#include "platform/vkeys.h"

namespace krv {
namespace {

class KeyLog : public QWidget {
public:
    std::vector<std::string> log;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        log.push_back(e->text().toStdString() + (PlayingKeyEvent() ? " played" : ""));
    }
};

void PostKey(QObject* to, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
}

// The event loop's turns until the log holds n entries, or a bounded number of them.
void TurnUntil(const KeyLog& w, size_t n) {
    for (int turn = 0; turn < 100 && w.log.size() < n; ++turn)
        QCoreApplication::processEvents();
}

TEST(BreakWatch, HoldsInputAndTimersUntilTheEndAndTakesCtrlBreak) {
    TFakeClock clock(1000);
    KeyLog w;
    PostKey(&w, Qt::Key_A, QStringLiteral("a"));
    PostKey(&w, Qt::Key_Pause, QString(), Qt::ControlModifier);
    PostKey(&w, Qt::Key_B, QStringLiteral("b"));
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&w] { w.log.push_back("timer"); });
    timer.start(0);
    EXPECT_TRUE(LookForBreak());

    PostKey(&w, Qt::Key_C, QStringLiteral("c"));
    EXPECT_FALSE(LookForBreak()); // too soon: no look
    clock.Advance(BreakLookInterval);
    EXPECT_FALSE(LookForBreak()); // a look, without a break
    EXPECT_TRUE(w.log.empty());

    ReleaseHeldInput();
    TurnUntil(w, 4);
    std::vector<std::string> keys;
    int timers = 0;
    for (const std::string& s : w.log)
        s == "timer" ? void(++timers) : keys.push_back(s);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(timers, 1);
}

// Input that comes while the held events are being replayed goes after them.
TEST(BreakWatch, InputFromTheWindowsDuringTheReplayGoesAfterIt) {
    TFakeClock clock(5000);
    KeyLog w;
    w.show();
    QWindow* window = w.windowHandle();
    ASSERT_NE(window, nullptr);
    PostKey(&w, Qt::Key_A, QStringLiteral("a"));
    EXPECT_FALSE(LookForBreak());
    ReleaseHeldInput();
    // Reaches the window before the replayed key has been handled.
    QKeyEvent late(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    w.setFocus();
    QCoreApplication::sendEvent(window, &late);
    EXPECT_TRUE(w.log.empty());
    TurnUntil(w, 2);
    EXPECT_EQ(w.log, (std::vector<std::string>{"a", "z"}));
}

// Keys a macro plays are not delivered inside the computation either, and
// after it they are still the macro's own.
TEST(BreakWatch, PlayedKeysWaitForTheEnd) {
    TFakeClock clock(9000);
    KeyLog w;
    w.show();
    w.activateWindow();
    w.setFocus();
    QCoreApplication::processEvents();
    QueueKeyEvents({TEventMsg{WM_CHAR, 'p'}});
    EXPECT_FALSE(LookForBreak());
    EXPECT_TRUE(w.log.empty());
    ReleaseHeldInput();
    TurnUntil(w, 1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"p played"}));
}

// A message box a message opens during a look takes the keys meant for it.
TEST(BreakWatch, AModalLoopOpenedDuringALookTakesItsInput) {
    TFakeClock clock(12000);
    KeyLog w;
    QTimer::singleShot(0, &w, [&w] {
        QEventLoop modal;
        PostKey(&w, Qt::Key_M, QStringLiteral("m"));
        QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
        modal.exec();
    });
    EXPECT_FALSE(LookForBreak());
    EXPECT_EQ(w.log, (std::vector<std::string>{"m"}));
    ReleaseHeldInput();
}

} // namespace
} // namespace krv
