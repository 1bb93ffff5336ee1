#include "foundation/TQCompression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {
constexpr unsigned int kWorkSize = 8192;
}

void compress_memory(void* data, unsigned long size, std::vector<unsigned char>& out) {
    out.clear();
    // zlib counts its input in 32 bits: a larger block would be compressed cut short.
    if (size > std::numeric_limits<uInt>::max() || (data == nullptr && size != 0))
        return;
    unsigned char work[kWorkSize];
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        return;
    zs.next_in = static_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = work;
    zs.avail_out = kWorkSize;

    while (zs.avail_in > 0) {
        if (deflate(&zs, Z_NO_FLUSH) == Z_STREAM_ERROR)
            break;
        if (zs.avail_out == 0) {
            out.insert(out.end(), work, work + kWorkSize);
            zs.next_out = work;
            zs.avail_out = kWorkSize;
        }
    }
    int rc = Z_OK;
    do {
        if (zs.avail_out == 0) {
            out.insert(out.end(), work, work + kWorkSize);
            zs.next_out = work;
            zs.avail_out = kWorkSize;
        }
        rc = deflate(&zs, Z_FINISH);
    } while (rc == Z_OK);
    out.insert(out.end(), work, work + (kWorkSize - zs.avail_out));
    deflateEnd(&zs);
}

unsigned int uncompress_MemoryArray(unsigned char* src, unsigned int srcLength, unsigned char* dst,
                                    unsigned int dstCapacity) {
    if (src == nullptr || srcLength == 0)
        return kTQUncompressFailed;
    z_stream zs{};
    zs.next_in = src;
    zs.avail_in = srcLength;
    if (inflateInit(&zs) != Z_OK)
        return kTQUncompressFailed;
    // zlib wants a valid pointer even for an empty output buffer.
    unsigned char dummy = 0;
    zs.next_out = dst != nullptr ? dst : &dummy;
    zs.avail_out = dst != nullptr ? dstCapacity : 0;
    const int rc = inflate(&zs, Z_FINISH);
    const unsigned int produced = static_cast<unsigned int>(zs.total_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? produced : kTQUncompressFailed;
}

unsigned int uncompress_Memory(std::vector<unsigned char>& src, unsigned char* dst, unsigned int dstCapacity) {
    if (src.empty())
        return kTQUncompressFailed;
    return uncompress_MemoryArray(src.data(), static_cast<unsigned int>(src.size()), dst, dstCapacity);
}

namespace {

// Inflates the whole stream, once. With room null the output goes through a work buffer and is
// only counted: the count stops one byte past maxBytes. With room it goes there (maxBytes bytes).
// The number of bytes the stream yields, or kTQUncompressFailed when it is damaged or truncated or
// yields more than maxBytes (then *over, when given, is set).
unsigned int inflateStream(const unsigned char* src, unsigned int srcLength, unsigned char* room, unsigned int maxBytes,
                           bool* over = nullptr) {
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = srcLength;
    if (inflateInit(&zs) != Z_OK)
        return kTQUncompressFailed;
    unsigned char work[kWorkSize];
    // Counting: the room left before the limit, plus the one byte that proves it exceeded.
    size_t left = static_cast<size_t>(maxBytes) + 1;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (room != nullptr) {
            // The room is the limit plus nothing: a probe byte tells whether the stream goes on.
            zs.next_out = zs.total_out < maxBytes ? room + zs.total_out : work;
            zs.avail_out = zs.total_out < maxBytes ? static_cast<uInt>(maxBytes - zs.total_out) : 1;
        } else {
            zs.next_out = work;
            zs.avail_out = static_cast<uInt>(std::min<size_t>(kWorkSize, left));
        }
        const uLong before = zs.total_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        left -= zs.total_out - before;
        if (zs.total_out > maxBytes) {
            rc = Z_DATA_ERROR;  // more than the limit
            if (over)
                *over = true;
        } else if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0))
            rc = Z_DATA_ERROR;  // input used up without the stream's end: truncated
    }
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? static_cast<unsigned int>(produced) : kTQUncompressFailed;
}

}  // namespace

unsigned int uncompress_MemoryAppend(const unsigned char* src, unsigned int srcLength, std::vector<unsigned char>& out,
                                     unsigned int maxBytes, bool* tooLarge) {
    if (tooLarge)
        *tooLarge = false;
    if (src == nullptr || srcLength == 0)
        return kTQUncompressFailed;
    // A first pass counts what the stream yields, stopping past the limit; the second inflates into
    // room of exactly that size. The memory taken is what the stream holds, never the limit, and the
    // output is never grown or copied.
    const unsigned int size = inflateStream(src, srcLength, nullptr, maxBytes, tooLarge);
    if (size == kTQUncompressFailed)
        return kTQUncompressFailed;
    const size_t start = out.size();
    try {
        out.reserve(start + size);
        out.resize(start + size);
    } catch (const std::bad_alloc&) {
        return kTQUncompressFailed;
    }
    if (inflateStream(src, srcLength, out.data() + start, size) != size) {
        out.resize(start);
        return kTQUncompressFailed;
    }
    return size;
}

unsigned char* TQCompressedData::unCompress() const {
    if (uncompressedSize == 0)
        return nullptr;
    auto* buffer = new (std::nothrow) unsigned char[uncompressedSize];
    if (buffer == nullptr)
        return nullptr;
    std::vector<unsigned char>& src = const_cast<std::vector<unsigned char>&>(bytes);
    if (uncompress_Memory(src, buffer, uncompressedSize) != uncompressedSize) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}
