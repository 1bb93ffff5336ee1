// The direct filter, measured on its output with sines, impulses and noise: responses of the five
// modes, the comb's timing and clamp, coefficient glides, rates and buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects/TQDirectFilter.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "support/AllocationCounter.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

namespace {

struct Context {
    explicit Context(float rate = 44100.0f) { info.applySampleRate(rate); }
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info{1, &memory, &tempo, nullptr};
};

// Steady-state gain in dB of a sine of hz through a fresh filter (mode, cutoff, resonance), both
// channels; the second half of one second is measured.
double gainDb(TQSystemInfo& info, int mode, float cutoff, float res, double hz) {
    TQDirectFilter filter(info);
    filter.prepare(mode, cutoff, res);
    const double rate = info.sampleRate;
    const std::size_t n = (std::size_t)rate;
    std::vector<float> l = tqfx::sine(n, rate, hz, 0.25f), r = l;
    for (std::size_t at = 0; at < n; at += 256)
        filter.blockprocessWet(l.data() + at, r.data() + at, (int)std::min<std::size_t>(256, n - at), mode, cutoff,
                               res);
    EXPECT_EQ(l, r);
    const std::span<const float> tail(l.data() + n / 2, n / 2);
    return tqfx::goertzelDb(tail, rate, hz) - 20.0 * std::log10(0.25);
}

}  // namespace

TEST(TQDirectFilter, CutoffMapsToHertz) {
    EXPECT_EQ(TQDirectFilter::mapCutoff(0.0f), 20.000002f);
    EXPECT_NE(TQDirectFilter::mapCutoff(0.0f), 20.0f);
    EXPECT_EQ(TQDirectFilter::mapCutoff(1.0f), 20000.0f);
    EXPECT_EQ(TQDirectFilter::mapCutoff(1.5f), 1.5f);
    EXPECT_FLOAT_EQ(TQDirectFilter::mapCutoff(0.5f), 20000.0f * 0.55f * 0.55f * 0.55f);

    // A new filter: 20.000002 Hz, resonance 0, mode 0, gliding pair on the mode-0 targets, which
    // lie on row 0 of the grids between columns 0 and 1 (x = 20 Hz / 2205 Hz).
    Context c;
    TQDirectFilter filter(c.info);
    EXPECT_EQ(filter.cutoffHz, 20.000002f);
    EXPECT_EQ(filter.resonance, 0.0f);
    EXPECT_EQ(filter.mode, 0);
    const double x = 20.000002 * 20.0 / 44100.0;
    EXPECT_NEAR(filter.targetF0, 0.28179 * x, 1e-6);
    EXPECT_NEAR(filter.targetQ0, 2.0 * (1 - x) + 1.71821 * x, 1e-6);
    EXPECT_EQ(filter.currentF, filter.targetF0);
    EXPECT_EQ(filter.stepF, 0.0f);
    filter.prepare(2, 1.0f, 0.0f);
    EXPECT_EQ(filter.cutoffHz, 20000.0f);
}

