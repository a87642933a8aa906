/*
 * Drives timers from a replaceable clock: the real one hands each timer to a QTimer, the fake one
 * keeps a list of due times and moves only when Advance is called. A timer remembers the clock it
 * is armed on, so stopping or destroying it reaches that clock even after another has become
 * current. Both clocks deliver through Fire.
 */
#include "platform/clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace krv {

struct TTimer::Impl {
    QTimer qt;
};

namespace {

class RealClock : public TClock {
public:
    uint32_t TickCount() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences of two counts stay right
        // across the wrap.
        return uint32_t(uint64_t(ms.count()) & 0xFFFFFFFFu);
    }

protected:
    void Arm(TTimer& t) override {
        // Connected only once, or a restarted timer would fire several times per timeout.
        if (!t.impl) {
            t.impl = std::make_unique<TTimer::Impl>();
            TTimer* self = &t;
            QObject::connect(&t.impl->qt, &QTimer::timeout, [self] { self->Fire(); });
        }
        t.impl->qt.start(std::max(0, t.Interval()));
    }
    void Disarm(TTimer& t) override {
        if (t.impl)
            t.impl->qt.stop();
    }
};

RealClock& Real() {
    static RealClock clock;
    return clock;
}

TClock* Current = nullptr;

} // namespace

TClock& Clock() { return Current ? *Current : Real(); }

void SetClock(TClock* clock) { Current = clock; }

uint32_t GetTickCount() { return Clock().TickCount(); }

TTimer::TTimer() = default;

TTimer::~TTimer() {
    if (armedOn_)
        armedOn_->Disarm(*this);
}

void TTimer::SetInterval(int ms) {
    if (ms < 0)
        ms = 0;
    // Setting the same interval leaves a running countdown alone; a new one starts it over.
    if (ms == interval_)
        return;
    interval_ = ms;
    if (enabled_ && armedOn_)
        armedOn_->Arm(*this);
}

void TTimer::SetEnabled(bool on) {
    if (on) {
        enabled_ = true;
        // Without this, a timer enabled again under another clock would stay armed on both.
        if (armedOn_ && armedOn_ != &Clock())
            armedOn_->Disarm(*this);
        armedOn_ = &Clock();
        armedOn_->Arm(*this);
    } else {
        enabled_ = false;
        if (armedOn_)
            armedOn_->Disarm(*this);
        armedOn_ = nullptr;
    }
}

void TTimer::Fire() {
    if (enabled_ && OnTimer)
        OnTimer();
}

TFakeClock::TFakeClock(uint32_t start) : now64_(start), now_(start) {
    previous_ = &Clock();
    SetClock(this);
}

TFakeClock::~TFakeClock() {
    // Timers may outlive this clock, so they must forget it; they stay unarmed until enabled
    // again.
    for (auto& e : armed_)
        e.timer->armedOn_ = nullptr;
    armed_.clear();
    SetClock(previous_ == this ? nullptr : previous_);
}

int TFakeClock::ArmedTimers() const { return int(armed_.size()); }

void TFakeClock::Arm(TTimer& t) {
    Disarm(t);
    armed_.push_back({&t, now64_ + uint64_t(t.Interval()), seq_++});
}

void TFakeClock::Disarm(TTimer& t) {
    armed_.erase(std::remove_if(armed_.begin(), armed_.end(), [&](const Entry& e) { return e.timer == &t; }),
                 armed_.end());
}

void TFakeClock::Advance(uint32_t ms) {
    const uint64_t target = now64_ + ms;
    // Zero-interval timers fire once per call, like once per loop turn.
    for (auto& e : armed_)
        if (e.timer->Interval() == 0)
            e.due = now64_;
    for (;;) {
        auto best = armed_.end();
        for (auto it = armed_.begin(); it != armed_.end(); ++it)
            if (it->due <= target && (best == armed_.end() || it->due < best->due ||
                                      (it->due == best->due && it->order < best->order)))
                best = it;
        if (best == armed_.end())
            break;
        now64_ = std::max(now64_, best->due);
        now_ = uint32_t(now64_ & 0xFFFFFFFFu);
        TTimer* t = best->timer;
        int interval = t->Interval();
        // Rescheduled before Fire, which may change the list and invalidate best. A 100 ms timer
        // armed at 0 fires at 100 and 200 during Advance(250) and is left due at 300.
        best->due = interval == 0 ? target + 1 : now64_ + uint64_t(interval);
        best->order = seq_++;
        t->Fire(); // may stop, restart or destroy timers
    }
    now64_ = target;
    now_ = uint32_t(now64_ & 0xFFFFFFFFu);
}

} // namespace krv
