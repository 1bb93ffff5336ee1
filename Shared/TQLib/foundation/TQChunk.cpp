/*
 * Moves typed values, strings and byte blocks in and out of a row of 32-bit cells held in memory.
 * The adders and getters end in four virtual primitives, readCell, writeCell, readPacked and
 * writePacked, so a subclass that replaces those keeps the same layouts. Reading and writing share
 * one cursor, and while countOnly is set the writers only advance it, which measures a save before
 * any cells exist. Loading goes through readHeader, which leaves the cursor at the first body cell
 * and from then on bounds reads by the size cell.
 */
#include "foundation/TQChunk.h"

#include "foundation/TQChunkFiles.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr const char* kInvalidFormat = "\t This is no valid %s format!";

void showInvalidFormat() { TQMSGBOX(kInvalidFormat, TQLIB::getApplicationName()); }

}  // namespace

using tqchunkfile::cellsFor;
using tqchunkfile::openRegularForRead;
using tqchunkfile::regularFileSize;
using tqchunkfile::usablePath;

bool isAcceptedChunkMagic(uint32_t magic) {
    return magic == kTQChunkMagicPlain || magic == kTQChunkMagicDescription || magic == kTQChunkMagicCompressed ||
           magic == kTQChunkMagicCompressedDescription;
}

// ---------------------------------------------------------------------------------------------------------
// TQChunk

TQChunk::TQChunk() = default;

TQChunk::~TQChunk() = default;  // owned cells live in `owned`; lent ones are the caller's

TQChunk::TQChunk(TQChunk&& other) noexcept { *this = std::move(other); }

TQChunk& TQChunk::operator=(TQChunk&& other) noexcept {
    if (this == &other)
        return *this;
    externalData = other.externalData;
    filePath = std::move(other.filePath);
    collectFileLists = other.collectFileLists;
    usedFiles = std::move(other.usedFiles);
    missingFiles = std::move(other.missingFiles);
    magic = other.magic;
    presetVersion = other.presetVersion;
    tempo = other.tempo;
    sampleRate = other.sampleRate;
    sourceKind = other.sourceKind;
    sizeCells = other.sizeCells;
    owned = std::move(other.owned);  // the buffer moves with its address
    cells = other.cells;
    capacityCells = other.capacityCells;
    cursor = other.cursor;
    countOnly = other.countOnly;
    error = other.error;
    headerRead = other.headerRead;
    // The pointer and sizes must be copied before this call clears them; without it the other
    // chunk would still point at cells this one now owns. reset() does not touch the path, tempo,
    // sample rate, version or list flag, which is why they follow one by one.
    other.reset();
    other.filePath.clear();
    other.tempo = 120.0f;
    other.sampleRate = 44100.0f;
    other.presetVersion = 0;
    other.collectFileLists = false;
    return *this;
}

void TQChunk::reset() {
    owned.clear();
    owned.shrink_to_fit();
    cells = nullptr;
    capacityCells = 0;
    externalData = false;
    cursor = 0;
    countOnly = true;
    error = false;
    headerRead = false;
    magic = kTQChunkMagicFresh;
    sizeCells = 0;
}

// Leaves the cursor alone: after a counting pass it still holds the total, which the next
// writeHeader stores in cell 0.
void TQChunk::allocate(std::size_t cellCount) {
    countOnly = false;
    owned.assign(cellCount, 0u);
    cells = cellCount != 0 ? reinterpret_cast<unsigned char*>(owned.data()) : nullptr;
    capacityCells = cellCount;
    externalData = false;
    headerRead = false;
}

void TQChunk::setData(const void* bytes, std::size_t byteCount) {
    // Filled before the swap, so bytes may point into the cells this chunk already owns.
    std::vector<uint32_t> buffer(cellsFor(byteCount), 0u);
    if (byteCount != 0)
        std::memcpy(buffer.data(), bytes, byteCount);
    owned.swap(buffer);
    cells = owned.empty() ? nullptr : reinterpret_cast<unsigned char*>(owned.data());
    capacityCells = byteCount / 4;  // a trailing partial cell is not part of the data
    externalData = false;
    countOnly = false;
    cursor = 0;
    error = false;
    headerRead = false;
}

