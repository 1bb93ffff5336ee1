#pragma once
// While alive, the process writes no file past the given size: a longer write fails with EFBIG
// ("File too large"), as on a full disk, instead of raising SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

namespace tqtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (active)
            setrlimit(RLIMIT_FSIZE, &saved);
        if (savedHandler != SIG_ERR)
            std::signal(SIGXFSZ, savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active = false;

private:
    struct rlimit saved{};
    void (*savedHandler)(int) = SIG_ERR;
};

}  // namespace tqtest
