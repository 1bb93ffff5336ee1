// The wave-cycle tools: fades, normalisation, DC removal, the two cycle captures and the pieces of
// the repeat-position search.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/TQSystemInfo.h"
#include "samples/TQWaveCycle.h"

namespace {

std::vector<float> sine(std::size_t frames, double period, float amplitude = 0.9f, double phase = 0.0) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * (float)std::sin(2.0 * M_PI * (double)i / period + phase);
    return x;
}

struct Cycles {
    ~Cycles() {
        for (TQWaveCycle* c : list)
            delete c;
    }
    std::vector<TQWaveCycle*> list;
};

}  // namespace

TEST(TQWaveCycle, FadesNormalisationAndDcRemoval) {
    std::vector<float> ones(100, 1.0f);
    sinefade(ones.data(), ones.size(), true);
    EXPECT_EQ(ones[0], 0.0f);
    EXPECT_LT(ones[99], 1.0f);
    EXPECT_GT(ones[99], 0.999f);
    EXPECT_NEAR(ones[50], std::sin(M_PI / 4.0), 1e-6);
    std::vector<float> out(100, 1.0f);
    sinefade(out.data(), out.size(), false);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_LT(out[99], 0.02f);
    EXPECT_GT(out[99], 0.0f);

    // Peaks of 0.000001 and below stay; others land on the target.
    for (float peak : {0.000001f, 0.0000005f, 0.0f}) {
        std::vector<float> x = {peak, -peak / 2, 0.0f};
        const std::vector<float> before = x;
        normalize(x.data(), x.size(), 0.8f);
        EXPECT_EQ(x, before) << peak;
    }
    for (float peak : {0.000002f, 0.3f, 7.0f}) {
        std::vector<float> x = {peak / 2, -peak, 0.1f * peak};
        normalize(x.data(), x.size(), 0.8f);
        EXPECT_NEAR(x[1], -0.8f, 1e-6f) << peak;
        EXPECT_NEAR(x[0], 0.4f, 1e-6f) << peak;
    }

    std::vector<float> dc = sine(1000, 100.0);
    for (float& v : dc)
        v += 0.25f;
    removeDC(dc.data(), dc.size());
    double mean = 0.0;
    for (float v : dc)
        mean += v;
    EXPECT_NEAR(mean / 1000.0, 0.0, 1e-6);
    EXPECT_NEAR(dc[25], 0.9f, 1e-5f);
}

TEST(TQWaveCycle, ZeroCrossingCaptureCutsHalfWaves) {
    // A square wave of 8 samples up and 8 down, amplitude 0.5, 5 periods: the first half-wave
    // (no sign change before it) and the last (none after it) give no cycle.
    std::vector<float> square;
    for (int p = 0; p < 5; ++p) {
        square.insert(square.end(), 8, 0.5f);
        square.insert(square.end(), 8, -0.5f);
    }
    Cycles c;
    EXPECT_TRUE(doWaveTableCatch(square.data(), square.size(), c.list));
    ASSERT_EQ(c.list.size(), 8u);
    for (std::size_t n = 0; n < c.list.size(); ++n) {
        const TQWaveCycle& w = *c.list[n];
        EXPECT_EQ(w.length, 8);
        EXPECT_EQ(w.level, 0.5f);
        // The first cycle is a low half-wave followed by a high one.
        EXPECT_EQ(w.polarity, n % 2 == 0 ? 1.0f : -1.0f) << n;
        EXPECT_EQ(w.samples[0], n % 2 == 0 ? -0.5f : 0.5f);
        EXPECT_EQ(w.samples[8], w.samples[7]);
    }

    // Half-waves below 5 samples give nothing; zeros are no sign change.
    std::vector<float> shortWaves = {1, 1, -1, -1, -1, -1, 1, 1, 1, 1, 1, -1, 0, 0, -1, -1, -1, 1};
    Cycles s;
    doWaveTableCatch(shortWaves.data(), shortWaves.size(), s.list);
    ASSERT_EQ(s.list.size(), 2u);
    EXPECT_EQ(s.list[0]->length, 5);  // the five ones
    EXPECT_EQ(s.list[1]->length, 6);  // -1 0 0 -1 -1 -1
    EXPECT_FLOAT_EQ(s.list[1]->level, 4.0f / 6.0f);
    EXPECT_EQ(s.list[1]->polarity, 1.0f);
}

