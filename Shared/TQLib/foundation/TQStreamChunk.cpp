// A chunk whose cells are read from and written to a file as they come.
#include "foundation/TQChunk.h"

#include "foundation/TQChunkFiles.h"

#include <cstdio>
#include <cstring>

using tqchunkfile::cellsFor;
using tqchunkfile::usablePath;

// Moves a chunk's 4-byte cells straight between a file and the caller. LoadFromFile counts the
// file's cells and reads the header, after which each read is checked against the cells that
// remain. WriteToFile writes the header first, and close fills in the size once the length is
// known. Failed reads and writes set the error flag, which openFile clears and which makes close
// discard a file being written.
TQStreamChunk::TQStreamChunk() {
    countOnly = false;
    sourceKind = 1;
}

TQStreamChunk::~TQStreamChunk() { close(); }

// A header that states more cells than the file holds cannot lead reads past its end, because the
// smaller count wins. With 10 cells in the file, a stated size of 8 and 3 cells read, 5 remain.
std::size_t TQStreamChunk::remainingCells() const {
    std::size_t limit = fileCells;
    if (headerRead && sizeCells >= 0)
        limit = std::min<std::size_t>(limit, static_cast<std::size_t>(sizeCells));
    return fileCell < limit ? limit - fileCell : 0;
}

bool TQStreamChunk::readCell(uint32_t& value) {
    value = 0;
    if (!stream.isOpen() || stream.isWriting() || remainingCells() == 0 || !stream.read(&value, 4)) {
        value = 0;
        error = true;
        return false;
    }
    ++fileCell;
    return true;
}

bool TQStreamChunk::writeCell(uint32_t value) {
    if (!stream.isWriting() || !stream.write(&value, 4)) {
        error = true;
        return false;
    }
    return true;
}

bool TQStreamChunk::readPacked(unsigned char* dst, std::size_t n, std::size_t keep) {
    const std::size_t count = cellsFor(n);
    if (!stream.isOpen() || stream.isWriting() || count > remainingCells()) {
        error = true;
        return false;
    }
    // Only keep bytes are stored; the seek passes over the rest and the padding, so the next read
    // starts on a cell boundary. For n = 10 in 3 cells and keep = 6, it skips 12 - 6 = 6 bytes.
    keep = std::min(keep, n);
    if ((keep != 0 && !stream.read(dst, static_cast<int>(keep))) ||
        std::fseek(stream.file, static_cast<long>(count * 4 - keep), SEEK_CUR) != 0) {
        error = true;
        return false;
    }
    fileCell += count;
    return true;
}

void TQStreamChunk::writePacked(const unsigned char* data, std::size_t n) {
    // The margin of 4 keeps the length plus its padding within int, the length type of the
    // stream's write.
    if (!stream.isWriting() || n > static_cast<std::size_t>(INT_MAX) - 4) {
        error = true;
        return;
    }
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    const std::size_t pad = cellsFor(n) * 4 - n;
    bool ok = true;
    // Null data still writes n zero bytes, so the block keeps its length in the file.
    if (data != nullptr)
        ok = stream.write(data, static_cast<int>(n));
    else
        for (std::size_t i = 0; ok && i < n; ++i)
            ok = stream.write(zeros, 1);
    if (ok && pad != 0)
        ok = stream.write(zeros, static_cast<int>(pad));
    if (!ok)
        error = true;
}

void TQStreamChunk::rewindForRead() {
    cursor = 0;
    fileCell = 0;
    if (stream.isOpen() && !stream.isWriting())
        std::fseek(stream.file, 0, SEEK_SET);
}

int TQStreamChunk::readNext4Bytes() {
    uint32_t v = 0;
    readCell(v);
    return static_cast<int>(v);
}

bool TQStreamChunk::openFile(const char* path, bool forWrite, platform::files::NotRegularTarget others) {
    // Closing comes first so that a pending write is finished with its own error flag before the
    // state is reset.
    close();
    headerRead = false;
    error = false;
    fileCell = 0;
    fileCells = 0;
    return usablePath(path) && (forWrite ? stream.openForWrite(path, others) : stream.openForRead(path));
}

bool TQStreamChunk::LoadFromFile(const char* path) {
    if (!openFile(path, false))
        return false;
    // Has to be set before the header is read, since readCell refuses everything while the count
    // is 0. The division drops a trailing partial cell.
    fileCells = static_cast<std::size_t>(stream.getFileBytes()) / 4;
    if (!readHeader(false))
        return false;
    return magic == kTQChunkMagicPlain;
}

bool TQStreamChunk::WriteToFile(const char* path, bool withDescription, platform::files::NotRegularTarget others) {
    if (!openFile(path, true, others))
        return false;
    cursor = 0;
    writeHeader(kTQChunkMagicPlain + (withDescription ? 1u : 0u));
    sizePending = true;
    return true;
}

bool TQStreamChunk::close() {
    if (!stream.isOpen()) {
        sizePending = false;
        return true;
    }
    // The write position gives the total length, which goes in cells over the file's first cell:
    // 40 bytes store 10. The check of error comes after this last write so that it counts too.
    if (sizePending) {
        sizePending = false;
        const long bytes = stream.getSize();
        stream.rewind();
        writeCell(static_cast<uint32_t>(bytes / 4));
        std::fseek(stream.file, 0, SEEK_END);
        if (error) {
            stream.discard();
            return false;
        }
    }
    fileCell = 0;
    fileCells = 0;
    return stream.close();
}
