// Envelope shapes and retriggers, LFO periods, waves, resets and random draws, time modulation,
// the trigger lamps and the trigger menus' editor cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TQEngineRender.h"

namespace {

using rendertest::Render;

constexpr double kBlocksPerMs = 44100.0 * 0.001 / 32.0;           // 1.378125
constexpr double kBlocksPerBeat = 44100.0 * 60.0 / 120.0 / 32.0;  // 689.0625

// A transient in one control block of the envelope and LFO stage.
void envBlock(TQUniClient& e, float transient = 0.0f) {
    e.rec.transientPulse = transient;
    e.envLfoControl();
    e.rec.transientPulse = 0.0f;
}

}  // namespace

// Attack, hold and decay at 0 with the linear shape: 2 ms, 1 ms and 31.6 ms. The first block
// after construction starts the envelope without a trigger.
TEST(UniClientEnvLfo, LinearShapeAtZeroTimes) {
    Render r;
    TQUniClient& e = *r.engine;
    for (int id : {kParamAttack, kParamHold, kParamDecay})
        e.setParameter(id, 0.0f);
    e.setParameter(kParamEnvShape, 0.0f);
    std::vector<float> level;
    for (int b = 0; b < 60; ++b) {
        envBlock(e);
        level.push_back(e.envLfo.envelope);
    }
    // Values computed outside the engine in single precision: counter / (2 ms x blocks per ms).
    EXPECT_EQ(level[0], 0.0f);
    EXPECT_FLOAT_EQ(level[1], 0.362811804f);
    EXPECT_FLOAT_EQ(level[2], 0.725623608f);
    int attackEnd = -1, decayStart = -1, decayEnd = -1;
    for (int b = 1; b < 60; ++b) {
        if (attackEnd < 0 && level[b] == 1.0f)
            attackEnd = b;
        if (decayStart < 0 && b > 0 && level[b] < 1.0f && level[b - 1] == 1.0f)
            decayStart = b - 1;
        if (decayEnd < 0 && decayStart >= 0 && level[b] == 0.0f)
            decayEnd = b;
    }
    EXPECT_NEAR(attackEnd, 2.0 * kBlocksPerMs, 1.0);
    EXPECT_NEAR(decayStart - attackEnd, 1.0 * kBlocksPerMs, 1.0);
    EXPECT_NEAR(decayEnd - decayStart, 31.6227766 * kBlocksPerMs, 1.0);
    EXPECT_FLOAT_EQ(level[decayStart] - level[decayStart + 1], 0.0229462385f);
    EXPECT_NEAR(e.envLfo.decayMs, 31.6227766, 1e-3);
    EXPECT_NEAR(e.envLfo.attackMs, 1.0, 1e-5);
}

// A trigger during the decay keeps the level for that block, then restarts the attack from 0.
TEST(UniClientEnvLfo, LinearRetriggerRestartsTheAttackFromZero) {
    Render r;
    TQUniClient& e = *r.engine;
    for (int id : {kParamAttack, kParamHold, kParamDecay})
        e.setParameter(id, 0.0f);
    e.setParameter(kParamEnvShape, 0.0f);
    e.setParameter(kParamEnvTrigger, 1.0f);  // "Transient"
    for (int b = 0; b < 20; ++b)
        envBlock(e);
    const float decaying = e.envLfo.envelope;
    ASSERT_GT(decaying, 0.3f);
    ASSERT_LT(decaying, 1.0f);
    envBlock(e, 1.0f);
    EXPECT_EQ(e.envLfo.envelope, decaying);
    EXPECT_EQ(e.envLfo.retriggerMarker, 0.98f);
    envBlock(e);
    EXPECT_FLOAT_EQ(e.envLfo.envelope, (float)(1.0 / (2.0 * kBlocksPerMs)));
    envBlock(e, 1.0f);
    EXPECT_EQ(e.envLfo.retriggerMarker, 1.0f);
}