TEST(TQDirectFilter, GridTargetsFollowCutoffAndResonance) {
    // Targets computed apart from the grids' values: column x = cutoff x 20 / rate and row
    // y = 10 (resonance x 0.9 or 0.75)^0.9, each weighted from 0.5 to 1.5 against its lower
    // neighbour (an extrapolation by design), the top row reads limited to point 120.
    const struct {
        int mode;
        float cutoff, res, rate;
        float f, q;
    } cases[] = {
        {0, 1000.0f, 0.0f, 44100.0f, 0.1277959f, 1.872204f},
        {0, 2205.0f, 1.0f, 44100.0f, 0.3093511f, 0.1884504f},
        {0, 3000.0f, 0.5f, 44100.0f, 0.3996082f, 0.9651046f},
        {2, 3000.0f, 0.6f, 44100.0f, 0.3996082f, 0.9651046f},  // 0.6 x 0.75 = 0.5 x 0.9
        {2, 3000.0f, 0.5f, 44100.0f, 0.3912368f, 1.095444f},
        {2, 500.0f, 0.3f, 44100.0f, 0.06199835f, 1.523112f},
        {0, 21000.0f, 1.2f, 44100.0f, 1.367966f, 0.6229771f},
        {0, 24000.0f, 1.2f, 44100.0f, 1.0f, 1.0f},  // past column 10, top row
        {0, 10000.0f, 0.3f, 96000.0f, 0.523423f, 1.223515f},
    };
    for (const auto& c : cases) {
        Context context(c.rate);
        TQDirectFilter filter(context.info);
        filter.prepare(c.mode, c.cutoff, c.res);
        const float f = c.mode == 0 ? filter.targetF0 : filter.targetF2;
        const float q = c.mode == 0 ? filter.targetQ0 : filter.targetQ2;
        EXPECT_NEAR(f, c.f, 2e-5f) << c.mode << " " << c.cutoff << " " << c.res;
        EXPECT_NEAR(q, c.q, 2e-5f) << c.mode << " " << c.cutoff << " " << c.res;
        EXPECT_EQ(filter.currentF, f);
        EXPECT_EQ(filter.currentQ, q);
    }
}

TEST(TQDirectFilter, HighPassAndFourPoleLowPassAroundTheCutoff) {
    Context c;
    const float cutoff = 1000.0f;
    // Mode 0 passes high and cuts low, about 12 dB per octave well below the corner.
    const double hp125 = gainDb(c.info, 0, cutoff, 0.0f, 125.0), hp250 = gainDb(c.info, 0, cutoff, 0.0f, 250.0);
    const double hp1k = gainDb(c.info, 0, cutoff, 0.0f, 1000.0), hp8k = gainDb(c.info, 0, cutoff, 0.0f, 8000.0);
    EXPECT_NEAR(hp8k, 0.0, 1.5);
    EXPECT_LT(hp1k, -2.0);
    EXPECT_GT(hp1k, -9.0);
    EXPECT_LT(hp125, -30.0);
    const double slope0 = hp250 - hp125;
    EXPECT_NEAR(slope0, 12.0, 1.5);
    // Mode 2 passes low and cuts high, about twice as steeply (four poles).
    const double lp100 = gainDb(c.info, 2, cutoff, 0.0f, 100.0), lp1k = gainDb(c.info, 2, cutoff, 0.0f, 1000.0);
    const double lp4k = gainDb(c.info, 2, cutoff, 0.0f, 4000.0), lp8k = gainDb(c.info, 2, cutoff, 0.0f, 8000.0);
    EXPECT_NEAR(lp100, 0.0, 1.0);
    EXPECT_LT(lp1k, -3.0);
    EXPECT_GT(lp1k, -15.0);
    const double slope2 = lp4k - lp8k;
    EXPECT_GT(slope2 / slope0, 1.6);
    EXPECT_LT(slope2 / slope0, 2.4);
    // The corner follows the cutoff: an octave up moves the mode-0 response an octave up.
    EXPECT_NEAR(gainDb(c.info, 0, 2000.0f, 0.0f, 500.0), hp250, 1.0);
}

TEST(TQDirectFilter, ResonatorPeaksAtTheCutoffMoreWithResonance) {
    Context c;
    const float cutoff = 1500.0f;
    double lastPeak = -100.0;
    for (float res : {0.0f, 0.5f, 0.9f}) {
        double best = -100.0, bestHz = 0.0;
        for (double hz = 1000.0; hz <= 2200.0; hz += 50.0) {
            const double g = gainDb(c.info, 1, cutoff, res, hz);
            if (g > best) {
                best = g;
                bestHz = hz;
            }
        }
        EXPECT_NEAR(bestHz, cutoff, 100.0) << res;
        const double peak = best - gainDb(c.info, 1, cutoff, res, 200.0);
        EXPECT_GT(peak, lastPeak + 3.0) << res;
        lastPeak = peak;
    }
}

