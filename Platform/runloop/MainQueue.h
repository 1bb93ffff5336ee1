#pragma once
// The main queue: work posted from any thread and run, in posting order, on the main thread when
// it drains the queue (its run loop does so on every pass).
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::runloop {

class MainQueue {
public:
    using Task = std::function<void()>;

    // Any thread except the audio thread (posting allocates). Empty tasks are ignored.
    void post(Task task);

    // Main thread: runs the tasks that were waiting when the call began, in posting order, and
    // returns how many ran. Tasks they post run at the next drain.
    size_t drain();

    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
};

// The process's main queue.
MainQueue& mainQueue();

// True on the process's main thread (the thread the process started on), where the main queue is
// drained and views live. Lock-free and allocation-free: the audio thread may ask.
bool isMainThread();

}  // namespace platform::runloop