TEST(TQWaveCycle, PitchedCaptureCutsPeriodsOfTheDetectedNote) {
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    // 220 Hz at 44.1 kHz: note 57, periods of trunc(44100 / 220) = 200 samples. (Phase 1: the
    // tone starts with no silent sample.)
    const std::vector<float> tone = sine(20000, 44100.0 / 220.0, 0.9f, 1.0);
    const struct {
        std::size_t silenceAt, silence;
    } cases[] = {{0, 500}, {100, 500}, {10, 150}, {19990, 0}};
    for (const auto& k : cases) {
        std::vector<float> x(tone.begin(), tone.begin() + (long)k.silenceAt);
        x.insert(x.end(), k.silence, 0.0f);
        x.insert(x.end(), tone.begin() + (long)k.silenceAt, tone.end());
        Cycles c;
        EXPECT_TRUE(doWaveTableCatchPitched(x.data(), x.size(), info, c.list));
        const std::size_t kept = k.silence >= 200 ? 1 : k.silence;
        const std::size_t compacted = 20000 + kept;
        const std::size_t step = compacted / 16;
        ASSERT_EQ(c.list.size(), (compacted - 12790) / step + 1) << k.silenceAt;
        const TQWaveCycle& first = *c.list[0];
        EXPECT_NEAR(first.length, 200, 12) << k.silenceAt;
        EXPECT_EQ(first.level, 1.0f);
        EXPECT_EQ(first.polarity, 1.0f);
        // Cells 0 .. length - 2 are the compacted sample from its start; then a repeat.
        for (int i = 0; i < first.length - 1; ++i) {
            const std::size_t at = (std::size_t)i;
            float expected;
            if (at < k.silenceAt)
                expected = tone[at];
            else if (at < k.silenceAt + kept)
                expected = 0.0f;
            else
                expected = tone[at - kept];
            ASSERT_EQ(first.samples[i], expected) << k.silenceAt << " cell " << i;
        }
        EXPECT_EQ(first.samples[first.length - 1], first.samples[first.length - 2]);
        EXPECT_EQ(first.samples[first.length], first.samples[first.length - 1]);
    }

    // A sample that compacts to 12789 samples or fewer gives nothing.
    std::vector<float> shortTone = sine(12788, 44100.0 / 220.0);  // and one sample of the silence
    shortTone.insert(shortTone.begin() + 5000, 3000, 0.0f);
    Cycles none;
    EXPECT_TRUE(doWaveTableCatchPitched(shortTone.data(), shortTone.size(), info, none.list));
    EXPECT_TRUE(none.list.empty());
    const std::vector<float> justEnough = sine(12790, 44100.0 / 220.0);
    Cycles one;
    doWaveTableCatchPitched(const_cast<float*>(justEnough.data()), justEnough.size(), info, one.list);
    EXPECT_EQ(one.list.size(), 1u);
}

