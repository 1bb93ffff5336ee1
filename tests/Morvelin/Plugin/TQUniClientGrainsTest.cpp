// Grain voices and scheduler: windows, read sequences, pan law, grain rates and lengths, and the
// sound of a grain cloud (level, determinism, no NaN/Inf/subnormals).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

void knobs(TQUniClient& e, float density, float dmode, float size, float speed, float jitter) {
    e.setParameter(kParamDensity, density);
    e.setParameter(kParamDMode, dmode);
    e.setParameter(kParamGrainSize, size);
    e.setParameter(kParamSpeed, speed);
    e.setParameter(kParamJitter, jitter);
    e.setParameter(kParamQuantGrainSize, 0.0f);
    e.setParameter(kParamAssign, 0.5f);  // pan centre at 0
}

// Sets up a sounding cloud: host-sync recording of one beat, fast grains, wet only.
void cloud(Render& r, int window, int interpolation) {
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    e.setParameter(kParamRecTriggerMode, 0.0f);
    e.setParameter(kParamDryWet, 1.0f);
    e.setParameter(kParamFxLevel, 0.5f);
    e.setParameter(kParamFxLevelEnv, 0.0f);      // "Fx Level Env" off
    e.setParameter(kParamDWEnvTrgSource, 0.0f);  // "Dry Wet" without its envelope
    e.setParameter(kParamGrainPan, 1.0f);
    e.setParameter(kParamFilterDW, 0.0f);  // "Filter D W": the filter's dry path, so the grains keep their level
    e.setParameter(kCmdInterpolation, (float)interpolation);
    e.setParameter(kCmdGrainWindow, (float)window);
    knobs(e, 1.0f, 1.0f, 0.3f, 1.0f, 0.0f);
    e.state.recorder.recB.data[0] = 1.0f;
    r.play(0.0, 120.0);
}

// The voices of an engine set directly: a recording of 48000 samples, the window and interpolation
// given, the mask all ones.
TQGrainState& directVoices(TQUniClient& e, int window, int interpolation) {
    TQGrainState& g = e.grains;
    e.rate.bufferLastIndex = 47999.0f;
    g.window = window;
    g.interpolation = interpolation;
    g.maskChoice = 1;
    return g;
}

using rendertest::rms;

}  // namespace

TEST(UniClientGrains, WindowShapesAtWorkedPhases) {
    struct Case {
        int shape;
        float x, expected;
    };
    // clang-format off
    const Case cases[] = {{3, 0.5f, 1.0f},  {4, 0.25f, 0.5f}, {5, 0.25f, 0.25f}, {6, 0.25f, 0.0625f},
                          {7, 0.25f, 0.75f}, {1, 0.05f, 0.5f}, {1, 0.5f, 1.0f},   {0, 0.45f, 0.5f},
                          {2, 0.05f, 0.5f},  {2, 0.55f, 0.5f}, {0, 0.95f, 0.5f},  {1, 0.95f, 0.5f},
                          {3, 0.25f, 0.5f},  {7, 0.75f, 0.75f}, {4, 0.75f, 0.5f}};
    // clang-format on
    for (const Case& c : cases)
        EXPECT_NEAR(tqGrainWindow(c.shape, c.x), c.expected, 2e-6f) << c.shape << " " << c.x;
    for (int shape = 0; shape < 8; ++shape) {
        EXPECT_NEAR(tqGrainWindow(shape, 1.0f), 0.0f, 1e-6f) << shape;
        if (shape != 0) {
            EXPECT_NEAR(tqGrainWindow(shape, 0.0f), 0.0f, 1e-6f) << shape;
        }
    }
    // The "Attack" tail uses the float just below 10.
    EXPECT_EQ(tqGrainWindow(0, 0.95f), (1.0f - 0.95f) * 9.999998f);
}

// A voice before its first grain and after its grain's end rests at phase 0 or 1; the voices add
// nothing there (and are not read) only because every window is exactly +0 at both ends.
TEST(UniClientGrains, EveryWindowIsPositiveZeroAtBothEnds) {
    for (int shape = 0; shape < 8; ++shape)
        for (float x : {0.0f, 1.0f}) {
            const float w = tqGrainWindow(shape, x);
            EXPECT_TRUE(w == 0.0f && !std::signbit(w)) << shape << " " << x << " " << w;
        }
}

// "Sine" against 0.5 - 0.5 cos(2 pi x) in double precision on a dense grid of [0, 1] (with the
// floats next to 0, 0.5 and 1): within 2e-6 of full scale, never outside [0, 1], +0 at both ends.
TEST(UniClientGrains, SineWindowFollowsTheExactCurve) {
    std::vector<float> xs;
    constexpr int kSteps = 1 << 20;
    for (int k = 0; k <= kSteps; ++k)
        xs.push_back((float)k / (float)kSteps);
    for (float x : {FLT_MIN, 1e-30f, 1e-7f, 0.5f, 1.0f})
        for (float y : {x, std::nextafter(x, 0.0f), std::nextafter(x, 1.0f)})
            xs.push_back(y);
    double worst = 0.0;
    for (float x : xs) {
        const float w = tqGrainWindow(3, x);
        ASSERT_TRUE(w >= 0.0f && w <= 1.0f) << x << " " << w;
        worst = std::max(worst, std::fabs(w - (0.5 - 0.5 * std::cos(2.0 * M_PI * (double)x))));
    }
    EXPECT_LT(worst, 2e-6);
    for (float x : {0.0f, 1.0f}) {
        const float w = tqGrainWindow(3, x);
        EXPECT_TRUE(w == 0.0f && !std::signbit(w)) << x;
    }
}

