#pragma once
// Bounded waits for tests that hand work to another thread: a fault shows as a failed expectation
// with a message, never as a hang until the test's time limit.
#include <chrono>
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

}  // namespace tqtest
