// Runs the older reader's, the sample record's and the rompler's fuzz harness over fixed inputs
// (under the sanitizers of the test build): mutated 16- and 24-bit fixtures, and sample and rompler
// records with flipped cells, cuts and extreme counts. Every input must finish.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Platform/audiofile/AudioFixtures.h"
#include "fuzz/SampleFuzzHarness.h"

using namespace audiofixtures;

namespace {

// Writes the record twice. The first pass runs before any cells are allocated and serves for the
// cursor it leaves, which is the record's length in cells. After allocate and a rewind to 0 the
// second pass fills the cells. Without the rewind it would start at the end. A cell has 32 bits,
// hence n * 4 bytes in the copy.
std::vector<uint32_t> recordOf(TQSampleData& s) {
    TQChunk c;
    s.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    s.write(c);
    std::vector<uint32_t> cells(n);
    std::memcpy(cells.data(), c.getCells(), size_t(n) * 4);
    return cells;
}

int fuzz(const std::string& bytes) {
    return samplefuzz::fuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(SampleFuzz, MutatedFilesFinishReading) {
    // The standard fixes the sequence of mt19937, so a fixed seed gives the same inputs in each
    // run and a failure can be repeated.
    std::mt19937 rng(63);
    const uint32_t extremes[] = {0, 1, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0x40000000, 44100};
    int read = 0, runs = 0;
    for (const char* name :
         {"w16m.wav", "w16s.wav", "w24m.wav", "w24s.wav", "wodd.wav", "a16m.aiff", "a24s.aiff", "a16off.aif"}) {
        const std::string seed = bytesOf(path(name));
        for (int i = 0; i < 40; ++i, ++runs) {
            std::string bytes = seed;
            switch (i % 4) {
            case 0:
                for (int k = 0; k < 3; ++k)
                    bytes[rng() % std::min<size_t>(bytes.size(), 96)] ^= char(1u << (rng() % 8));
                break;
            // Keeps 0 to size - 1 bytes, so at least one byte goes and an empty input can occur.
            case 1: bytes.resize(rng() % bytes.size()); break;
            case 2: {
                uint32_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
                if (rng() & 1)
                    v = __builtin_bswap32(v);
                // The offset runs from 4 to 48 in steps of 4 and the copy ends at byte 51 at most,
                // so a fixture used here needs at least 52 bytes.
                std::memcpy(&bytes[4 + 4 * (rng() % 12)], &v, 4);
                break;
            }
            default:
                for (size_t k = 60; k < bytes.size(); ++k)
                    bytes[k] = char(rng());
                break;
            }
            read += fuzz(bytes) > 1;
        }
    }
    // 8 fixtures with 40 mutations each are 320 runs, so more than 80 must return a value above 1.
    // This keeps the test from passing when nearly every input is turned away at the header.
    EXPECT_GT(read, runs / 4);  // many mutated files still open and are read
}

TEST(SampleFuzz, MutatedRecordsFinishReading) {
    std::vector<std::vector<uint32_t>> seeds;
    TQSampleData s;
    const short l[] = {100, -200, 300, -400, 500, 7, 9}, r[] = {1, 2, 3, 4, 5, 6, 7};
    s.name = "seed";
    ASSERT_TRUE(s.load(l, r, 7, 22050.0f));
    s.loopStart = 2;
    s.loopEnd = 6;
    s.loopOn = true;
    s.storeAudio = true;
    seeds.push_back(recordOf(s));
    ASSERT_TRUE(s.load(l, nullptr, 6, 22050.0f));
    seeds.push_back(recordOf(s));
    // The third record differs from the second in these two settings alone: the audio is not to be
    // stored and a fixture's path is given.
    s.storeAudio = false;
    s.path = path("w16m.wav");
    seeds.push_back(recordOf(s));
    // Stored little-endian, the last cell holds the bytes of o, l, d and a closing zero.
    seeds.push_back({3, 1, 0, 3, 1, 1, 0x00140010, 0x0000001E, 3, 0x00646C6F});  // older, name "old"

    std::mt19937 rng(630);
    const uint32_t extremes[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x3FFFFFFF, 0xE6D0324A, 1000};
    int accepted = 0, runs = 0;
    for (const auto& seed : seeds) {
        for (int i = 0; i < 200; ++i, ++runs) {
            std::vector<uint32_t> cells = seed;
            switch (i % 3) {
            case 0: cells[rng() % cells.size()] = extremes[rng() % (sizeof extremes / sizeof extremes[0])]; break;
            // The + 1 keeps at least one cell. The largest draw keeps the whole record, so some of
            // these inputs are unchanged.
            case 1: cells.resize(rng() % cells.size() + 1); break;
            default: cells[rng() % cells.size()] ^= 1u << (rng() % 32); break;
            }
            std::string bytes(reinterpret_cast<const char*>(cells.data()), cells.size() * 4);
            accepted += samplefuzz::readRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == 1;
        }
    }
    EXPECT_GT(accepted, runs / 10);
    // 4 seeds with 200 mutations each are 800 runs. More than 80 must be accepted, and at least
    // one must not be, which shows that the mutations reach the record's checks.
    EXPECT_LT(accepted, runs);
}

TEST(SampleFuzz, MutatedRomplerRecordsFinishReading) {
    TQRompler seed;
    const short l[] = {100, -200, 300, -400, 500, 7, 9}, r[] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(seed.addZone(48, 50, nullptr)->sample.load(l, r, 7, 22050.0f));
    ASSERT_TRUE(seed.addZone(51, 60, nullptr)->sample.load(l, nullptr, 6, 44100.0f));
    seed.zones[1]->sample.loopEnd = 5;
    seed.zones[1]->sample.loopOn = true;
    // Set before both write passes, so that the pass that measures and the pass that fills see the
    // same state.
    seed.setZonesToChunkSave(true);
    TQChunk c;
    seed.write(c);
    const uint32_t n = c.getCursor();
    c.allocate(n);
    c.setCursor(0);
    seed.write(c);
    // A copy of the finished record. Each run mutates its own copy of it, so changes do not add up
    // from run to run.
    const std::vector<uint32_t> cells(reinterpret_cast<const uint32_t*>(c.getCells()),
                                      reinterpret_cast<const uint32_t*>(c.getCells()) + n);

    std::mt19937 rng(64);
    const uint32_t extremes[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x3FFFFFFF, 0xE6D0324A, 131, 1000};
    int accepted = 0, runs = 0;
    for (int i = 0; i < 300; ++i, ++runs) {
        std::vector<uint32_t> mutated = cells;
        switch (i % 3) {
        case 0: mutated[rng() % mutated.size()] = extremes[rng() % (sizeof extremes / sizeof extremes[0])]; break;
        case 1: mutated.resize(rng() % mutated.size() + 1); break;
        default: mutated[rng() % mutated.size()] ^= 1u << (rng() % 32); break;
        }
        accepted += samplefuzz::readRompler(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size() * 4) == 1;
    }
    EXPECT_GT(accepted, runs / 10);
    EXPECT_LT(accepted, runs);
}