// The voices' wide vector path and the baseline path give the same samples, for every window,
// interpolation and mask kind (recording mask while the first beat records, then the plain one).
TEST(UniClientGrains, WideAndBaselineVoicePathsGiveTheSameSamples) {
    if (!tqGrainVoicesWidePath(true))
        GTEST_SKIP() << "no wide vector path on this processor";
    const size_t n = 33075;  // 0.75 s: one beat of recording, then grains over it
    std::vector<float> inL(n), inR(n);
    std::mt19937 noise(11);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (size_t i = 0; i < n; ++i) {
        inL[i] = 0.5f * (float)std::sin(2.0 * M_PI * 330.0 * (double)i / 44100.0);
        inR[i] = u(noise);
    }
    for (int window = 0; window < 8; ++window)
        for (int interpolation = 0; interpolation < 3; ++interpolation) {
            std::vector<float> out[2][2];
            for (int wide = 0; wide < 2; ++wide) {
                tqGrainVoicesWidePath(wide == 1);
                Render r(44100.0f, 5);
                cloud(r, window, interpolation);
                r.render(inL, inR, out[wide][0], out[wide][1], 512);
            }
            tqGrainVoicesWidePath(true);
            ASSERT_GT(rms(out[1][0], 22050), 0.01) << window << " " << interpolation;
            EXPECT_EQ(out[0][0], out[1][0]) << window << " " << interpolation;
            EXPECT_EQ(out[0][1], out[1][1]) << window << " " << interpolation;
        }
}

TEST(UniClientGrains, ForwardAndReversedGrainsReadTheirSequences) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);  // one beat: the longest grain is 22050 samples
    knobs(e, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    e.setParameter(kCmdGrainWindow, 4.0f);
    e.grains.maskChoice = 1;

    // Voice 0 starts at the first control block: 0.025 x 22050 = 551.25, voice length 550.25.
    std::vector<float> pos, amp;
    for (int k = 0; k < 608; ++k) {
        r.run(1, 1);
        pos.push_back(e.grains.readPosition[0]);
        amp.push_back(e.grains.amplitude[0]);
    }
    EXPECT_FLOAT_EQ(e.grains.lengthValue, 551.25f);
    const float s0 = e.grains.start[0];
    ASSERT_GE(s0, 64.0f);
    for (int k = 1; k <= 550; ++k)
        ASSERT_EQ(pos[k - 1], s0 + (float)k) << k;
    EXPECT_EQ(pos[551 - 1], s0 + 550.25f);
    EXPECT_EQ(pos[600 - 1], s0 + 550.25f);
    EXPECT_NEAR(amp[275 - 1], 2.0f * (275.0f / 550.25f), 1e-5f);
    EXPECT_EQ(amp[560], 0.0f);

    // Voice 1 reversed: from the end of the grain back to its start.
    e.setParameter(kParamSpeed, 0.0f);
    e.grains.accumulator = 1.0f;
    std::vector<float> rev, ramp;
    for (int k = 0; k < 560; ++k) {
        r.run(1, 1);
        rev.push_back(e.grains.readPosition[1]);
        ramp.push_back(e.grains.amplitude[1]);
    }
    EXPECT_EQ(e.grains.reverse[1], 1.0f);
    const float s1 = e.grains.start[1];
    for (int k = 1; k <= 550; ++k)
        ASSERT_FLOAT_EQ(rev[k - 1], s1 + (550.25f - (float)k)) << k;
    EXPECT_EQ(rev[555], s1);
    // The same window, run backwards.
    EXPECT_NEAR(ramp[275 - 1], 2.0f * (275.0f / 550.25f), 1e-5f);
    EXPECT_NEAR(ramp[556], 0.0f, 1e-6f);
}

TEST(UniClientGrains, PanLawActsAsABalance) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    knobs(e, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    e.setParameter(kCmdGrainWindow, 4.0f);
    e.setParameter(kParamGrainPan, 1.0f);
    e.grains.maskChoice = 1;
    for (int i = 0; i < 40000; ++i) {
        e.state.recorder.left[i] = 0.5f;
        e.state.recorder.right[i] = 0.25f;
    }
    r.run(32, 32);  // voice 0 starts, with a grain of 22050 samples

    struct Case {
        float pan, left, right;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {-1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-0.5f, h + h, h}, {0.5f, h, h + h}};
    for (const Case& c : cases) {
        e.voicePanRandom[0] = c.pan;
        r.run(32, 32);
        EXPECT_EQ(e.grains.pan[0], c.pan);
        const float a = e.grains.amplitude[0];
        ASSERT_GT(a, 0.0f);
        EXPECT_NEAR(e.grains.sumL, a * 0.5f * c.left, a * 1e-3f) << c.pan;
        EXPECT_NEAR(e.grains.sumR, a * 0.25f * c.right, a * 1e-3f) << c.pan;
    }
}