// The exponential shape: nothing until the first trigger, then attack (a = 2 - 2y), hold and
// decay by 6.9 nepers per time constant. Expected values come from a double-precision model.
TEST(UniClientEnvLfo, ExponentialShapeFollowsItsModel) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamAttack, 0.5f);  // attack 100 ms, so 2A = 200 ms
    e.setParameter(kParamHold, 0.0f);
    e.setParameter(kParamDecay, 0.0f);
    e.setParameter(kParamEnvShape, 1.0f);
    e.setParameter(kParamEnvTrigger, 1.0f);
    for (int b = 0; b < 10; ++b)
        envBlock(e);
    EXPECT_EQ(e.envLfo.envelope, 0.0f);
    std::vector<float> v;
    for (int b = 0; b < 120; ++b) {
        envBlock(e, b == 0 ? 1.0f : 0.0f);
        v.push_back(e.envLfo.envelope);
    }
    struct Point {
        int block;
        double value;
    };
    // clang-format off
    const Point model[] = {{0, 0.0},  {1, 0.0494465403}, {2, 0.0976706004}, {10, 0.442928283}, {27, 0.982622166},
                           {28, 1.0}, {30, 1.0},         {31, 0.853568885},  {38, 0.281778988}, {68, 0.00243818062},
                           {100, 1.53709354e-05}};
    // clang-format on
    for (const Point& p : model)
        EXPECT_NEAR(v[p.block], p.value, 2e-5) << p.block;
}

// "Rate" maps onto 27 periods; "Mod Time" on "LFO Rate" adds 2m - 1; "List" 1.0 is "Rand".
TEST(UniClientEnvLfo, LfoPeriodsAndTimeModulation) {
    Render r;
    TQUniClient& e = *r.engine;
    struct Case {
        float rate, modTime, target;
        float period;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 4.0f, 0.05f},         {0.0f, 0.5f, 4.0f, 16.0f},          {0.5f, 0.5f, 4.0f, 1.0f},
        {0.0f, 1.0f, 4.0f, 0.05f},         {0.3f, 1.0f, 4.0f, 0.05f},          {1.0f, 0.0f, 4.0f, 16.0f},
        {0.0f, 1.0f, 1.0f, 16.0f},  // another target: the rate keeps its own value
        {9.0f / 26.0f, 0.5f, 4.0f, 1.66f}, {24.0f / 26.0f, 0.5f, 4.0f, 0.12f},
    };
    for (const Case& c : cases) {
        e.setParameter(kParamRate, c.rate);
        e.setParameter(kParamModTimeTarget, c.target);
        e.matrix.modTime = c.modTime;
        envBlock(e);
        EXPECT_EQ(e.envLfo.period, c.period) << c.rate << " " << c.modTime << " " << c.target;
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(e.envLfo.timeOffsets[t], t == (int)c.target ? 2.0f * c.modTime - 1.0f : 0.0f);
    }
    e.setParameter(kParamList, 1.0f);
    EXPECT_EQ(e.recordFor(kParamList)->step, 5);
    e.setParameter(kParamList, 0.5f);
    EXPECT_EQ(e.recordFor(kParamList)->step, 3);
}

