// The file behind a stream chunk: reads a regular file, writes through a hidden temporary that
// replaces the target only when the whole write succeeded.
#include "foundation/TQChunk.h"

#include "foundation/TQChunkFiles.h"
#include "foundation/TQMessageBox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

using tqchunkfile::openRegularForRead;
using tqchunkfile::regularFileSize;
using tqchunkfile::usablePath;

// Wraps a stdio stream that reads a file directly or writes into the temporary file held by out.
// Opening either way closes whatever was open before. Write failures are remembered rather than
// acted on at once, and close then decides between committing the temporary and dropping it. The
// destructor closes too, so a write that had no failure is committed even without an explicit
// close; discard is the way to abandon it.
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
    TQNoteSaveFailure(0, "");
    if (!usablePath(path))
        return false;
    if (!out.open(path, nullptr, 0666, platform::files::LinkAtTarget::writeThrough, others)) {
        // errno is kept across the note call, which could change it, so that the caller still sees
        // why the open failed.
        const int err = errno;
        TQNoteSaveFailure(err, out.reason());
        errno = err;
        return false;
    }
    // fclose closes the descriptor its stream was given, so the stream gets a duplicate and out
    // keeps its own for the commit.
    const int fd = ::dup(out.fd());
    file = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (file == nullptr) {
        const int err = errno;
        // The stream owns the descriptor only once fdopen has succeeded; until then it must be
        // closed by hand.
        if (fd >= 0)
            ::close(fd);
        out.discard();
        errno = err;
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

void TQStreamableFile::failed(int err) {
    if (!writeFailed)
        writeErrno = err;  // the first failure's own reason
    writeFailed = true;
}

bool TQStreamableFile::write(const void* buf, int n) {
    if (file == nullptr || n < 0 || (buf == nullptr && n > 0)) {
        failed(EINVAL);
        return false;
    }
    if (std::fwrite(buf, 1, static_cast<std::size_t>(n), file) != static_cast<std::size_t>(n)) {
        failed(errno);
        return false;
    }
    return true;
}

void TQStreamableFile::rewind() {
    if (file == nullptr)
        return;
    if (std::ferror(file))
        failed(errno);  // rewinding clears the stream's error indicator
    if (std::fseek(file, 0, SEEK_SET) != 0)
        failed(errno);  // the buffered bytes could not be written
}

long TQStreamableFile::getSize() { return file != nullptr ? std::ftell(file) : 0; }

bool TQStreamableFile::close() {
    if (file == nullptr)
        return true;
    // With out not open the stream was reading, so there is nothing to commit and the result is
    // true.
    if (!out.isOpen()) {
        std::fclose(file);
        file = nullptr;
        fileBytes = 0;
        return true;
    }
    // Flushing brings out errors that buffering has hidden, such as a full disk, before the
    // commit. After an earlier failure the flush is skipped, but the stream is still closed below.
    if (!writeFailed && (std::fflush(file) != 0 || std::ferror(file)))
        failed(errno);
    if (std::fclose(file) != 0)
        failed(errno);
    file = nullptr;
    if (writeFailed) {
        drop();
        return false;
    }
    if (!out.commit()) {
        TQNoteSaveFailure(errno, out.reason());  // errno tells why
        return false;
    }
    return true;
}

void TQStreamableFile::discard() {
    if (file == nullptr)
        return;
    std::fclose(file);
    file = nullptr;
    drop();
}

void TQStreamableFile::drop() {
    // The reason is noted while out is still open, and errno is set again after the discard, which
    // could change it. Without a recorded failure, as after a plain discard call, no reason is
    // noted.
    if (writeFailed) {
        // The failed write's reason, for the caller's notice (TQSaveFailureReason).
        const int err = writeErrno;
        TQNoteSaveFailure(err, err != 0 ? out.writeFailed(err) : std::string());
        out.discard();
        errno = err;
    } else {
        out.discard();
    }
    writeFailed = false;
    writeErrno = 0;
}
