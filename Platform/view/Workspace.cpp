/*
 * Starts xdg-open for folders and web addresses, and answers cloud status from a set of marked
 * paths. openURL goes through opener(), which returns the opener installed with setOpener or, when
 * there is none, a spawning one built on first use. Started processes are remembered in g_children
 * and collected on the next start, so no thread has to wait for them. The child list and the cloud
 * marks each have a mutex of their own.
 */
#include "Platform/view/Workspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>

extern char** environ;

namespace platform::view {

namespace {

// Openers started earlier that have not been reaped yet.
std::mutex g_childLock;
std::vector<pid_t> g_children;

void reapFinished() {
    std::vector<pid_t> running;
    for (pid_t pid : g_children) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 only while the child is still running. An ended child or
        // an error gives another value, and the pid drops out of the list.
        if (waitpid(pid, &status, WNOHANG) == 0)
            running.push_back(pid);
    }
    g_children.swap(running);
}

}  // namespace

bool SpawnOpener::run(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    // posix_spawnp wants writable char pointers, so they point into copy, which must stay alive
    // and unchanged until the spawn returns.
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::lock_guard<std::mutex> guard(g_childLock);
    reapFinished();
    // Not waited for: the opener may keep running (a browser started in the foreground). It is
    // reaped by a later call once it has ended.
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    g_children.push_back(pid);
    return true;
}

bool RecordingOpener::run(const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> guard(lock);
    recorded.push_back(argv);
    return answer;
}

std::vector<std::vector<std::string>> RecordingOpener::runs() const {
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

namespace {

SpawnOpener& spawnOpener() {
    static SpawnOpener o;
    return o;
}
std::atomic<Opener*> g_opener{nullptr};

std::mutex g_cloudLock;
std::set<std::string> g_notDownloaded;

}  // namespace

Opener& opener() {
    Opener* o = g_opener.load(std::memory_order_acquire);
    return o ? *o : spawnOpener();
}

// Only the pointer is kept, so the caller's object must live until another opener is set.
Opener* setOpener(Opener* o) {
    Opener* previous = g_opener.exchange(o, std::memory_order_acq_rel);
    return previous ? previous : &spawnOpener();
}

bool openURL(const std::string& url) {
    if (url.empty())
        return false;
    return opener().run({"xdg-open", url});
}

CloudStatus cloudStatus(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_cloudLock);
    return g_notDownloaded.count(path) ? CloudStatus::kNotDownloaded : CloudStatus::kNotCloudItem;
}

bool startCloudDownload(const std::string& path) { return cloudStatus(path) != CloudStatus::kNotCloudItem; }

void markNotDownloaded(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_cloudLock);
    g_notDownloaded.insert(path);
}

void clearCloudMarks() {
    std::lock_guard<std::mutex> guard(g_cloudLock);
    g_notDownloaded.clear();
}

}  // namespace platform::view