// Frees the owned cells first, so bytes must not point into them, and the lent buffer must outlive
// its use here. A null buffer gets capacity 0, whatever byteCount says.
void TQChunk::setExternalData(void* bytes, std::size_t byteCount) {
    owned.clear();
    owned.shrink_to_fit();
    cells = static_cast<unsigned char*>(bytes);
    capacityCells = bytes != nullptr ? byteCount / 4 : 0;
    externalData = true;
    countOnly = false;
    cursor = 0;
    error = false;
    headerRead = false;
}

// Until a header is accepted the whole buffer may be read. Afterwards, with 32 cells held and a
// size cell of 20, reads stop at cell 20.
std::size_t TQChunk::readLimit() const {
    if (headerRead && sizeCells >= 0)
        return std::min<std::size_t>(static_cast<std::size_t>(sizeCells), capacityCells);
    return capacityCells;
}

std::size_t TQChunk::remainingCells() const {
    const std::size_t limit = readLimit();
    return cursor < limit ? limit - cursor : 0;
}

bool TQChunk::readCell(uint32_t& value) {
    if (cells == nullptr || cursor >= readLimit()) {
        error = true;
        value = 0;
        return false;
    }
    // Copied bytewise because a lent buffer need not be aligned for a uint32_t access.
    std::memcpy(&value, cells + static_cast<std::size_t>(cursor) * 4, 4);
    ++cursor;
    return true;
}

bool TQChunk::writeCell(uint32_t value) {
    // Counting has no upper bound and needs no cells, so the writers of a save can run unchanged
    // in both passes.
    if (countOnly) {
        ++cursor;
        return true;
    }
    if (cells == nullptr || cursor >= capacityCells) {
        error = true;
        return false;
    }
    std::memcpy(cells + static_cast<std::size_t>(cursor) * 4, &value, 4);
    ++cursor;
    return true;
}

// Copies at most keep bytes but steps over all the cells of n, so a cut text still leaves the
// cursor at the next element: n = 10 with keep = 3 copies 3 bytes and advances 3 cells. With keep
// 0, dst may be null.
bool TQChunk::readPacked(unsigned char* dst, std::size_t n, std::size_t keep) {
    const std::size_t count = cellsFor(n);
    if (count > remainingCells()) {
        error = true;
        return false;
    }
    if (keep != 0)
        std::memcpy(dst, cells + static_cast<std::size_t>(cursor) * 4, std::min(keep, n));
    cursor += static_cast<uint32_t>(count);
    return true;
}

void TQChunk::writePacked(const unsigned char* data, std::size_t n) {
    const std::size_t count = cellsFor(n);
    if (countOnly) {
        cursor += static_cast<uint32_t>(count);
        return;
    }
    // The count is compared first so that the subtraction cannot wrap. With 10 cells and a count
    // of 3, cursor 7 still fits and 8 does not.
    if (cells == nullptr || count > capacityCells || cursor > capacityCells - count) {
        error = true;
        return;
    }
    unsigned char* at = cells + static_cast<std::size_t>(cursor) * 4;
    if (data != nullptr)
        std::memcpy(at, data, n);
    else
        std::memset(at, 0, n);
    // Clears the tail of the last cell, which in a lent buffer may hold old bytes; n = 10 pads 2.
    std::memset(at + n, 0, count * 4 - n);
    cursor += static_cast<uint32_t>(count);
}

void TQChunk::addFloat(float value) { writeCell(std::bit_cast<uint32_t>(value)); }

float TQChunk::getFloat() {
    uint32_t v = 0;
    readCell(v);
    return std::bit_cast<float>(v);
}

void TQChunk::getFloat(float& value) { value = getFloat(); }

void TQChunk::stepBack() {
    if (cursor > 0)
        --cursor;
}

void TQChunk::add128Bit(TQBitfield128 bits) {
    for (uint32_t w : bits.words)
        addInt(static_cast<int>(w));
}

TQBitfield128 TQChunk::get128Bit() {
    TQBitfield128 bits;
    for (uint32_t& w : bits.words)
        w = static_cast<uint32_t>(getInt());
    return bits;
}

void TQChunk::get128Bit(TQBitfield128& bits) { bits = get128Bit(); }

