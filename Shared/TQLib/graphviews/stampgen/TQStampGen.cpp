// Writes the renderer's sub-pixel stamp grids as a C++ source: for each map a 10 x 10 grid of
// 7 x 7 disc stamps, the disc moved right by fx / 10 and down by fy / 10 of a pixel from the
// stamp's point (3, 3). Three stamps are kept as they were first drawn, byte for byte.
//   tq-stampgen OUT.cpp
#include <array>
#include <cstdio>
#include <cstring>

#include "graphviews/TQDiscStamp.h"

namespace {

using Stamp = std::array<unsigned char, 49>;

struct Kept {
    int map;  // 2 or 3
    int fx, fy;
    Stamp bytes;
};

// clang-format off
const Kept kKept[] = {
    {2, 0, 0, {0,   0,   0,   0,   0,   0, 0,
               0,  69, 227, 232,  77,   0, 0,
               0, 227, 255, 255, 242,   9, 0,
               0, 237, 255, 255, 250,  11, 0,
               0,  90, 232, 236, 100,   0, 0,
               0,   0,   0,   0,   0,   0, 0,
               0,   0,   0,   0,   0,   0, 0}},
    {2, 9, 9, {0,   0,   0,   0,   0,   0, 0,
               0,   0,   0,  12,   9,   0, 0,
               0,   0, 100, 250, 242,  77, 0,
               0,   0, 236, 255, 255, 232, 0,
               0,   0, 232, 255, 255, 227, 0,
               0,   0,  90, 237, 227,  69, 0,
               0,   0,   0,   0,   0,   0, 0}},
    {3, 0, 0, {0,   117, 235, 242, 150,   7, 0,
               117, 255, 255, 255, 255, 142, 0,
               233, 255, 255, 255, 255, 237, 0,
               240, 255, 255, 255, 255, 243, 0,
               134, 255, 255, 255, 255, 156, 0,
               3,   130, 237, 243, 161,  13, 0,
               0,     0,   0,   0,   0,   0, 0}},
};
// clang-format on

void writeGrid(std::FILE* out, const char* name, int map, double radius) {
    unsigned char grid[70 * 70] = {};
    for (int fy = 0; fy < 10; ++fy)
        for (int fx = 0; fx < 10; ++fx) {
            Stamp stamp = tqDiscStamp(radius, 3.0 + fx / 10.0, 3.0 + fy / 10.0);
            for (const Kept& kept : kKept)
                if (kept.map == map && kept.fx == fx && kept.fy == fy)
                    stamp = kept.bytes;
            for (int r = 0; r < 7; ++r)
                std::memcpy(grid + (7 * fy + r) * 70 + 7 * fx, stamp.data() + r * 7, 7);
        }
    std::fprintf(out, "const unsigned char %s[70 * 70] = {\n", name);
    for (int row = 0; row < 70; ++row) {
        std::fprintf(out, "   ");
        for (int c = 0; c < 70; ++c)
            std::fprintf(out, " %d,", grid[row * 70 + c]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq-stampgen OUT.cpp\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "tq-stampgen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by tq-stampgen; do not edit.\n#include \"graphviews/TQAlphaMaps.h\"\n\n");
    std::fprintf(out, "// clang-format off\n");
    writeGrid(out, "s_AlphaMap2", 2, 2.0);
    writeGrid(out, "s_AlphaMap3", 3, 3.0);
    std::fprintf(out, "// clang-format on\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
