#pragma once
// The chunk container: a sequence of little-endian 32-bit cells, five header cells and a body that each
// object lays out for itself. TQChunk keeps its cells in memory; TQStreamChunk reads and writes them
// straight from and to a file.
//
// Every reader is bounded: a memory chunk reads no further than min(size cell, cells held), a file chunk
// no further than min(size cell, file bytes / 4). A read beyond that yields 0 (or an empty text), leaves
// the cursor where it was and sets a sticky error flag (readError()) that loaders test.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"

static_assert(std::endian::native == std::endian::little, "chunk cells are stored as little-endian words");

// Header magics.
inline constexpr uint32_t kTQChunkMagicPlain = 26101977;                  // body follows the header
inline constexpr uint32_t kTQChunkMagicDescription = 26101978;            // description block, then body
inline constexpr uint32_t kTQChunkMagicFresh = 26453978;                  // neither written nor read
inline constexpr uint32_t kTQChunkMagicCompressed = 26453980;             // byte count, zlib stream
inline constexpr uint32_t kTQChunkMagicCompressedDescription = 26453981;  // description, byte count, zlib
inline constexpr int kTQChunkHeaderCells = 5;

// True for the four magics that readers accept.
bool isAcceptedChunkMagic(uint32_t magic);

// A 128-bit flag set held as four 32-bit words.
struct TQBitfield128 {
    uint32_t words[4] = {0, 0, 0, 0};
    bool operator==(const TQBitfield128&) const = default;
};

class TQChunk {
public:
    TQChunk();
    TQChunk(const TQChunk&) = delete;
    TQChunk& operator=(const TQChunk&) = delete;
    // Takes the other chunk's cells and fields; the other chunk is left fresh.
    TQChunk(TQChunk&& other) noexcept;
    TQChunk& operator=(TQChunk&& other) noexcept;
    virtual ~TQChunk();

    virtual void addFloat(float value);
    virtual float getFloat();
    virtual void getFloat(float& value);
    virtual void stepBack();
    virtual void add128Bit(TQBitfield128 bits);
    virtual TQBitfield128 get128Bit();
    virtual void get128Bit(TQBitfield128& bits);
    virtual void addInt(int value);
    virtual int getInt();
    virtual void getInt(int& value);
    virtual void addVal(int value);
    virtual void addVal(unsigned int value);
    virtual void addVal(float value);
    virtual void getVal(int& value);
    virtual void getVal(unsigned int& value);
    virtual void getVal(float& value);
    // Raw bytes without a length cell; n bytes occupy ceil(n / 4) cells, the last one zero-padded.
    virtual void writeBytes(const void* data, unsigned int n);
    // Reads n raw bytes into dst (which holds at least n bytes); advances ceil(n / 4) cells. A read that
    // does not fit the chunk zero-fills dst and sets the error flag.
    virtual void readNextBytes(char* dst, unsigned int n);
    virtual void addString(char* data, int n);
    virtual void getString(char* dst, int n);
    // Byte block written by addBytes, read without its length cell: n bytes, ceil(n / 4) cells.
    virtual void getBytes(unsigned char* dst, unsigned int n);
    // String element: length cell, bytes, zero pad to a cell. Null and empty are one cell holding 0.
    virtual void addString(const char* s);
    // Byte block element: length cell, n bytes, zero pad. Null data is one cell holding 0.
    virtual void addBytes(const unsigned char* data, unsigned long n);
    // String element into dst of capacity bytes, NUL-terminated; a longer text is cut to capacity - 1
    // bytes (its cells are consumed whole). A negative length or one beyond the data sets the error flag
    // and gives "". Returns false when the element could not be read.
    virtual bool getCString(char* dst, std::size_t capacity);
    // String element into a new NUL-terminated buffer (free it with delete[]); nullptr for length 0 or
    // when the element could not be read.
    virtual char* getString();
    virtual bool getString(std::string& out);
    template <std::size_t N>
    bool getString(char (&dst)[N]) {
        return getCString(dst, N);
    }

    // Reads the five header cells into the fields. True when the magic is accepted and the size cell is
    // at least 5 and within the data; an unknown magic shows a message unless quiet.
    bool readHeader(bool quiet);
    // Reads the whole file at path; bounded by the file's size. True when the header is accepted; a refused
    // file leaves the chunk as it was.
    bool LoadFromFile(const char* path, bool quiet);
    // Header write: counting, or writing the cells 0..4 (cell 0 = the cursor on entry).
    void writeHeader(uint32_t magic);

    // A save runs twice over the same writers: first counting (setCountOnly(true), cursor 0,
    // writeHeader, body), then allocate(getCursor()), writeHeader again (cell 0 = the counted size) and
    // the body again. saveClass does this for one chunkable object.
    //
    // Clears countOnly and allocates cellCount zeroed cells, owned by the chunk.
    void allocate(std::size_t cellCount);
    // Copies byteCount bytes into a new owned buffer (rounded up to whole cells, zero-padded).
    void setData(const void* bytes, std::size_t byteCount);
    // Lends the caller's buffer; the chunk reads and writes it in place and never frees it.
    void setExternalData(void* bytes, std::size_t byteCount);
    // Frees owned cells and returns to the fresh state.
    void reset();

