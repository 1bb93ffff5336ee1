/*
 * Opens a regular file for libsndfile and sorts the ways this can fail into the layer's status
 * values. The descriptor is opened and checked first, then the container is read from its head,
 * and only then does libsndfile take over. The resulting handle and descriptor belong together and
 * are released by closeOpened.
 */
#include "Platform/audiofile/SndfileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::audiofile::detail {

Status openForReading(const std::string& path, OpenedFile& out, std::string& error) {
    out = OpenedFile{};
    if (path.empty()) {
        error = "empty path";
        return Status::CannotOpen;
    }
    // Non-blocking, so that a pipe's name does not hang the open; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return Status::CannotOpen;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        ::close(fd);
        return Status::CannotOpen;
    }
    unsigned char head[12];
    // Reading by position leaves the file offset at 0, where libsndfile begins.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const Container container = containerOf(head, got > 0 ? size_t(got) : 0);

    out.container = container;  // also told when the file is refused below
    SF_INFO info{};
    // SF_FALSE keeps the descriptor ours: sf_close does not close it, so each path after this
    // must.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        const int code = sf_error(nullptr);
        error = sf_error_number(code);
        ::close(fd);
        switch (code) {
        // A known header on a file libsndfile does not recognise means broken contents rather than
        // a foreign file.
        case SF_ERR_UNRECOGNISED_FORMAT: return container == Container::Other ? Status::NotAudio : Status::Damaged;
        case SF_ERR_UNSUPPORTED_ENCODING: return Status::Unsupported;
        case SF_ERR_SYSTEM: return Status::CannotOpen;
        default: return Status::Damaged;
        }
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        error = "impossible channel count, rate or length";
        sf_close(file);
        ::close(fd);
        return Status::Damaged;
    }
    out.file = file;
    out.fd = fd;
    out.info = info;
    out.container = container;
    return Status::Ok;
}

// The handle goes first because it still uses the descriptor. The reset makes a second call do
// nothing.
void closeOpened(OpenedFile& opened) {
    if (opened.file != nullptr)
        sf_close(opened.file);
    if (opened.fd >= 0)
        ::close(opened.fd);
    opened = OpenedFile{};
}

}  // namespace platform::audiofile::detail
