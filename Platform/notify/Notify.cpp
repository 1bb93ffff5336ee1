/*
 * Sends notices and alerts through one dispatch step, which repairs the title and text and passes
 * the call to the installed backend, or to a shared stderr one when none is set. The backend
 * pointer is not owned, so an installed backend must outlive the calls that use it.
 */
#include "Platform/notify/Notify.h"

#include <glib.h>

#include <atomic>
#include <cstdio>

namespace platform::notify {

namespace {

StderrBackend& defaultBackend() {
    static StderrBackend b;
    return b;
}

std::atomic<Backend*> g_backend{nullptr};

int dispatch(Call call) {
    call.title = toValidUtf8(call.title);
    call.text = toValidUtf8(call.text);
    // Loaded once, so the null test and the call see the same pointer even if setBackend runs in
    // between.
    Backend* b = g_backend.load();
    return (b ? b : &defaultBackend())->show(call);
}

}  // namespace

int StderrBackend::show(const Call& call) {
    std::string line = (call.title.empty() ? "" : call.title + ": ") + call.text + " [";
    for (size_t i = 0; i < call.buttons.size(); ++i)
        line += (i ? "/" : "") + call.buttons[i];
    line += "]\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 0;
}

int Recorder::show(const Call& call) {
    int answer = 0;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
    }
    // The lock is released by now, so onShow may call calls() or queueAnswer(). An answer queued
    // there serves a later call, as this one's is already taken.
    if (onShow)
        onShow(call);
    return answer;
}

void Recorder::queueAnswer(int index) {
    std::lock_guard lock(mutex_);
    answers_.push_back(index);
}

std::vector<Call> Recorder::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void Recorder::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    answers_.clear();
}

void setBackend(Backend* backend) { g_backend.store(backend); }

int notice(const std::string& title, const std::string& text, const std::string& button) {
    return dispatch(Call{Kind::notice, title, text, {button}});
}

int alert(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
    return dispatch(Call{Kind::alert, title, text, buttons});
}

std::string toValidUtf8(const std::string& text) {
    // With an explicit length a NUL byte also counts as invalid.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out = valid ? valid : "";
    g_free(valid);
    return out;
}

}  // namespace platform::notify
