/*
 * Reads audio data into two float channels and writes two float channels as 16-bit samples. One
 * handle holds either a Reader or a Writer, and reader() and writer() return null for the wrong
 * direction. For reading, open comes first, then takeLayout sets the format code and data size,
 * and getData passes the data block by block through convertBlock to the converter for that code.
 * For writing, setData feeds the Writer and closeHandle commits the file; a failed write goes
 * through dropFile, which aborts it.
 */
#include "samples/TQAudioFileBase.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Platform/audiofile/Reader.h"
#include "Platform/audiofile/Writer.h"

using platform::audiofile::Container;
using platform::audiofile::Description;
using platform::audiofile::Encoding;
using platform::audiofile::Reader;
using platform::audiofile::Status;
using platform::audiofile::Writer;

namespace {

// A block must hold whole frames, since convert drops a partial one. 1024 divides by 1, 2, 4, 8
// and 16, but leaves 1 byte over for 3-byte frames and 4 for 6-byte frames.
constexpr int kBlockBytes = 1024;
constexpr int kBlock24Bytes = 972;  // whole 24-bit samples and frames: 324 and 162
constexpr unsigned kPieceFrames = 256;

// Joins n bytes into the low bits without a sign; the callers' casts supply it. Bytes 12 34 (hex)
// give 0x1234 when big is set and 0x3412 otherwise.
inline uint64_t load(const unsigned char* p, int n, bool big) {
    uint64_t v = 0;
    if (big)
        for (int i = 0; i < n; ++i)
            v = v << 8 | p[i];
    else
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | p[i];
    return v;
}

struct Int8 {
    static constexpr int bytes = 1;
    static float get(const unsigned char* p, bool) { return float(int8_t(p[0])) * (1.0f / 256.0f); }
};
struct Int16 {
    static constexpr int bytes = 2;
    static float get(const unsigned char* p, bool big) { return float(int16_t(load(p, 2, big))) * (1.0f / 32768.0f); }
};
struct Int24 {
    static constexpr int bytes = 3;
    static float get(const unsigned char* p, bool big) {
        int32_t v = int32_t(load(p, 3, big));
        // No 24-bit type exists to carry the sign, so it is restored by hand: 0xFFFFFF is 16777215
        // - 16777216 = -1.
        if (v >= 0x800000)
            v -= 0x1000000;
        return float(double(v) * (1.0 / 8388608.0));
    }
};
struct Int32 {
    static constexpr int bytes = 4;
    static float get(const unsigned char* p, bool big) {
        return float(double(int32_t(uint32_t(load(p, 4, big)))) * (1.0 / 2147483648.0));
    }
};
struct Float32 {
    static constexpr int bytes = 4;
    static float get(const unsigned char* p, bool big) { return std::bit_cast<float>(uint32_t(load(p, 4, big))); }
};
struct Float64 {
    static constexpr int bytes = 8;
    static float get(const unsigned char* p, bool big) { return float(std::bit_cast<double>(load(p, 8, big))); }
};

// Converts the whole frames in the buffer and moves position on by their number, so the next block
// continues behind them: 1024 bytes of 16-bit stereo are 256 frames. Mono goes to both channels,
// so out[1] is needed there too. Less than one frame returns false and leaves position alone. The
// output arrays must have room, which is not checked here.
template <class Sample, bool Stereo>
bool convert(const char* buffer, float** out, int& position, int bytes, bool big) {
    constexpr int frameBytes = Sample::bytes * (Stereo ? 2 : 1);
    if (buffer == nullptr || out == nullptr || bytes < frameBytes)
        return false;
    const int frames = bytes / frameBytes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer);
    float* left = out[0] + position;
    float* right = out[1] + position;
    for (int i = 0; i < frames; ++i, p += frameBytes) {
        const float l = Sample::get(p, big);
        left[i] = l;
        right[i] = Stereo ? Sample::get(p + Sample::bytes, big) : l;
    }
    position += frames;
    return true;
}

inline int16_t toSample(float x) {
    if (x > 1.0f || std::isnan(x))
        return 32767;
    if (x < -1.0f)
        return -32767;
    return int16_t(x * 32767.0f);
}

}  // namespace

TQAudioFileBase::~TQAudioFileBase() { close(); }

// The cast is valid only because forWriting() tells which of the two classes the handle holds.
Reader* TQAudioFileBase::reader() const {
    return fileHandle && !fileHandle->forWriting() ? static_cast<Reader*>(fileHandle.get()) : nullptr;
}

Writer* TQAudioFileBase::writer() const {
    return fileHandle && fileHandle->forWriting() ? static_cast<Writer*>(fileHandle.get()) : nullptr;
}

