#pragma once
// Bounded waits for tests that hand work to another thread: a fault shows as a failed expectation
// with a message, never as a hang until the test's time limit.
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tqtest {

// Polls `done` until it returns true or `seconds` have passed; returns whether it became true.
template <class Predicate>
bool waitUntil(Predicate done, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::yield();
    }
    return true;
}

// Seconds a race run between threads lasts at least: MORVELIN_RACE_SECONDS (scripts/test-tsan sets
// 30), else 2.
inline double raceSeconds() {
    const char* text = std::getenv("MORVELIN_RACE_SECONDS");
    const double s = text ? std::atof(text) : 0.0;
    return s > 0.0 ? s : 2.0;
}

}  // namespace tqtest
