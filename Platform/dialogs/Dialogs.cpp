/*
 * Passes panel requests to the installed backend, or to a cancelling one when none is set, and
 * implements the scripted Responder, whose queue and record share one mutex.
 */
#include "Platform/dialogs/Dialogs.h"

#include <atomic>

namespace platform::dialogs {

namespace {
std::atomic<Backend*> g_backend{nullptr};
}

Answer Responder::run(const Request& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    Answer a;
    if (!answers_.empty()) {
        a.swap(answers_.front());
        answers_.pop_front();
    }
    return a;
}

void Responder::queueAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

std::vector<Request> Responder::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// run() uses the pointer after loading it without a lock, so a replaced backend must outlive calls
// already under way.
void setBackend(Backend* backend) { g_backend.store(backend); }

Answer run(const Request& request) {
    static CancellingBackend cancelling;
    Backend* b = g_backend.load();
    return (b ? b : &cancelling)->run(request);
}

}  // namespace platform::dialogs
