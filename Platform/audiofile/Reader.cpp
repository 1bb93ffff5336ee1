/*
 * Gives access to the stored sample bytes of an audio file, together with a description of their
 * layout. Opening goes through libsndfile first; for a WAV file that this fails on or finds empty,
 * the chunks are walked directly instead. After a successful open exactly one source is active,
 * either the libsndfile handle or the direct descriptor, and rewinding and reading choose between
 * them by testing the descriptor. Both sources deliver whole frames, whose size comes from the
 * description.
 */
#include "Platform/audiofile/Reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace platform::audiofile {

namespace {

// pread leaves the descriptor's own offset alone, so looking at chunks does not disturb
// libsndfile, which reads through the same descriptor. A short read counts as failure.
bool readAt(int fd, int64_t offset, unsigned char* out, size_t bytes) {
    return offset >= 0 && ::pread(fd, out, bytes, off_t(offset)) == ssize_t(bytes);
}

uint32_t little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t little16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t big32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The chunk after the one at `at` of the given size (odd sizes are padded).
int64_t nextChunk(int64_t at, uint32_t size) { return at + 8 + int64_t(size) + int64_t(size & 1u); }

// The COMM chunk's stored rate of an AIFF or AIFC file, from the chunks before "SSND".
void readStoredRate(int fd, int64_t fileSize, Description& d) {
    // Chunks start after the 12-byte form header. A chunk of size 5 at 12 puts the next at 12 + 8
    // + 5 + 1 = 26; each step advances at least 8 bytes in 64-bit arithmetic, so the walk ends.
    for (int64_t at = 12; at + 8 <= fileSize;) {
        unsigned char head[8];
        if (!readAt(fd, at, head, sizeof head))
            return;
        if (std::memcmp(head, "SSND", 4) == 0)
            return;
        if (std::memcmp(head, "COMM", 4) == 0) {
            // Channels (2 bytes), frames (4) and bits (2) come before the 10-byte rate, hence 18
            // bytes in all and the copy from offset 8.
            unsigned char comm[18];
            if (big32(head + 4) >= sizeof comm && readAt(fd, at + 8, comm, sizeof comm)) {
                std::memcpy(d.storedRate, comm + 8, sizeof d.storedRate);
                d.rateField = true;
            }
            return;
        }
        at = nextChunk(at, big32(head + 4));
    }
}

Encoding encodingOf(int format) {
    // The mask removes the container and byte order bits, leaving only the sample encoding.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: return Encoding::Unsigned8;
    case SF_FORMAT_PCM_S8: return Encoding::Signed8;
    case SF_FORMAT_PCM_16: return Encoding::Int16;
    case SF_FORMAT_PCM_24: return Encoding::Int24;
    case SF_FORMAT_PCM_32: return Encoding::Int32;
    case SF_FORMAT_FLOAT: return Encoding::Float32;
    case SF_FORMAT_DOUBLE: return Encoding::Float64;
    default: return Encoding::Unsupported;
    }
}

}  // namespace

Reader::~Reader() { close(); }

// On success the descriptor passes to mDirectFd; on failure it is closed here. Either way
// mDescription may have been changed, so the caller keeps a copy to put back.
bool Reader::openWavChunks(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st{};
    // Anything but a regular file gets size 0, so the walk finds no chunks and the layout test
    // below fails.
    const int64_t fileSize = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    // The chunk walk from offset 12: every chunk but "data" is skipped whole (LIST with whatever
    // it holds among them); the first "data" chunk holds the samples.
    unsigned char fmt[16];
    bool haveFormat = false;
    int64_t dataAt = -1;
    uint32_t dataSize = 0;
    for (int64_t at = 12; at + 8 <= fileSize;) {
        unsigned char head[8];
        if (!readAt(fd, at, head, sizeof head))
            break;
        const uint32_t size = little32(head + 4);
        if (std::memcmp(head, "data", 4) == 0) {
            // The walk ends here, so a "fmt " chunk counts only when it comes before the samples.
            dataAt = at + 8;
            dataSize = size;
            break;
        }
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= sizeof fmt && readAt(fd, at + 8, fmt, sizeof fmt))
            haveFormat = true;
        at = nextChunk(at, size);
    }
    Encoding encoding = Encoding::Unsupported;
    int channels = 0, align = 0;
    if (haveFormat && dataAt >= 0) {
        const int tag = little16(fmt), bits = little16(fmt + 14);
        channels = little16(fmt + 2);
        align = little16(fmt + 12);
        // Tag 1 is integer PCM and 3 is IEEE float; any other tag stays Unsupported.
        if (tag == 1)
            encoding = bits == 8    ? Encoding::Unsigned8
                       : bits == 16 ? Encoding::Int16
                       : bits == 24 ? Encoding::Int24
                       : bits == 32 ? Encoding::Int32
                                    : Encoding::Unsupported;
        else if (tag == 3)
            encoding = bits == 32 ? Encoding::Float32 : bits == 64 ? Encoding::Float64 : Encoding::Unsupported;
        // Clearing the top bit keeps the value from turning negative as an int; a rate of 0 is
        // refused below.
        mDescription.sampleRate = int(little32(fmt + 4) & 0x7FFFFFFFu);
    }
    // The stored frame size must agree with the other fields, for example 2 x 3 = 6 for 24-bit
    // stereo, because frames are counted and cut by it.
    if (encoding == Encoding::Unsupported || channels < 1 || channels > 2 ||
        align != channels * bytesPerSample(encoding) || mDescription.sampleRate < 1) {
        ::close(fd);
        return false;
    }
    mDescription.container = Container::Wav;
    mDescription.encoding = encoding;
    mDescription.byteOrder = ByteOrder::Little;
    mDescription.channels = channels;
    // An incomplete last frame is left out: 1003 bytes at 4 a frame give 250 frames and a direct
    // size of 1000.
    mDescription.frames = int64_t(dataSize) / align;
    mDirectFd = fd;
    mDirectOffset = dataAt;
    mDirectSize = mDescription.frames * align;
    mDirectPosition = 0;
    return true;
}

