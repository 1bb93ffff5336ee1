#pragma once
// Named pipes as save targets. A pipe is made in the test's own folder. A save that should refuse
// it runs in a child process with a bound (reportFromChild), so that a save that waits on the pipe
// shows as a failed check instead of a test that hangs; a save that should write it in place is
// read on a thread (PipeReader).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestEnv.h"

namespace tqtest {

// A named pipe at path; false when it cannot be made.
inline bool makePipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// The names in a folder, sorted; a named pipe's with " (pipe)" after it.
inline std::vector<std::string> folderNames(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string() + (e.is_fifo() ? " (pipe)" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// Runs fn in a child process that may last boundSeconds and returns the text fn returned (what the
// child saw: results, notices, model state). A child that did not return within the bound gives
// "did not return within N s", one that crashed "ended by signal N". fn must not use gtest's
// assertions: they would fail in the child only.
inline std::string reportFromChild(unsigned boundSeconds, const std::function<std::string()>& fn) {
    const std::filesystem::path file = makeTempDir("report") / "report";
    const ChildEnd end = runInChild(boundSeconds, [&] {
        writeFile(file, fn());
        return 0;
    });
    if (end.exited && end.code == 0)
        return readFile(file);
    if (end.signal == SIGALRM)
        return "did not return within " + std::to_string(boundSeconds) + " s";
    return end.exited ? "exited with " + std::to_string(end.code) : "ended by signal " + std::to_string(end.signal);
}

// Reads everything written into a named pipe until its writer closes it, on a thread of its own.
// The pipe is open for reading once the constructor returns, so a writer's open finds a reader and
// nothing it writes is lost.
class PipeReader {
public:
    explicit PipeReader(std::filesystem::path pipe) : path(std::move(pipe)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        thread = std::thread([this] {
            // Until a writer has come, the pipe reports nothing; after it, data, then the hang-up.
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                const int ready = ::poll(&p, 1, 50);
                if (ready == 0 && stop.load())
                    break;
                if (ready <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    bytes.append(buffer, size_t(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    break;
            }
        });
    }
    ~PipeReader() { finish(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Waits until the writer has closed the pipe (or, when none came, stops) and returns what was read.
    const std::string& finish() {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return bytes;
    }

private:
    std::filesystem::path path;
    int fd = -1;
    std::atomic<bool> stop{false};
    std::string bytes;
    std::thread thread;
};

}  // namespace tqtest
