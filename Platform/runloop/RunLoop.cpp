/*
 * Runs repeating timers from per-thread loops that hold plain pointers to them. Starting a timer
 * registers it with the current thread's loop, and stopping or destroying it takes it out again.
 * poll() drains the main queue before firing due timers, and runUntil() repeats that with short
 * sleeps until a deadline.
 */
#include "Platform/runloop/RunLoop.h"

#include <algorithm>
#include <utility>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/MainQueue.h"
#include "Platform/runloop/Sleeper.h"

namespace platform::runloop {

Timer::Timer(int intervalMs, Callback callback)
    : interval_(intervalMs < 1 ? 1 : intervalMs), callback_(std::move(callback)) {}

Timer::~Timer() { stop(); }

bool Timer::start() {
    if (loop_)
        return true;
    if (!callback_)
        return false;
    due_ = clock().nowMs() + interval_;
    RunLoop::current().add(this);
    return true;
}

bool Timer::stop() {
    if (!loop_)
        return false;
    loop_->remove(this);
    return true;
}

RunLoop& RunLoop::current() {
    thread_local RunLoop loop;
    return loop;
}

RunLoop::~RunLoop() {
    // A timer that outlives its loop becomes stopped, so its later stop() does not reach a
    // destroyed loop.
    for (Timer* t : timers_)
        t->loop_ = nullptr;
}

void RunLoop::add(Timer* t) {
    t->loop_ = this;
    // A restarted timer gets a new number and so goes behind others due at the same time.
    t->order_ = nextOrder_++;
    timers_.push_back(t);
}

void RunLoop::remove(Timer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
    t->loop_ = nullptr;
}

int64_t RunLoop::nextDueMs() const {
    int64_t due = kNever;
    for (const Timer* t : timers_)
        due = std::min(due, t->due_);
    return due;
}

int RunLoop::fireDue() { return fireDue(clock().nowMs()); }

int RunLoop::fireDue(int64_t nowMs) {
    int fired = 0;
    for (;;) {
        // Looked up afresh each time: a callback may start, stop or destroy timers.
        Timer* next = nullptr;
        for (Timer* t : timers_) {
            if (t->due_ > nowMs)
                continue;
            if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_))
                next = t;
        }
        if (!next)
            return fired;
        // With interval 25, due 25 and nowMs 80, missed is 2 and the next deadline becomes 100.
        const int64_t missed = (nowMs - next->due_) / next->interval_;
        next->due_ += (missed + 1) * next->interval_;  // strictly after nowMs
        // Rescheduling is finished by now, so nothing touches the timer once the callback runs.
        Timer::Callback cb = next->callback_;          // the callback may destroy its timer
        ++fired;
        cb();
    }
}

int RunLoop::poll() {
    const int tasks = static_cast<int>(mainQueue().drain());
    return tasks + fireDue();
}

void RunLoop::runUntil(int64_t deadlineMs) {
    constexpr int64_t kMaxWaitMs = 10;
    for (;;) {
        poll();
        const int64_t now = clock().nowMs();
        if (now >= deadlineMs)
            return;
        const int64_t wake = std::min(nextDueMs(), deadlineMs);
        // An overdue timer still sleeps 1 ms; one due in 25 ms is reached in steps of at most 10.
        sleeper().sleepMs(std::clamp<int64_t>(wake - now, 1, kMaxWaitMs));
        // Time stood still, so the deadline might never come; one last pass picks up work posted
        // during the sleep.
        if (clock().nowMs() == now) {
            poll();
            return;
        }
    }
}

}  // namespace platform::runloop
