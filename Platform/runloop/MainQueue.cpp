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

size_t MainQueue::drain() {
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(tasks_);
    }
    for (Task& t : batch)
        t();
    return batch.size();
}

size_t MainQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

MainQueue& mainQueue() {
    static MainQueue q;
    return q;
}

bool isMainThread() {
    // The main thread's id is the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace platform::runloop