TEST(UniClientGrains, SchedulerRatesAndGrainLengths) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    knobs(e, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);

    // DMode 0, "Density" 0: nothing while stopped, one grain per beat while playing.
    r.run(88200, 512);
    EXPECT_EQ(e.grains.accumulator, 0.0f);
    r.play(0.0, 120.0);
    r.run(88200, 441);
    EXPECT_EQ(e.grains.accumulator, 3.0f);  // beats 1, 2 and 3

    // DMode 2, "Density" 1: note 72, 84.28 samples, 0.3797 per control block.
    knobs(e, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    r.run(64);
    EXPECT_EQ(e.grains.densityMode, 2);
    const double period = 44100.0 / (440.0 * std::pow(2.0, 3.0 / 12.0));
    EXPECT_NEAR(e.grains.notePeriod, period, 0.02);
    EXPECT_NEAR(e.grains.increment, 32.0 / period, 1e-4);

    // DMode 1, "Density" 0, size fraction 1: one grain per beat.
    knobs(e, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f);
    r.run(64);
    EXPECT_EQ(e.grains.densityMode, 1);
    EXPECT_FLOAT_EQ(e.grains.increment, 32.0f / 22050.0f);

    // Lengths: 0.025 of the longest grain, shortened by "Jitter".
    struct Case {
        float size, jitter, quant, length;
    };
    // clang-format off
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 551.25f},          {0.0f, 1.0f, 0.0f, 551.25f * 0.75f},
                          {0.0f, 0.5f, 0.0f, 551.25f * 0.9375f}, {1.0f, 0.0f, 0.0f, 22050.0f},
                          {1.0f, 0.0f, 1.0f, 22050.0f},          {0.5f, 0.0f, 1.0f, 0.25f * 22050.0f},
                          {0.5f, 0.0f, 0.0f, 0.225f * 22050.0f}};
    // clang-format on
    for (const Case& c : cases) {
        knobs(e, 0.0f, 0.0f, c.size, 1.0f, c.jitter);
        e.setParameter(kParamQuantGrainSize, c.quant);
        r.run(32);
        EXPECT_NEAR(e.grains.lengthValue, c.length, 0.01f) << c.size << " " << c.jitter << " " << c.quant;
    }
    // Never below 32 samples: a quarter beat at 480 BPM and 11050 Hz.
    e.setSampleRate(11050.0f);
    e.setParameter(kParamBufferSize, 0.0f);
    r.play(10.0, 480.0);
    knobs(e, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    r.run(64);
    EXPECT_NEAR(e.rate.bufferBeatCapped, 345.3125f, 1e-3f);
    EXPECT_EQ(e.grains.lengthValue, 32.0f);
}

TEST(UniClientGrains, CloudIsAudibleDeterministicAndClean) {
    const size_t n = 88200;
    std::vector<float> in(n), inR(n);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (size_t i = 0; i < n; ++i) {
        in[i] = 0.5f * (float)std::sin(2.0 * M_PI * 220.0 * (double)i / 44100.0) + (i % 4410 == 0 ? 0.5f : 0.0f);
        inR[i] = u(noise);
    }
    auto renderWith = [&](uint32_t seed, std::vector<float>& l, std::vector<float>& rr) {
        Render r(44100.0f, seed);
        cloud(r, 3, 2);
        r.render(in, inR, l, rr, 256);
    };
    std::vector<float> l1, r1, l2, r2, l3, r3;
    renderWith(99, l1, r1);
    renderWith(99, l2, r2);
    renderWith(100, l3, r3);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
    EXPECT_NE(r1, r3);
    // Silent until the first recording boundary (one beat), then grains sound.
    // (The dry signal of the first 9 ms has left the DC blocker by 12000 samples.)
    EXPECT_LT(rms(std::vector<float>(l1.begin(), l1.begin() + 22000), 12000), 1e-6);
    EXPECT_GT(rms(l1, 30000), 0.05);
    EXPECT_GT(rms(r1, 30000), 0.05);
}

TEST(UniClientGrains, NoNaNInfOrSubnormalsAtAnyRateAndBlockSize) {
    std::mt19937 noise(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        Render r(rate);
        cloud(r, 3, 2);
        for (int block : {1, 32, 512, 4096}) {
            const size_t n = (size_t)(rate * 0.25f);
            std::vector<float> inL(n), inR(n), outL, outR;
            for (size_t i = 0; i < n; ++i) {
                inL[i] = u(noise);
                inR[i] = (i & 1) ? 1e-39f : u(noise);
            }
            r.render(inL, inR, outL, outR, block);
            for (size_t i = 0; i < n; ++i)
                for (float v : {outL[i], outR[i]})
                    ASSERT_TRUE(std::isfinite(v) && (v == 0.0f || std::fabs(v) >= FLT_MIN))
                        << rate << " " << block << " " << i << " " << v;
        }
        EXPECT_GT(r.engine->grains.maskChoice, 0) << rate;
    }
}

// A reversed grain runs its window from the end back to the start: with "Attack" it rises in the
// first tenth and falls slowly; "Decay" mirrors it. Expected values from the window formulas in
// single precision (python3 struct), phase k / L forward and (L - k) / L reversed, L = 550.25.
TEST(UniClientGrains, ReversedGrainsPlayAsymmetricWindowsBackwards) {
    struct Case {
        int window;
        float speed;  // 1: forward, 0: reversed
        int sample;
        float amplitude;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1.0f, 27, 0.054521f},  {0, 1.0f, 275, 0.555303f}, {0, 1.0f, 522, 0.513403f},
        {0, 0.0f, 27, 0.490686f},  {0, 0.0f, 275, 0.555808f}, {0, 0.0f, 522, 0.057045f},
        {2, 1.0f, 27, 0.490686f},  {2, 1.0f, 522, 0.057045f}, {2, 0.0f, 27, 0.054521f},
        {2, 0.0f, 522, 0.513403f},
    };
    // clang-format on
    for (const Case& c : cases) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.4f);
        knobs(e, 0.0f, 0.0f, 0.0f, c.speed, 0.0f);
        e.setParameter(kCmdGrainWindow, (float)c.window);
        e.grains.maskChoice = 1;
        r.run((size_t)c.sample, 1);  // voice 0 starts at the first control block
        ASSERT_FLOAT_EQ(e.grains.voiceLength[0], 550.25f);
        EXPECT_EQ(e.grains.reverse[0], c.speed == 0.0f ? 1.0f : 0.0f);
        EXPECT_NEAR(e.grains.amplitude[0], c.amplitude, 2e-5f) << c.window << " " << c.speed << " " << c.sample;
    }
}

