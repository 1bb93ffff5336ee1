// Runs the chunk fuzz harness over deterministic random and mutated inputs (under the sanitizers of
// the test build).
#include "fuzz/ChunkFuzzHarness.h"
#include "ChunkTestSupport.h"

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Puts values of several kinds into one chunk, so that a mutation can land in a number, a length
// or text. The 11 characters of "grain cloud" and the 7-byte block do not fill whole 4-byte cells,
// and the empty string has a length but no text. read takes nothing from the chunk.
class Sample : public TQChunkableClass {
public:
    int read(TQChunk&, bool) override { return 1; }
    void write(TQChunk& c) override {
        c.addInt(3);
        c.addString("grain cloud");
        c.addFloat(0.25f);
        c.addString("");
        const unsigned char block[] = {1, 2, 3, 4, 5, 6, 7};
        c.addBytes(block, sizeof block);
        c.add128Bit(TQBitfield128{{1, 2, 3, 4}});
        c.writeBytes("raw!", 4);
        c.addString("tail");
    }
};

std::vector<uint8_t> validChunk(uint32_t magic) {
    Sample s;
    TQChunk chunk;
    saveClass(&s, chunk);
    std::vector<uint8_t> bytes(chunk.getCells(), chunk.getCells() + chunk.getByteSize());
    // Byte 16 is cell 4, the magic that closes the five header cells. Overwriting it relabels the
    // chunk and leaves the body as saved, so the four kinds share one body.
    std::memcpy(bytes.data() + 16, &magic, 4);
    return bytes;
}

}  // namespace

TEST(ChunkFuzz, RandomAndMutatedInputs) {
    chunktest::setProductGlobals();
    chunktest::MessageRecorder messages;
    // The fixed seed gives the same inputs on each run, so a failure can be repeated. An extra
    // draw anywhere shifts the inputs after it.
    std::mt19937 rng(20261214);
    const uint32_t magics[] = {kTQChunkMagicPlain, kTQChunkMagicDescription, kTQChunkMagicCompressed,
                               kTQChunkMagicCompressedDescription};
    const int32_t extremes[] = {0, -1, 1, 4, 5, INT32_MAX, INT32_MIN, 0x40000000, 1000};
    int runs = 0;
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 199, so empty input can occur.
        std::vector<uint8_t> bytes(rng() % 200);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
        chunkfuzz::fuzzOne(bytes.data(), bytes.size());
        ++runs;
    }
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> bytes = validChunk(magics[i % 4]);
        switch (i % 4) {
        case 0:  // flip a few bytes
            for (int k = 0; k < 3; ++k)
                bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // truncate
            // The remainder is below the size: at least one byte goes, and nothing may be left.
            bytes.resize(rng() % bytes.size());
            break;
        case 2:  // an extreme value in one cell (sizes and lengths among them)
        {
            const int32_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
            // The index counts whole cells, so the four copied bytes stay inside the vector.
            std::memcpy(bytes.data() + 4 * (rng() % (bytes.size() / 4)), &v, 4);
            break;
        }
        default:  // extra bytes after the data
            for (int k = rng() % 9; k > 0; --k)
                bytes.push_back(static_cast<uint8_t>(rng()));
            break;
        }
        chunkfuzz::fuzzOne(bytes.data(), bytes.size());
        ++runs;
    }
    // The valid chunk reads back whole.
    std::vector<uint8_t> good = validChunk(kTQChunkMagicPlain);
    TQChunk chunk;
    chunk.setData(good.data(), good.size());
    // The header is read first; the values then come in the order Sample wrote them, 3 before the
    // text.
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_EQ(chunk.getInt(), 3);
    std::string s;
    EXPECT_TRUE(chunk.getString(s));
    EXPECT_EQ(s, "grain cloud");
    EXPECT_EQ(runs, 4000);
}
