/*
 * Drives TTimer objects with a TFakeClock, which replaces the global clock while it lives, so time
 * moves only when a test calls Advance. Advance runs the timers that fall due, and their handlers
 * record the tick they see or the order they ran in. The clock is declared before the timers, so
 * it outlives them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace krv {
namespace {

TEST(FakeClock, InstallsItselfAndPutsThePreviousClockBack) {
    TClock* before = &Clock();
    {
        TFakeClock fake(1000);
        EXPECT_EQ(&Clock(), &fake);
        EXPECT_EQ(GetTickCount(), 1000u);
        fake.Advance(250);
        EXPECT_EQ(GetTickCount(), 1250u);
    }
    EXPECT_EQ(&Clock(), before);
}

TEST(FakeClock, TimersFireWhenDueAndRepeat) {
    TFakeClock fake;
    TTimer t;
    std::vector<uint32_t> at;
    t.OnTimer = [&] { at.push_back(GetTickCount()); };
    t.Start(50);
    fake.Advance(49);
    EXPECT_TRUE(at.empty());
    fake.Advance(1);
    // Goes from 50 to 170 in one call and passes two due times. The handler sees 100 and 150, not
    // 170, so the clock stands at each due time while its timer fires.
    fake.Advance(120);
    EXPECT_EQ(at, (std::vector<uint32_t>{50, 100, 150}));
}

TEST(FakeClock, AHandlerCanChangeItsIntervalOrStop) {
    TFakeClock fake;
    TTimer t;
    std::vector<uint32_t> at;
    // A repeat delay: the first wait is long, the later ones short.
    t.OnTimer = [&] {
        at.push_back(GetTickCount());
        t.SetInterval(50);
        if (at.size() == 4)
            t.Stop();
    };
    t.Start(400);
    fake.Advance(1000);
    EXPECT_EQ(at, (std::vector<uint32_t>{400, 450, 500, 550}));
    EXPECT_EQ(fake.ArmedTimers(), 0);
}

TEST(FakeClock, EnablingAgainRestartsTheWait) {
    TFakeClock fake;
    TTimer t;
    int fired = 0;
    t.OnTimer = [&] { ++fired; };
    t.Start(100);
    fake.Advance(80);
    // Enabling a running timer starts its wait afresh: at 80 the due time moves from 100 to 180.
    t.SetEnabled(true);
    fake.Advance(80);
    EXPECT_EQ(fired, 0);
    fake.Advance(20);
    EXPECT_EQ(fired, 1);
}

TEST(FakeClock, TimersFireInTimeOrderAndDestroyedOnesNever) {
    TFakeClock fake;
    std::vector<int> order;
    TTimer a, b;
    auto c = std::make_unique<TTimer>();
    a.OnTimer = [&] { order.push_back(1); a.Stop(); };
    b.OnTimer = [&] { order.push_back(2); b.Stop(); };
    c->OnTimer = [&] { order.push_back(3); };
    a.Start(30);
    b.Start(10);
    c->Start(20);
    // Destroyed while still armed, ten ticks before it was due.
    c.reset();
    fake.Advance(100);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(FakeClock, ZeroIntervalFiresOncePerAdvance) {
    TFakeClock fake;
    TTimer t;
    int fired = 0;
    t.OnTimer = [&] { ++fired; };
    t.Start(0);
    // Even an advance by nothing fires it once, and 500 ticks do not make it fire more often.
    fake.Advance(0);
    fake.Advance(500);
    EXPECT_EQ(fired, 2);
}

} // namespace
} // namespace krv
