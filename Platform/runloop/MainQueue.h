#pragma once
// The main queue: work posted from any thread and run, in posting order, on the main thread when
// it drains the queue (its run loop does so on every pass).
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::runloop {

class MainSignal;

class MainQueue {
public:
    using Task = std::function<void()>;

    // Any thread except the audio thread (posting allocates). Empty tasks are ignored.
    void post(Task task);

    // Main thread: runs the tasks that were waiting when the call began, in posting order, then
    // the callbacks of the signals raised since the last drain. Returns how many ran. Tasks they
    // post run at the next drain, as do signals raised again meanwhile.
    size_t drain();

    size_t pending() const;

private:
    friend class MainSignal;
    struct SignalState;

    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    std::vector<std::shared_ptr<SignalState>> signals_;
    std::atomic<bool> signalled_{false};
};

// The process's main queue.
MainQueue& mainQueue();

// A wake-up of the main thread that any thread may raise without locking, waiting or allocating
// (the audio thread too): the queue's next drain calls the callback once, however many raises came
// before it. Made and destroyed on any thread but the audio thread; the queue outlives it. After
// disconnect (and the destructor, which disconnects) no call begins, and a call running on another
// thread is waited for; raises are then ignored. A drain inside the callback may call it again.
class MainSignal {
public:
    using Callback = std::function<void()>;

    explicit MainSignal(Callback callback, MainQueue& queue = mainQueue());
    ~MainSignal();
    MainSignal(const MainSignal&) = delete;
    MainSignal& operator=(const MainSignal&) = delete;

    void raise();
    // Raised and not yet taken by a drain.
    bool raised() const;
    void disconnect();

private:
    MainQueue& queue_;
    std::shared_ptr<MainQueue::SignalState> state_;
};

// True on the process's main thread (the thread the process started on), where the main queue is
// drained and views live. Lock-free and allocation-free: the audio thread may ask.
bool isMainThread();

}  // namespace platform::runloop
