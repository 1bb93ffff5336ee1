// The output stage: FX level normalisation, dry/wet laws and smoothing, the dry/wet envelope,
// the transport fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TQEngineRender.h"
#include "foundation/TQChunk.h"

using rendertest::Render;

namespace {

using rendertest::rms;

}  // namespace

TEST(UniClientOutput, FxLevelIsNormalisedByTheGrainCount) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamLVM, 1.0f);
    e.setParameter(kParamFxLevelEnv, 0.0f);
    r.run(64);
    struct Case {
        float fxLevel;
        int grains;
        float level;
    };
    const Case cases[] = {{0.5f, 20, 0.125f}, {0.5f, 1, 1.0f}, {0.5f, 0, 1.0f},  {0.0f, 3, 0.0f},
                          {1.0f, 0, 4.0f},    {1.0f, 4, 1.0f}, {0.25f, 0, 0.5f}, {0.75f, 2, 1.25f}};
    for (const Case& c : cases) {
        e.setParameter(kParamFxLevel, c.fxLevel);
        r.run(32);
        for (int v = 0; v < 64; ++v)
            e.grains.amplitude[v] = v < c.grains ? 1.0f : 0.0f;
        r.run(1);  // a control block reads the amplitudes
        EXPECT_FLOAT_EQ(e.mix.level, c.level) << c.fxLevel << " " << c.grains;
        r.run(31);
        EXPECT_NEAR(e.ramps.value[TQRampBank::kFxLevel], c.level, 1e-5f);
    }
}

TEST(UniClientOutput, DryWetLawsAndTheirSmoothing) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    const size_t n = 8192;
    const auto in = rendertest::sine(n, 1000.0f, 44100.0f, 0.5f);
    const double inRms = rms(in, 4096);
    e.setParameter(kParamDWEnvTrgSource, 0.0f);
    struct Case {
        float law, dryWet;
        double gain;
    };
    // Grains are silent here (no recording yet): only the dry path reaches the output.
    const Case cases[] = {{0.0f, 0.5f, 0.70710677}, {0.0f, 1.0f, 0.0}, {0.0f, 0.0f, 1.0},
                          {1.0f, 0.0f, 0.0},        {1.0f, 1.0f, 1.0}, {1.0f, 0.5f, 0.5}};
    for (const Case& c : cases) {
        e.setParameter(kParamDWM, c.law);
        e.setParameter(kParamDryWet, c.dryWet);
        std::vector<float> l, rr;
        r.render(in, in, l, rr, 512);
        EXPECT_NEAR(rms(l, 4096) / inRms, c.gain, 0.01) << c.law << " " << c.dryWet;
        if (c.law == 0.0f && c.dryWet == 0.5f) {
            EXPECT_NEAR(e.mix.dryTarget, 0.70710677f, 1e-6f);
            EXPECT_NEAR(e.mix.wetTarget, 0.70710677f, 1e-6f);
        }
    }

    // A change reaches its value in 9 ms: 12.4 control blocks at 44.1 kHz.
    e.setParameter(kParamDWM, 0.0f);
    r.run(32 - e.sysInfo.controlCounter % 32);
    e.setParameter(kParamDryWet, 0.0f);
    r.run(12 * 32);
    EXPECT_NE(e.mix.smoothCurrent, 0.0f);
    r.run(32);
    EXPECT_EQ(e.mix.smoothCurrent, 0.0f);
}

TEST(UniClientOutput, DryWetEnvelopeWaitsThenRises) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 1.0f);     // 4 beats
    e.setParameter(kParamRecTrigDivide, 1.0f);  // every 8th boundary: no restart during the test
    e.setParameter(kParamRecTriggerMode, 0.0f);
    e.state.recorder.recB.data[0] = 0.0f;
    e.setParameter(kParamDryWet, 1.0f);
    e.setParameter(kParamDWM, 0.0f);
    e.setParameter(kParamDWEnvTrgSource, 0.5f);  // the recorder's restart
    e.setParameter(kParamDWEnvDelay, 0.5f);
    e.setParameter(kParamDWEnvTime, 1.0f);
    EXPECT_FLOAT_EQ(e.rate.dryWetEnvSteps, 0.5f * 22050.0f / 32.0f + 2.0f);
    r.run(64);

    // The transport's start restarts the recorder.
    r.play(0.0, 120.0);
    std::vector<float> targets;
    int pulseAt = -1;
    for (int k = 0; k < 1200; ++k) {
        r.run(32, 32);
        if (e.rec.restartPulse == 1.0f && pulseAt < 0)
            pulseAt = k;
        targets.push_back(e.mix.target);
    }
    ASSERT_EQ(pulseAt, 0);
    int firstOpen = -1;
    for (size_t k = 0; k < targets.size() && firstOpen < 0; ++k)
        if (targets[k] > 0.0f)
            firstOpen = (int)k;
    EXPECT_EQ(firstOpen, 348);  // 347 blocks of zero after the restart block
    // Then a linear rise to "Dry Wet" over one beat (689 control blocks).
    EXPECT_NEAR(targets[348 + 344], 0.5f, 0.01f);
    EXPECT_LT(targets[348 + 680], 1.0f);
    EXPECT_EQ(targets[348 + 700], 1.0f);
}

