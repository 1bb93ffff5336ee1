#include "Platform/audiofile/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace platform::audiofile {

namespace {

std::string randomSuffix() {
    static std::atomic<unsigned> counter{0};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    unsigned long long bits =
        (static_cast<unsigned long long>(device()) << 32) ^ device() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s += letters[bits % 62];
        bits /= 62;
    }
    return s;
}

}  // namespace

int openWriteTarget(const std::string& target, std::string* tempPath) {
    if (tempPath != nullptr)
        tempPath->clear();
    if (target.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!S_ISREG(st.st_mode))
            return ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + "." + randomSuffix() + ".tmp";
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            if (tempPath != nullptr)
                *tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace platform::audiofile
