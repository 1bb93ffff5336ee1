/*
 * Packs blocks into zlib streams and inflates them again under strict size rules. compress_memory
 * replaces the content of a vector; the inflating calls write into a fixed buffer, append to a
 * vector up to a limit, or return a new array. Damaged streams and sizes that do not fit must give
 * kTQUncompressFailed or a null pointer, and input that cannot be packed must give empty output.
 * Much of the data comes from noise, which is repeatable because it grows from a fixed seed.
 */
#include "support/TestEnv.h"

#include "foundation/TQCompression.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytesOf(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// Pseudo-random bytes that compress poorly.
std::vector<unsigned char> noise(std::size_t n, uint32_t seed) {
    std::vector<unsigned char> out(n);
    for (auto& b : out) {
        // Unsigned arithmetic wraps at 2^32, so a seed gives the same bytes on each run. The
        // output byte is taken from bits 16 to 23, because the lowest bits of such a generator
        // repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return out;
}

}  // namespace

// The output is the plain zlib stream at level 9, byte for byte what python's zlib module produces.
TEST(TQCompression, MatchesZlibLevel9) {
    const auto dir = tqtest::makeTempDir();
    // The script writes both the inputs and the expected outputs, numbered from 0. Reading the
    // inputs back, rather than building them again in C++, keeps both compressors on identical
    // bytes. The loop below must cover as many files as the inputs list has entries, which is
    // five.
    const std::string script = R"PY(
import sys, zlib
def noise(n, seed):
    out = bytearray()
    for _ in range(n):
        seed = (seed * 1103515245 + 12345) & 0xffffffff
        out.append((seed >> 16) & 0xff)
    return bytes(out)
inputs = [b"", b"hello, chunk", bytes(100000), noise(30000, 7), (b"Morvelin grains " * 4000)]
for i, data in enumerate(inputs):
    open(sys.argv[1] + "/in%d" % i, "wb").write(data)
    open(sys.argv[1] + "/out%d" % i, "wb").write(zlib.compress(data, 9))
)PY";
    tqtest::writeFile(dir / "ref.py", script);
    const std::string cmd = "/usr/bin/python3 '" + (dir / "ref.py").string() + "' '" + dir.string() + "'";
    // A failed script may leave files missing, so the test stops here instead of comparing.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 0; i < 5; ++i) {
        std::vector<unsigned char> in = bytesOf(tqtest::readFile(dir / ("in" + std::to_string(i))));
        const std::vector<unsigned char> expected = bytesOf(tqtest::readFile(dir / ("out" + std::to_string(i))));
        std::vector<unsigned char> out = {1, 2, 3};  // emptied first
        compress_memory(in.data(), in.size(), out);
        EXPECT_EQ(out, expected) << "input " << i;
    }
}

TEST(TQCompression, InflatesOnlyIntoExactRoom) {
    std::vector<unsigned char> data = noise(10000, 3);
    std::vector<unsigned char> packed;
    compress_memory(data.data(), data.size(), packed);

    std::vector<unsigned char> dst(10000);
    EXPECT_EQ(uncompress_Memory(packed, dst.data(), 10000), 10000u);
    EXPECT_EQ(dst, data);
    // One byte too little room is a failure, not a shortened result.
    EXPECT_EQ(uncompress_MemoryArray(packed.data(), static_cast<unsigned int>(packed.size()), dst.data(), 9999),
              kTQUncompressFailed);

    struct Case {
        const char* name;
        std::vector<unsigned char> src;
    };
    std::vector<unsigned char> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    std::vector<unsigned char> corrupt = packed;
    // XOR with a nonzero mask is certain to change a byte, whatever it held.
    corrupt[packed.size() / 2] ^= 0x55;
    corrupt[packed.size() / 2 + 1] ^= 0xAA;
    const Case bad[] = {
        {"empty", {}},
        {"not zlib", bytesOf("definitely not a zlib stream")},
        {"truncated", truncated},
        {"corrupt", corrupt},
    };
    for (const Case& c : bad) {
        std::vector<unsigned char> src = c.src;
        // dst has room for the full 10000 bytes, so these refusals come from the source and not
        // from a lack of space.
        EXPECT_EQ(uncompress_Memory(src, dst.data(), 10000), kTQUncompressFailed) << c.name;
    }
    EXPECT_EQ(uncompress_MemoryArray(packed.data(), 0, dst.data(), 10000), kTQUncompressFailed);
}