bool TQAudioFileBase::open(const char* path, bool write) {
    // This commits an earlier file that was being written, so writeError is cleared afterwards and
    // then concerns the new file alone.
    close();
    writeError.clear();
    if (path == nullptr)
        return false;
    if (write) {
        const Container container = fileType == 1 ? Container::Wav : fileType == 2 ? Container::Aiff : Container::Other;
        auto w = std::make_unique<Writer>();
        if (w->create(path, container, notRegular) != Status::Ok) {
            writeError = w->error();
            return false;
        }
        fileHandle = std::move(w);
    } else {
        auto r = std::make_unique<Reader>();
        if (r->open(path) != Status::Ok)
            return false;
        fileHandle = std::move(r);
    }
    isWriting = write;
    return true;
}

bool TQAudioFileBase::closeHandle() {
    bool ok = true;
    if (Writer* w = writer()) {
        ok = w->commit();
        if (!ok && writeError.empty())  // a dropped file: the failure that dropped it is the reason
            writeError = w->error();
    }
    // Comes after w->error(), because w points into the object released here.
    fileHandle.reset();
    bitsPerSample = 0;
    dataOffset = 0;
    numFrames = 0;
    return ok;
}

void TQAudioFileBase::close() { closeHandle(); }

void TQAudioFileBase::closeFile() {
    // Unlike close(), this leaves the layout fields as they are when no file is open.
    if (fileHandle)
        closeHandle();
}

// Callers store their reason in writeError first, because closeHandle fills it only when it is
// empty.
void TQAudioFileBase::dropFile() {
    if (Writer* w = writer())
        w->abort();
    closeHandle();
}

bool TQAudioFileBase::takeLayout(const Description& d) {
    if (d.channels < 1 || d.channels > 2)
        return false;
    // A stereo code is the mono code plus 7: Int16 is 2 or 9. convertBlock switches on the same
    // numbers, so both places must change together.
    const bool mono = d.channels == 1;
    int code = 0;
    switch (d.encoding) {
    case Encoding::Unsigned8:
    case Encoding::Signed8: code = mono ? 1 : 8; break;
    case Encoding::Int16: code = mono ? 2 : 9; break;
    case Encoding::Int24: code = mono ? 3 : 10; break;
    case Encoding::Int32: code = mono ? 4 : 11; break;
    case Encoding::Float32: code = mono ? 5 : 12; break;
    case Encoding::Float64: code = mono ? 7 : 14; break;
    case Encoding::Unsupported: return false;
    }
    // The data size is counted in signed 32 bits: anything from 2^31 bytes on is refused.
    const int64_t bytes = d.frames * d.bytesPerFrame();
    // getData counts the bytes down in an int32_t and relies on this limit. The fields are set
    // only after all checks, so a refused layout changes none of them.
    if (d.frames < 0 || d.frames > INT32_MAX || bytes > INT32_MAX)
        return false;
    numChannels = uint32_t(d.channels);
    sampleRate = uint32_t(d.sampleRate);
    bitsPerSample = uint32_t(d.bitsPerSample());
    formatCode = code;
    numFrames = uint32_t(d.frames);
    dataSize = uint32_t(bytes);
    dataOffset = 0;
    unsignedSamples = d.encoding == Encoding::Unsigned8;
    return true;
}

bool TQAudioFileBase::convertBlock(char* buffer, float** out, int& position, int bytes) {
    // Flipping the top bit turns unsigned samples into signed ones: 0x00 becomes -128, 0x80
    // becomes 0 and 0xFF becomes 127. It happens in place, so a block may pass through here only
    // once.
    if (unsignedSamples && bitsPerSample == 8)
        for (int i = 0; i < bytes; ++i)
            buffer[i] = char(uint8_t(buffer[i]) ^ 0x80);
    switch (formatCode) {
    case 1: return readMono8Bit(buffer, out, position, bytes);
    case 2: return readMono16Bit(buffer, out, position, bytes);
    case 3: return readMono24Bit(buffer, out, position, bytes);
    case 4: return readMono32Bit(buffer, out, position, bytes);
    case 5: return readMono32BitFloat(buffer, out, position, bytes);
    case 7: return readMono64BitFloat(buffer, out, position, bytes);
    case 8: return readStereo8Bit(buffer, out, position, bytes);
    case 9: return readStereo16Bit(buffer, out, position, bytes);
    case 10: return readStereo24Bit(buffer, out, position, bytes);
    case 11: return readStereo32Bit(buffer, out, position, bytes);
    case 12: return readStereo32BitFloat(buffer, out, position, bytes);
    case 14: return readStereo64BitFloat(buffer, out, position, bytes);
    default: return true;  // 64-bit integer and unknown codes: read and skipped
    }
}

