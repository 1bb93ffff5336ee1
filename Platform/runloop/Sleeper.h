#pragma once
// Sleeps of the current thread. The process uses one current sleeper, which tests replace with a
// ManualSleeper so that waits in 1 ms steps cost no wall-clock time.
#include <atomic>
#include <cstdint>
#include <functional>

namespace platform::runloop {

class ManualClock;

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Sleeps ms milliseconds; 0 or less returns at once.
    virtual void sleepMs(int64_t ms) = 0;
};

class SystemSleeper : public Sleeper {
public:
    void sleepMs(int64_t ms) override;
};

// Returns at once. Counts calls and milliseconds, moves a linked ManualClock forward (without
// firing timers) and calls an optional hook, through which a test lets the awaited event happen.
class ManualSleeper : public Sleeper {
public:
    using Hook = std::function<void(int64_t ms)>;

    explicit ManualSleeper(ManualClock* clock = nullptr, Hook hook = {});

    void sleepMs(int64_t ms) override;

    int64_t calls() const { return calls_.load(); }
    int64_t totalMs() const { return totalMs_.load(); }

private:
    ManualClock* clock_;
    Hook hook_;
    std::atomic<int64_t> calls_{0};
    std::atomic<int64_t> totalMs_{0};
};

// The current sleeper of the process; setSleeper(nullptr) restores the system sleeper. Returns
// the previous sleeper.
Sleeper& sleeper();
Sleeper* setSleeper(Sleeper* s);

// Sleeps on the current sleeper.
inline void sleepMs(int64_t ms) { sleeper().sleepMs(ms); }

}  // namespace platform::runloop
