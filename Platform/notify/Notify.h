#pragma once
// Notices and alerts shown to the user outside any window.
//
// A notice has one button; an alert asks a question with two. show() hands the call to the
// current backend and returns the index of the chosen button (0 = the first, default button),
// or -1 when it could not be shown. Title and text are made valid UTF-8 before they reach the
// backend (invalid bytes become U+FFFD).
//
// The default backend writes the message to stderr and answers the default button at once.
// Tests install a Recorder, which keeps every call and answers from a scripted queue.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::notify {

enum class Kind { notice, alert };

struct Call {
    Kind kind = Kind::notice;
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The chosen button's index, or -1 when the call could not be shown.
    virtual int show(const Call& call) = 0;
};

// Prints "title: text [buttons]" ("text [buttons]" without a title) to stderr; answers 0.
class StderrBackend : public Backend {
public:
    int show(const Call& call) override;
};

// Records every call; answers with the next scripted index, or 0 when the script is empty.
// Thread-safe. onShow, when set, runs inside show() after recording (outside the lock), so a
// test can act while a message is on screen.
class Recorder : public Backend {
public:
    int show(const Call& call) override;

    void queueAnswer(int index);
    std::vector<Call> calls() const;
    void clear();

    std::function<void(const Call&)> onShow;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::deque<int> answers_;
};

// Installs backend for every later call (not owned); nullptr restores the default backend.
void setBackend(Backend* backend);

// Shows a notice with the title, the text and one button.
int notice(const std::string& title, const std::string& text, const std::string& button = "OK");

// Asks a question with the given buttons (the first is the default one).
int alert(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);

// Text as valid UTF-8, each invalid byte replaced by U+FFFD.
std::string toValidUtf8(const std::string& text);

}  // namespace platform::notify
