#pragma once
// Clocks: a monotonic millisecond clock (with ticks of 1/60 s derived from it) and the wall-clock
// time of day. The process uses one current clock, which tests replace with a ManualClock.
#include <atomic>
#include <cstdint>

namespace platform::runloop {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; never goes backwards.
    virtual int64_t nowMs() const = 0;
    // Wall-clock time of day in milliseconds since 1970 (follows changes of the system clock).
    virtual int64_t wallMs() const = 0;
    // Ticks of 1/60 s on the monotonic time line.
    int64_t nowTicks() const;
};

// The system's steady clock and time of day.
class SystemClock : public Clock {
public:
    int64_t nowMs() const override;
    int64_t wallMs() const override;
};

// Time that moves only when told to. advance() runs the timers of the calling thread's run loop
// at every deadline it passes, in order, so a 25 ms timer fires exactly 4 times in 100 ms.
class ManualClock : public Clock {
public:
    static constexpr int64_t kDefaultWallBaseMs = 1767225600000;  // 2026-01-01 00:00:00 UTC

    explicit ManualClock(int64_t startMs = 0, int64_t wallBaseMs = kDefaultWallBaseMs);

    int64_t nowMs() const override;
    int64_t wallMs() const override;  // wall base + nowMs()

    // Moves time forward by ms (negative values count as 0), firing due timers on the way.
    void advance(int64_t ms);
    // Moves time forward without firing anything (time passing while the thread sleeps).
    void skip(int64_t ms);

private:
    std::atomic<int64_t> now_;
    int64_t wallBase_;
};

// The current clock of the process. setClock(nullptr) restores the system clock; the clock set
// must outlive its use. Returns the previous clock.
Clock& clock();
Clock* setClock(Clock* c);

// Shorthands on the current clock.
inline int64_t nowMs() { return clock().nowMs(); }
inline int64_t nowTicks() { return clock().nowTicks(); }
inline int64_t wallMs() { return clock().wallMs(); }

}  // namespace platform::runloop
