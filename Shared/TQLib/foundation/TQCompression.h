#pragma once
// zlib wrappers: compress a memory block into a byte vector, inflate a zlib stream into a caller buffer.
#include <cstdint>
#include <vector>

// Compresses size bytes at data (zlib stream, level 9) into out; out is emptied first. A block of 4 GiB
// or more (or null data) leaves out empty.
void compress_memory(void* data, unsigned long size, std::vector<unsigned char>& out);

// Inflates the zlib stream at src into dst. Returns the number of bytes produced, or 0xFFFFFFFF when the
// input is empty, damaged, truncated or does not fit dstCapacity.
unsigned int uncompress_MemoryArray(unsigned char* src, unsigned int srcLength, unsigned char* dst,
                                    unsigned int dstCapacity);
unsigned int uncompress_Memory(std::vector<unsigned char>& src, unsigned char* dst, unsigned int dstCapacity);

// Inflates the zlib stream at src and appends what it yields to out, which grows with the output
// (never by more than maxBytes). Returns the number of bytes appended, or 0xFFFFFFFF when the input
// is empty, damaged or truncated or yields more than maxBytes; out is then as it was. *tooLarge,
// when given, tells the last case apart: true only when the stream went on past maxBytes.
unsigned int uncompress_MemoryAppend(const unsigned char* src, unsigned int srcLength, std::vector<unsigned char>& out,
                                     unsigned int maxBytes, bool* tooLarge = nullptr);

inline constexpr unsigned int kTQUncompressFailed = 0xFFFFFFFFu;

// A compressed block together with its size before compression.
class TQCompressedData {
public:
    uint32_t uncompressedSize = 0;  // 0: empty
    std::vector<uint8_t> bytes;     // the zlib stream

    // A new buffer (free it with delete[]) of exactly uncompressedSize bytes, or nullptr when the stream
    // is empty or does not inflate to exactly uncompressedSize bytes.
    unsigned char* unCompress() const;
};