TEST(TQWaveCycle, SumsPeaksAndBlocks) {
    alignas(16) float x[12] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12};
    for (int n : {4, 5, 8, 9, 12})
        EXPECT_FLOAT_EQ(getIntegralAlignedBuffer(x, n), (float)(n * (n + 1) / 2)) << n;
    EXPECT_EQ(getMaxPeak(x, 12), 12.0f);
    EXPECT_EQ(getMaxPeak(x, 0), 0.0f);

    // 10 samples in blocks of 4: three cells, the last over 2 samples; nothing past them.
    float cells[4] = {-1, -1, -1, 99};
    getBlockedIntegral(x, 10, cells, 4);
    EXPECT_EQ(cells[0], 10.0f);
    EXPECT_EQ(cells[1], 26.0f);
    EXPECT_EQ(cells[2], 19.0f);
    EXPECT_EQ(cells[3], 99.0f);
    float whole[3] = {-1, -1, 99};
    getBlockedIntegral(x, 8, whole, 4);
    EXPECT_EQ(whole[0], 10.0f);
    EXPECT_EQ(whole[1], 26.0f);
    EXPECT_EQ(whole[2], 99.0f);

    // compareBuffer: the mean |a[i] - a[count + i]|; 0 for no samples.
    const float pair[6] = {1, 2, 3, 1.5f, 2, 5};
    EXPECT_FLOAT_EQ(compareBuffer(pair, 3), (0.5f + 0.0f + 2.0f) / 3.0f);
    EXPECT_EQ(compareBuffer(pair, 0), 0.0f);
}

TEST(TQWaveCycle, RepeatPositionSearches) {
    // A waveform of period 40 (two partials so no half period matches): each search finds 40.
    std::vector<float> x(400);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float)std::sin(2 * M_PI * (double)i / 40.0) +
               0.3f * (float)std::sin(4 * M_PI * (double)i / 40.0 + 1.0);
    std::vector<float> sums(100, -1.0f);
    EXPECT_EQ(getRepeatPositionSSE(x.data(), 10, 100), 40u);
    EXPECT_EQ(getRepeatposition(x.data(), sums.data(), 10, 100), 40);
    auto full = [&](int t) {
        float s = 0.0f;
        for (int i = 0; i < 100; ++i)
            s += std::fabs(x[(std::size_t)i] - x[(std::size_t)(t + i)]);
        return s;
    };
    // Lags failing the start test (|x[0] - x[t]| > 0.1, such as 25) keep a sum of 0.
    EXPECT_GT(std::fabs(x[0] - x[25]), 0.1f);
    for (int t = 0; t < 100; ++t) {
        const bool candidate = t >= 10 && std::fabs(x[0] - x[(std::size_t)t]) <= 0.1f;
        EXPECT_FLOAT_EQ(sums[(std::size_t)t], candidate ? full(t) : 0.0f) << t;
    }

    std::fill(sums.begin(), sums.end(), -1.0f);
    EXPECT_EQ(getRepeatpositionFast(x.data(), sums.data(), 10, 100), 40);
    // Fine pass: lags 37 .. 42 in full; other odd lags untouched since zeroed; even lags hold
    // the coarse sums over every second sample (cut off past 200).
    for (int t = 37; t <= 42; ++t)
        EXPECT_FLOAT_EQ(sums[(std::size_t)t], full(t)) << t;
    EXPECT_EQ(sums[35], 0.0f);
    EXPECT_EQ(sums[43], 0.0f);
    float coarse = 0.0f;
    for (int i = 0; i < 100; i += 2)
        coarse += std::fabs(x[(std::size_t)i] - x[(std::size_t)(30 + i)]);
    EXPECT_FLOAT_EQ(sums[30], coarse);

    // Nothing to search, or no lag that starts close enough.
    EXPECT_EQ(getRepeatPositionSSE(x.data(), 50, 50), 0u);
    EXPECT_EQ(getRepeatPositionSSE(x.data(), 60, 50), 0u);
    EXPECT_EQ(getRepeatposition(x.data(), sums.data(), 60, 50), -1);
    EXPECT_EQ(getRepeatpositionFast(x.data(), sums.data(), 60, 50), -1);
    std::vector<float> ramp(200);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)i;
    EXPECT_EQ(getRepeatposition(ramp.data(), sums.data(), 1, 100), -1);
    // The signed start test of the other search lets every rising lag through.
    EXPECT_EQ(getRepeatPositionSSE(ramp.data(), 1, 100), 1u);
}
