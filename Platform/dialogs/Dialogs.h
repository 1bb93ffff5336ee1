#pragma once
// Open, save and choose-folder panels.
//
// run() hands a request to the current backend and returns the chosen paths, or nullopt when
// the user cancelled. The default backend cancels every request (there is no desktop to show a
// panel on). Tests install a Responder, which records every request and answers from a script.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::dialogs {

enum class Style { open, save, chooseFolder };

struct FileType {
    std::string description;
    std::string extension;  // without the dot; empty for "any file"
};

struct Request {
    Style style = Style::open;
    std::string title;
    std::string initialFolder;
    std::string defaultName;  // proposed file name of a save panel
    std::vector<FileType> fileTypes;
    bool allowMultiple = false;
};

using Answer = std::optional<std::vector<std::string>>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual Answer run(const Request& request) = 0;
};

class CancellingBackend : public Backend {
public:
    Answer run(const Request&) override { return std::nullopt; }
};

// Records every request; answers with the next scripted answer, or cancels when the script is
// empty. Thread-safe.
class Responder : public Backend {
public:
    Answer run(const Request& request) override;

    void queueAnswer(Answer answer);
    void queuePath(const std::string& path) { queueAnswer(std::vector<std::string>{path}); }
    void queueCancel() { queueAnswer(std::nullopt); }
    std::vector<Request> requests() const;

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::deque<Answer> answers_;
};

// Installs backend for every later request (not owned); nullptr restores the default backend.
void setBackend(Backend* backend);

Answer run(const Request& request);

}  // namespace platform::dialogs