TEST(TQCompression, AppendingInflateGrowsWithTheStreamUpToItsLimit) {
    // 300000 zero bytes pack into a few hundred, 64 MiB into some 64 KB; noise barely packs. Each
    // stream is followed by three pad bytes, as a chunk pads it to whole cells.
    const std::vector<unsigned char> zeros(300000, 0), random = noise(20000, 9);
    std::vector<unsigned char> packedZeros, packedNoise, packedHuge;
    compress_memory(const_cast<unsigned char*>(zeros.data()), zeros.size(), packedZeros);
    compress_memory(const_cast<unsigned char*>(random.data()), random.size(), packedNoise);
    {
        // The inner block frees these 64 MiB as soon as the small packed form exists.
        std::vector<unsigned char> huge(64u * 1024 * 1024, 0);
        compress_memory(huge.data(), huge.size(), packedHuge);
    }
    ASSERT_LT(packedZeros.size(), 1000u);
    ASSERT_LT(packedHuge.size(), 100000u);
    // Cutting 50 bytes also removes the Adler-32 checksum, which a zlib stream keeps in its last
    // four bytes.
    const std::vector<unsigned char> truncated(packedNoise.begin(), packedNoise.end() - 50);
    std::vector<unsigned char> corrupt = packedNoise;
    // Even if the changed data still decodes, the checksum at the end no longer matches it.
    corrupt[corrupt.size() / 2] ^= 0x55;
    // Stands in the output before each call: it must stay in front of the appended bytes on
    // success and be all that is left on failure.
    const std::vector<unsigned char> prefix = {7, 8, 9};
    // 256 MiB is more than these streams can yield, so a refusal under this limit must come from
    // the stream itself.
    const unsigned int big = 256u * 1024 * 1024;
    // The limit bounds the bytes that a call appends, not the final vector: the zeros pass at
    // exactly 300000 although out already holds 3 bytes and ends at 300003.
    const struct {
        const char* what;
        const std::vector<unsigned char>* stream;
        unsigned int limit;
        const std::vector<unsigned char>* expected;  // null: refused
    } cases[] = {
        {"zeros, limit exact", &packedZeros, 300000, &zeros},
        {"zeros, limit far above", &packedZeros, big, &zeros},
        {"zeros, limit one short", &packedZeros, 299999, nullptr},
        {"noise, limit exact", &packedNoise, 20000, &random},
        {"noise, limit 0", &packedNoise, 0, nullptr},
        {"truncated, limit far above", &truncated, big, nullptr},
        {"corrupt", &corrupt, big, nullptr},
        {"64 MiB, limit 300000", &packedHuge, 300000, nullptr},
        {"64 MiB, limit one byte short", &packedHuge, 64u * 1024 * 1024 - 1, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> src = *c.stream;
        // The length passed below includes this pad, so inflating has to finish at the stream's
        // own end and accept what is left over.
        src.insert(src.end(), {0, 0, 0});
        std::vector<unsigned char> out = prefix;
        // Created after src and out are filled, so their memory is not counted. The total is read
        // and counting paused before the checks allocate anything themselves.
        tqtest::AllocationCounter allocations;
        const unsigned int got = uncompress_MemoryAppend(src.data(), (unsigned int)src.size(), out, c.limit);
        const long long bytes = allocations.bytes();
        allocations.pause();
        if (c.expected) {
            EXPECT_EQ(got, c.expected->size()) << c.what;
            std::vector<unsigned char> want = prefix;
            want.insert(want.end(), c.expected->begin(), c.expected->end());
            EXPECT_TRUE(out == want) << c.what;
        } else {
            EXPECT_EQ(got, kTQUncompressFailed) << c.what;
            EXPECT_EQ(out, prefix) << c.what;
        }
        // Room of exactly what the stream yields (nothing for a refused stream), and zlib's own
        // state for the counting pass and the inflating pass: never the limit, never a doubling.
        const long long yielded = c.expected ? (long long)(prefix.size() + c.expected->size()) : 0;
        // For the zeros this allows 3 + 300000 + 100000 = 400003 bytes. A refused 64 MiB stream
        // must stay below 100000, even when its limit is 67108863.
        EXPECT_LT(bytes, yielded + 100000) << c.what;
    }
    std::vector<unsigned char> out = prefix;
    EXPECT_EQ(uncompress_MemoryAppend(packedZeros.data(), 0, out, big), kTQUncompressFailed);
    EXPECT_EQ(uncompress_MemoryAppend(nullptr, 10, out, big), kTQUncompressFailed);
    EXPECT_EQ(out, prefix);
}

TEST(TQCompression, CompressedDataRestoresOnlyTheExactSize) {
    std::vector<unsigned char> data = noise(99, 5);
    TQCompressedData packed;
    compress_memory(data.data(), data.size(), packed.bytes);

    // compress_memory sees just the byte vector, so the size has to be set by hand. unCompress
    // takes it as the exact result size, not as an upper bound.
    packed.uncompressedSize = 99;
    unsigned char* back = packed.unCompress();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 99), data);
    // The caller owns the returned array and must release it with delete[].
    delete[] back;

    packed.uncompressedSize = 100;  // inflates to 99: refused
    EXPECT_EQ(packed.unCompress(), nullptr);
    packed.uncompressedSize = 0;
    EXPECT_EQ(packed.unCompress(), nullptr);
    TQCompressedData empty;
    // A promised size without stream bytes must also give null.
    empty.uncompressedSize = 10;
    EXPECT_EQ(empty.unCompress(), nullptr);
}

// A block that zlib cannot take in one piece is refused (empty output) rather than compressed cut short.
TEST(TQCompression, RefusesBlocksItCannotTakeWhole) {
    unsigned char byte = 'x';
    std::vector<unsigned char> out = {1, 2, 3};
    // The length 4294967297 becomes 1 when cut to 32 bits. There is a single byte behind the
    // pointer, so the refusal has to come before the data is read.
    compress_memory(&byte, (1ul << 32) + 1, out);  // would be cut to its first byte
    EXPECT_TRUE(out.empty());
    // Refilled so that the empty result below shows that the null input cleared it, not the call
    // before.
    out = {1, 2, 3};
    compress_memory(nullptr, 5, out);
    EXPECT_TRUE(out.empty());
}