// While recording, the mask closes a grain where its read position meets the write index and
// opens linearly over one fade length on each side: min(half the voice length, 256) samples.
TEST(UniClientGrains, RecordingMaskSpansOneFadeLengthEachSideOfTheWriteIndex) {
    struct Case {
        float size;  // "Grain Size": 1 gives a voice of 22049 samples, fade 256
        float fade;
        float distance;  // read position minus write index
        float mask;
    };
    // clang-format off
    const Case cases[] = {
        {1.0f, 256.0f, 0.0f, 0.0f},    {1.0f, 256.0f, 128.0f, 0.5f},  {1.0f, 256.0f, -128.0f, 0.5f},
        {1.0f, 256.0f, 64.0f, 0.25f},  {1.0f, 256.0f, -192.0f, 0.75f}, {1.0f, 256.0f, 256.0f, 1.0f},
        {1.0f, 256.0f, -300.0f, 1.0f}, {1.0f, 256.0f, 1000.0f, 1.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.4f);
        knobs(e, 0.0f, 0.0f, c.size, 1.0f, 0.0f);
        e.grains.maskChoice = 2;
        r.run(64, 1);
        ASSERT_EQ(e.grains.fade[0], c.fade);
        ASSERT_EQ(e.grains.rate[0], 1.0f);
        // Place voice 0 so that after the next sample its read position is the distance away.
        e.grains.start[0] = e.rec.writtenIndex + 1.0f - (e.grains.counter[0] + 1.0f) + c.distance;
        e.grains.voicesChanged();
        r.run(1, 1);
        ASSERT_EQ(e.grains.readPosition[0] - e.rec.writtenIndex, c.distance);
        EXPECT_NEAR(e.grains.recordingMask[0], c.mask, 1e-6f) << c.distance;
    }
    // Below 512 samples the fade is half the voice length: 150 for a voice of 300 samples.
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    knobs(e, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    e.grains.maskChoice = 2;
    r.run(64, 1);
    e.grains.latchedLength[0] = 301.0f;
    r.run(32, 1);  // a control block recomputes the voice length and the fade
    ASSERT_EQ(e.grains.voiceLength[0], 300.0f);
    ASSERT_EQ(e.grains.fade[0], 150.0f);
    e.grains.start[0] = e.rec.writtenIndex - e.grains.counter[0] + 75.0f;
    e.grains.voicesChanged();
    r.run(1, 1);
    ASSERT_EQ(e.grains.readPosition[0] - e.rec.writtenIndex, 75.0f);
    EXPECT_NEAR(e.grains.recordingMask[0], 0.5f, 1e-6f);
}

// "Assign" on the pan target: the pan centre glides to 2 D9 - 1 in 11 ms, that is
// 11 x 1.378125 = 15.16 control blocks at 44.1 kHz: 16 blocks, linearly.
TEST(UniClientGrains, PanCentreGlidesElevenMilliseconds) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    knobs(e, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f);
    e.setParameter(kParamAssignTarget, 2.0f);  // "Assign" routes to the pan centre
    r.run(320, 32);
    ASSERT_EQ(e.grains.panCentre, 0.0f);
    e.setParameter(kParamAssign, 1.0f);
    std::vector<float> centre;
    for (int b = 0; b < 24; ++b) {
        r.run(32, 32);
        centre.push_back(e.grains.panCentre);
    }
    const float count = 11.0f * 1.378125f;
    EXPECT_NEAR(centre[0], 1.0f / count, 1e-5f);
    EXPECT_NEAR(centre[7], 8.0f / count, 1e-5f);
    EXPECT_LT(centre[14], 1.0f);
    EXPECT_EQ(centre[15], 1.0f);
    // And back to the far left: the same number of blocks.
    e.setParameter(kParamAssign, 0.0f);
    int blocks = 0;
    while (e.grains.panCentre != -1.0f && blocks < 100) {
        r.run(32, 32);
        ++blocks;
    }
    EXPECT_EQ(blocks, 16);
}

// Grain lengths of both size tables, from their written entries: the quantised table at
// trunc((1 - g) 14 + 13.5) and the free table interpolated at (1 - g) 11; the longest grain is
// one beat (22050 samples).
TEST(UniClientGrains, GrainLengthsFollowBothSizeTables) {
    const float quantised[28] = {16.0f, 12.0f,       8.0f,       6.0f, 4.0f,       3.0f,        2.6666667f,
                                 2.0f,  1.75f,       1.66f,      1.5f, 1.3333334f, 1.25f,       1.0f,
                                 0.8f,  0.75f,       0.6666667f, 0.5f, 0.4f,       0.33333334f, 0.25f,
                                 0.2f,  0.16666667f, 0.125f,     0.1f, 0.08333f,   0.05f,       0.025f};
    const float free[13] = {1.0f,      0.75f,  0.666f,   0.5f,  0.333f, 0.25f, 0.2f,
                            0.166666f, 0.125f, 0.08333f, 0.05f, 0.025f, 0.025f};
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    for (int index = 13; index <= 27; ++index) {
        const float g = 1.0f - ((float)index + 0.25f - 13.5f) / 14.0f;
        knobs(e, 0.0f, 0.0f, g, 1.0f, 0.0f);
        e.setParameter(kParamQuantGrainSize, 1.0f);
        r.run(32);
        EXPECT_NEAR(e.grains.lengthValue, std::max(quantised[index] * 22050.0f, 32.0f), 0.01f) << index;
    }
    for (int k = 0; k < 12; ++k) {
        const float g = 1.0f - ((float)k + 0.5f) / 11.0f;
        knobs(e, 0.0f, 0.0f, g, 1.0f, 0.0f);
        r.run(32);
        const float fraction = 0.5f * (free[k] + free[k + 1]);
        EXPECT_NEAR(e.grains.lengthValue, fraction * 22050.0f, 0.02f) << k;
    }
}

