// Runs the audio-file fuzz harness over fixed inputs made from the fixtures: flipped bytes, cuts,
// extreme chunk sizes and counts, and random bytes behind real headers (under the sanitizers of
// the test build). Every input must finish opening and reading.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "fuzz/AudioFileFuzzHarness.h"

using namespace audiofixtures;

namespace {

// Offsets of the 32-bit fields after the tags that carry sizes and counts.
std::vector<size_t> sizeFields(const std::string& bytes) {
    std::vector<size_t> at;
    for (const char* tag : {"RIFF", "FORM", "fmt ", "data", "COMM", "SSND", "fact", "junk", "FVER"}) {
        for (size_t p = bytes.find(tag); p != std::string::npos; p = bytes.find(tag, p + 1)) {
            if (p + 8 <= bytes.size())
                at.push_back(p + 4);
            if (p + 16 <= bytes.size())
                at.push_back(p + 10);  // channels / frames / bits / offset
        }
    }
    return at;
}

}  // namespace

TEST(AudioFileFuzz, MutatedFixturesFinishOpening) {
    std::vector<std::string> seeds;
    for (const Fixture& f : all())
        seeds.push_back(bytesOf(path(f.name)));
    const uint32_t extremes[] = {0,          1,          2,          3,          13,         0x7FFFFFFF,
                                 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF0, 0x40000000, 44100};
    std::mt19937 rng(62);
    int opened = 0, runs = 0;
    for (const std::string& seed : seeds) {
        const std::vector<size_t> fields = sizeFields(seed);
        for (int i = 0; i < 48; ++i, ++runs) {
            std::string bytes = seed;
            switch (i % 4) {
            case 0:  // flip a few bytes in the header area
                for (int k = 0; k < 3; ++k)
                    bytes[rng() % std::min<size_t>(bytes.size(), 128)] ^= char(1u << (rng() % 8));
                break;
            case 1:  // cut
                bytes.resize(rng() % bytes.size());
                break;
            case 2:  // an extreme size or count, in either byte order
                if (!fields.empty()) {
                    uint32_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
                    if (rng() & 1)
                        v = __builtin_bswap32(v);
                    std::memcpy(&bytes[fields[rng() % fields.size()]], &v, 4);
                }
                break;
            default:  // a real header over random data
                for (size_t k = std::min<size_t>(bytes.size(), 60); k < bytes.size(); ++k)
                    bytes[k] = char(rng());
                break;
            }
            opened += audiofuzz::fuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) > 0;
        }
    }
    for (int i = 0; i < 200; ++i, ++runs) {
        std::string bytes(rng() % 300, '\0');
        for (char& c : bytes)
            c = char(rng());
        if (i % 2 == 0 && bytes.size() >= 12)
            std::memcpy(&bytes[0],
                        i % 4 == 0 ? "RIFF\xff\xff\xff\x7f"
                                     "WAVE"
                                   : "FORM\x7f\xff\xff\xff"
                                     "AIFC",
                        12);
        audiofuzz::fuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(runs, int(seeds.size()) * 48 + 200);
    EXPECT_GT(opened, runs / 8);  // many mutated files still open and are read
}