// The sine starts at -1 after a reset and runs at the set period; "Transient" resets the phase
// and draws the next random value; "Free" never resets.
TEST(UniClientEnvLfo, LfoWavesResetsAndRandomDraws) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamRate, 13.0f / 26.0f);  // one beat
    e.setParameter(kParamModTimeTarget, 0.0f);
    e.matrix.modTime = 0.5f;
    e.setParameter(kParamLfoTrigger, 2.0f);  // "Transient"
    e.setParameter(kParamList, 0.0f);        // "Sine"
    const uint32_t seed = e.sysInfo.randomSeed;
    envBlock(e, 1.0f);
    EXPECT_EQ(e.envLfo.phase, 0.0f);
    EXPECT_FLOAT_EQ(e.envLfo.lfo, -1.0f);
    EXPECT_EQ(e.envLfo.random, (float)(int32_t)(seed * 16807u) / 2147483648.0f);

    // Upward zero crossings of the sine, one beat apart.
    std::vector<int> crossings;
    float previous = e.envLfo.lfo;
    for (int b = 1; b < 3000; ++b) {
        envBlock(e);
        if (previous < 0.0f && e.envLfo.lfo >= 0.0f)
            crossings.push_back(b);
        previous = e.envLfo.lfo;
    }
    ASSERT_GE(crossings.size(), 4u);
    EXPECT_NEAR(crossings[0], 0.25 * kBlocksPerBeat, 1.0);
    for (size_t i = 1; i < crossings.size(); ++i)
        EXPECT_NEAR(crossings[i] - crossings[i - 1], kBlocksPerBeat, 1.0);

    // The other waves at the phase of their block; "Free" does not reset on a transient.
    e.setParameter(kParamLfoTrigger, 0.0f);
    for (int w = 1; w < 5; ++w) {
        e.setParameter(kParamList, ((float)w + 0.5f) / 6.0f);
        envBlock(e, 1.0f);
        const float p = e.envLfo.phase;
        ASSERT_GT(p, 0.0f);
        const float q = 2.0f * p <= 1.0f ? 2.0f * p : 2.0f - 2.0f * p;
        const float expected[5] = {0.0f, 2.0f * q - 1.0f, 1.0f - 2.0f * p, p, p < 0.5f ? 1.0f : 0.0f};
        EXPECT_FLOAT_EQ(e.envLfo.lfo, expected[w]) << w;
    }
    e.setParameter(kParamList, 1.0f);
    envBlock(e);
    EXPECT_EQ(e.envLfo.lfo, e.envLfo.random);
}

// The menus mark their chosen entry; an index outside a menu marks nothing, triggers nothing and
// offsets nothing. A lamp stays on for 100 ms after its signal.
TEST(UniClientEnvLfo, TriggerMenusLampsAndIndexesOutsideTheMenus) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamEnvTrigger, 2.0f);
    e.setParameter(kParamLfoTrigger, 4.0f);
    const float envMarks[4] = {0, 0, 34, 0};
    const float lfoMarks[5] = {0, 0, 0, 0, 34};
    for (float bad : {7.0f, -1.0f, 1e9f, NAN}) {
        e.setParameter(kParamEnvTrigger, bad);
        e.setParameter(kParamLfoTrigger, bad);
        e.setParameter(kParamModTimeTarget, bad);
        e.matrix.modTime = 1.0f;
        e.rec.restart = 1.0f;
        envBlock(e, 1.0f);
        e.rec.restart = 0.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(e.envLfo.envMarkers[i], envMarks[i]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(e.envLfo.lfoMarkers[i], lfoMarks[i]);
        for (float o : e.envLfo.timeOffsets)
            EXPECT_EQ(o, 0.0f);
        EXPECT_EQ(e.envLfo.triggerSignal, 0.0f);
        EXPECT_EQ(e.envLfo.lfoTrigger, 0.0f);
        EXPECT_EQ(e.envLfo.gate, 0.0f);
    }

    e.setParameter(kParamEnvTrigger, 1.0f);
    e.envLfo.envLampCells[2] = 34.0f;  // the editor's lamp cell of the old entry
    e.setParameter(kParamEnvTrigger, 1.0f);
    EXPECT_EQ(e.envLfo.envLampCells[2], 0.0f);
    EXPECT_EQ(e.envLfo.envMarkers[1], 34.0f);
    envBlock(e, 1.0f);
    e.envLfoLamps();
    int on = 1;
    for (int b = 0; b < 300; ++b) {
        envBlock(e);
        e.envLfoLamps();
        on += e.envLfo.envLamp.lamp > 0.0f;
    }
    EXPECT_NEAR(on, 100.0 * kBlocksPerMs, 1.5);
    EXPECT_EQ(e.envLfo.gate, 1.0f);
}