// The three interpolations of a grain's read at a fractional position: the sample at the index,
// the linear blend, and the four-point Hermite form c = (s1 - s-1) / 2, v = s0 - s1, w = c + v,
// a = w + v + (s2 - s0) / 2, ((a f - (w + a)) f + c) f + s0, computed here in double precision.
TEST(UniClientGrains, InterpolationsAtFractionalReadPositions) {
    for (int mode = 0; mode < 3; ++mode) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.4f);
        knobs(e, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);  // one grain of a beat, forward, rate 1
        e.setParameter(kCmdInterpolation, (float)mode);
        e.setParameter(kCmdGrainWindow, 1.0f);  // "Solid": 1 in the middle of the grain
        e.grains.maskChoice = 1;
        float* rec = e.state.recorder.left;
        for (int i = 0; i < 30000; ++i)
            rec[i] = (float)(std::sin(0.37 * i) + 0.002 * (i % 97));
        e.voicePanRandom[0] = 0.0f;  // the centre: the left source reaches the left sum at unity
        r.run(2300, 1);              // voice 0 is past its rise
        for (float frac : {0.25f, 0.5f, 0.75f}) {
            e.grains.start[0] = std::floor(e.grains.start[0]) + frac;
            e.grains.voicesChanged();
            r.run(1, 1);
            const float p = e.grains.readPosition[0];
            const int i = (int)p;
            const double f = (double)p - i;
            ASSERT_NEAR(f, frac, 1e-6) << mode;
            const double sm = rec[i - 1], s0 = rec[i], s1 = rec[i + 1], s2 = rec[i + 2];
            double expected = s0;
            if (mode == 1)
                expected = s0 + (s1 - s0) * f;
            if (mode == 2) {
                const double c = 0.5 * (s1 - sm), v = s0 - s1, w = c + v, a = w + v + 0.5 * (s2 - s0);
                expected = ((a * f - (w + a)) * f + c) * f + s0;
            }
            ASSERT_EQ(e.grains.amplitude[0], 1.0f);
            EXPECT_NEAR(e.grains.sumL, expected, 2e-6) << mode << " " << frac;
        }
    }
}

// One sample of the voices against a mix worked out here from the voice formulas, in double
// precision: for any set of sounding voices (one at a group edge, runs across groups and across
// voice 63 to 0, reversed grains, the next voice fading) the sums match, every voice that rests
// before or after its grain has amplitude +0 and adds nothing (not even a NaN of the recording),
// and the read positions of all voices move on.
TEST(UniClientGrains, OneSampleOfAnySetOfSoundingVoicesMatchesAWorkedMix) {
    struct Case {
        int window;
        std::vector<int> sounding;
        int next;
    };
    const Case cases[] = {
        {4, {7}, -1},
        {4, {45}, -1},
        {4, {8}, 8},
        {4, {63}, 0},
        {4, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
        {4, {58, 59, 60, 61, 62, 63, 0, 1, 2, 3, 4, 5, 6}, 5},
        {3, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}, 26},
        {6, {0, 17, 34, 51}, 34},
        {3, {}, 40},
    };
    constexpr float kLength = 400.0f;
    auto windowAt = [](int shape, double x) {
        const double tri = x <= 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
        if (shape == 3)
            return 0.5 - 0.5 * std::cos(2.0 * M_PI * x);
        return shape == 4 ? tri : tri * tri * tri * tri;
    };
    for (int wide = 0; wide < 2; ++wide)
        for (const Case& c : cases) {
            tqGrainVoicesWidePath(wide == 1);
            Render r(48000.0f);
            TQUniClient& e = *r.engine;
            TQGrainState& g = directVoices(e, c.window, 0);
            g.nextVoice = c.next;
            g.retriggerRamp = 0.25f;
            for (int i = 0; i < 48000; ++i) {
                e.state.recorder.left[i] = (float)std::sin(0.013 * i) + 0.25f;
                e.state.recorder.right[i] = (float)std::cos(0.029 * i) - 0.125f;
            }
            double sumL = 0.0, sumR = 0.0;
            for (int v = 0; v < 64; ++v) {
                const bool sounds = std::find(c.sounding.begin(), c.sounding.end(), v) != c.sounding.end();
                g.voiceLength[v] = kLength;
                g.rate[v] = 1.0f;
                g.start[v] = 100.0f + 600.0f * (float)v;
                g.reverse[v] = v % 3 == 1 ? 1.0f : 0.0f;
                // Sounding voices at 37 + 5 v samples into their grain (voice 45 one sample before
                // its end); the others before their grain (counter -1, phase 0) or after its end.
                const double counter = v == 45 ? kLength - 1.0 : 37.0 + 5.0 * v;
                g.counter[v] = sounds ? (float)counter - 1.0f : (v % 2 ? -1.0f : 1000.0f + (float)v);
                g.panL0[v] = 0.5f + 0.01f * (float)v;
                g.panL1[v] = v % 4 == 0 ? 0.0f : 0.25f;
                g.panR0[v] = 0.75f - 0.01f * (float)v;
                g.panR1[v] = v % 5 == 0 ? 0.0f : 0.5f;
                g.amplitude[v] = 7.0f;  // stale values must not survive
                if (!sounds) {
                    // What the recording holds where a resting voice points must not reach the sums.
                    for (float at : {g.start[v], g.start[v] + kLength}) {
                        e.state.recorder.left[(int)at] = NAN;
                        e.state.recorder.right[(int)at] = INFINITY;
                    }
                    continue;
                }
                const double offset = g.reverse[v] != 0.0f ? kLength - counter : counter;
                const int index = (int)(g.start[v] + offset);
                const double gain = v == c.next ? 0.75 - 1.0 / 92.0 : 1.0;  // the ramp moves on first
                const double a = gain * windowAt(c.window, offset / kLength);
                sumL += a * e.state.recorder.left[index] * ((double)g.panL0[v] + g.panL1[v]);
                sumR += a * e.state.recorder.right[index] * ((double)g.panR0[v] + g.panR1[v]);
            }
            g.voicesChanged();
            e.grainAudio();
            const std::string name = std::to_string(wide) + " " + std::to_string(c.window) + " " +
                                     std::to_string(c.sounding.size()) + " " + std::to_string(c.next);
            EXPECT_NEAR(g.sumL, sumL, 2e-5) << name;
            EXPECT_NEAR(g.sumR, sumR, 2e-5) << name;
            for (int v = 0; v < 64; ++v) {
                const bool sounds = std::find(c.sounding.begin(), c.sounding.end(), v) != c.sounding.end();
                if (sounds) {
                    EXPECT_GT(g.amplitude[v], 0.0f) << name << " voice " << v;
                } else {
                    EXPECT_TRUE(g.amplitude[v] == 0.0f && !std::signbit(g.amplitude[v])) << name << " voice " << v;
                    const float offset = g.counter[v] < 0.5f ? 0.0f : kLength;
                    const float expected = g.start[v] + (g.reverse[v] != 0.0f ? kLength - offset : offset);
                    EXPECT_EQ(g.readPosition[v], expected) << name << " voice " << v;
                }
            }
        }
    tqGrainVoicesWidePath(true);
}