TEST(TQDirectFilter, LadderIsALowPassWithEqualChannels) {
    Context c;
    EXPECT_NEAR(gainDb(c.info, 4, 1000.0f, 0.0f, 100.0), 0.0, 1.0);
    EXPECT_LT(gainDb(c.info, 4, 1000.0f, 0.0f, 4000.0), -30.0);
    // Fed the same noise, the right channel gives the left's output at any resonance.
    for (float res : {0.0f, 0.6f, 1.0f}) {
        TQDirectFilter filter(c.info);
        filter.prepare(4, 0.4f, res);
        std::vector<float> l = tqfx::noise(8192, 3, 0.9f), r = l;
        for (std::size_t at = 0; at < l.size(); at += 100)
            filter.blockprocessWet(l.data() + at, r.data() + at, (int)std::min<std::size_t>(100, l.size() - at), 4,
                                   at < 4000 ? 0.4f : 0.7f, res);
        EXPECT_EQ(l, r) << res;
        EXPECT_TRUE(tqfx::checkFinite(l).ok()) << res;
    }
}

TEST(TQDirectFilter, CombRepeatsEveryHalfPeriodOfTheCutoff) {
    // Cutoff c in Hz: echoes every 500 / c ms, the feedback (-resonance^0.9) flipping their sign;
    // the right channel's loop is one sample longer.
    for (float rate : {44100.0f, 96000.0f}) {
        Context c(rate);
        TQDirectFilter filter(c.info);
        const float cutoff = 50.0f;
        filter.prepare(3, cutoff, 0.9f);
        const std::size_t period = (std::size_t)(rate * 0.010f);
        std::vector<float> l = tqfx::impulse(6 * period), r = l;
        filter.blockprocessWet(l.data(), r.data(), (int)l.size(), 3, cutoff, 0.9f);
        const auto left = tqfx::arrivals(l, 0.02f, 8), right = tqfx::arrivals(r, 0.02f, 8);
        ASSERT_GE(left.size(), 5u) << rate;
        ASSERT_EQ(left.size(), right.size()) << rate;
        EXPECT_EQ(left[0], 0u);
        for (std::size_t k = 1; k < left.size(); ++k) {
            EXPECT_GE(left[k] - left[k - 1], period) << rate << " echo " << k;
            // One sample more for the feedback of the previous output; the damping low-pass
            // drifts the peaks by a few more at high rates.
            EXPECT_LE(left[k] - left[k - 1], period + period / 150 + 2) << rate << " echo " << k;
            EXPECT_EQ(right[k], left[k] + k) << rate << " echo " << k;
            EXPECT_LT(l[left[k]] * l[left[k - 1]], 0.0f) << rate << " echo " << k;
            EXPECT_LT(std::fabs(l[left[k]]), std::fabs(l[left[k - 1]])) << rate << " echo " << k;
        }
    }
}