TEST(UniClientOutput, GrainLevelFadesOver800MsAfterTheHostStops) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamLVM, 0.0f);
    e.setParameter(kParamFxLevelEnv, 0.0f);
    e.setParameter(kParamFxLevel, 0.5f);
    e.setParameter(kParamDryWet, 0.0f);
    e.setParameter(kParamDWEnvTrgSource, 0.0f);
    e.setParameter(kParamDWM, 0.0f);
    r.run(64);
    EXPECT_EQ(e.mix.level, 0.0f);  // stopped since construction

    r.play(0.0, 120.0);
    r.run(32);
    EXPECT_EQ(e.mix.level, 1.0f);  // back at once
    r.run(44100);

    r.stop(120.0);
    r.run(32 - e.sysInfo.controlCounter % 32);
    r.run(551 * 32);  // 400 ms
    EXPECT_NEAR(e.mix.level, 0.5f, 0.01f);
    const auto in = rendertest::sine(22050, 1000.0f, 44100.0f, 0.5f);
    std::vector<float> l, rr;
    r.render(in, in, l, rr, 256);  // 500 ms more
    EXPECT_EQ(e.mix.level, 0.0f);
    EXPECT_EQ(e.ramps.value[TQRampBank::kFxLevel], 0.0f);
    // The dry signal keeps its level.
    EXPECT_NEAR(rms(l, 11025) / rms(in, 11025), 1.0, 0.01);
}

// The transport fade along its length: while the host plays it rises by 1 / count per control
// block (count: 800 ms of control blocks, 44.1 / 32 x 800 = 1102.5) and the level is the full gain;
// when the host stops, the level falls from where the fade stood by that value / count per control
// block and is 0 once the count is used up. A host that stops soon after it started fades from
// below 1.
TEST(UniClientOutput, GrainLevelFadesFromWhereItStoodWhenTheHostStops) {
    const double count = 44.1 / 32.0 * 800.0;
    for (int played : {150, 600, 1500}) {  // control blocks
        SCOPED_TRACE(played);
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamLVM, 0.0f);
        e.setParameter(kParamFxLevelEnv, 0.0f);
        e.setParameter(kParamFxLevel, 0.5f);  // gain 1, no grain sounds
        e.setParameter(kParamDryWet, 0.0f);
        r.run(64);
        ASSERT_EQ(e.sysInfo.controlCounter, 32) << "each run of 32 samples starts with a control block";

        r.play(0.0, 120.0);
        for (int k = 0; k < played; ++k) {
            r.run(32);
            ASSERT_EQ(e.mix.level, 1.0f) << k;
        }
        const double from = std::min(1.0, played / count);
        const double tolerance = 1e-6 + 2e-5 * from;
        r.stop(120.0);
        for (int j = 1; j <= 1200; ++j) {
            r.run(32);
            const double expected = j < count ? from * (1.0 - j / count) : 0.0;
            ASSERT_NEAR(e.mix.level, expected, tolerance) << "control block " << j << " after the stop";
        }
        EXPECT_EQ(e.mix.level, 0.0f);
    }
}

TEST(UniClientOutput, EnvelopeSourceOneShowsTheRestartLamp) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    e.setParameter(kParamRecTriggerMode, 0.0f);
    e.state.recorder.recB.data[0] = 0.0f;
    r.run(64);
    r.play(0.0, 120.0);
    r.run(32, 32);
    ASSERT_EQ(e.rec.restartPulse, 1.0f);  // the transport's start restarts the recorder
    r.run(50 * 44, 32);                   // 50 ms on: the pulse is over, the 100 ms lamp still lit
    ASSERT_EQ(e.rec.restartPulse, 0.0f);
    ASSERT_EQ(e.feed.restartLamp, 1.0f);
    const struct {
        float source;
        float indicator, sourceX34;
    } cases[] = {{0.5f, 1.0f, 34.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        e.setParameter(kParamDWEnvTrgSource, c.source);
        EXPECT_EQ(e.mix.sourceCells[0], c.indicator) << c.source;
        EXPECT_EQ(e.mix.sourceCells[1], 34.0f * c.indicator) << c.source;
        EXPECT_EQ(e.mix.sourceCells[2], c.sourceX34) << c.source;
    }
    r.run(100 * 44, 32);  // the lamp is out again
    e.setParameter(kParamDWEnvTrgSource, 0.5f);
    EXPECT_EQ(e.mix.sourceCells[0], 0.0f);
}

