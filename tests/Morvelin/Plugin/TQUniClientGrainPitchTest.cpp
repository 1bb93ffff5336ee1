// Grain pitch: the "Scale" modes, the rates the voices receive, the MIDI note modes with their
// held-note latches, and the jitter detune.
#include <gtest/gtest.h>

#include <cmath>

#include "TQEngineRender.h"

using rendertest::Render;

namespace {

// exp(0.057759386 x semitones) in float, worked out with python (struct float32).
constexpr float kRatePlus24 = 3.999723434448242f;
constexpr float kRatePlus12 = 1.9999308586120605f;
constexpr float kRatePlus4 = 1.259906530380249f;
constexpr float kRatePlus7 = 1.498276948928833f;
constexpr float kRateMinus12 = 0.5000172853469849f;

// A stopped engine whose scheduler stands still: the current voice is wherever the test puts
// the accumulator.
void still(TQUniClient& e) {
    e.setParameter(kParamDensity, 0.0f);
    e.setParameter(kParamDMode, 0.0f);
    e.setParameter(kParamJitter, 0.0f);
}

void note(Render& r, int status, int key) {
    r.engine->sendmiditovst(status, 0, (char)key, 100, 0);
    r.run(32, 32);
}

}  // namespace

TEST(UniClientGrainPitch, UniformScaleModes) {
    // Integer steps k = trunc(48 p) for p in the middle of each step.
    const float major[12] = {0, 0, 2, 2, 4, 5, 5, 7, 9, 9, 9, 11};
    const float minor[12] = {0, 0, 2, 3, 3, 5, 5, 7, 9, 9, 10, 10};
    for (int k = 0; k < 48; ++k) {
        const float p = ((float)k + 0.5f) / 48.0f;
        const float octave = (float)(k / 12 * 12);
        EXPECT_EQ(tqUniformPitch(2, p, 0.0f), (float)k - 24.0f) << k;
        EXPECT_EQ(tqUniformPitch(3, p, 0.0f), octave + major[k % 12] - 24.0f) << k;
        EXPECT_EQ(tqUniformPitch(4, p, 0.0f), octave + minor[k % 12] - 24.0f) << k;
        EXPECT_EQ(tqUniformPitch(6, p, 5.0f), (float)k + 5.0f - 24.0f) << k;
    }
    struct Case {
        int mode;
        float p, semitones;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0.0f, -12.0f},  {0, 0.25f, -1.5f},  {0, 0.5f, 0.0f},    {0, 0.6f, 0.0960000604391098f},
        {0, 1.0f, 12.0f},   {0, 0.1f, -6.144000053405762f},
        {1, 0.0f, -24.0f},  {1, 0.5f, 0.0f},    {1, 0.6f, 4.80000114440918f}, {1, 1.0f, 24.0f},
        {2, 1.0f, 24.0f},   {3, 25.0f / 48.0f, 0.0f}, {3, 32.0f / 48.0f, 9.0f}, {4, 32.0f / 48.0f, 9.0f},
        {5, 0.05f, -24.0f}, {5, 0.2f, -12.0f},  {5, 0.5f, 0.0f},    {5, 0.7f, 12.0f},
        {5, 0.9f, 24.0f},   {5, 1.0f, 24.0f},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(tqUniformPitch(c.mode, c.p, 0.0f), c.semitones) << c.mode << " " << c.p;
}