// The wave-table slots: cycles sine, saw, square, triangle, ideal saw, ideal square, ideal
// triangle, smoothed square, smoothed saw, then their difference tables in the same order; the
// integrals in the order sine, saw, square, triangle.
TEST(UniClientEnvLfo, WaveTableSlotsInTheirOrder) {
    Render r;
    TQUniClient& e = *r.engine;
    const float* const* t = e.waveTables;
    EXPECT_NEAR(t[0][256], 1.0f, 1e-3);  // sine peak a quarter into the cycle
    EXPECT_NEAR(t[0][768], -1.0f, 1e-3);
    EXPECT_EQ(t[4][0], 1.0f);  // the ideal saw falls from +1
    EXPECT_LT(t[4][1000], -0.9f);
    EXPECT_EQ(t[5][100], 1.0f);  // ideal square
    EXPECT_EQ(t[5][600], -1.0f);
    EXPECT_NEAR(std::fabs(t[6][256] - t[6][768]), 2.0f, 1e-2);   // ideal triangle: peaks a half apart
    EXPECT_NEAR(t[6][128], 0.5f * (t[6][0] + t[6][256]), 1e-2);  // and straight between
    for (int row = 0; row < 9; ++row)
        for (int k : {0, 100, 511, 1023})
            EXPECT_NEAR(t[9 + row][k], t[row][k + 1] - t[row][k], 1e-5) << row << " " << k;
    const float integrals[4] = {0.6366f, 0.4505f, 0.8364f, 0.4633f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(e.waveIntegrals[i], integrals[i], 1e-3) << i;
    EXPECT_EQ(e.waveConstants[0], 0.5f);
    EXPECT_EQ(e.waveConstants[1], 1.0f);
    EXPECT_EQ(e.waveConstants[2], 0.5f);
}

// The "Use MIDI Gate 0-11" settings choose which notes start the envelope ("mgo", 296) and reset
// the LFO ("mgo c", 297): at 0 only notes from 12 up, at 1 every note.
TEST(UniClientEnvLfo, MidiGateSettingsChooseTheNotesThatTrigger) {
    struct Case {
        int setting;
        float allNotes;
        char note;
        bool triggers;
    };
    const Case cases[] = {{296, 0.0f, 5, false}, {296, 0.0f, 60, true}, {296, 1.0f, 5, true}, {296, 1.0f, 60, true},
                          {297, 0.0f, 5, false}, {297, 0.0f, 60, true}, {297, 1.0f, 5, true}, {297, 1.0f, 60, true}};
    for (const Case& c : cases) {
        Render r;
        TQUniClient& e = *r.engine;
        e.setParameter(kParamEnvTrigger, 2.0f);  // envelope: "MIDI Gate"
        e.setParameter(kParamLfoTrigger, 3.0f);  // LFO: "MIDI Gate"
        for (int id : {kParamAttack, kParamHold, kParamDecay, kParamRate})
            e.setParameter(id, 0.0f);  // a 35 ms envelope, an LFO of 16 beats
        e.setParameter(c.setting, c.allNotes);
        e.setParameter(c.setting == 296 ? 297 : 296, 0.0f);
        r.run(44100);  // the first envelope has run its course
        ASSERT_EQ(e.envLfo.envelope, 0.0f);
        const float phaseBefore = e.envLfo.phase;
        ASSERT_GT(phaseBefore, 0.05f);
        e.sendmiditovst(0x90, 0, c.note, 100, 0);
        r.run(96);
        const bool triggered = c.setting == 296 ? e.envLfo.envelope > 0.0f : e.envLfo.phase < phaseBefore;
        EXPECT_EQ(triggered, c.triggers) << c.setting << " " << c.allNotes << " " << (int)c.note;
        e.sendmiditovst(0x80, 0, c.note, 0, 0);
        r.run(64);
    }
}
