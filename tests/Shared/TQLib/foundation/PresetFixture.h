#pragma once
// Fixture generator for preset bank trees: preset files are built byte by byte here, independent of
// the chunk classes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace presetfixture {

inline constexpr uint32_t kPlain = 26101977;
inline constexpr uint32_t kDescribed = 26101978;
inline constexpr int kTag = 210920;

inline void putCell(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

inline void putString(std::string& out, const std::string& s) {
    putCell(out, static_cast<uint32_t>(s.size()));
    out += s;
    out.append((4 - s.size() % 4) % 4, '\0');
}

struct Preset {
    uint32_t magic = kPlain;
    int version = 2;
    int kind = 9;
    int tag = kTag;
    int bodyCells = 20;        // cells after the header (and description)
    int sizeCellDelta = 0;     // added to the true size cell
    size_t truncateBytes = 0;  // bytes cut off the end of the file
};

inline std::string presetBytes(const Preset& p) {
    std::string body;
    if (p.magic == kDescribed) {
        putCell(body, 11003);
        putString(body, "Ann");
        for (const char* t : {"Pad", "", "", ""})
            putString(body, t);
        putCell(body, 3);
        putString(body, "Basics");
    }
    putCell(body, 1);
    putCell(body, static_cast<uint32_t>(p.version));
    putCell(body, static_cast<uint32_t>(p.kind));
    putCell(body, static_cast<uint32_t>(p.tag));
    for (int i = 4; i < p.bodyCells; ++i)
        putCell(body, static_cast<uint32_t>(i));
    std::string out;
    putCell(out, static_cast<uint32_t>(5 + body.size() / 4 + p.sizeCellDelta));
    putCell(out, 9);
    putCell(out, 0x42f00000);  // 120.0f
    putCell(out, 0x472c4400);  // 44100.0f
    putCell(out, p.magic);
    out += body;
    out.resize(out.size() - p.truncateBytes);
    return out;
}

inline void writePreset(const std::filesystem::path& file, const Preset& p = Preset()) {
    tqtest::writeFile(file, presetBytes(p));
}

}  // namespace presetfixture