TEST(TQDirectFilter, CombClampsItsInputAndKeepsItsDelayInsideTheBuffer) {
    Context c;
    TQDirectFilter filter(c.info);
    filter.prepare(3, 0.5f, 0.7f);
    std::vector<float> l = {1.5f, -2.0f, 0.5f, 1.0f, -1.0f}, r = {-2.0f, 1.5f, 3.0f, -0.25f, 0.0f};
    filter.blockprocessWet(l.data(), r.data(), 5, 3, 0.5f, 0.7f);
    EXPECT_EQ(l, (std::vector<float>{1.0f, -1.0f, 0.5f, 1.0f, -1.0f}));
    EXPECT_EQ(r, (std::vector<float>{-1.0f, 1.0f, 1.0f, -0.25f, 0.0f}));

    // A cutoff of 2 Hz asks for 250 ms, longer than the 36 ms buffer: the delay stops at the
    // buffer length less 2 and every read stays inside the buffer.
    TQDirectFilter slow(c.info);
    slow.prepare(3, 2.0f, 0.9f);
    EXPECT_EQ(slow.combDelay, (float)(slow.bufferLength - 2));
    std::vector<float> a = tqfx::impulse(5000), b = a;
    for (std::size_t at = 0; at < a.size(); at += 500)
        slow.blockprocessWet(a.data() + at, b.data() + at, 500, 3, at < 2500 ? 2.0f : 1.5f, 0.9f);
    const auto echoes = tqfx::arrivals(a, 0.05f, 8);
    ASSERT_GE(echoes.size(), 2u);
    EXPECT_NEAR((double)echoes[1], 1600.0, 3.0);

    // Without a context there are no comb buffers: mode 3 leaves the block as it is.
    TQDirectFilter bare;
    std::vector<float> x = {1.5f, -0.5f, 0.25f}, y = x;
    bare.blockprocessWet(x.data(), y.data(), 3, 3, 0.5f, 0.5f);
    EXPECT_EQ(x, (std::vector<float>{1.5f, -0.5f, 0.25f}));
    bare.blockprocessRealMono(x.data(), 3);
    EXPECT_EQ(x, (std::vector<float>{1.5f, -0.5f, 0.25f}));
    // Given one, it works as one built with it.
    bare.setSysinfo(&c.info);
    EXPECT_EQ(c.memory.entries.size(), 6u);  // two buffers each for filter, slow and bare
    bare.prepare(3, 0.5f, 0.7f);
    std::vector<float> p = {1.5f, -2.0f, 0.5f, 1.0f, -1.0f}, q = p;
    bare.blockprocessWet(p.data(), q.data(), 5, 3, 0.5f, 0.7f);
    EXPECT_EQ(p, (std::vector<float>{1.0f, -1.0f, 0.5f, 1.0f, -1.0f}));
}

TEST(TQDirectFilter, CoefficientsGlideOverTheBlockAndHoldWhenUnchanged) {
    // Row 0 of the grids: cutoff 2205 Hz is column 1 (f 0.28179, q 1.71821), 4410 Hz column 2
    // (f 0.50392, q 1.49608).
    Context c;
    for (int mode : {0, 2}) {
        TQDirectFilter filter(c.info);
        filter.prepare(mode, 2205.0f, 0.0f);
        EXPECT_NEAR(filter.currentF, 0.28179f, 1e-5f) << mode;
        EXPECT_NEAR(filter.currentQ, 1.71821f, 1e-5f) << mode;
        std::vector<float> l = tqfx::noise(64, 1, 0.5f), r = l;
        filter.blockprocessWet(l.data(), r.data(), 64, mode, 2205.0f, 0.0f);
        EXPECT_EQ(filter.stepF, 0.0f) << mode;
        EXPECT_EQ(filter.stepQ, 0.0f) << mode;
        EXPECT_NEAR(filter.currentF, 0.28179f, 1e-5f) << mode;

        filter.blockprocessWet(l.data(), r.data(), 64, mode, 4410.0f, 0.0f);
        EXPECT_NEAR(filter.stepF, (0.50392f - 0.28179f) / 64.0f, 1e-7f) << mode;
        EXPECT_NEAR(filter.stepQ, (1.49608f - 1.71821f) / 64.0f, 1e-7f) << mode;
        EXPECT_NEAR(filter.currentF, 0.50392f, 1e-5f) << mode;  // reached on the last sample
        EXPECT_NEAR(filter.currentQ, 1.49608f, 1e-5f) << mode;

        // The next block starts on the new targets and holds them.
        filter.blockprocessWet(l.data(), r.data(), 64, mode, 4410.0f, 0.0f);
        EXPECT_EQ(filter.stepF, 0.0f) << mode;
        EXPECT_NEAR(filter.currentF, 0.50392f, 1e-5f) << mode;
    }

    // On the output: a glide lands where a filter set to the new cutoff from the start would be,
    // so both answer a later block alike once their states have settled.
    TQDirectFilter glided(c.info), fixed(c.info);
    glided.prepare(0, 300.0f, 0.3f);
    fixed.prepare(0, 3000.0f, 0.3f);
    std::vector<float> gl = tqfx::sine(44100, 44100.0, 5000.0, 0.3f), gr = gl, fl = gl, fr = gl;
    for (std::size_t at = 0; at < gl.size(); at += 441) {
        glided.blockprocessWet(gl.data() + at, gr.data() + at, 441, 0, 3000.0f, 0.3f);
        fixed.blockprocessWet(fl.data() + at, fr.data() + at, 441, 0, 3000.0f, 0.3f);
    }
    for (std::size_t i = 40000; i < 44100; ++i)
        ASSERT_NEAR(gl[i], fl[i], 1e-4f) << i;
}

