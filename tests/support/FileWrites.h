#pragma once
// Counts the writes of one file through inotify on its folder: each time a file of that name is
// renamed into place (an atomic replace) or closed after writing. The kernel queues the events
// when they happen, so count() after the code under test returns sees them all.
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace tqtest {

class FileWrites {
public:
    explicit FileWrites(const std::filesystem::path& file) : name(file.filename().string()) {
        std::filesystem::create_directories(file.parent_path());
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0 && inotify_add_watch(fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FileWrites() {
        if (fd >= 0)
            ::close(fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool active() const { return fd >= 0; }

    // Writes since construction (or the last reset()).
    int count() {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && name == e->name)
                    ++writes;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return writes;
    }
    void reset() {
        count();
        writes = 0;
    }

private:
    std::string name;
    int fd = -1;
    int writes = 0;
};

}  // namespace tqtest