TEST(UniClientGrainPitch, RatesFollowPitchScaleAndJitter) {
    Render r;
    TQUniClient& e = *r.engine;
    still(e);
    struct Case {
        float scale, pitch, rate;
    };
    // clang-format off
    const Case cases[] = {{1.0f, 0.5f, 1.0f},         {2.0f, 1.0f, kRatePlus24}, {2.0f, 0.75f, kRatePlus12},
                          {0.0f, 0.5f, 1.0f},         {0.0f, 1.0f, kRatePlus12}, {5.0f, 0.2f, kRateMinus12},
                          {3.0f, 32.0f / 48.0f, std::exp(0.057759386f * 9.0f)},
                          {6.0f, 0.5f, 1.0f}};  // "MIDI" before any note: transpose 0
    // clang-format on
    for (const Case& c : cases) {
        e.setParameter(kParamScale, c.scale);
        e.setParameter(kParamPitch, c.pitch);
        r.run(32, 32);
        for (int v = 0; v < 64; ++v)
            ASSERT_NEAR(e.grains.rate[v], c.rate, c.rate * 2e-6f) << c.scale << " " << c.pitch << " " << v;
    }
    // "Pitch" 1 in "Chrom" is just under two octaves.
    EXPECT_LT(kRatePlus24, 4.0f);

    // "MIDI": the last note transposes from middle C; with "PMM" off it stays after the release.
    e.setParameter(kParamScale, 6.0f);
    e.setParameter(kParamPitch, 0.5f);
    note(r, 0x90, 67);
    note(r, 0x80, 67);
    for (int v = 0; v < 64; ++v)
        ASSERT_NEAR(e.grains.rate[v], kRatePlus7, 2e-6f) << v;

    // "Jitter" 1 detunes each voice by its own value in [-1, +1) semitone; 0.5 by a quarter of it.
    e.setParameter(kParamScale, 1.0f);
    e.setParameter(kParamPitch, 0.5f);
    for (float jitter : {1.0f, 0.5f}) {
        e.setParameter(kParamJitter, jitter);
        r.run(32, 32);
        const float scale = jitter * jitter;
        int distinct = 0;
        for (int v = 0; v < 64; ++v) {
            const float cents = std::log(e.grains.rate[v]) / 0.057759386f;
            EXPECT_NEAR(cents, e.voicePitchRandom[v] * scale, 2e-4f) << v;
            EXPECT_GE(cents, -scale - 1e-4f);
            EXPECT_LT(cents, scale + 1e-4f);
            distinct += e.grains.rate[v] != e.grains.rate[0];
        }
        EXPECT_GT(distinct, 50);
    }
}

TEST(UniClientGrainPitch, MidiArpCyclesThroughHeldNotes) {
    Render r;
    TQUniClient& e = *r.engine;
    still(e);
    e.setParameter(kParamScale, 7.0f);
    e.setParameter(kParamPitch, 0.5f);  // k - 24 = 0
    e.setParameter(kParamPMM, 1.0f);
    note(r, 0x90, 60);
    note(r, 0x90, 64);
    note(r, 0x90, 67);
    ASSERT_EQ(e.notes.heldWeightSum, 3.0f);

    // Successive grains on voices 0, 1, 2, ... take the held notes in turn.
    const float expected[6] = {1.0f, kRatePlus4, kRatePlus7, 1.0f, kRatePlus4, kRatePlus7};
    for (int v = 0; v < 6; ++v) {
        e.grains.accumulator = (float)v;
        r.run(32, 32);
    }
    for (int v = 0; v < 6; ++v)
        EXPECT_NEAR(e.grains.rate[v], expected[v], 2e-6f) << v;
    EXPECT_EQ(e.pitch.displayPitch, 7.0f);  // the current voice (5)

    // "PMM" on: without an upper key held the voices fall back to the centre pitch.
    note(r, 0x80, 60);
    note(r, 0x80, 64);
    note(r, 0x80, 67);
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(e.grains.rate[v], 1.0f) << v;

    // "PMM" off: the last chord keeps cycling after the keys are released.
    e.setParameter(kParamPMM, 0.0f);
    note(r, 0x90, 60);
    note(r, 0x90, 64);
    r.run(32, 32);
    note(r, 0x90, 67);
    note(r, 0x80, 60);
    note(r, 0x80, 64);
    note(r, 0x80, 67);
    for (int v = 6; v < 12; ++v) {
        e.grains.accumulator = (float)v;
        r.run(32, 32);
    }
    // The third note came after a block without a rise: the whole chord is latched and frozen.
    EXPECT_EQ(e.notes.latchedHeldCount, 3.0f);
    const float chord[3] = {1.0f, kRatePlus4, kRatePlus7};
    for (int v = 6; v < 12; ++v)
        EXPECT_NEAR(e.grains.rate[v], chord[v % 3], 2e-6f) << v;
}

TEST(UniClientGrainPitch, HeldCountLatchesOnlyTheFirstRise) {
    Render r;
    TQUniClient& e = *r.engine;
    still(e);
    // Two notes in consecutive blocks: the count is latched at the first.
    note(r, 0x90, 60);
    note(r, 0x90, 62);
    r.run(32, 32);
    EXPECT_EQ(e.notes.heldWeightSum, 2.0f);
    EXPECT_EQ(e.notes.latchedHeldCount, 1.0f);
    // After a block without a rise, the next rise latches the whole sum.
    note(r, 0x90, 64);
    EXPECT_EQ(e.notes.latchedHeldCount, 3.0f);
    EXPECT_EQ(e.notes.voiceNoteDivisor, 3.0f);
    // Releasing keeps the latched count.
    note(r, 0x80, 60);
    note(r, 0x80, 62);
    note(r, 0x80, 64);
    EXPECT_EQ(e.notes.latchedHeldCount, 3.0f);
}