TEST(TQDirectFilter, ModeChangeWithTheSameSettingsComputesTheNewMode) {
    // The resonator first, then the ladder at the same cutoff and resonance: the ladder runs as
    // one prepared for it (the resonator leaves the ladder's states alone).
    Context c;
    TQDirectFilter switched(c.info), ladder(c.info);
    switched.prepare(1, 0.3f, 0.4f);
    ladder.prepare(4, 0.3f, 0.4f);
    std::vector<float> l = tqfx::sine(4410, 44100.0, 100.0, 0.5f), r = l;
    switched.blockprocessWet(l.data(), r.data(), 4410, 1, 0.3f, 0.4f);
    std::vector<float> a = tqfx::noise(4410, 4, 0.5f), b = a, x = a, y = a;
    switched.blockprocessWet(a.data(), b.data(), 4410, 4, 0.3f, 0.4f);
    ladder.blockprocessWet(x.data(), y.data(), 4410, 4, 0.3f, 0.4f);
    EXPECT_EQ(a, x);
    EXPECT_GT(tqfx::rmsDb(a), -30.0);
}

TEST(TQDirectFilter, MonoPathMatchesTheLeftChannel) {
    Context c;
    const std::vector<float> input = tqfx::noise(3000, 9, 0.8f);
    for (int mode = 0; mode <= 4; ++mode) {
        TQDirectFilter stereo(c.info), mono(c.info);
        stereo.prepare(mode, 0.45f, 0.6f);
        mono.prepare(mode, 0.45f, 0.6f);
        std::vector<float> l = input, r = input, m = input;
        stereo.blockprocessWet(l.data(), r.data(), 3000, mode, 0.45f, 0.6f);
        mono.blockprocessRealMono(m.data(), 3000);
        EXPECT_EQ(m, l) << mode;
    }
    // The mono path holds the gliding pair where it stands.
    TQDirectFilter filter(c.info);
    filter.prepare(0, 2205.0f, 0.0f);
    std::vector<float> l(64, 0.1f), r = l;
    filter.blockprocessWet(l.data(), r.data(), 64, 0, 4410.0f, 0.0f);
    const float f = filter.currentF;
    filter.blockprocessRealMono(l.data(), 64);
    EXPECT_EQ(filter.currentF, f);
}