// Reads at both ends of the recording: the sample before the first is the last, the ones after the
// last are the last; both voice paths interpolate alike.
TEST(UniClientGrains, ReadsAtTheRecordingsEndsInterpolateAlikeOnBothPaths) {
    constexpr int kLast = 47999;
    for (int interpolation = 1; interpolation < 3; ++interpolation)
        for (float at : {0.25f, (float)kLast - 1.5f, (float)kLast - 0.5f, (float)kLast + 0.5f}) {
            float sums[2][2] = {};
            for (int wide = 0; wide < 2; ++wide) {
                tqGrainVoicesWidePath(wide == 1);
                Render r(48000.0f);
                TQUniClient& e = *r.engine;
                TQGrainState& g = directVoices(e, 1, interpolation);  // "Solid": 1 in the middle of the grain
                g.nextVoice = -1;
                for (int i = 0; i < kTQRecordLength; ++i) {
                    e.state.recorder.left[i] = (float)std::sin(0.37 * i) + 0.25f;
                    e.state.recorder.right[i] = (float)std::cos(0.23 * i) - 0.5f;
                }
                for (int v = 0; v < 64; ++v) {
                    g.voiceLength[v] = 1000.0f;
                    g.rate[v] = 1.0f;
                    g.counter[v] = v == 9 ? 499.0f : 2000.0f;
                    g.start[v] = at - 500.0f;
                    g.reverse[v] = 0.0f;
                    g.panL0[v] = g.panR0[v] = 1.0f;
                    g.panL1[v] = g.panR1[v] = 0.0f;
                }
                g.voicesChanged();
                e.grainAudio();
                sums[wide][0] = g.sumL;
                sums[wide][1] = g.sumR;
                const int i = std::min((int)at, kTQRecordLength - 1);
                const double f = (double)at - i;
                auto sample = [&](const float* line, int k) { return (double)line[k]; };
                for (int c = 0; c < 2; ++c) {
                    const float* line = c == 0 ? e.state.recorder.left : e.state.recorder.right;
                    const double sm = sample(line, i - 1 >= 0 ? i - 1 : kLast), s0 = sample(line, i);
                    const double s1 = sample(line, std::min(i + 1, kLast)), s2 = sample(line, std::min(i + 2, kLast));
                    double expected = s0 + (s1 - s0) * f;
                    if (interpolation == 2) {
                        const double cc = 0.5 * (s1 - sm), vv = s0 - s1, w = cc + vv, a = w + vv + 0.5 * (s2 - s0);
                        expected = ((a * f - (w + a)) * f + cc) * f + s0;
                    }
                    EXPECT_NEAR(sums[wide][c], expected, 2e-6) << interpolation << " " << at << " " << wide << " " << c;
                }
            }
            tqGrainVoicesWidePath(true);
            EXPECT_EQ(sums[0][0], sums[1][0]) << interpolation << " " << at;
            EXPECT_EQ(sums[0][1], sums[1][1]) << interpolation << " " << at;
        }
}

