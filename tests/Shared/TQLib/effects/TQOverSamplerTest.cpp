// The over-sampler: interpolation, both decimators, the work buffers, and the round trip through
// the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "effects/TQOverSampler.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::Stereo;

TEST(TQOverSampler, InterpolationKeepsTheInputsAndAllpassesBetweenThem) {
    TQOverSampler os;
    float state[2] = {0.0f, 0.0f};
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[8];
    os.resampleNto2N(ones, out, 4, state);
    const float expected[8] = {0.5f, 1.0f, 1.25f, 1.0f, 0.875f, 1.0f, 1.0625f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    // The state carries the block over: two halves give what one call gives.
    const std::vector<float> in = tqfx::noise(64, 3, 0.5f);
    std::vector<float> whole(128), split(128);
    float a[2] = {}, b[2] = {};
    os.resampleNto2N(in.data(), whole.data(), 64, a);
    os.resampleNto2N(in.data(), split.data(), 23, b);
    os.resampleNto2N(in.data() + 23, split.data() + 46, 41, b);
    EXPECT_EQ(whole, split);
    for (std::size_t m = 0; m < 64; ++m)
        ASSERT_EQ(whole[2 * m + 1], in[m]) << m;
}

TEST(TQOverSampler, StereoDecimatorTapsAndDcAcrossShortBlocks) {
    // An impulse at doubled-rate input 9 meets the taps x[2k-9] .. x[2k+1] at outputs 4 to 9; its
    // neighbour at input 8 meets only the centre, at output 6. Blocks of 3 outputs (6 inputs) are
    // shorter than the history.
    const std::size_t frames = 30;
    std::vector<float> left(2 * frames, 0.0f), right(2 * frames, 0.0f);
    left[9] = 1.0f;
    right[8] = 1.0f;
    TQOverSampler os;
    os.init(0);
    std::vector<float> outL(frames), outR(frames);
    for (std::size_t at = 0; at < frames; at += 3) {
        float* in[2] = {left.data() + 2 * at, right.data() + 2 * at};
        float* out[2] = {outL.data() + at, outR.data() + at};
        os.resample2NtoN(in, out, 3);
    }
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    const float leftTaps[] = {0.001095f, -0.058844f, 0.298639f, 0.298639f, -0.058844f, 0.001095f};
    for (int k = 0; k < 6; ++k)
        l[4 + k] = leftTaps[k];
    r[6] = 0.499836f;  // even inputs meet the centre tap only
    for (std::size_t k = 0; k < frames; ++k) {
        EXPECT_FLOAT_EQ(outL[k], l[k]) << k;
        EXPECT_FLOAT_EQ(outR[k], r[k]) << k;
    }

    // DC settles at the sum of the taps.
    std::vector<float> ones(400, 1.0f), ones2(400, 1.0f), dl(200), dr(200);
    float* in[2] = {ones.data(), ones2.data()};
    float* out[2] = {dl.data(), dr.data()};
    os.resample2NtoN(in, out, 200);
    EXPECT_NEAR(dl.back(), 0.98162, 1e-5);
    EXPECT_NEAR(dr.back(), 0.98162, 1e-5);
}

TEST(TQOverSampler, OneChannelDecimatorResponse) {
    // Sines at fractions of the doubled rate through the four sections; the level of the halved
    // output against the transfer function of the listed sections (computed apart): about
    // +1.54 dB flat up to 0.35, so it removes little above the new Nyquist. The whole table is
    // printed.
    const struct {
        double fraction, db;
    } expected[] = {{0.05, 1.5403}, {0.2, 1.5403}, {0.35, 1.5403}, {0.4, -1.4598}, {0.42, -4.9677}, {0.45, -4.2555}};
    auto measure = [](double fraction) {
        TQOverSampler os;
        float state[16] = {};
        const std::size_t n = 40000;
        const std::vector<float> in = tqfx::sine(2 * n, 1.0, fraction, 0.5f);
        std::vector<float> out(n);
        os.resample2NtoN(in.data(), out.data(), (unsigned)n, state);
        return tqfx::rmsDb(std::span<const float>(out).last(20000)) - 20 * std::log10(0.5 / std::sqrt(2.0));
    };
    std::printf("one-channel decimator, level by frequency (fraction of the doubled rate):\n");
    for (int i = 1; i < 50; ++i)
        std::printf("  %.2f  %+7.2f dB\n", i / 100.0, measure(i / 100.0));
    for (const auto& e : expected)
        EXPECT_NEAR(measure(e.fraction), e.db, 0.05) << e.fraction;
}

TEST(TQOverSampler, WorkBuffersGrowOnlyAndAFreshObjectOwnsNone) {
    {
        TQOverSampler fresh;
        EXPECT_EQ(fresh.capacity, 0u);
        EXPECT_EQ(fresh.buffer0, nullptr);
        fresh.deinit();
    }
    TQOverSampler os;
    os.checkBufferSize(512);
    EXPECT_EQ(os.capacity, 1024u);
    float* const first = os.buffer0;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(os.buffer1, nullptr);
    os.checkBufferSize(256);
    EXPECT_EQ(os.capacity, 1024u);
    EXPECT_EQ(os.buffer0, first);
    os.checkBufferSize(600);
    EXPECT_EQ(os.capacity, 1200u);
    os.buffer0[1199] = os.buffer1[1199] = 1.0f;  // the whole length is usable
    os.deinit();
    EXPECT_EQ(os.capacity, 0u);
    EXPECT_EQ(os.buffer0, nullptr);

    // A block longer than the buffers clears the filter states first.
    os.states[3] = 5.0f;
    os.history[2].left = 7.0f;
    float s[2] = {}, in[4] = {}, out[8];
    os.resampleNto2N(in, out, 4, s);
    EXPECT_EQ(os.states[3], 0.0f);
    EXPECT_EQ(os.history[2].left, 0.0f);
}

TEST(TQOverSampler, RoundTripThroughTheHarness) {
    // Up and down again: a 1 kHz sine comes back two samples late at the decimator's level.
    tqfx::FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQOverSampler", error)) << error;
    const std::vector<float> in = tqfx::sine(20000, 44100.0, 1000.0, 0.5f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d.render(audio));
    EXPECT_EQ(tqfx::crossCorrelationLag(in, audio.left, 10), 2);
    EXPECT_NEAR(tqfx::rmsDb(std::span<const float>(audio.left).last(10000)) - tqfx::rmsDb(in), -0.16, 0.1);
    EXPECT_EQ(audio.right, audio.left);
}