    // The cells in memory (little-endian words); not necessarily 4-byte aligned for lent buffers.
    const unsigned char* getCells() const { return cells; }
    unsigned char* getCells() { return cells; }
    std::size_t getCapacityCells() const { return capacityCells; }
    std::size_t getByteSize() const { return static_cast<std::size_t>(cursor) * 4; }  // cells written
    uint32_t getCursor() const { return cursor; }
    void setCursor(uint32_t c) { cursor = c; }
    bool isCounting() const { return countOnly; }
    void setCountOnly(bool on) { countOnly = on; }
    bool readError() const { return error; }
    void clearError() { error = false; }
    // Cells a reader may still consume before it reaches the end of the data.
    virtual std::size_t remainingCells() const;

    bool externalData = false;
    std::string filePath;
    uint32_t magic = kTQChunkMagicFresh;
    int32_t presetVersion = 0;
    float tempo = 120.0f;
    float sampleRate = 44100.0f;
    int32_t sourceKind = 0;
    int32_t sizeCells = 0;
    // Files a loaded preset refers to, as the engine's chunk reader found them or not. Sample loaders
    // append to them only while collectFileLists is set.
    bool collectFileLists = false;
    std::vector<std::string> usedFiles;
    std::vector<std::string> missingFiles;

protected:
    // Reads one cell (bounded); false and error flag at the end of the data.
    virtual bool readCell(uint32_t& value);
    // Writes one cell; false when it does not fit.
    virtual bool writeCell(uint32_t value);
    // Reads n bytes packed in ceil(n / 4) cells into dst (n bytes), bounded.
    virtual bool readPacked(unsigned char* dst, std::size_t n, std::size_t keep);
    virtual void writePacked(const unsigned char* data, std::size_t n);
    // Upper read bound in cells: min(size cell, cells held) once a header was read.
    std::size_t readLimit() const;
    bool readLength(int& n);
    // Whole cells of data behind the chunk (buffer or file).
    virtual std::size_t dataCells() const { return capacityCells; }
    // Moves the read position to cell 0.
    virtual void rewindForRead() { cursor = 0; }

    unsigned char* cells = nullptr;
    std::size_t capacityCells = 0;
    uint32_t cursor = 0;
    bool countOnly = true;
    bool error = false;
    bool headerRead = false;
    std::vector<uint32_t> owned;
};

// Holder of the open file of a file chunk. A file opened for writing is written under a temporary name
// in the same folder and renamed into place by close(); a failed write never destroys the old file.
class TQStreamableFile {
public:
    TQStreamableFile() = default;
    TQStreamableFile(const TQStreamableFile&) = delete;
    TQStreamableFile& operator=(const TQStreamableFile&) = delete;
    virtual ~TQStreamableFile();

    bool openForRead(const char* path);
    // A device or pipe at path is refused (errno ENOTSUP) unless others says to write it in place.
    bool openForWrite(const char* path,
                      platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    bool read(void* buf, int n);
    bool write(const void* buf, int n);
    void rewind();
    long getSize();  // current file position in bytes
    // Closes the file. A file opened for writing is flushed, checked and renamed into place; false when
    // any write failed (the temporary file is then removed and the old file kept; errno tells why).
    bool close();
    // Closes a file opened for writing without keeping it (errno then tells why a write failed).
    void discard();
    bool isOpen() const { return file != nullptr; }
    bool isWriting() const { return out.isOpen(); }
    // Byte size of a file opened for reading.
    long getFileBytes() const { return fileBytes; }

    std::FILE* file = nullptr;

private:
    // Marks the file failed, keeping the errno of its first failure.
    void failed(int err);
    // Drops the file being written; a failed write leaves its reason in errno and for
    // TQSaveFailureReason.
    void drop();

    platform::files::AtomicFile out;
    long fileBytes = 0;
    bool writeFailed = false;
    int writeErrno = 0;  // errno of the first write that failed
};

class TQStreamChunk : public TQChunk {
public:
    TQStreamChunk();
    TQStreamChunk(TQStreamChunk&&) = delete;
    ~TQStreamChunk() override;

    std::size_t remainingCells() const override;
    // Reads the next cell of the file; 0 and the error flag at the end of the data.
    int readNext4Bytes();

    // Opens path and reads the header; true only for a plain chunk (magic 26101977). The file stays open
    // at the first body cell.
    bool LoadFromFile(const char* path);
    // Starts a file at path with a header (cell 0 patched by close()). The body is then written through
    // the chunk's operations. A device or pipe at path is refused (errno ENOTSUP) unless others says
    // to write it in place.
    bool WriteToFile(const char* path, bool withDescription,
                     platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);
    // Patches the size cell and moves the file into place. False when any write failed; the previous file
    // at the path is then kept.
    bool close();

    bool sizePending = false;
    TQStreamableFile stream;

protected:
    bool readCell(uint32_t& value) override;
    bool writeCell(uint32_t value) override;
    bool readPacked(unsigned char* dst, std::size_t n, std::size_t keep) override;
    void writePacked(const unsigned char* data, std::size_t n) override;
    std::size_t dataCells() const override { return fileCells; }
    void rewindForRead() override;

private:
    // Closes what was open, clears the read state and opens path for reading or writing.
    bool openFile(const char* path, bool forWrite,
                  platform::files::NotRegularTarget others = platform::files::NotRegularTarget::refuse);

    std::size_t fileCell = 0;   // next cell of the file to read
    std::size_t fileCells = 0;  // whole cells in the file being read
};
