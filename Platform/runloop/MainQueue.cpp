/*
 * Carries work to the thread that drains the queue, by two routes. Posted tasks wait in a list
 * under a mutex, while a signal only sets atomic flags that a later drain turns into one callback.
 * drain() collects its work under the mutex and runs it after release, so tasks and callbacks can
 * use the queue themselves.
 */
#include "Platform/runloop/MainQueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace platform::runloop {

void MainQueue::post(Task task) {
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
}

// Shared by the signal, the queue and a running drain, so it stays alive when the signal is
// destroyed before its turn.
struct MainQueue::SignalState {
    std::atomic<bool> raised{false};
    // Held while the callback runs (a drain inside it may call it again) and while the signal is
    // taken off.
    std::recursive_mutex callMutex;
    bool attached = true;
    MainSignal::Callback callback;
};

size_t MainQueue::drain() {
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(tasks_);
    }
    for (Task& t : batch)
        t();
    size_t ran = batch.size();
    // Cleared before the scan, so a raise arriving meanwhile sets it again and the next drain
    // looks once more.
    if (!signalled_.exchange(false, std::memory_order_acq_rel))
        return ran;
    std::vector<std::shared_ptr<SignalState>> raised;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::shared_ptr<SignalState>& s : signals_)
            if (s->raised.exchange(false, std::memory_order_acq_rel))
                raised.push_back(s);
    }
    for (const std::shared_ptr<SignalState>& s : raised) {
        std::lock_guard<std::recursive_mutex> call(s->callMutex);
        if (!s->attached)
            continue;
        s->callback();
        ++ran;
    }
    return ran;
}

size_t MainQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

MainSignal::MainSignal(Callback callback, MainQueue& queue)
    : queue_(queue), state_(std::make_shared<MainQueue::SignalState>()) {
    state_->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(queue_.mutex_);
    queue_.signals_.push_back(state_);
}

MainSignal::~MainSignal() { disconnect(); }

void MainSignal::disconnect() {
    {
        // Waits out a callback on another thread; being recursive, it also lets a callback
        // disconnect its own signal.
        std::lock_guard<std::recursive_mutex> call(state_->callMutex);
        state_->attached = false;
    }
    std::lock_guard<std::mutex> lock(queue_.mutex_);
    std::erase(queue_.signals_, state_);
}

void MainSignal::raise() {
    // Set before signalled_: in reverse order a drain could clear signalled_, find nothing raised
    // and leave this signal unnoticed.
    state_->raised.store(true, std::memory_order_release);
    queue_.signalled_.store(true, std::memory_order_release);
}

bool MainSignal::raised() const { return state_->raised.load(std::memory_order_acquire); }

MainQueue& mainQueue() {
    static MainQueue q;
    return q;
}

bool isMainThread() {
    // The main thread's id is the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace platform::runloop