// Around the write index the recording mask opens over each voice's fade. Both voice paths give
// the same sums, amplitudes and masks, bit for bit, sample after sample, for groups of voices that
// all have the longest fade (256), that mix fades, that have only short fades, that lie wholly
// behind or ahead of the write index, that play reversed, with the fading next voice at every lane,
// and for every interpolation.
TEST(UniClientGrains, VoicePathsAgreeOnTheRecordingMaskAroundTheWriteIndex) {
    if (!tqGrainVoicesWidePath(true))
        GTEST_SKIP() << "no wide vector path on this processor";
    constexpr int kSamples = 700;
    constexpr float kWrite = 20000.0f;
    // Per group: voice length (0: 3000 and 300 + 37 v in turn), distance of the first read
    // position from the write index, spacing of the voices' distances, reversed.
    struct Group {
        float length, distance, spacing;
        bool reversed;
    };
    const Group groups[8] = {
        {3000.0f, -620.0f, 90.0f, false}, {3000.0f, -5000.0f, 10.0f, false}, {0.0f, -500.0f, 70.0f, false},
        {150.0f, -120.0f, 20.0f, false},  {3000.0f, -300.0f, 60.0f, true},   {3000.0f, 40.0f, 30.0f, false},
        {0.0f, -200.0f, 50.0f, true},     {120.0f, -100.0f, 25.0f, true},
    };
    for (int window : {3, 6})
        for (int interpolation = 0; interpolation < 3; ++interpolation) {
            std::vector<float> trace[2];
            int opening[2] = {};  // masks strictly between 0 and 1 seen, for fades of 256 and shorter
            for (int wide = 0; wide < 2; ++wide) {
                tqGrainVoicesWidePath(wide == 1);
                Render r(48000.0f);
                TQUniClient& e = *r.engine;
                TQGrainState& g = directVoices(e, window, interpolation);
                g.maskChoice = 2;
                g.retriggerRamp = 0.5f;
                for (int i = 0; i < 48000; ++i) {
                    e.state.recorder.left[i] = (float)std::sin(0.011 * i) + 0.25f;
                    e.state.recorder.right[i] = (float)std::cos(0.017 * i) - 0.125f;
                }
                for (int v = 0; v < 64; ++v) {
                    const Group& k = groups[v / 8];
                    const float len = k.length > 0.0f ? k.length : (v % 2 ? 3000.0f : 300.0f + 37.0f * (float)v);
                    g.voiceLength[v] = len;
                    g.fade[v] = std::min(0.5f * len, 256.0f);
                    g.rate[v] = 0.5f + 0.03f * (float)(v % 8);
                    g.counter[v] = 0.3f * len + (float)(v % 8);
                    g.reverse[v] = k.reversed ? 1.0f : 0.0f;
                    const float offset = k.reversed ? len - g.counter[v] : g.counter[v];
                    g.start[v] = kWrite + k.distance + k.spacing * (float)(v % 8) - offset;
                    g.panL0[v] = 0.5f + 0.01f * (float)v;
                    g.panL1[v] = v % 4 == 0 ? 0.0f : 0.25f;
                    g.panR0[v] = 0.75f - 0.01f * (float)v;
                    g.panR1[v] = v % 5 == 0 ? 0.0f : 0.5f;
                }
                // Group 6 rests: its grains have ended.
                for (int v = 48; v < 56; ++v)
                    g.counter[v] = g.voiceLength[v] + 5.0f;
                g.voicesChanged();
                for (int i = 0; i < kSamples; ++i) {
                    e.rec.writtenIndex = kWrite + (float)i;
                    g.nextVoice = (i / 5) % 64;  // the fading voice at every lane of every group
                    g.retriggerRamp += 0.001f;
                    e.grainAudio();
                    trace[wide].push_back(g.sumL);
                    trace[wide].push_back(g.sumR);
                    for (int v = 0; v < 64; ++v) {
                        trace[wide].push_back(g.amplitude[v]);
                        trace[wide].push_back(g.recordingMask[v]);
                        if (g.amplitude[v] != 0.0f && g.recordingMask[v] > 0.0f && g.recordingMask[v] < 1.0f)
                            ++opening[g.fade[v] == 256.0f ? 0 : 1];
                    }
                }
                const std::string name =
                    std::to_string(wide) + " " + std::to_string(window) + " " + std::to_string(interpolation);
                ASSERT_GT(opening[0], 100) << name;
                ASSERT_GT(opening[1], 100) << name;
                opening[0] = opening[1] = 0;
            }
            tqGrainVoicesWidePath(true);
            ASSERT_EQ(trace[0].size(), trace[1].size());
            size_t differ = 0;
            for (size_t i = 0; i < trace[0].size(); ++i)
                differ += std::memcmp(&trace[0][i], &trace[1][i], sizeof(float)) != 0;
            EXPECT_EQ(differ, 0u) << window << " " << interpolation;
        }
}

// A voice at or past the end of its grain rests; the voices skip a whole group of such voices
// only while none can come back: one whose rate runs backwards plays its grain's end again, one
// with a rate or counter that is not a number stays silent, and a voice restarted sounds.
namespace {

// 64 voices of length 100 over a recording of 0.5, each at its own start, panned to both sides,
// with the counters and rates given per voice; no voice starts by itself.
template <class Counter, class Rate>
TQGrainState& restingVoices(TQUniClient& e, Counter counter, Rate rate) {
    TQGrainState& g = directVoices(e, 4, 0);
    g.nextVoice = -1;
    for (int i = 0; i < 48000; ++i)
        e.state.recorder.left[i] = e.state.recorder.right[i] = 0.5f;
    for (int v = 0; v < 64; ++v) {
        g.voiceLength[v] = 100.0f;
        g.rate[v] = rate(v);
        g.counter[v] = counter(v);
        g.start[v] = 200.0f * (float)v;
        g.reverse[v] = 0.0f;
        g.panL0[v] = g.panR0[v] = 1.0f;
        g.panL1[v] = g.panR1[v] = 0.0f;
    }
    g.voicesChanged();
    return g;
}

}  // namespace

