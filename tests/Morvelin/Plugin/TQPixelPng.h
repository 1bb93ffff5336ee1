#pragma once
// Dumps a buffer of 32-bit pixels (bytes 0..3 taken as R, G, B, A) with a row stride to an RGBA
// PNG file, for looking at the engine's pixel view.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixeltest {

inline void put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((char)((v >> s) & 0xff));
}

inline void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, (uint32_t)data.size());
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

inline bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride) {
    std::string raw;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.append((const char*)bytes + (size_t)y * stride * 4, (size_t)width * 4);
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, (const Bytef*)raw.data(), (uLong)raw.size()) != Z_OK)
        return false;
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, (uint32_t)width);
    put32(header, (uint32_t)height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::string((const char*)packed.data(), packedSize));
    chunk(png, "IEND", "");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace pixeltest
