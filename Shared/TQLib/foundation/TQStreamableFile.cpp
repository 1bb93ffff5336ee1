// The file behind a stream chunk: reads a regular file, writes through a hidden temporary that
// replaces the target only when the whole write succeeded.
#include "foundation/TQChunk.h"

#include "foundation/TQChunkFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

using tqchunkfile::openRegularForRead;
using tqchunkfile::regularFileSize;
using tqchunkfile::usablePath;

TQStreamableFile::~TQStreamableFile() { close(); }

bool TQStreamableFile::openForRead(const char* path) {
    close();
    if (!usablePath(path))
        return false;
    file = openRegularForRead(path);
    if (file == nullptr)
        return false;
    const long size = regularFileSize(file);
    if (size < 0) {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    fileBytes = size;
    return true;
}

bool TQStreamableFile::openForWrite(const char* path, platform::files::NotRegularTarget others) {
    close();
    if (!usablePath(path))
        return false;
    if (!out.open(path, nullptr, 0666, platform::files::LinkAtTarget::writeThrough, others))
        return false;
    const int fd = ::dup(out.fd());
    file = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            ::close(fd);
        out.discard();
        return false;
    }
    writeFailed = false;
    writeErrno = 0;
    fileBytes = 0;
    return true;
}

bool TQStreamableFile::read(void* buf, int n) {
    if (file == nullptr || n < 0 || (buf == nullptr && n > 0))
        return false;
    return std::fread(buf, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n);
}

bool TQStreamableFile::write(const void* buf, int n) {
    if (file == nullptr || n < 0 || (buf == nullptr && n > 0)) {
        writeFailed = true;
        return false;
    }
    if (std::fwrite(buf, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n)) {
        writeFailed = true;
        writeErrno = errno;
        return false;
    }
    return true;
}

void TQStreamableFile::rewind() {
    if (file == nullptr)
        return;
    if (std::ferror(file))
        writeFailed = true;  // rewinding clears the stream's error indicator
    std::fseek(file, 0, SEEK_SET);
}

long TQStreamableFile::getSize() { return file != nullptr ? std::ftell(file) : 0; }

bool TQStreamableFile::close() {
    if (file == nullptr)
        return true;
    if (!out.isOpen()) {
        std::fclose(file);
        file = nullptr;
        fileBytes = 0;
        return true;
    }
    bool ok = !writeFailed && std::fflush(file) == 0 && !std::ferror(file);
    int err = writeFailed && writeErrno != 0 ? writeErrno : errno;
    if (std::fclose(file) != 0) {
        ok = false;
        err = err != 0 ? err : errno;
    }
    file = nullptr;
    if (ok) {
        ok = out.commit();  // errno tells why it failed
    } else {
        out.discard();
        errno = err;  // the reason of the failed write, for the caller's notice
    }
    writeFailed = false;
    writeErrno = 0;
    return ok;
}

void TQStreamableFile::discard() {
    if (file == nullptr)
        return;
    std::fclose(file);
    file = nullptr;
    out.discard();
    writeFailed = false;
}
