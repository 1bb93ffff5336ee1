/*
 * Checks the numeric and text helpers of TQDSPHelpers with small literal inputs: random numbers,
 * powers of two, array printing, sample rate conversion, clipping, shaping, glide counters and
 * loop tempo. Results are mostly compared exactly, floats included, so a change in rounding or in
 * the printed format makes a test fail. Where a helper can refuse its input, the tests also look
 * at what it leaves in the caller's buffer, string or counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/TQDSPHelpers.h"

TEST(TQDSPHelpers, RandomNumbersAndPowersOfTwo) {
    // An empty or reversed range gives back the first argument instead of failing.
    EXPECT_EQ(getRandomNumber(5, 5), 5);
    EXPECT_EQ(getRandomNumber(7, 3), 7);
    for (int i = 0; i < 200; ++i) {
        const int r = getRandomNumber(-3, 4);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 4);
    }
    // The span here is 2^32 - 1, more than an int can hold, and the upper bound must still stay
    // excluded.
    EXPECT_EQ(getRandomNumber(INT32_MIN, INT32_MAX) < INT32_MAX, true);
    struct Case {
        // Inputs below 1 give 1, exact powers stay as they are and others round up. 1 << 30 is the
        // largest power of two an int can hold.
        int n, expected;
    } cases[] = {{1, 1}, {5, 8}, {64, 64}, {-3, 1}, {0, 1}, {65, 128}, {1 << 30, 1 << 30}};
    for (const Case& c : cases)
        EXPECT_EQ(nextPow2(c.n), c.expected) << c.n;
}

TEST(TQDSPHelpers, WriteDataOneDimension) {
    float floats[3] = {1, 2, 3};
    std::string out;
    EXPECT_TRUE(writeData(out, floats, kPrintFloat, 3));
    // Only the first float is set between spaces; later ones follow a bare comma.
    EXPECT_EQ(out, " 1.000000f ,2.000000f,3.000000f");

    float half = 0.5f;
    out.clear();
    EXPECT_TRUE(writeData(out, &half, kPrintFloat, 1));
    EXPECT_EQ(out, " 0.500000f ");

    std::vector<int32_t> ints(65);
    for (int i = 0; i < 65; ++i)
        ints[i] = i - 1;
    out = "x=";
    EXPECT_TRUE(writeData(out, ints.data(), kPrintInt32, 65));
    std::string expected = "x=-1";
    for (int i = 1; i < 65; ++i) {
        expected += "," + std::to_string(i - 1);
        // The break follows every 64th element: index 63 holds 62, so the newline comes right
        // after ",62".
        if ((i + 1) % 64 == 0)
            expected += "\n";
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.find('\n'), out.find(",62") + 3);

    // Conversion cuts towards zero, so -1.5 prints as -1, and 1e20 is held at the largest int32_t.
    float truncs[3] = {2.9f, -1.5f, 1e20f};
    out.clear();
    EXPECT_TRUE(writeData(out, truncs, kPrintFloatAsInt, 3));
    EXPECT_EQ(out, "2,-1,2147483647");

    uint8_t bytes[3] = {0, 200, 255};
    out.clear();
    EXPECT_TRUE(writeData(out, bytes, kPrintUInt8, 3));
    EXPECT_EQ(out, "0,200,255");

    // An unknown type, a zero count or null data must fail without touching the text already
    // there.
    out = "keep";
    EXPECT_FALSE(writeData(out, floats, (TQDataPrintTypes)9, 3));
    EXPECT_FALSE(writeData(out, floats, kPrintFloat, 0));
    EXPECT_FALSE(writeData(out, nullptr, kPrintFloat, 3));
    EXPECT_EQ(out, "keep");
}

TEST(TQDSPHelpers, WriteDataTwoDimensions) {
    float r0[2] = {1, 2}, r1[2] = {3, 4};
    void* rows[2] = {r0, r1};
    // With true as last argument the old text is dropped and the rows get braces; with false, as
    // below, the text is appended without them.
    std::string out = "replaced";
    EXPECT_TRUE(writeData(out, rows, kPrintFloat, 2, 2, true));
    EXPECT_EQ(out, "{{ 1.000000f , 2.000000 },{ 3.000000 , 4.000000 }};");

    int32_t i0[2] = {1, 2}, i1[2] = {3, 4};
    void* irows[2] = {i0, i1};
    out = "a";
    EXPECT_TRUE(writeData(out, irows, kPrintInt32, 2, 2, false));
    EXPECT_EQ(out, "a 1 , 2  3 , 4 ");

    std::vector<int32_t> big(65, 7);
    void* brow[1] = {big.data()};
    out.clear();
    EXPECT_TRUE(writeData(out, brow, kPrintInt32, 1, 65, false));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);  // after 64 elements of the loop
    // Here the break falls after element 65, not 64 as in the one-dimensional case.
    EXPECT_EQ(out.back(), '\n');

    EXPECT_FALSE(writeData(out, rows, kPrintUInt8, 2, 2, true));
}

TEST(TQDSPHelpers, SampleRateConversion) {
    EXPECT_EQ(getconvertsize(44100, 48000, 441), 480u);
    EXPECT_EQ(getconvertsize(0, 48000, 441), 0u);
    EXPECT_EQ(getconvertsize(48000, 44100, 480), 441u);

    float input[4] = {0, 1, 2, 3};
    float output[8];
    for (float& o : output)
        o = -9.0f;
    EXPECT_TRUE(samplerateconverter(44100, 44100, input, output, 4));
    // Equal rates report success but write nothing, so a caller must go on using its input.
    EXPECT_EQ(output[0], -9.0f);

    // Doubling the rate: steps of 0.5 through the cycle, wrapping from the last to the first.
    ASSERT_EQ(getconvertsize(1, 2, 4), 8u);
    EXPECT_TRUE(samplerateconverter(1, 2, input, output, 4));
    // The last value lies at position 3.5, halfway between input[3] = 3 and the wrapped input[0] =
    // 0, hence 1.5.
    const float expected[8] = {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(output[i], expected[i]) << i;

    // Halving: every second sample.
    float half[2] = {-9, -9};
    EXPECT_TRUE(samplerateconverter(2, 1, input, half, 4));
    EXPECT_EQ(half[0], 0.0f);
    EXPECT_EQ(half[1], 2.0f);
}

TEST(TQDSPHelpers, ClipAndShape) {
    float buffer[5] = {1.5f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -0.999f};
    clipBuffer(buffer, 5);
    EXPECT_EQ(buffer[0], 0.999f);
    EXPECT_EQ(buffer[1], -0.999f);
    EXPECT_EQ(buffer[2], 0.5f);
    // NaN becomes silence instead of passing through.
    EXPECT_EQ(buffer[3], 0.0f);
    EXPECT_EQ(buffer[4], -0.999f);

    EXPECT_EQ(processShaped(2), 0.0f);
    EXPECT_EQ(processShaped(-2), 2.0f);
    EXPECT_EQ(processShaped(11), 15.0f);
    EXPECT_EQ(processShaped(-11), -15.0f);
    EXPECT_EQ(processShaped(10), -24.0f);  // the curve jumps to 15 just above 10
}

TEST(TQDSPHelpers, GlideCounters) {
    const float steps[8] = {0, 0, 8, 8, 8, 1, 8, 8};
    EXPECT_EQ(pelGlide(10, 2, steps, 8), 3.0f);
    // Counting starts at index 2 and stops before index 4, which leaves two eights.
    EXPECT_EQ(pelGlide(4, 2, steps, 8), 2.0f);
    EXPECT_EQ(pelGlide(10, 10, steps, 8), 0.0f);
    EXPECT_EQ(pelGlide(100, 6, steps, 8), 2.0f);  // stops at the end of the array
    const float mixed[4] = {8, 7, 8, 0};
    // pelGlide2 counts the 7 as well as the eights and stops at 0, whereas pelGlide stops at the
    // 7.
    EXPECT_EQ(pelGlide2(10, 0, mixed, 4), 3.0f);
    EXPECT_EQ(pelGlide(10, 0, mixed, 4), 1.0f);
    // The start 1.5 is cut to index 1, so the 7 and the 8 after it count.
    EXPECT_EQ(pelGlide2(10, 1.5f, mixed, 4), 2.0f);
    EXPECT_EQ(pelGlide2(10, 0, nullptr, 4), 0.0f);
}

TEST(TQDSPHelpers, TempoFromLoopLength) {
    unsigned k = 99;
    EXPECT_EQ(calculateTempo(44100, 22050, &k), 120.0);
    EXPECT_EQ(k, 2u);
    k = 99;
    // A length that fits no accepted tempo gives 0 and leaves the counter alone.
    EXPECT_EQ(calculateTempo(29400, 22050, &k), 0.0);
    EXPECT_EQ(k, 99u);
    EXPECT_EQ(calculateTempo(0, 22050, &k), 0.0);
    EXPECT_EQ(calculateTempo(20000, 22050, nullptr), std::floor(22050.0 * 12000.0 / 20000 + 0.5) * 0.01);
    // 353800 / 16 is cut to 22112, and the tempo is then rounded to two decimals: 119.66.
    EXPECT_EQ(calculateTempo(88200 * 4 + 1000, 22050, &k), std::floor(22050.0 * 12000.0 / 22112 + 0.5) * 0.01);
    EXPECT_EQ(k, 16u);
}
