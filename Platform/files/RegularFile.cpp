/*
 * Classifies the name with stat or lstat, opens it, then classifies the open descriptor with
 * fstat, and only that second answer lets the descriptor out. Every other outcome leaves *fd at -1
 * and nothing open.
 */
#include "Platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::files {

namespace {

Opened kindOf(const struct stat& st) { return S_ISREG(st.st_mode) ? Opened::regular : Opened::notRegular; }

}  // namespace

Opened openRegularForRead(const char* path, int* fd, FollowLinks links) {
    *fd = -1;
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return Opened::missing;
    }
    const bool follow = links == FollowLinks::yes;
    struct stat st{};
    if ((follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return errno == ENOENT ? Opened::missing : Opened::failed;
    if (!follow && S_ISLNK(st.st_mode))
        return Opened::link;
    if (kindOf(st) != Opened::regular)
        return Opened::notRegular;
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
    const int opened = ::open(path, flags);
    if (opened < 0) {
        if (errno == ENOENT)
            return Opened::missing;
        // With O_NOFOLLOW, open fails with ELOOP when a link took the name after lstat had looked
        // at it.
        return !follow && errno == ELOOP ? Opened::link : Opened::failed;
    }
    Opened result = Opened::failed;
    const int status = ::fcntl(opened, F_GETFL);
    if (::fstat(opened, &st) == 0)
        result = kindOf(st);
    // O_NONBLOCK served the open alone. If it cannot be cleared the file is given up, since the
    // caller counts on blocking reads.
    if (result == Opened::regular && (status == -1 || ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK) == -1))
        result = Opened::failed;
    if (result != Opened::regular) {
        // close may change errno, which the caller reads after Opened::failed.
        const int err = errno;
        ::close(opened);
        errno = err;
        return result;
    }
    *fd = opened;
    return Opened::regular;
}

}  // namespace platform::files
