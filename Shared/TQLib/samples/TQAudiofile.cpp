/*
 * Moves 16-bit and 24-bit audio between files and float channels through one shared buffer, block.
 * An object is closed, reading or writing (mode 0, 1, 2), and nearly every method checks that
 * first. Reading goes from openafread through the header check and takeLayout, which picks a
 * converter, to readfloat and readBlocks. Writing goes from openafwrite through a header to
 * rawwritedata or writeStored, which both end in writeFrames. close() then decides from wrote and
 * writeFailed whether the new file is committed or dropped.
 */
#include "samples/TQAudiofile.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/audiofile/Reader.h"
#include "Platform/audiofile/Writer.h"

using platform::audiofile::Container;
using platform::audiofile::Description;
using platform::audiofile::Encoding;
using platform::audiofile::Reader;
using platform::audiofile::Status;
using platform::audiofile::Writer;

namespace {

// Powers of two make the scaling exact for 16-bit data: -32768 becomes -1.0 and 32767 becomes
// about 0.99997, so +1.0 is not reached.
constexpr float kScale16 = 3.0517578e-5f;  // 2^-15
constexpr float kScale24 = 1.1920929e-7f;  // 2^-23
constexpr int kWriteFrames = TQAudiofile::kBlockBytes / 4;
// Largest frame count a 16-bit stereo header can hold: 36 + frames x 4 below 2^32.
constexpr int kMaxHeaderFrames = int((0xFFFFFFFFu - 46u) / 4u);

// Assembles an unsigned value, then folds the upper half down to negative: bytes 80 00 in
// big-endian order give 32768, minus 65536 is -32768.
inline int get16(const unsigned char* p, bool big) {
    const int v = big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    return v >= 0x8000 ? v - 0x10000 : v;
}

inline int get24(const unsigned char* p, bool big) {
    const int v = big ? (p[0] << 16 | p[1] << 8 | p[2]) : (p[2] << 16 | p[1] << 8 | p[0]);
    return v >= 0x800000 ? v - 0x1000000 : v;
}

// Sample size, channel count and byte order are template arguments, so the loop has no run-time
// choice between them. Only whole frames are converted: 10 bytes of 16-bit stereo give 2 frames
// and the last 2 bytes are ignored. position is the index of the first output frame and advances
// by the frames converted, which lets successive blocks line up. With missing pointers or less
// than one frame it stays put.
template <int Bytes, bool Stereo, bool Big>
void convertFrames(const void* block, float* left, float* right, int& position, int bytes) {
    constexpr int frameBytes = Bytes * (Stereo ? 2 : 1);
    if (block == nullptr || left == nullptr || right == nullptr || bytes < frameBytes)
        return;
    const int n = bytes / frameBytes;
    const unsigned char* p = static_cast<const unsigned char*>(block);
    float* l = left + position;
    float* r = right + position;
    for (int i = 0; i < n; ++i, p += frameBytes) {
        if constexpr (Bytes == 2) {
            l[i] = float(get16(p, Big)) * kScale16;
            r[i] = Stereo ? float(get16(p + 2, Big)) * kScale16 : l[i];
        } else {
            l[i] = float(get24(p, Big)) * kScale24;
            r[i] = Stereo ? float(get24(p + 3, Big)) * kScale24 : l[i];
        }
    }
    position += n;
}

// Limits before the cast, because converting a float outside the int16_t range is undefined; NaN
// passes neither comparison and needs its own test. The cast truncates toward zero, so 0.5 gives
// 16383 and -0.5 gives -16383.
inline int16_t toSample(float x) {
    if (x > 1.0f || std::isnan(x))
        return 32767;
    if (x < -1.0f)
        return -32767;
    return int16_t(x * 32767.0f);
}

// Reverses each group of four bytes, 1 2 3 4 to 4 3 2 1. For 16-bit stereo that also exchanges the
// two channels, not just the bytes within a sample. A tail shorter than four bytes is left alone.
inline void swapWords(unsigned char* p, int bytes) {
    for (int i = 0; i + 4 <= bytes; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

bool isAiffRate(int rate) { return rate == 44100 || rate == 48000 || rate == 22050 || rate == 88200 || rate == 96000; }

}  // namespace

// The rate given here lasts until the first closedState(), which puts 44100 back.
TQAudiofile::TQAudiofile(int rate) : block(new unsigned char[kBlockBufferBytes]()), sampleRate(rate) {}

TQAudiofile::~TQAudiofile() {
    if (mode != 0)
        close();
}

// The downcast relies on forWriting() telling the two kinds of File apart; the result is null for
// a closed object as well as for the wrong direction, so callers need one test.
Reader* TQAudiofile::reader() const { return file && !file->forWriting() ? static_cast<Reader*>(file.get()) : nullptr; }

Writer* TQAudiofile::writer() const { return file && file->forWriting() ? static_cast<Writer*>(file.get()) : nullptr; }

// Resets to mode 0 and format 2, the value that setreadfunction and rawwritedata treat as no
// format. Releasing file invalidates pointers obtained from reader() or writer(). writeError is
// left as it is, so the reason for a failure can still be read after close().
void TQAudiofile::closedState() {
    file.reset();
    readIndex = 0;
    frames = 0;
    blockSize = kBlockBytes;
    sampleRate = 44100;
    channels = 1;
    format = 2;
    mode = 0;
    bits = 16;
    pendingBytes = pendingAt = 0;
    wrote = writeFailed = false;
}

// A written file is committed only if a header or samples were accepted and no write failed;
// otherwise it is aborted. The result is 0 only for a failed commit, so closing a reader, or
// aborting, gives 1. The error text must be copied before closedState() destroys the writer.
int TQAudiofile::close() {
    int result = 1;
    if (Writer* w = writer()) {
        if (wrote && !writeFailed) {
            result = w->commit() ? 1 : 0;
            if (result == 0)
                writeError = w->error();
        } else {
            w->abort();
        }
    }
    closedState();
    return result;
}

// Returns 1 when ready to read, 3 when the path cannot be opened, 2 for an unsupported kind of
// file and 0 for a damaged or otherwise rejected one. The container is tested before the status,
// so an unknown container gives 2 even if the reader also reported damage.
int TQAudiofile::openafread(const char* path) {
    if (mode != 0)
        close();
    if (path == nullptr || std::strlen(path) < 2)
        return 3;
    auto r = std::make_unique<Reader>();
    const Status status = r->open(path);
    if (status == Status::CannotOpen)
        return 3;
    const Container container = r->description().container;
    int result = 0;
    if (container == Container::Other)
        result = 2;  // neither "RIFF....WAVE" nor "FORM....AIFF"/"AIFC"
    else if (container == Container::Aifc || status == Status::Damaged || status == Status::NotAudio)
        result = 0;
    else {
        // The header functions reach the reader through file, so ownership has to move before they
        // run; closedState() below releases it again if they reject the layout.
        file = std::move(r);
        result = container == Container::Wav ? readwavheader() : readaifheader();
    }
    if (result != 1)
        closedState();
    return result;
}

int TQAudiofile::readwavheader() {
    Reader* r = reader();
    if (r == nullptr)
        return 0;
    const Description& d = r->description();
    if (d.container != Container::Wav)
        return 2;
    if (d.encoding != Encoding::Int16 && d.encoding != Encoding::Int24)
        return 2;  // integer PCM of 16 or 24 bits only
    if (d.channels != 1 && d.channels != 2)
        return 2;
    return takeLayout(0);
}

int TQAudiofile::readaifheader() {
    Reader* r = reader();
    if (r == nullptr)
        return 0;
    const Description& d = r->description();
    if (d.container != Container::Aiff)
        return 0;
    if (d.channels != 1 && d.channels != 2)
        return 0;
    if (d.encoding != Encoding::Int16 && d.encoding != Encoding::Int24)
        return 2;
    if (!isAiffRate(d.sampleRate))
        return 2;
    return takeLayout(1);
}

// Common end of both header checks, with formatCode 0 for WAV and 1 for AIFF. The fields are set
// only after the size checks pass, and setreadfunction() comes last because it reads format,
// channels and bits.
int TQAudiofile::takeLayout(int formatCode) {
    Reader* r = reader();
    if (r == nullptr || !r->isOpen())
        return 0;
    const Description& d = r->description();
    // Sizes in 64 bits: the frames and the bytes of data must fit an int.
    const int64_t bytes = d.frames * d.bytesPerFrame();
    if (d.frames < 0 || d.frames > INT_MAX || bytes > INT_MAX)
        return 2;
    frames = int(d.frames);
    channels = d.channels;
    bits = d.encoding == Encoding::Int24 ? 24 : 16;
    sampleRate = d.sampleRate;
    format = formatCode;
    mode = 1;
    // Bytes kept from an earlier partial frame must not leak into the new file's data.
    pendingBytes = pendingAt = 0;
    setreadfunction();
    return 1;
}

// The index is 4 for stereo, plus 2 for 24-bit, plus 1 for AIFF byte order: a stereo 24-bit AIFF
// gives 7, a mono 16-bit WAV 0. convert() switches on the same numbering, so the two must change
// together.
void TQAudiofile::setreadfunction() {
    if (format == 2 || (channels != 1 && channels != 2))
        return;
    const bool b16 = bits == 16;
    if (format == 0)
        readIndex = channels == 1 ? (b16 ? 0 : 2) : (b16 ? 4 : 6);
    else
        readIndex = channels == 1 ? (b16 ? 1 : 3) : (b16 ? 5 : 7);
}

int TQAudiofile::swap4bytes(int value) {
    const uint32_t v = uint32_t(value);
    return int(v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24);
}

// Serves any byte count, although the reader is asked for whole frames. Leftover bytes go out
// first, then a direct read, then a split frame. For 6 bytes of 4-byte frames, once the direct
// read has given 4, one more frame goes into pending, 2 of its bytes are copied and 2 wait for the
// next call. Returns the bytes delivered, fewer than asked at the end of the data.
int TQAudiofile::readBytes(unsigned char* dst, int bytes) {
    Reader* r = reader();
    if (r == nullptr || mode != 1 || dst == nullptr || bytes <= 0)
        return 0;
    int done = 0;
    while (pendingBytes > 0 && done < bytes) {
        dst[done++] = pending[pendingAt++];
        --pendingBytes;
    }
    const int frameBytes = int(r->description().bytesPerFrame());
    if (done < bytes && frameBytes > 0) {
        done += int(r->readRaw(dst + done, size_t(bytes - done)));
        // A piece of a frame: the frame is read whole and its rest kept for the next read.
        if (done < bytes && bytes - done < frameBytes && frameBytes <= int(sizeof pending)) {
            const int got = int(r->readRaw(pending, size_t(frameBytes)));
            const int take = got < bytes - done ? got : bytes - done;
            std::memcpy(dst + done, pending, size_t(take));
            done += take;
            pendingAt = take;
            pendingBytes = got - take;
        }
    }
    return done;
}

void TQAudiofile::convert(float* left, float* right, int& position, int bytes) {
    void* b = block.get();
    switch (readIndex) {
    case 0: read16bitmono(b, left, right, position, bytes); break;
    case 1: read16bitmonosw(b, left, right, position, bytes); break;
    case 2: read24bitmono(b, left, right, position, bytes); break;
    case 3: read24bitmonosw(b, left, right, position, bytes); break;
    case 4: read16bitstereo(b, left, right, position, bytes); break;
    case 5: read16bitstereosw(b, left, right, position, bytes); break;
    case 6: read24bitstereo(b, left, right, position, bytes); break;
    default: read24bitstereosw(b, left, right, position, bytes); break;
    }
}

// Converts total bytes from the current read position, one block at a time, and returns 1 only if
// all of them arrived. Frames converted before a failure remain in the output. Progress is
// reported before each block, so the fraction starts at 0 and never reaches 1.
int TQAudiofile::readBlocks(float* left, float* right, int64_t total, bool report) {
    blockSize = bits == 24 ? kBlock24Bytes : kBlockBytes;
    int64_t remaining = total;
    int position = 0;
    for (;;) {
        if (report && progress != nullptr && progressUser != nullptr)
            progress(progressUser, total > 0 ? float(total - remaining) / float(total) : 0.0f);
        if (remaining < blockSize) {
            // The last piece; a data section of no bytes reads as a failed read.
            const int n = int(remaining);
            if (n == 0 || readBytes(block.get(), n) != n)
                return 0;
            convert(left, right, position, n);
            return 1;
        }
        if (readBytes(block.get(), blockSize) != blockSize)
            return 0;
        convert(left, right, position, blockSize);
        remaining -= blockSize;
        // Data that ends exactly on a block boundary must stop here; another pass would find 0
        // bytes left and report failure.
        if (remaining == 0)
            return 1;
    }
}

int TQAudiofile::readfloat(float* left, float* right) {
    Reader* r = reader();
    if (mode != 1 || r == nullptr || left == nullptr || right == nullptr)
        return 0;
    // Both channels are cleared first, so after a short read the frames that never arrived are
    // silent. Each must hold frames floats.
    std::memset(left, 0, sizeof(float) * size_t(frames));
    std::memset(right, 0, sizeof(float) * size_t(frames));
    // The whole data, from its first frame.
    if (!r->rewind())
        return 0;
    // The kept bytes belong to the position before the rewind and would otherwise be delivered
    // ahead of the first frame.
    pendingBytes = pendingAt = 0;
    return readBlocks(left, right, int64_t(bits / 8) * frames * channels, true);
}

// Continues from wherever the last read stopped, with no rewind, clearing or progress calls.
// Asking for more frames than remain gives 0, and so does a count of 0.
int TQAudiofile::readfloat(float* left, float* right, int count) {
    if (mode != 1 || reader() == nullptr || left == nullptr || right == nullptr || count < 0)
        return 0;
    return readBlocks(left, right, int64_t(bits / 8) * count * channels, false);
}

// Goes through float and back with different scales, 1/32768 in and 32767 out, so values are not
// bit-exact: a 16-bit 1000 becomes 999.97 and is cut to 999, and -32768 becomes -32767. It rewinds
// like the two-argument readfloat it uses.
bool TQAudiofile::readshort(short* left, short* right) {
    if (mode != 1 || left == nullptr || right == nullptr)
        return false;
    std::unique_ptr<float[]> l(new (std::nothrow) float[size_t(frames) + 1]);
    std::unique_ptr<float[]> r(new (std::nothrow) float[size_t(frames) + 1]);
    if (!l || !r)
        return false;
    const int ok = readfloat(l.get(), r.get());
    for (int i = 0; i < frames; ++i) {
        left[i] = short(l[i] * 32767.0f);
        right[i] = short(r[i] * 32767.0f);
    }
    return ok == 1;
}

// Returns the open writer set to the wanted container, or null with nothing changed in
// writerIsAiff. The flag follows only a successful switch, because writeStored uses it to choose
// the byte order.
Writer* TQAudiofile::writerFor(bool aiff) {
    Writer* w = writer();
    if (mode != 2 || w == nullptr)
        return nullptr;
    if (aiff != writerIsAiff) {
        // The file was created for the other container: start it again as this one.
        // The target stays open (a pipe keeps its reader); only what was started is dropped.
        if (!w->setContainer(aiff ? Container::Aiff : Container::Wav)) {
            writeError = w->error();
            return nullptr;
        }
        writerIsAiff = aiff;
    }
    return w;
}

// Starts the header that writeFrames requires before it accepts samples. count is only checked
// against the limit, 1073741812 frames, and is not passed to the writer. AIFF files are started at
// 44100 whatever sampleRate holds.
bool TQAudiofile::startHeader(bool aiff, int count) {
    Writer* w = writerFor(aiff);
    if (w == nullptr)
        return false;
    if (count < 0 || count > kMaxHeaderFrames) {
        writeError = "too many frames for one file";
        return false;
    }
    if (!w->begin(aiff ? 44100 : sampleRate)) {
        writeError = w->error();
        return false;
    }
    // The AIFF header's rate field ends in 09 09 (44100 Hz all the same).
    static const unsigned char rateTail[2] = {0x09, 0x09};
    if (aiff)
        w->setHeaderBytes(36, rateTail, sizeof rateTail);
    // A header is a file: written even when no frame follows.
    wrote = true;
    return true;
}

int TQAudiofile::writewavheader(int count) { return startHeader(false, count) ? 1 : 0; }

int TQAudiofile::writeaifheader(int count) { return startHeader(true, count) ? 1 : 0; }

// The last letter picks the container: "song.aif" is created as AIFF with format 1, "song.wav" as
// WAV with format 0. No header is written yet, and closing at this point drops the file because
// wrote is still false.
int TQAudiofile::openafwrite(const char* path, platform::files::NotRegularTarget others) {
    if (mode != 0)
        close();
    writeError.clear();
    if (path == nullptr || *path == 0)
        return 0;
    const bool aiff = path[std::strlen(path) - 1] == 'f';
    auto w = std::make_unique<Writer>();
    if (w->create(path, aiff ? Container::Aiff : Container::Wav, others) != Status::Ok) {
        writeError = w->error();
        return 0;
    }
    file = std::move(w);
    writerIsAiff = aiff;
    wrote = writeFailed = false;
    mode = 2;
    format = aiff ? 1 : 0;
    return 1;
}

// All sample data passes through here, count being stereo frames of two int16_t each. A refused
// call leaves the flags alone, while a failed write sets writeFailed, which makes close() drop the
// file even if earlier blocks were stored.
bool TQAudiofile::writeFrames(const int16_t* samples, int count) {
    Writer* w = writer();
    if (mode != 2 || w == nullptr || !w->isStarted())
        return false;
    const bool ok = w->write(samples, size_t(count));
    if (ok && count > 0)
        wrote = true;
    if (!ok) {
        writeFailed = true;
        writeError = w->error();
    }
    return ok;
}

// Takes bytes already in file order, in whole 4-byte stereo frames. In a WAV, 01 02 03 04 become
// the values 0x0201 and 0x0403, which the writer stores as the same four bytes; with reversed set
// the file gets 04 03 02 01.
bool TQAudiofile::writeStored(const unsigned char* bytes, int count, bool reversed) {
    Writer* w = writer();
    if (mode != 2 || w == nullptr || !w->isStarted() || count < 0 || count % 4 != 0 || (bytes == nullptr && count > 0))
        return false;
    // The writer stores this machine's 16-bit values in the file's byte order: read the stored
    // bytes in that order to get them.
    int16_t* samples = reinterpret_cast<int16_t*>(block.get());
    for (int done = 0; done < count;) {
        const int n = count - done < kBlockBytes ? count - done : kBlockBytes;
        // The copy leaves the caller's buffer unchanged when bytes are reversed and puts no
        // alignment demand on it.
        unsigned char word[4];
        for (int i = 0; i < n; i += 4) {
            std::memcpy(word, bytes + done + i, 4);
            if (reversed)
                swapWords(word, 4);
            for (int k = 0; k < 2; ++k) {
                const unsigned char* p = word + 2 * k;
                samples[i / 2 + k] = int16_t(writerIsAiff ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
            }
        }
        if (!writeFrames(samples, n / 4))
            return false;
        done += n;
    }
    return true;
}

bool TQAudiofile::rawwrite(const void* buffer, int bytes) {
    return writeStored(static_cast<const unsigned char*>(buffer), bytes, false);
}

bool TQAudiofile::rawwriteswapped(const void* buffer, int bytes) {
    return writeStored(static_cast<const unsigned char*>(buffer), bytes, true);
}

// Takes native int16_t values, so the caller does no byte swapping for either container. The data
// is copied through block in pieces.
bool TQAudiofile::rawwritedata(const void* buffer, int bytes) {
    if (format == 2 || bytes < 0 || bytes % 4 != 0 || (buffer == nullptr && bytes > 0))
        return false;
    // This machine's samples: the writer stores them in the file's byte order.
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    int16_t* samples = reinterpret_cast<int16_t*>(block.get());
    for (int done = 0; done < bytes;) {
        const int n = bytes - done < kBlockBytes ? bytes - done : kBlockBytes;
        // writefloat passes block itself, which is already in place; memmove also copes with a
        // buffer that overlaps block.
        if (samples != static_cast<const void*>(p + done))
            std::memmove(samples, p + done, size_t(n));
        if (!writeFrames(samples, n / 4))
            return false;
        done += n;
    }
    return true;
}

// Returns 3 when not open for writing, 1 when all frames were written, and 0 on failure or for a
// header without frames. The inputs are interleaved as left, right in block, at most kWriteFrames
// frames at a time.
int TQAudiofile::writefloat(const float* left, const float* right, int count) {
    if (mode != 2)
        return 3;
    int header = 0;
    if (format == 0)
        header = writewavheader(count);
    else if (format == 1)
        header = writeaifheader(count);
    if (header != 1 || (count > 0 && (left == nullptr || right == nullptr))) {
        // Marks the file for removal at close(), since a header may already have been started and
        // set wrote.
        writeFailed = true;
        return 0;
    }
    if (count <= 0)
        return 0;  // the header alone, kept: a file of 0 frames

    int16_t* samples = reinterpret_cast<int16_t*>(block.get());
    for (int done = 0; done < count;) {
        const int n = count - done < kWriteFrames ? count - done : kWriteFrames;
        for (int i = 0; i < n; ++i) {
            samples[2 * i] = toSample(left[done + i]);
            samples[2 * i + 1] = toSample(right[done + i]);
        }
        if (!rawwritedata(samples, n * 4))
            return 0;
        done += n;
    }
    return 1;
}

// Gives the bytes as stored, and is true only if all of them came. readBytes returns 0 for 0
// bytes, so an empty request succeeds.
bool TQAudiofile::rawread(void* buffer, int bytes) {
    if (mode != 1 || buffer == nullptr || bytes < 0)
        return false;
    return readBytes(static_cast<unsigned char*>(buffer), bytes) == bytes;
}

bool TQAudiofile::rawreadreal(void* buffer, int bytes) { return rawread(buffer, bytes); }

// The size is checked before reading, so a refused request does not move the read position.
bool TQAudiofile::rawreadswapped(void* buffer, int bytes) {
    if (bytes % 4 != 0)
        return false;
    const bool ok = rawread(buffer, bytes);
    if (buffer != nullptr && bytes > 0)
        swapWords(static_cast<unsigned char*>(buffer), bytes);
    return ok;
}

bool TQAudiofile::rawreadunswapped(void* buffer, int bytes) { return rawreadswapped(buffer, bytes); }

// These eight wrappers fix the template arguments as bytes per sample, stereo, big-endian; the
// names ending in sw are the big-endian ones, used for AIFF. All convert from b and advance p by
// whole frames.
void TQAudiofile::read16bitmono(void* b, float* l, float* r, int& p, int n) {
    convertFrames<2, false, false>(b, l, r, p, n);
}
void TQAudiofile::read16bitmonosw(void* b, float* l, float* r, int& p, int n) {
    convertFrames<2, false, true>(b, l, r, p, n);
}
void TQAudiofile::read24bitmono(void* b, float* l, float* r, int& p, int n) {
    convertFrames<3, false, false>(b, l, r, p, n);
}
void TQAudiofile::read24bitmonosw(void* b, float* l, float* r, int& p, int n) {
    convertFrames<3, false, true>(b, l, r, p, n);
}
void TQAudiofile::read16bitstereo(void* b, float* l, float* r, int& p, int n) {
    convertFrames<2, true, false>(b, l, r, p, n);
}
void TQAudiofile::read16bitstereosw(void* b, float* l, float* r, int& p, int n) {
    convertFrames<2, true, true>(b, l, r, p, n);
}
void TQAudiofile::read24bitstereo(void* b, float* l, float* r, int& p, int n) {
    convertFrames<3, true, false>(b, l, r, p, n);
}
void TQAudiofile::read24bitstereosw(void* b, float* l, float* r, int& p, int n) {
    convertFrames<3, true, true>(b, l, r, p, n);
}
