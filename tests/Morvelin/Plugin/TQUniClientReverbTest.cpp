// The reverb section on the engine: routing gains, the amount glide, the reverb-add path,
// algorithm selection and the lines the sample-rate set-up sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// Control blocks of the reverb section alone, with the per-sample ramps advanced in between.
void blocks(TQUniClient& e, int n) {
    for (int b = 0; b < n; ++b) {
        e.reverbControl();
        for (int i = 0; i < 32; ++i)
            e.ramps.advance();
    }
}

}  // namespace

TEST(UniClientReverb, RoutingGainsAndTheAmountGlide) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamReverbModeMenu, 1.0f);  // "Spring", silent until its first echo
    EXPECT_EQ(e.knobs.reverbAlgorithm, 1);

    // Insert routing at D[10] = 0.5: wet sin(0.7071 pi/2), dry sin(0.2929 pi/2).
    e.setParameter(kParamReverbMode, 1.0f);
    e.grains.destinations[10] = 0.5f;
    blocks(e, 20);
    EXPECT_NEAR(e.ramps.value[8], 0.8960f, 1e-4f);
    EXPECT_NEAR(e.ramps.value[9], 0.4440f, 1e-4f);
    float l = 1.0f, rr = -0.5f;
    e.reverbAudio(l, rr);
    EXPECT_NEAR(l, 0.4440f, 1e-4f);
    EXPECT_NEAR(rr, -0.2220f, 1e-4f);

    // A jump of D[10] glides over 9 ms: the 13th control block at 44.1 kHz reaches the target.
    e.grains.destinations[10] = 0.0f;
    blocks(e, 20);
    e.grains.destinations[10] = 1.0f;
    int n = 0;
    while (e.reverbFx.amount.current != 1.0f && n < 100) {
        blocks(e, 1);
        ++n;
    }
    EXPECT_EQ(n, 13);

    // Send routing: the algorithm gets v x, the chain passes x plus the return.
    e.setParameter(kParamReverbMode, 0.0f);
    e.setParameter(kParamRVM, 0.0f);
    EXPECT_EQ(e.mix.reverbAddTarget, 0.0f);
    e.setParameter(kParamRVM, 1.0f);
    EXPECT_EQ(e.mix.reverbAddTarget, 1.0f);
    e.setParameter(kParamReverbMode, 1.0f);
    EXPECT_EQ(e.mix.reverbAddTarget, 0.0f);  // insert silences the reverb-add path
    e.setParameter(kParamReverbMode, 0.0f);
    EXPECT_EQ(e.mix.reverbAddTarget, 1.0f);
}

// Whatever the reverb algorithm and the detector write marks the lines for the next reset: a
// suspend after audio leaves every registered line zero again.
TEST(UniClientReverb, SuspendClearsTheLinesTheAudioWrote) {
    const auto nonZeroLines = [](TQUniClient& e) {
        int n = 0;
        for (const auto& m : e.memoryManager.entries) {
            const float* f = static_cast<const float*>(m.buffer);
            n += std::any_of(f, f + m.bytes / 4, [](float v) { return v != 0.0f; });
        }
        return n;
    };
    for (int algorithm : {0, 1, 2}) {
        Render r(48000.0f);
        TQUniClient& e = *r.engine;
        e.suspend();
        ASSERT_EQ(nonZeroLines(e), 0);
        e.setParameter(kParamReverbModeMenu, (float)algorithm);
        e.setParameter(kParamReverbMode, 1.0f);
        e.grains.destinations[10] = 1.0f;
        for (int i = 0; i < 4800; ++i) {
            if (i % 32 == 0)
                e.reverbControl();
            e.ramps.advance();
            float l = std::sin(0.05f * (float)i), rr = l;
            e.reverbAudio(l, rr);
        }
        EXPECT_GE(nonZeroLines(e), 3) << algorithm;
        e.suspend();
        EXPECT_EQ(nonZeroLines(e), 0) << algorithm;
    }
}

TEST(UniClientReverb, SendWithReverbAddBypassesTheChainAndResumesTails) {
    for (int algorithm : {0, 1}) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamReverbModeMenu, (float)algorithm);
        EXPECT_EQ(e.knobs.reverbAlgorithm, algorithm);
        EXPECT_EQ(e.storedValue(kCmdReverbAlgorithm), (float)algorithm);
        e.setParameter(kParamReverbMode, 0.0f);
        e.setParameter(kParamRVM, 1.0f);
        e.grains.destinations[10] = 1.0f;
        blocks(e, 20);
        EXPECT_EQ(e.ramps.value[12], 0.0f);  // no return into the chain

        // An impulse: the chain carries x only, the parallel pair carries the tail.
        double tail = 0.0;
        for (int i = 0; i < 44100; ++i) {
            if (i % 32 == 0)
                e.reverbControl();
            e.ramps.advance();
            const float x = i == 0 ? 1.0f : 0.0f;
            float l = x, rr = x;
            e.reverbAudio(l, rr);
            ASSERT_EQ(l, x);
            ASSERT_TRUE(std::isfinite(e.proc.reverbL));
            tail += (double)e.proc.reverbL * e.proc.reverbL;
        }
        EXPECT_GT(tail, 1e-3);

        // Deselecting and selecting again resumes the tail where it stood.
        float before = 0.0f;
        {
            float l = 0.0f, rr = 0.0f;
            e.reverbAudio(l, rr);
            before = e.proc.reverbL;
        }
        e.setParameter(kParamReverbModeMenu, 2.0f);
        blocks(e, 40);
        e.setParameter(kParamReverbModeMenu, (float)algorithm);
        float l = 0.0f, rr = 0.0f;
        e.reverbAudio(l, rr);
        EXPECT_NE(e.proc.reverbL, 0.0f);
        EXPECT_LT(std::fabs(e.proc.reverbL), 10.0f * std::fabs(before) + 1e-3f);
    }
}

TEST(UniClientReverb, LinesFollowTheRate) {
    Render r(192000.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamRevSize, 1.0f);
    EXPECT_GE(e.reverbFx.tank.fixedLength, (int32_t)(22000.0f * 192000.0f / 44100.0f));
    e.setSampleRate(44100.0f);
    EXPECT_EQ(e.reverbFx.tank.fixedLength, 22000);
}