TEST(TQDirectFilter, RateChangesResizeTheCombAndRetuneTheFilters) {
    Context c;
    const auto entries = c.memory.entries.size();
    {
        TQDirectFilter filter(c.info);
        EXPECT_EQ(filter.bufferLength, 1600);
        EXPECT_EQ(c.memory.entries.size(), entries + 2);

        // Mode 0 at 2 kHz, then the rate changes under the same settings: the corner stays at 2 kHz.
        std::vector<float> l = tqfx::sine(9600, 44100.0, 1000.0, 0.5f), r = l;
        filter.prepare(0, 2000.0f, 0.0f);
        filter.blockprocessWet(l.data(), r.data(), 9600, 0, 2000.0f, 0.0f);
        const double at441 = tqfx::goertzelDb(std::span<const float>(l).subspan(4800), 44100.0, 1000.0);

        c.info.applySampleRate(96000.0f);
        filter.onSRATEChange();
        EXPECT_EQ(filter.bufferLength, 3482);  // 1600 x 96000 / 44100
        EXPECT_GE(filter.combLeft.capacity, 3482u);
        EXPECT_EQ(c.memory.entries.size(), entries + 2);
        EXPECT_GE(c.memory.entries[entries].bytes, 3482u * 4u);
        l = tqfx::sine(19200, 96000.0, 1000.0, 0.5f);
        r = l;
        for (std::size_t at = 0; at < l.size(); at += 480)
            filter.blockprocessWet(l.data() + at, r.data() + at, 480, 0, 2000.0f, 0.0f);
        const double at96 = tqfx::goertzelDb(std::span<const float>(l).subspan(9600), 96000.0, 1000.0);
        EXPECT_NEAR(at96, at441, 1.0);

        // Down to 22.05 kHz: the buffers keep their memory, the used length shrinks, the comb
        // still reads inside it.
        c.info.applySampleRate(22050.0f);
        filter.onSRATEChange();
        EXPECT_EQ(filter.bufferLength, 800);
        filter.prepare(3, 20.0f, 0.9f);
        EXPECT_EQ(filter.combDelay, 551.25f);  // 25 ms
        std::vector<float> a = tqfx::impulse(4000), b = a;
        filter.blockprocessWet(a.data(), b.data(), 4000, 3, 20.0f, 0.9f);
        EXPECT_TRUE(tqfx::checkFinite(a).ok());

        // A memory reset clears the comb through the manager's entries.
        c.memory.reset();
        for (int i = 0; i < filter.bufferLength; ++i)
            ASSERT_EQ(filter.combLeft.data[i], 0.0f) << i;

        tqtest::AllocationCounter allocations;
        for (int mode = 0; mode <= 4; ++mode)
            filter.blockprocessWet(a.data(), b.data(), 4000, mode, 0.7f, 0.5f);
        EXPECT_EQ(allocations.count(), 0);
    }
    EXPECT_EQ(c.memory.entries.size(), entries);
}

TEST(TQDirectFilter, EveryModeStaysFiniteAndNormal) {
    // Per mode, at a low and a high cutoff: noise with a NaN and an infinite burst gives finite
    // output equal to that of the same noise with zeros there; then an impulse and 60 s of
    // silence (in the engine's 32-sample blocks) give no subnormal output.
    Context c;
    std::vector<float> noise = tqfx::noise(8192, 4, 0.5f), zeroed = noise, hostile = noise;
    for (std::size_t i = 1000; i < 1016; ++i) {
        zeroed[i] = zeroed[i + 100] = 0.0f;
        hostile[i] = NAN;
        hostile[i + 100] = -INFINITY;
    }
    auto run = [&](int mode, float cutoff, std::vector<float> l) {
        TQDirectFilter filter(c.info);
        filter.prepare(mode, cutoff, 0.6f);
        std::vector<float> r = l;
        for (std::size_t at = 0; at + 32 <= l.size(); at += 32)
            filter.blockprocessWet(l.data() + at, r.data() + at, 32, mode, cutoff, 0.6f);
        EXPECT_TRUE(mode == 3 || l == r);  // the comb's right line is one sample longer
        return l;
    };
    for (int mode = 0; mode <= 4; ++mode) {
        for (float cutoff : {0.1f, 0.8f}) {
            const std::vector<float> out = run(mode, cutoff, hostile);
            EXPECT_EQ(tqfx::checkFinite(out).nan + tqfx::checkFinite(out).infinite, 0u) << mode << " " << cutoff;
            EXPECT_EQ(out, run(mode, cutoff, zeroed)) << mode << " " << cutoff;
            const tqfx::FiniteReport r = tqfx::checkFinite(run(mode, cutoff, tqfx::impulse(60 * 44100)));
            EXPECT_TRUE(r.ok()) << mode << " " << cutoff << ": " << r.subnormal << " subnormal, first at "
                                << r.firstBad;
        }
    }
}
