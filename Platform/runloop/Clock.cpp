/*
 * Supplies the process with time through one replaceable clock pointer. Callers go through
 * clock(), which falls back to a function-local system clock while the pointer is null. Ticks
 * derive from whatever nowMs() returns. The manual clock also drives the calling thread's run
 * loop, so advance() moves time and fires timers together.
 */
#include "Platform/runloop/Clock.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>

#include "Platform/runloop/RunLoop.h"

namespace platform::runloop {

int64_t Clock::nowTicks() const {
    const int64_t ms = nowMs();
    // Floor division, so ticks stay monotonic across zero as well.
    const int64_t p = ms * 60;
    // Plain division would round toward zero; here -10 ms gives p = -600 and tick -1, not 0.
    return p >= 0 ? p / 1000 : -((-p + 999) / 1000);
}

int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::wallMs() const {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) * 0.001);
}

ManualClock::ManualClock(int64_t startMs, int64_t wallBaseMs) : now_(startMs), wallBase_(wallBaseMs) {}

int64_t ManualClock::nowMs() const { return now_.load(std::memory_order_acquire); }

int64_t ManualClock::wallMs() const { return wallBase_ + nowMs(); }

void ManualClock::skip(int64_t ms) {
    if (ms > 0)
        now_.fetch_add(ms, std::memory_order_acq_rel);
}

void ManualClock::advance(int64_t ms) {
    const int64_t target = nowMs() + std::max<int64_t>(ms, 0);
    RunLoop& loop = RunLoop::current();
    for (;;) {
        const int64_t due = loop.nextDueMs();
        if (due > target)
            break;
        // A timer already overdue, for instance after skip(), fires at the present time; storing
        // its deadline would turn the clock back.
        if (due > nowMs())
            now_.store(due, std::memory_order_release);
        // Every timer fired is rescheduled after the current time, so this loop ends.
        loop.fireDue(nowMs());
    }
    now_.store(target, std::memory_order_release);
}

namespace {
SystemClock& systemClock() {
    static SystemClock c;
    return c;
}
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& clock() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

Clock* setClock(Clock* c) {
    Clock* prev = g_clock.exchange(c, std::memory_order_acq_rel);
    // Never null, so passing the result back to setClock() reinstates the previous clock.
    return prev ? prev : &systemClock();
}

}  // namespace platform::runloop
