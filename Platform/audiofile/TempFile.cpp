/*
 * Chooses where the bytes for a target path are written: the target itself if it is an existing
 * device or pipe and the caller permits it, otherwise a temporary beside it. Both outputs are
 * cleared first, so early failures leave no stale path or lock.
 */
#include "Platform/audiofile/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/files/AtomicFile.h"

namespace platform::audiofile {

int openWriteTarget(const std::string& target, std::string* tempPath, int* lockFd, files::NotRegularTarget others) {
    tempPath->clear();
    *lockFd = -1;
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
        if (!S_ISREG(st.st_mode)) {
            if (others == files::NotRegularTarget::refuse) {
                errno = ENOTSUP;
                return -1;
            }
            // Neither creates nor truncates, since the target already exists and is written in
            // place.
            return ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        }
    }
    return platform::files::openTemporaryFor(target, 0666, tempPath, lockFd);
}

}  // namespace platform::audiofile
