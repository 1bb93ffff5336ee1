/*
 * Encodes premultiplied 32-bit pixels as a complete BMP file in memory. The buffer starts zeroed
 * at its final size, so header fields not written below stay zero, as do the padding bytes at row
 * ends. The header goes in first through the little-endian put helpers, then each pixel is blended
 * over white.
 */
#include "Resources/TQBmpWriter.h"

#include <cstring>

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = std::uint8_t(v >> (8 * i));
}

// A premultiplied channel over white: c + (255 - a).
std::uint8_t overWhite(std::uint32_t channel, std::uint32_t alpha) {
    const std::uint32_t v = channel + (255 - alpha);
    return std::uint8_t(v > 255 ? 255 : v);
}

}  // namespace

std::vector<std::uint8_t> tqEncodeBmp24(const std::uint8_t* pixels, int width, int height, int stride) {
    // At this limit the file is about 3.2 GB, so its size still fits the 32-bit header fields.
    constexpr int kLimit = 32767;
    if (!pixels || width <= 0 || height <= 0 || width > kLimit || height > kLimit || stride < width * 4)
        return {};
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    const std::size_t dataBytes = rowBytes * std::size_t(height);
    constexpr std::size_t kHeader = 14 + 40;
    std::vector<std::uint8_t> out(kHeader + dataBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, std::uint32_t(out.size()));
    put32(out, 10, std::uint32_t(kHeader));
    put32(out, 14, 40);
    put32(out, 18, std::uint32_t(width));
    put32(out, 22, std::uint32_t(height));  // positive: the bottom row comes first
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 30, 0);  // no compression
    put32(out, 34, std::uint32_t(dataBytes));
    put32(out, 38, 2835);  // 72 dots per inch
    put32(out, 42, 2835);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(height - 1 - y) * std::size_t(stride);
        std::uint8_t* dst = out.data() + kHeader + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            // Reading a whole native word lets the shifts pick channels by value on either byte
            // order; blue, the low byte, is stored first.
            std::memcpy(&word, row + std::size_t(x) * 4, 4);
            const std::uint32_t a = word >> 24;
            dst[x * 3 + 0] = overWhite(word & 0xff, a);
            dst[x * 3 + 1] = overWhite((word >> 8) & 0xff, a);
            dst[x * 3 + 2] = overWhite((word >> 16) & 0xff, a);
        }
    }
    return out;
}