void TQChunk::addInt(int value) { writeCell(static_cast<uint32_t>(value)); }

int TQChunk::getInt() {
    uint32_t v = 0;
    readCell(v);
    return static_cast<int>(v);
}

void TQChunk::getInt(int& value) { value = getInt(); }

void TQChunk::addVal(int value) { addInt(value); }

void TQChunk::addVal(unsigned int value) { addInt(static_cast<int>(value)); }

void TQChunk::addVal(float value) { addFloat(value); }

void TQChunk::getVal(int& value) { getInt(value); }

void TQChunk::getVal(unsigned int& value) { value = static_cast<unsigned int>(getInt()); }

void TQChunk::getVal(float& value) { getFloat(value); }

void TQChunk::writeBytes(const void* data, unsigned int n) { writePacked(static_cast<const unsigned char*>(data), n); }

void TQChunk::readNextBytes(char* dst, unsigned int n) {
    if (n == 0)
        return;
    if (dst == nullptr) {
        error = true;
        return;
    }
    if (!readPacked(reinterpret_cast<unsigned char*>(dst), n, n))
        std::memset(dst, 0, n);
}

void TQChunk::addString(char* data, int n) {
    if (n > 0)
        writeBytes(data, static_cast<unsigned int>(n));
}

void TQChunk::getString(char* dst, int n) {
    if (n > 0)
        readNextBytes(dst, static_cast<unsigned int>(n));
}

void TQChunk::getBytes(unsigned char* dst, unsigned int n) { readNextBytes(reinterpret_cast<char*>(dst), n); }

// The terminating NUL is not stored; the length cell replaces it and the string getters add one
// back.
void TQChunk::addString(const char* s) {
    const std::size_t len = s != nullptr ? std::strlen(s) : 0;
    addBytes(reinterpret_cast<const unsigned char*>(s), len);
}

void TQChunk::addBytes(const unsigned char* data, unsigned long n) {
    if (data == nullptr || n == 0) {
        addInt(0);
        return;
    }
    if (n > static_cast<unsigned long>(INT_MAX)) {
        // A length cell cannot describe it; keep the layout readable.
        error = true;
        addInt(0);
        return;
    }
    addInt(static_cast<int>(n));
    writePacked(data, n);
}

// The error flag is sticky, so a failure earlier in the chunk stops this element too. The length
// is checked against the remaining data before callers size a buffer by it: with 3 cells left, 12
// passes and 13 fails.
bool TQChunk::readLength(int& n) {
    n = getInt();
    if (error)
        return false;
    if (n < 0 || static_cast<std::size_t>(n) > remainingCells() * 4) {
        error = true;
        n = 0;
        return false;
    }
    return true;
}

bool TQChunk::getCString(char* dst, std::size_t capacity) {
    if (dst != nullptr && capacity != 0)
        dst[0] = 0;
    int n = 0;
    if (!readLength(n))
        return false;
    if (n == 0)
        return true;
    // A 12-byte text in an 8-byte dst keeps 7 bytes, puts the NUL at dst[7] and still consumes 3
    // cells. Without a usable dst, keep is 0 and the element is just skipped.
    const std::size_t keep =
        (dst != nullptr && capacity != 0) ? std::min<std::size_t>(static_cast<std::size_t>(n), capacity - 1) : 0;
    if (!readPacked(reinterpret_cast<unsigned char*>(dst), static_cast<std::size_t>(n), keep))
        return false;
    if (dst != nullptr && capacity != 0)
        dst[keep] = 0;
    return true;
}

// Null stands for both an empty element and a failure; readError() tells them apart.
char* TQChunk::getString() {
    int n = 0;
    if (!readLength(n) || n == 0)
        return nullptr;
    auto* buffer = new (std::nothrow) char[static_cast<std::size_t>(n) + 1];
    if (buffer == nullptr) {
        error = true;
        return nullptr;
    }
    if (!readPacked(reinterpret_cast<unsigned char*>(buffer), static_cast<std::size_t>(n),
                    static_cast<std::size_t>(n))) {
        delete[] buffer;
        return nullptr;
    }
    buffer[n] = 0;
    return buffer;
}

