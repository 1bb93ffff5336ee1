#pragma once
// The desktop's workspace: opening folders and web addresses with the desktop's opener, and the
// download state of cloud items.
//
// The opener runs `xdg-open TARGET` directly (an argument vector, never a shell). The process uses
// one current opener, which tests replace with a RecordingOpener.
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform::view {

class Opener {
public:
    virtual ~Opener() = default;
    // Runs argv[0] with the arguments; true when it could be started.
    virtual bool run(const std::vector<std::string>& argv) = 0;
};

// Starts the program with posix_spawnp and reaps it in the background.
class SpawnOpener : public Opener {
public:
    bool run(const std::vector<std::string>& argv) override;
};

// Records each argument vector and answers as told.
class RecordingOpener : public Opener {
public:
    explicit RecordingOpener(bool answer = true) : answer(answer) {}
    bool run(const std::vector<std::string>& argv) override;
    std::vector<std::vector<std::string>> runs() const;

private:
    bool answer;
    mutable std::mutex lock;
    std::vector<std::vector<std::string>> recorded;
};

// The current opener; setOpener(nullptr) restores the spawning one. Returns the previous one.
Opener& opener();
Opener* setOpener(Opener* o);

// Opens a URL (a web address, or a file URL of a folder) with the desktop's opener.
bool openURL(const std::string& url);

// Cloud items: there is no cloud storage here, so no path is one, except those a test marks as
// cloud items still to be downloaded.
enum class CloudStatus { kNotCloudItem, kCurrent, kNotDownloaded };
CloudStatus cloudStatus(const std::string& path);
// Starts downloading a cloud item; false for a path that is no cloud item.
bool startCloudDownload(const std::string& path);
void markNotDownloaded(const std::string& path);
void clearCloudMarks();

}  // namespace platform::view
