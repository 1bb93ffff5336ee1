#pragma once
// Run loops and their repeating timers. Every thread has one run loop; a timer joins the run loop
// of the thread that starts it and fires only on that thread, when the loop runs its due timers.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace platform::runloop {

class RunLoop;

// A repeating timer: the first firing is one interval after start(), then one every interval.
// Intervals below 1 ms count as 1 ms. A loop that fell behind fires a timer once and schedules
// its next firing on the next interval boundary after the current time (missed firings are
// dropped). Main-thread object: start, stop and destroy it on the thread that started it.
class Timer {
public:
    using Callback = std::function<void()>;

    Timer(int intervalMs, Callback callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Running: true at once. Otherwise joins the current thread's run loop; false when there is no
    // callback to call (the timer then stays stopped).
    bool start();
    // True when it was running.
    bool stop();

    bool isRunning() const { return loop_ != nullptr; }
    int intervalMs() const { return interval_; }
    // Time of the next firing (meaningful while running).
    int64_t nextFireMs() const { return due_; }

private:
    friend class RunLoop;
    int interval_;
    Callback callback_;
    RunLoop* loop_ = nullptr;
    int64_t due_ = 0;
    uint64_t order_ = 0;
};

class RunLoop {
public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    // The calling thread's run loop.
    static RunLoop& current();

    RunLoop() = default;
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Earliest next firing of its timers; kNever without timers.
    int64_t nextDueMs() const;
    size_t timerCount() const { return timers_.size(); }

    // Fires every timer due at the current clock time (or at nowMs), earliest first, timers due at
    // the same time in the order they were started. Returns the number of firings.
    int fireDue();
    int fireDue(int64_t nowMs);

    // One pass: drains the main queue, then fires due timers. Returns tasks + firings. Main thread.
    int poll();

    // Runs passes until the current clock reaches deadlineMs, sleeping on the current sleeper
    // between them (at most 10 ms at a time, so posted work is picked up). Ends early when a sleep
    // does not move the clock (a manual sleeper without a clock). Main thread.
    void runUntil(int64_t deadlineMs);

private:
    friend class Timer;
    void add(Timer* t);
    void remove(Timer* t);

    std::vector<Timer*> timers_;
    uint64_t nextOrder_ = 0;
};

}  // namespace platform::runloop