// Here an empty element succeeds with an empty text, unlike the overload that returns a pointer.
// The text is built aside and swapped in once complete.
bool TQChunk::getString(std::string& out) {
    int n = 0;
    if (!readLength(n)) {
        out.clear();
        return false;
    }
    std::string text(static_cast<std::size_t>(n), '\0');
    if (n != 0 && !readPacked(reinterpret_cast<unsigned char*>(text.data()), text.size(), text.size())) {
        out.clear();
        return false;
    }
    out.swap(text);
    return true;
}

// While writing, the cursor on entry must be the chunk's total size. Counting 5 header and 12 body
// cells gives 17; the second call stores 17 in cell 0 and leaves the cursor at 5, ready for the
// body.
void TQChunk::writeHeader(uint32_t headerMagic) {
    if (countOnly) {
        presetVersion = TQLIB::getPresetVersion();
        cursor += kTQChunkHeaderCells;
        return;
    }
    const uint32_t n = cursor;
    cursor = 0;
    addInt(static_cast<int>(n));
    addInt(TQLIB::getPresetVersion());
    addFloat(tempo);
    addFloat(sampleRate);
    addInt(static_cast<int>(headerMagic));
}

bool TQChunk::readHeader(bool quiet) {
    if (cells == nullptr && sourceKind == 0)
        return false;
    rewindForRead();
    error = false;
    // Cleared before the first getInt, or readLimit would bound this header by the size cell of
    // the previous one.
    headerRead = false;
    sizeCells = getInt();
    presetVersion = getInt();
    tempo = getFloat();
    sampleRate = getFloat();
    magic = static_cast<uint32_t>(getInt());
    if (error)
        return false;  // fewer than five cells: not a chunk
    // The lower bound is tested first, so a negative size never reaches the cast to size_t, where
    // it would turn huge.
    const bool sizeFits = sizeCells >= kTQChunkHeaderCells && static_cast<std::size_t>(sizeCells) <= dataCells();
    if (!isAcceptedChunkMagic(magic) || !sizeFits) {
        if (!quiet)
            showInvalidFormat();
        return false;
    }
    headerRead = true;
    return true;
}

bool TQChunk::LoadFromFile(const char* path, bool quiet) {
    if (!usablePath(path))
        return false;
    std::FILE* f = openRegularForRead(path);
    if (f == nullptr)
        return false;
    const long size = regularFileSize(f);
    if (size <= 0) {
        std::fclose(f);
        return false;
    }
    std::vector<uint32_t> buffer;
    try {
        buffer.assign(cellsFor(static_cast<std::size_t>(size)), 0u);
    } catch (const std::exception&) {
        std::fclose(f);
        return false;
    }
    const std::size_t got = std::fread(buffer.data(), 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<std::size_t>(size))
        return false;  // the chunk keeps what it held

    // The header is judged before the cells are taken, so a refused file leaves the cells and the
    // cursor as they were. The header fields show what was read, so a caller can inspect version
    // and magic; they no longer describe the cells, which are then bounded by what they hold.
    const std::size_t fileCells = static_cast<std::size_t>(size) / 4;
    // Cells 0 to 4 are read straight from the buffer below, so five whole cells must exist.
    if (fileCells < kTQChunkHeaderCells)
        return false;
    const auto headerSize = static_cast<int32_t>(buffer[0]);
    if (!isAcceptedChunkMagic(buffer[4]) || headerSize < kTQChunkHeaderCells ||
        static_cast<std::size_t>(headerSize) > fileCells) {
        sizeCells = headerSize;
        presetVersion = static_cast<int32_t>(buffer[1]);
        std::memcpy(&tempo, &buffer[2], sizeof tempo);
        std::memcpy(&sampleRate, &buffer[3], sizeof sampleRate);
        magic = buffer[4];
        headerRead = false;
        if (!quiet)
            showInvalidFormat();
        return false;
    }

    owned.swap(buffer);
    cells = reinterpret_cast<unsigned char*>(owned.data());
    capacityCells = static_cast<std::size_t>(size) / 4;
    externalData = false;
    countOnly = false;
    // Runs the same tests again to fill the header fields and to leave the cursor at 5.
    return readHeader(quiet);
}
