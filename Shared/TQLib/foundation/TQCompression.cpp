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

unsigned int uncompress_MemoryAppend(const unsigned char* src, unsigned int srcLength, std::vector<unsigned char>& out,
                                     unsigned int maxBytes) {
    if (src == nullptr || srcLength == 0)
        return kTQUncompressFailed;
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = srcLength;
    if (inflateInit(&zs) != Z_OK)
        return kTQUncompressFailed;
    const size_t start = out.size();
    size_t produced = 0;
    int rc = Z_OK;
    try {
        // The room grows with what the stream has yielded (doubling from a few work buffers): a
        // limit far above what the stream holds costs nothing.
        while (rc == Z_OK) {
            if (produced == maxBytes) {
                // Full: the stream must end without another byte.
                unsigned char probe = 0;
                zs.next_out = &probe;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                if (rc != Z_STREAM_END || zs.avail_out == 0)
                    rc = Z_DATA_ERROR;
                break;
            }
            const size_t room = std::min<size_t>(maxBytes - produced, std::max<size_t>(produced, 4 * kWorkSize));
            out.resize(start + produced + room);
            zs.next_out = out.data() + start + produced;
            zs.avail_out = static_cast<uInt>(room);
            rc = inflate(&zs, Z_NO_FLUSH);
            produced += room - zs.avail_out;
            // Input used up without the stream's end: truncated.
            if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0))
                rc = Z_DATA_ERROR;
        }
    } catch (const std::bad_alloc&) {
        rc = Z_MEM_ERROR;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.resize(start);
        return kTQUncompressFailed;
    }
    out.resize(start + produced);
    return static_cast<unsigned int>(produced);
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