TEST(UniClientOutput, Command232IsolatesDryWetFromPresetLoadsButNotFromUndo) {
    Render r(44100.0f);
    TQUniClient& e = *r.engine;
    auto presetWithDryWet = [&](float v) {
        const float keep = e.getParameter(kParamDryWet);
        e.setParameter(kParamDryWet, v);
        auto c = std::make_unique<TQChunk>();
        e.save(*c, 0, nullptr);
        e.setParameter(kParamDryWet, keep);
        return c;
    };
    const auto quarter = presetWithDryWet(0.25f);
    e.setParameter(kParamDryWet, 0.75f);

    // On: a load with fade keeps "Dry Wet"; the switch reads as an isolate cell of 1.
    e.setParameter(kCmdDryWetIsolate, 1.0f);
    EXPECT_EQ(e.state.output.dryWetIsolate, 1.0f);
    quarter->setCursor(0);
    ASSERT_TRUE(e.loadWithFadeInOut(*quarter, 0));
    EXPECT_EQ(e.getParameter(kParamDryWet), 0.75f);

    // Undo lifts the isolation for its own load and puts it back afterwards.
    e.undoManager.createUndo();
    e.setParameter(kParamDryWet, 0.5f);
    ASSERT_TRUE(e.undoManager.doUndo());
    EXPECT_EQ(e.getParameter(kParamDryWet), 0.75f);
    EXPECT_EQ(e.state.output.dryWetIsolate, 1.0f);

    // Off (a value below 0.5, or not a number): the load sets "Dry Wet".
    for (float off : {0.49f, std::nanf("")}) {
        e.setParameter(kCmdDryWetIsolate, 1.0f);
        e.setParameter(kCmdDryWetIsolate, off);
        EXPECT_EQ(e.state.output.dryWetIsolate, 0.0f) << off;
        e.setParameter(kParamDryWet, 0.75f);
        quarter->setCursor(0);
        ASSERT_TRUE(e.loadWithFadeInOut(*quarter, 0));
        EXPECT_EQ(e.getParameter(kParamDryWet), 0.25f) << off;
    }
}

// After its delay the dry/wet envelope rises from 0 to "Dry Wet" in 1 / (1 + 15 (1 - t)^2) beats:
// 689.06 control blocks at "DW Env Time" 1, 145.07 at 0.5, 43.07 at 0 (120 BPM, 44.1 kHz).
TEST(UniClientOutput, DryWetEnvelopeRiseFollowsItsTimeLaw) {
    struct Case {
        float time, blocks;
    } cases[] = {{1.0f, 689.0625f}, {0.5f, 145.07f}, {0.0f, 43.07f}};
    for (const Case& c : cases) {
        Render r(44100.0f);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 1.0f);
        e.setParameter(kParamRecTrigDivide, 1.0f);
        e.setParameter(kParamRecTriggerMode, 0.0f);
        e.state.recorder.recB.data[0] = 0.0f;
        e.setParameter(kParamDryWet, 1.0f);
        e.setParameter(kParamDWM, 0.0f);
        e.setParameter(kParamDWEnvTrgSource, 0.5f);
        e.setParameter(kParamDWEnvDelay, 0.0f);
        e.setParameter(kParamDWEnvTime, c.time);
        r.run(64);
        r.play(0.0, 120.0);
        int open = -1, full = -1;
        std::vector<float> targets;
        for (int k = 0; k < 1000 && full < 0; ++k) {
            r.run(32, 32);
            targets.push_back(e.mix.target);
            if (open < 0 && e.mix.target > 0.0f)
                open = k;
            if (e.mix.target == 1.0f)
                full = k;
        }
        ASSERT_GE(open, 0) << c.time;
        EXPECT_NEAR((float)(full - open), c.blocks, 1.0f) << c.time;
        const int mid = open + (int)(c.blocks / 2.0f);
        EXPECT_NEAR(targets[(size_t)mid], (float)(mid - open + 1) / c.blocks, 0.02f) << c.time;
    }
}