bool TQAudioFileBase::getData(float** out) {
    Reader* r = reader();
    if (r == nullptr || out == nullptr || out[0] == nullptr || out[1] == nullptr)
        return false;
    // Each call delivers the data from its start, whatever was read before.
    if (!r->rewind())
        return false;
    const int block = bitsPerSample == 24 ? kBlock24Bytes : kBlockBytes;
    int32_t remaining = int32_t(dataSize);
    if (remaining < 0)
        return false;
    char buffer[kBlockBytes];
    int position = 0;
    // Whole blocks first, then the rest: 2500 bytes are read as 1024, 1024 and 452. A short read
    // returns false, with the frames of earlier blocks already in out.
    while (remaining >= block) {
        if (r->readRaw(buffer, size_t(block)) != size_t(block))
            return false;
        convertBlock(buffer, out, position, block);
        remaining -= block;
        if (remaining == 0)
            return true;
    }
    if (remaining > 0 && r->readRaw(buffer, size_t(remaining)) != size_t(remaining))
        return false;
    convertBlock(buffer, out, position, remaining);
    return true;
}

bool TQAudioFileBase::setData(float** channels, unsigned frames, bool closeAfter) {
    Writer* w = writer();
    if (w == nullptr || channels == nullptr || channels[0] == nullptr || channels[1] == nullptr)
        return false;
    int16_t piece[2 * kPieceFrames];
    for (unsigned done = 0; done < frames;) {
        // Takes at most 256 frames, so 600 go out as 256, 256 and 88. Subtracting avoids the
        // overflow that done + kPieceFrames could have near the top of the range.
        const unsigned n = frames - done < kPieceFrames ? frames - done : kPieceFrames;
        for (unsigned i = 0; i < n; ++i) {
            piece[2 * i] = toSample(channels[0][done + i]);
            piece[2 * i + 1] = toSample(channels[1][done + i]);
        }
        if (!w->write(piece, n)) {
            writeError = w->error();
            dropFile();
            return false;
        }
        done += n;
    }
    // The commit happens in closeHandle, so its failure makes the whole call return false.
    if (closeAfter)
        return closeHandle();
    return true;
}

// This and the methods below fix the sample type and channel count for convert and pass on the
// file's byte order, which 8-bit samples ignore.
bool TQAudioFileBase::readMono8Bit(char* b, float** o, int& p, int n) {
    return convert<Int8, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readMono16Bit(char* b, float** o, int& p, int n) {
    return convert<Int16, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readMono24Bit(char* b, float** o, int& p, int n) {
    return convert<Int24, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readMono32Bit(char* b, float** o, int& p, int n) {
    return convert<Int32, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readMono32BitFloat(char* b, float** o, int& p, int n) {
    return convert<Float32, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readMono64BitFloat(char* b, float** o, int& p, int n) {
    return convert<Float64, false>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readStereo8Bit(char* b, float** o, int& p, int n) {
    return convert<Int8, true>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readStereo16Bit(char* b, float** o, int& p, int n) {
    return convert<Int16, true>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readStereo24Bit(char* b, float** o, int& p, int n) {
    return convert<Int24, true>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readStereo32Bit(char* b, float** o, int& p, int n) {
    return convert<Int32, true>(b, o, p, n, bigEndian);
}
bool TQAudioFileBase::readStereo32BitFloat(char* b, float** o, int& p, int n) {
    return convert<Float32, true>(b, o, p, n, bigEndian);
}
// The largest frame, 16 bytes: a full block holds 64 of them.
bool TQAudioFileBase::readStereo64BitFloat(char* b, float** o, int& p, int n) {
    return convert<Float64, true>(b, o, p, n, bigEndian);
}

void TQAudioFileBase::put8Bit(unsigned char* dst, unsigned char v) { dst[0] = v; }

void TQAudioFileBase::put16Bit(unsigned char* dst, unsigned short v) {
    if (bigEndian) {
        dst[0] = (unsigned char)(v >> 8);
        dst[1] = (unsigned char)v;
    } else {
        dst[0] = (unsigned char)v;
        dst[1] = (unsigned char)(v >> 8);
    }
}

// i counts from the lowest byte, which goes last in big-endian order: 0x12345678 is stored as 12
// 34 56 78, or as 78 56 34 12 otherwise.
void TQAudioFileBase::put32Bit(unsigned char* dst, int v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        dst[bigEndian ? 3 - i : i] = (unsigned char)(u >> (8 * i));
}

// Copies the characters without the terminating zero, so dst needs room for the tag's length only.
void TQAudioFileBase::putTag(char* dst, const char* tag) { std::memcpy(dst, tag, std::strlen(tag)); }
