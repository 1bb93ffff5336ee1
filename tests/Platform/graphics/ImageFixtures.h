/*
 * Builds complete image files in memory as strings, which tests can shorten or patch before they
 * save them with write. The put helpers append integers in the byte order of the format,
 * big-endian for PNG and little-endian for BMP. makePng wraps its parts with pngChunk, while
 * makeBmp writes header fields and rows in file order.
 */
#pragma once
// Writes small PNG and BMP files byte by byte (zlib for the PNG data), independent of the decoder.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace fixtures {

inline void put32be(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (i * 8)) & 0xFF);
}
inline void put32le(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (i * 8)) & 0xFF);
}
inline void put16le(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// The length counts the data alone, whereas the checksum covers the type and the data; type must
// have at least four characters.
inline void pngChunk(std::string& out, const char* type, const std::string& data) {
    put32be(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32be(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// colorType 2 (RGB, 3 bytes a pixel), 6 (RGBA) or 3 (palette index); rows are raw pixel bytes.
inline std::string makePng(int width, int height, int colorType, const std::string& rawRows,
                           const std::string& palette = "", const std::string& trns = "") {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr += static_cast<char>(8);
    ihdr += static_cast<char>(colorType);
    // Compression method, filter method and interlacing, all zero: deflate, the standard filters,
    // no interlacing.
    ihdr += std::string(3, '\0');
    pngChunk(out, "IHDR", ihdr);
    if (!palette.empty())
        pngChunk(out, "PLTE", palette);
    if (!trns.empty())
        pngChunk(out, "tRNS", trns);
    // The row length follows from the data, so height must not be zero and rawRows must hold whole
    // rows of equal size.
    const std::size_t rowBytes = rawRows.size() / height;
    // PNG puts a filter type byte in front of each row; zero means the row is stored unfiltered.
    std::string filtered;
    for (int y = 0; y < height; ++y)
        filtered += '\0' + rawRows.substr(y * rowBytes, rowBytes);
    // compressBound gives the largest size the result can have. compress then sets size to the
    // bytes really written, and the buffer is trimmed to it.
    uLongf size = compressBound(filtered.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
             filtered.size());
    packed.resize(size);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", "");
    return out;
}

// Uncompressed bottom-up BMP; bits 24 (40-byte info header) or 32 (108-byte header with
// bit-field masks for B, G, R and A); pixels as B, G, R(, A).
inline std::string makeBmp(int width, int height, int bits, const std::string& bottomUpRows) {
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3)
    // & ~3 gives 12.
    const int rowBytes = ((width * bits / 8) + 3) & ~3;
    const int header = bits == 32 ? 108 : 40;
    std::string out = "BM";
    put32le(out, 14 + header + rowBytes * height);
    put32le(out, 0);
    put32le(out, 14 + header);
    put32le(out, header);
    put32le(out, width);
    put32le(out, height);
    put16le(out, 1);
    put16le(out, bits);
    // 3 announces bit-field masks, which follow further down; 0 means plain uncompressed pixels.
    put32le(out, bits == 32 ? 3 : 0);
    put32le(out, rowBytes * height);
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, 0);
    put32le(out, 0);
    if (bits == 32) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            put32le(out, mask);
        put32le(out, 0x73524742);  // "sRGB"
        // Colour endpoints (36 bytes) and gamma values (12), left at zero. They complete the
        // header: 40 + 16 for the masks + 4 + 48 = 108.
        out += std::string(36 + 12, '\0');
    }
    // The caller passes rows without padding, width * bits / 8 bytes each; the zeros up to
    // rowBytes are added here.
    const int used = width * bits / 8;
    for (int y = 0; y < height; ++y)
        out += bottomUpRows.substr(y * used, used) + std::string(rowBytes - used, '\0');
    return out;
}

inline std::filesystem::path write(const std::filesystem::path& dir, const std::string& name,
                                   const std::string& bytes) {
    auto p = dir / name;
    tqtest::writeFile(p, bytes);
    return p;
}

}  // namespace fixtures
