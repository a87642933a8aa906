#pragma once
// Time: a millisecond tick count and window-style timers, both behind an
// injectable clock so that repeat delays and waits are tested without sleeping.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace krv {

class TTimer;

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since some fixed moment; wraps like a 32-bit tick count.
    virtual uint32_t TickCount() = 0;

protected:
    friend class TTimer;
    // Start (or restart) the timer with its interval; stop it.
    virtual void Arm(TTimer& t) = 0;
    virtual void Disarm(TTimer& t) = 0;
};

// The clock in use; SetClock(nullptr) puts the real one back.
TClock& Clock();
void SetClock(TClock* clock);
uint32_t GetTickCount();

// A repeating timer on the user-interface thread. Setting the interval or
// enabling restarts the wait. Interval 0 fires once per event-loop turn.
class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void Start(int ms) { SetInterval(ms); SetEnabled(true); }
    void Stop() { SetEnabled(false); }

    std::function<void()> OnTimer;

    // For clock implementations.
    void Fire();
    struct Impl;
    std::unique_ptr<Impl> impl;

private:
    friend class TFakeClock;
    int interval_ = 1000;
    bool enabled_ = false;
    TClock* armedOn_ = nullptr;
};

// A clock that only moves when told. Constructing one installs it, destroying
// it puts the previous clock back.
class TFakeClock : public TClock {
public:
    explicit TFakeClock(uint32_t start = 0);
    ~TFakeClock() override;

    uint32_t TickCount() override { return now_; }
    // Moves time on, firing every timer that falls due on the way, in order.
    void Advance(uint32_t ms);
    int ArmedTimers() const;

protected:
    void Arm(TTimer& t) override;
    void Disarm(TTimer& t) override;

private:
    struct Entry {
        TTimer* timer;
        uint64_t due;
        uint64_t order;
    };
    uint64_t now64_ = 0;
    uint32_t now_ = 0;
    uint64_t seq_ = 0;
    std::vector<Entry> armed_;
    TClock* previous_ = nullptr;
};

} // namespace krv
