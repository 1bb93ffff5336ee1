/*
 * Routes sleeps through one process-wide atomic pointer, where null stands for the system sleeper
 * built on first use.
 */
#include "Platform/runloop/Sleeper.h"

#include <chrono>
#include <thread>

#include "Platform/runloop/Clock.h"

namespace platform::runloop {

void SystemSleeper::sleepMs(int64_t ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualSleeper::ManualSleeper(ManualClock* clock, Hook hook) : clock_(clock), hook_(std::move(hook)) {}

void ManualSleeper::sleepMs(int64_t ms) {
    // A negative wait still counts as a call, but of 0 ms, so the total can't shrink.
    if (ms < 0)
        ms = 0;
    calls_.fetch_add(1);
    totalMs_.fetch_add(ms);
    if (clock_)
        clock_->skip(ms);
    // Runs after the counters and the clock have moved, so the hook sees the time at the end of
    // the wait.
    if (hook_)
        hook_(ms);
}

namespace {
SystemSleeper& systemSleeper() {
    static SystemSleeper s;
    return s;
}
std::atomic<Sleeper*> g_sleeper{nullptr};
}  // namespace

Sleeper& sleeper() {
    Sleeper* s = g_sleeper.load(std::memory_order_acquire);
    return s ? *s : systemSleeper();
}

Sleeper* setSleeper(Sleeper* s) {
    Sleeper* prev = g_sleeper.exchange(s, std::memory_order_acq_rel);
    // Not null even when the system sleeper was current, so the result can be passed back to undo
    // the change.
    return prev ? prev : &systemSleeper();
}

}  // namespace platform::runloop
