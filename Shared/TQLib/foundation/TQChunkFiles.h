#pragma once
// Helpers shared by the sources of the chunk classes (TQChunk, TQStreamableFile, TQStreamChunk).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Platform/files/RegularFile.h"

namespace tqchunkfile {

// Whole 32-bit cells that hold a number of bytes.
inline std::size_t cellsFor(std::size_t bytes) { return (bytes + 3) / 4; }

inline bool usablePath(const char* path) { return path != nullptr && std::strlen(path) >= 2; }

// Byte size of an open regular file, or -1 (folders, devices and pipes are not chunk files).
inline long regularFileSize(std::FILE* f) {
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > LONG_MAX)
        return -1;
    return static_cast<long>(st.st_size);
}

// Whether path names a regular file (through links): a pipe, socket or device is no file to read.
inline bool isRegularPath(const char* path) {
    struct stat st;
    return path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file for reading; null for anything else (a pipe or a device is never opened,
// and the open does not wait).
inline std::FILE* openRegularForRead(const char* path) {
    int fd = -1;
    if (platform::files::openRegularForRead(path, &fd) != platform::files::Opened::regular)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr)
        ::close(fd);
    return f;
}

}  // namespace tqchunkfile
