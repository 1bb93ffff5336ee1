// The multi-band pitch detector: its bands and grid weights, and the note it settles on for
// measured input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/TQSystemInfo.h"
#include "samples/TQPitchDetector.h"

namespace {

std::vector<float> sine(std::size_t frames, double rate, double hz, float amplitude) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * (float)std::sin(2.0 * M_PI * hz * (double)i / rate);
    return x;
}

// The first sample after which the current note differs from `from`, or -1.
long firstChange(TQPitchDetector& d, const std::vector<float>& x, int from) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        d.analyse(&x[i], 1);
        if (d.currentNote != from)
            return (long)i;
    }
    return -1;
}

struct Context {
    explicit Context(float rate = 44100.0f) : info(1, nullptr, nullptr, nullptr) { info.applySampleRate(rate); }
    TQSystemInfo info;
};

}  // namespace

TEST(TQPitchDetector, BandsSpanSixtyFourSemitonesFromTheBase) {
    Context c;
    auto d = std::make_unique<TQPitchDetector>(c.info, 12);
    EXPECT_EQ(d->currentNote, 12);
    EXPECT_NEAR(d->bandFrequency[0], 16.35f, 0.01f);    // note 12
    EXPECT_NEAR(d->bandFrequency[45], 220.0f, 0.05f);   // note 57
    EXPECT_NEAR(d->bandFrequency[63], 622.25f, 0.05f);  // note 75
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(d->bandNote[k], (float)(12 + k));
        const float c20 = d->bandFrequency[k] * 20.0f / 44100.0f;
        ASSERT_LT(c20, 0.3f);
        EXPECT_EQ(d->column[k], 0.0f) << k;
        EXPECT_FLOAT_EQ(d->columnWeight[k], c20) << k;
        EXPECT_GT(d->f[k], 0.0f) << k;
        EXPECT_TRUE(std::isfinite(d->q[k])) << k;
    }
    // A higher rate: the same bands, smaller columns; at 8 kHz bands reach past column 1 and
    // their weights lie between 0.5 and 1.5.
    Context slow(11050.0f);
    TQPitchDetector s(slow.info, 40);
    const float cTop = s.bandFrequency[63] * 20.0f / 11050.0f;  // note 103: about 3.8
    EXPECT_EQ(s.column[63], std::trunc(cTop - 0.5f));
    EXPECT_FLOAT_EQ(s.columnWeight[63], cTop - s.column[63]);
    EXPECT_GE(s.columnWeight[63], 0.5f);
    EXPECT_LE(s.columnWeight[63], 1.5f);
}

TEST(TQPitchDetector, RowWeightsExtrapolateAndTheResonanceIsKeptOnTheGrid) {
    Context c;
    TQPitchDetector d(c.info, 12);
    // 0.9964: rows 9 and 10 with 0.036 and 0.964.
    EXPECT_EQ(d.rowIndex, 9.0f);
    EXPECT_EQ(d.rowOffset, 99.0f);
    EXPECT_NEAR(d.rowWeight, 0.964f, 1e-5f);
    EXPECT_NEAR(d.weightA[0] + d.weightB[0], 0.036f, 1e-5f);
    EXPECT_NEAR(d.weightC[0] + d.weightD[0], 0.964f, 1e-5f);
    EXPECT_EQ(d.cellA[0], 99.0f);
    EXPECT_EQ(d.cellC[0], 110.0f);
    // 0.94: rows 8 and 9 with -0.4 and 1.4, not 0.6 and 0.4.
    d.setParameter(0, 0.94f);
    EXPECT_EQ(d.rowIndex, 8.0f);
    EXPECT_NEAR(d.rowWeight, 1.4f, 1e-5f);
    EXPECT_NEAR(d.weightA[10] + d.weightB[10], -0.4f, 1e-5f);
    EXPECT_NEAR(d.weightC[10] + d.weightD[10], 1.4f, 1e-5f);
    EXPECT_EQ(d.cellA[10], 88.0f);

    // Above 1 the value counts as 1: every cell stays on the grid of 121.
    TQPitchDetector one(c.info, 12);
    one.setParameter(0, 1.0f);
    for (float v : {1.2f, 5.0f, NAN}) {
        d.setParameter(0, v);
        for (int k = 0; k < 64; ++k) {
            ASSERT_LE(d.cellB[k], 120.0f) << v;
            ASSERT_GE(d.cellA[k], 0.0f) << v;
            if (!std::isnan(v)) {
                ASSERT_EQ(d.f[k], one.f[k]) << v;
                ASSERT_EQ(d.q[k], one.q[k]) << v;
            }
        }
    }
}

TEST(TQPitchDetector, ASustainedToneMovesTheNoteAfterTheHoldTime) {
    // 220 Hz (note 57) at amplitude 0.9; the first change may come no earlier than 61 ticks.
    Context c;
    for (float rate : {44100.0f, 48000.0f}) {
        Context ctx(rate);
        TQPitchDetector d(ctx.info, 12);
        const auto x = sine((std::size_t)rate, rate, 220.0, 0.9f);
        const long at = firstChange(d, x, 12);
        ASSERT_GE(at, 61 * 32 - 1) << rate;
        d.analyse(x.data() + at + 1, (int)(x.size() - (std::size_t)at - 1));
        EXPECT_NEAR(d.currentNote, 57, 1) << rate;
    }

    // Averages that stay below the threshold never move it.
    TQPitchDetector quiet(c.info, 12);
    const auto soft = sine(44100, 44100.0, 220.0, 0.001f);
    EXPECT_EQ(firstChange(quiet, soft, 12), -1);
    TQPitchDetector high(c.info, 12);
    high.setParameter(2, 1e9f);  // threshold
    const auto loud = sine(44100, 44100.0, 220.0, 0.9f);
    EXPECT_EQ(firstChange(high, loud, 12), -1);
}

TEST(TQPitchDetector, EqualAveragesKeepTheFirstBand) {
    // Bands 9 and 5 hold equal envelopes (and no release): band 5 wins.
    Context c;
    TQPitchDetector d(c.info, 12);
    for (int k : {9, 5}) {
        d.envelope[k] = 3.0f;
        d.bandAverage[k] = 3.0f;
    }
    d.ticksSinceChange = 61;
    const std::vector<float> silence(32, 0.0f);
    d.analyse(silence.data(), 32);
    EXPECT_EQ(d.currentNote, 12 + 5);
    EXPECT_EQ(d.ticksSinceChange, 1u);
    EXPECT_FLOAT_EQ(d.holdLevel, 3.0f * 0.8f);
}

TEST(TQPitchDetector, UnknownParametersAndAnInitialisedBankChangeNothing) {
    Context c;
    TQPitchDetector d(c.info, 12);
    auto copy = std::make_unique<TQPitchDetector>(d);
    d.setParameter(4, 0.7f);
    d.setParameter(-1, 0.7f);
    EXPECT_EQ(std::memcmp((const void*)copy.get(), (const void*)&d, sizeof d), 0);

    d.init();
    const auto x = sine(44100, 44100.0, 220.0, 0.9f);
    EXPECT_EQ(firstChange(d, x, 12), -1);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(d.envelope[k], 0.0f);

    // reset brings back the base note and clears the decision state.
    TQPitchDetector moved(c.info, 12);
    moved.analyse(x.data(), (int)x.size());
    ASSERT_NE(moved.currentNote, 12);
    moved.reset();
    EXPECT_EQ(moved.currentNote, 12);
    EXPECT_EQ(moved.ticksSinceChange, 0u);
    EXPECT_EQ(moved.bandAverage[45], 0.0f);
}