TEST(UniClientGrains, RestingVoicesComeBackOnlyAsTheirCountersSay) {
    struct Case {
        float counter, rate;
        int samples;
        double amplitude;  // of every voice after the samples; triangle window, length 100
    };
    const Case cases[] = {
        {103.0f, -1.0f, 3, 0.0},                                                 // counter 100: the end
        {103.0f, -1.0f, 4, 0.02},                                                // 99: phase 0.99
        {103.0f, -1.0f, 13, 0.2},                                                // 90
        {100.0f, 1.0f, 40, 0.0},                                                 // ended, moving on
        {100.0f, NAN, 20, 0.0},   {NAN, 1.0f, 20, 0.0}, {1e9f, -1.0f, 20, 0.0},  // far past the end
    };
    for (int wide = 0; wide < 2; ++wide)
        for (const Case& c : cases) {
            tqGrainVoicesWidePath(wide == 1);
            Render r(48000.0f);
            TQUniClient& e = *r.engine;
            TQGrainState& g = restingVoices(e, [&](int) { return c.counter; }, [&](int) { return c.rate; });
            for (int i = 0; i < c.samples; ++i)
                e.grainAudio();
            const std::string name = std::to_string(wide) + " " + std::to_string(c.counter) + " " +
                                     std::to_string(c.rate) + " " + std::to_string(c.samples);
            for (int v = 0; v < 64; ++v)
                ASSERT_NEAR(g.amplitude[v], c.amplitude, 1e-5) << name << " voice " << v;
            EXPECT_NEAR(g.sumL, 64 * 0.5 * c.amplitude, 1e-3) << name;
            // A voice restarted in the middle of its grain sounds at once.
            g.counter[17] = 49.0f;
            g.rate[17] = 1.0f;
            g.voicesChanged();
            e.grainAudio();
            EXPECT_NEAR(g.amplitude[17], 1.0, 1e-6) << name;
        }
    // One voice coming back alone, at each lane of its group: its group must not be put to rest.
    for (int wide = 0; wide < 2; ++wide)
        for (int lone : {8, 11, 15, 63}) {
            tqGrainVoicesWidePath(wide == 1);
            Render r(48000.0f);
            TQUniClient& e = *r.engine;
            TQGrainState& g = restingVoices(
                e, [&](int v) { return v == lone ? 103.0f : 100.0f; }, [&](int v) { return v == lone ? -1.0f : 1.0f; });
            for (int i = 0; i < 13; ++i)
                e.grainAudio();
            for (int v = 0; v < 64; ++v)
                ASSERT_NEAR(g.amplitude[v], v == lone ? 0.2 : 0.0, 1e-5) << wide << " lone " << lone << " voice " << v;
        }
    tqGrainVoicesWidePath(true);
}

// The grain latches: each compares the trigger cells with its own copy of them, acts on the cells
// that rose, in voice order, one latch after the other (pitch, start and pan draw from the one
// random sequence in that order); a cell that fell, a cell a latch saw already, or a cell that is
// not a number fires nothing.
TEST(UniClientGrains, LatchesFireOnTheirOwnRisingCellsInVoiceOrder) {
    Render r;
    TQUniClient& e = *r.engine;
    TQGrainState& g = e.grains;
    for (int v = 0; v < TQGrainState::kVoices; ++v) {
        g.trigger[v] = 0.0f;
        for (auto& last : g.lastTrigger)
            last[v] = 0.0f;
        g.counter[v] = 5.0f;
        g.latchedLength[v] = 123.0f;
    }
    g.trigger[3] = g.trigger[63] = 1.0f;
    for (auto& last : g.lastTrigger)
        last[40] = 1.0f;                              // voice 40 falls
    g.lastTrigger[TQGrainState::kLength][63] = 1.0f;  // the length latch saw voice 63 rise already
    g.trigger[7] = std::nanf("");
    g.lengthValue = 777.0f;
    g.startCandidate[3] = 11.0f;
    g.startCandidate[63] = 22.0f;
    g.destinations[3] = 0.2f;  // reversed
    const float pitch40 = e.voicePitchRandom[40];

    // The engine's generator: state times 16807 (mod 2^32), read as a signed fraction of 2^31.
    uint32_t seed = e.sysInfo.randomSeed;
    auto next = [&seed] {
        seed *= 16807u;
        return (float)(int32_t)seed * 4.656612873077393e-10f;
    };
    float draws[6];
    for (float& x : draws)
        x = next();

    e.grainLatch();
    EXPECT_EQ(e.voicePitchRandom[3], draws[0]);
    EXPECT_EQ(e.voicePitchRandom[63], draws[1]);
    EXPECT_EQ(e.voiceStartRandom[3], draws[2]);
    EXPECT_EQ(e.voiceStartRandom[63], draws[3]);
    EXPECT_EQ(e.voicePanRandom[3], draws[4]);
    EXPECT_EQ(e.voicePanRandom[63], draws[5]);
    EXPECT_EQ(e.sysInfo.randomSeed, seed);
    EXPECT_EQ(e.voicePitchRandom[40], pitch40);
    EXPECT_EQ(g.latchedLength[3], 777.0f);
    EXPECT_EQ(g.latchedLength[63], 123.0f);
    EXPECT_EQ(g.latchedLength[40], 123.0f);
    EXPECT_EQ(g.start[3], 11.0f);
    EXPECT_EQ(g.start[63], 22.0f);
    EXPECT_EQ(g.reverse[3], 1.0f);
    EXPECT_EQ(g.reverse[63], 1.0f);
    EXPECT_EQ(g.counter[3], 0.0f);
    EXPECT_EQ(g.counter[63], 0.0f);
    EXPECT_EQ(g.counter[40], 5.0f);
    EXPECT_EQ(g.counter[7], 5.0f);
    for (int latch = 0; latch < TQGrainState::kLatches; ++latch) {
        EXPECT_EQ(g.lastTrigger[latch][40], 0.0f) << latch;
        EXPECT_EQ(g.lastTrigger[latch][63], 1.0f) << latch;
        EXPECT_TRUE(std::isnan(g.lastTrigger[latch][7])) << latch;
    }

    // Nothing changed since: no latch fires and nothing is drawn.
    g.counter[3] = 9.0f;
    e.grainLatch();
    EXPECT_EQ(e.sysInfo.randomSeed, seed);
    EXPECT_EQ(g.counter[3], 9.0f);
}