Status Reader::open(const std::string& path) {
    close();
    mDescription = Description{};
    mError.clear();
    const Status status = detail::openForReading(path, mOpened, mError);
    mDescription.container = mOpened.container;
    const bool wav = mOpened.container == Container::Wav;
    if (wav && (status != Status::Ok || mOpened.info.frames == 0)) {
        // libsndfile may take a "data" chunk inside a LIST chunk for the sample data.
        const Description described = mDescription;
        if (openWavChunks(path) && mDescription.frames > 0) {
            detail::closeOpened(mOpened);
            mError.clear();
            return Status::Ok;
        }
        // The walk can succeed and still find no frames, which leaves its descriptor open. It is
        // released here, and libsndfile's own result stands.
        if (mDirectFd >= 0)
            ::close(mDirectFd);
        mDirectFd = -1;
        mDescription = described;
    }
    if (status != Status::Ok) {
        mOpened.container = Container::Other;
        return status;
    }

    Description& d = mDescription;
    d.container = mOpened.container;
    d.encoding = encodingOf(mOpened.info.format);
    d.channels = mOpened.info.channels;
    d.sampleRate = mOpened.info.samplerate;
    d.frames = mOpened.info.frames;
    // libsndfile tells whether the stored bytes differ from this machine's order.
    const bool swapped = sf_command(mOpened.file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
    const bool hostLittle = std::endian::native == std::endian::little;
    // On a little-endian machine, samples that need swapping are big-endian and the others
    // little-endian; on a big-endian one it is the reverse.
    d.byteOrder = (hostLittle != swapped) ? ByteOrder::Little : ByteOrder::Big;

    if (d.encoding == Encoding::Unsupported) {
        mError = "sample encoding without raw access";
        // Only the handle goes; the description filled in above remains for the caller.
        detail::closeOpened(mOpened);
        return Status::Unsupported;
    }
    if (d.container == Container::Aiff || d.container == Container::Aifc) {
        struct stat st{};
        if (::fstat(mOpened.fd, &st) == 0)
            readStoredRate(mOpened.fd, int64_t(st.st_size), d);
    }
    return Status::Ok;
}

// The description survives closing and is reset by the next open. Repeated calls do nothing more.
void Reader::close() {
    detail::closeOpened(mOpened);
    if (mDirectFd >= 0)
        ::close(mDirectFd);
    mDirectFd = -1;
    mDirectOffset = mDirectSize = mDirectPosition = 0;
}

bool Reader::rewind() {
    if (mDirectFd >= 0) {
        mDirectPosition = 0;
        return true;
    }
    return mOpened.file != nullptr && sf_seek(mOpened.file, 0, SEEK_SET) == 0;
}

size_t Reader::readRaw(void* buffer, size_t bytes) {
    const int64_t frameBytes = mDescription.bytesPerFrame();
    if ((mOpened.file == nullptr && mDirectFd < 0) || buffer == nullptr || frameBytes <= 0)
        return 0;
    // Rounds the request down to whole frames: 1000 bytes at 6 a frame become 996. A buffer
    // smaller than one frame therefore gets 0, just as at the end of the data.
    size_t whole = bytes - bytes % size_t(frameBytes);
    if (mDirectFd >= 0) {
        const int64_t left = mDirectSize - mDirectPosition;
        if (int64_t(whole) > left)
            whole = size_t(left - left % frameBytes);
        if (whole == 0)
            return 0;
        const ssize_t got = ::pread(mDirectFd, buffer, whole, off_t(mDirectOffset + mDirectPosition));
        // Bytes of a partly read frame are not counted, so the next call reads that frame again
        // from its start.
        const size_t taken = got > 0 ? size_t(got) - size_t(got) % size_t(frameBytes) : 0;
        mDirectPosition += int64_t(taken);
        return taken;
    }
    if (whole == 0)
        return 0;
    const sf_count_t got = sf_read_raw(mOpened.file, buffer, sf_count_t(whole));
    return got > 0 ? size_t(got) : 0;
}

}  // namespace platform::audiofile
