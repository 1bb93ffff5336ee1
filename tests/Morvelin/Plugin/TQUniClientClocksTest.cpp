// Clock units over a scripted host transport, pulse merging, transient-follow mode, the transient
// interval meter, the randomize clock's draws and the touch rule of "Mod Seq Clock".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TQEngineRender.h"

namespace {

using rendertest::Render;

constexpr double kBlocksPerBeat120 = 44100.0 * 60.0 / 120.0 / 32.0;  // 689.0625

// One control block per call: each 32-sample render starts with a control block.
void block(Render& r) { r.run(32, 32); }

// Calls the source stages directly, with the song position and playing state given.
void stages(TQUniClient& e, float position, float playing) {
    e.sysInfo.songPosition = position;
    e.sysInfo.songPositionExact = position;
    e.sysInfo.transportRunning = playing;
    e.modulationControl();
    e.modSourcesEndOfBlock();
}

}  // namespace

// Host sync: one pulse per step of the clock table, each 50 ms long.
TEST(UniClientClocks, TriggerSequencerClockFollowsTheTableAtTheHostTempo) {
    Render r;
    // Steps per beat x of every table entry, from the step lengths 4, 3, 2, 1.5, ... beats.
    const double stepBeats[12] = {4.0, 3.0, 2.0, 1.5, 4.0 / 3.0, 1.0, 0.75, 2.0 / 3.0, 0.5, 0.4, 1.0 / 3.0, 0.25};
    const double pulseBlocks = 50.0 * 44.1 / 32.0;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Stopped long enough for the previous pulse to end.
        r.stop(120.0);
        for (int b = 0; b < 80; ++b)
            block(r);
        r.engine->setParameter(kParamTrigSeqClock, (float)k / 11.0f);
        r.play(0.0, 120.0);
        const TQClockUnit& u = r.engine->clocks.units[TQClockState::kTrigSeq];
        std::vector<int> onsets, lengths;
        float previous = 0.0f;
        int runStart = -1;
        const int blocks = (int)(9.1 * kBlocksPerBeat120);
        for (int b = 0; b < blocks; ++b) {
            block(r);
            if (u.pulse > previous) {
                onsets.push_back(b);
                runStart = b;
            } else if (u.pulse < previous && runStart >= 0) {
                lengths.push_back(b - runStart);
            }
            previous = u.pulse;
        }
        // Steps n = 1, 2, ... start where the position reaches n step lengths; position 0 gives none.
        const int expected = (int)std::floor(((double)blocks - 1.0) / (stepBeats[k] * kBlocksPerBeat120));
        ASSERT_EQ((int)onsets.size(), expected);
        for (size_t n = 0; n < onsets.size(); ++n)
            EXPECT_NEAR(onsets[n], (double)(n + 1) * stepBeats[k] * kBlocksPerBeat120, 1.5) << "step " << n + 1;
        for (int len : lengths)
            EXPECT_NEAR(len, pulseBlocks, 1.0);
        // The step index of the trigger sequencer is the position's integer part, modulo 16.
        EXPECT_EQ(r.engine->sequencer.lastStep, (float)(expected % 16));
    }
}

// Steps closer than 50 ms keep the pulse on: one rising edge, one step of the mod sequencer.
TEST(UniClientClocks, StepsCloserThanFiftyMillisecondsMergeIntoOnePulse) {
    Render r;
    r.engine->clocks.modSeqTouch = 1.0f;
    r.engine->setParameter(kParamModSeqClock, 1.0f);  // 8.0: four steps per beat
    r.engine->setParameter(kParamTrigSeqClock, 1.0f);
    r.play(0.0, 480.0);  // a quarter beat is 31.25 ms
    int rises = 0;
    float previous = 0.0f;
    for (int b = 0; b < 4 * 173; ++b) {
        block(r);
        const float p = r.engine->clocks.units[TQClockState::kTrigSeq].pulse;
        rises += p > previous;
        previous = p;
    }
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(previous, 1.0f);
    EXPECT_EQ(r.engine->sequencer.stepCounter, 1.0f);
    EXPECT_EQ(r.engine->sequencer.valueStep, 1.0f);
}

// Transient-follow mode: clock values up to 2.0 move only with transients, larger ones run on at
// x steps per measured interval; transport start zeroes the accumulator without a pulse.
TEST(UniClientClocks, TransientFollowHoldsOrRunsAndTransportStartRewinds) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTrigSeqClockButton, 1.0f);
    e.setParameter(kParamTrigSeqClock, 5.0f / 11.0f);  // 2.0
    const TQClockUnit& u = e.clocks.units[TQClockState::kTrigSeq];
    for (int b = 0; b < 2000; ++b)
        stages(e, (float)b * 0.01f, 0.0f);
    EXPECT_EQ(u.position, 0.0f);
    EXPECT_EQ(u.pulse, 0.0f);

    // 8.0 (x = 4) without transients: the interval is still a quarter beat, so 4 / (a quarter
    // beat in blocks) steps per block.
    e.setParameter(kParamTrigSeqClock, 1.0f);
    const double quarter = 0.25 * kBlocksPerBeat120;
    for (int b = 0; b < 300; ++b)
        stages(e, 0.0f, 0.0f);
    EXPECT_NEAR(u.position, 300.0 * 4.0 / quarter, 1e-3);

    // Back to 2.0: the position holds and the last pulse ends; transport start then rewinds to 0
    // without a pulse.
    e.setParameter(kParamTrigSeqClock, 5.0f / 11.0f);
    const float held = u.position;
    for (int b = 0; b < 100; ++b)
        stages(e, 0.0f, 0.0f);
    EXPECT_EQ(u.position, held);
    EXPECT_EQ(u.pulse, 0.0f);
    stages(e, 0.0f, 1.0f);
    EXPECT_EQ(u.position, 0.0f);
    EXPECT_EQ(u.pulse, 0.0f);

    // Each transient advances one step and starts a pulse.
    e.rec.transientPulse = 1.0f;
    stages(e, 0.0f, 1.0f);
    e.rec.transientPulse = 0.0f;
    stages(e, 0.0f, 1.0f);
    EXPECT_EQ(u.position, 1.0f);
    EXPECT_EQ(u.pulse, 1.0f);
}

// In transient-follow mode the clocks run on while the host stands; the next start rewinds all six
// units and the mod sequencer, and they go on from step 0.
TEST(UniClientClocks, HostStopThenStartInFollowModeRewindsEveryClockAndTheSequencers) {
    Render r;
    TQUniClient& e = *r.engine;
    // Every unit at 3.0 (x = 1.5) following transients: with none it runs 1.5 steps per measured
    // interval, which is still a quarter beat.
    const float clock = 7.0f / 11.0f;
    e.state.sequencers.sclock.data[0] = clock;
    e.state.sequencers.seqClk.data[0] = 1.0f;
    for (int id : {kParamTrigSeqClock, kParamRandomizeClock, kParamHostClkDiv1, kParamHostClkDiv2, kParamHostClkDiv3})
        e.setParameter(id, clock);
    for (int id : {kParamTrigSeqClockButton, kParamRandomizeClockButton, kParamHostClkDivButton1,
                   kParamHostClkDivButton2, kParamHostClkDivButton3})
        e.setParameter(id, 1.0f);
    e.setParameter(kParamModTimeTarget, 4.0f);  // time modulation goes to the LFO rate
    const float perBlock = (float)(1.5 / (0.25 * kBlocksPerBeat120));

    r.play(0.0, 120.0);
    for (int b = 0; b < 500; ++b)
        block(r);
    float before[TQClockState::kUnits];
    for (int u = 0; u < TQClockState::kUnits; ++u) {
        before[u] = e.clocks.units[u].position;
        EXPECT_GT(before[u], 4.0f) << "unit " << u;
    }
    ASSERT_GT(e.sequencer.stepCounter, 3.0f);
    ASSERT_NE(e.sequencer.lastStep, 0.0f);

    // The stop rewinds nothing.
    r.stop(120.0);
    for (int b = 0; b < 100; ++b)
        block(r);
    for (int u = 0; u < TQClockState::kUnits; ++u)
        EXPECT_GT(e.clocks.units[u].position, before[u]) << "unit " << u;

    // The first block of the start is at step 0 everywhere; the next one moves on by one block.
    r.play(0.0, 120.0);
    block(r);
    for (int u = 0; u < TQClockState::kUnits; ++u)
        EXPECT_EQ(e.clocks.units[u].position, 0.0f) << "unit " << u;
    EXPECT_EQ(e.sequencer.stepCounter, 0.0f);
    EXPECT_EQ(e.sequencer.lastStep, 0.0f);
    block(r);
    for (int u = 0; u < TQClockState::kUnits; ++u)
        EXPECT_FLOAT_EQ(e.clocks.units[u].position, perBlock) << "unit " << u;
    EXPECT_EQ(e.sequencer.stepCounter, 0.0f);
}

// The meter measures blocks between transients and clamps them to a quarter beat .. 4 beats.
TEST(UniClientClocks, TransientIntervalClampsBetweenAQuarterBeatAndFourBeats) {
    Render r;
    TQUniClient& e = *r.engine;
    const double quarter = 0.25 * kBlocksPerBeat120;
    const double four = 4.0 * kBlocksPerBeat120;
    EXPECT_NEAR(e.clocks.transientInterval, quarter, 1e-3);  // nothing measured yet
    auto transientsApart = [&e](int blocks) {
        for (int round = 0; round < 2; ++round) {
            e.rec.transientPulse = 1.0f;
            e.transientMeter();
            e.rec.transientPulse = 0.0f;
            for (int b = 1; b < blocks; ++b)
                e.transientMeter();
        }
        e.rec.transientPulse = 1.0f;
        e.transientMeter();
        e.rec.transientPulse = 0.0f;
        e.transientMeter();
        return e.clocks.transientInterval;
    };
    struct Case {
        int apart;
        double expected;
    };
    const Case cases[] = {{689, 688.0}, {5 * 689, four}, {50, quarter}, {1000, 999.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(transientsApart(c.apart), c.expected, 1e-3) << c.apart;

    // A new tempo re-clamps the last measurement: 4 beats at 480 bpm are fewer than 999 blocks.
    r.play(0.0, 480.0);
    r.run(32, 32);
    EXPECT_NEAR(e.clocks.transientInterval, 4.0 * kBlocksPerBeat120 / 4.0, 1e-3);
}

// At each rising pulse the randomize clock takes the next 12 values of the shared generator, and
// each matrix slot reads its own one in the same block.
TEST(UniClientClocks, RandomizeClockDrawsTwelveValuesAtItsPulse) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamRandomizeClock, 1.0f);  // 8.0, x = 4
    e.setParameter(kParamModTimeTarget, 4.0f);   // time modulation goes to the LFO rate, not to this clock
    stages(e, 0.1f, 1.0f);
    const uint32_t seed = e.sysInfo.randomSeed;
    stages(e, 0.26f, 1.0f);  // 4 x 0.26 enters step 1
    ASSERT_EQ(e.clocks.units[TQClockState::kRandomize].pulse, 1.0f);
    uint32_t x = seed;
    for (int k = 0; k < 12; ++k) {
        x *= 16807u;
        const float drawn = (float)(int32_t)x / 2147483648.0f;
        EXPECT_EQ(e.clocks.randomValues[k], drawn) << k;
        EXPECT_EQ(*e.matrix.sources[1][k], drawn) << "slot " << k;  // "Random Bipolar"
    }
    // Holding the pulse draws nothing more.
    stages(e, 0.27f, 1.0f);
    EXPECT_EQ(e.clocks.randomValues[0], (float)(int32_t)(seed * 16807u) / 2147483648.0f);
}

// Parameter 71 moves the mod sequencer's clock only while its knob is held.
TEST(UniClientClocks, ModSeqClockKnobMovesTheClockOnlyWhileTouched) {
    Render r;
    TQUniClient& e = *r.engine;
    const float before = e.state.sequencers.sclock.data[0];
    e.setParameter(kParamModSeqClock, 0.3f);  // host automation
    EXPECT_EQ(e.state.sequencers.sclock.data[0], before);
    EXPECT_EQ(e.clocks.displays[1].clockValue, 1.3333f);  // int(3.3 + 0.5) = 3
    e.clocks.modSeqTouch = 1.0f;
    e.setParameter(kParamModSeqClock, 0.3f);
    EXPECT_EQ(e.state.sequencers.sclock.data[0], 0.3f);
    e.clocks.modSeqTouch = 0.0f;
    e.setParameter(kParamModSeqClock, 0.9f);
    EXPECT_EQ(e.state.sequencers.sclock.data[0], 0.3f);
    EXPECT_EQ(e.clocks.displays[1].clockValue, 6.0f);  // int(9.9 + 0.5) = 10
}

// Each host clock divider runs at the clock value of its own parameter, and the randomize clock's
// parameter keeps its clock value beside its value for the editor.
TEST(UniClientClocks, HostClockDividersRunAtTheirOwnParametersClockValue) {
    Render r;
    TQUniClient& e = *r.engine;
    // Table entries int(11 v + 0.5): 2 -> 1.0, 5 -> 2.0, 9 -> 5.0.
    e.setParameter(kParamHostClkDiv1, 2.0f / 11.0f);
    e.setParameter(kParamHostClkDiv2, 5.0f / 11.0f);
    e.setParameter(kParamHostClkDiv3, 9.0f / 11.0f);
    e.setParameter(kParamModSeqClock, 0.0f);
    e.hostClockDividers();
    EXPECT_EQ(e.clocks.units[TQClockState::kDivider1].x, 0.5f);
    EXPECT_EQ(e.clocks.units[TQClockState::kDivider2].x, 1.0f);
    EXPECT_EQ(e.clocks.units[TQClockState::kDivider3].x, 2.5f);
    EXPECT_EQ(e.recordFor(kParamHostClkDiv1)->stepped, 1.0f);

    e.setParameter(kParamRandomizeClock, 5.0f / 11.0f);
    EXPECT_EQ(e.recordFor(kParamRandomizeClock)->value, 5.0f / 11.0f);
    EXPECT_EQ(e.recordFor(kParamRandomizeClock)->stepped, 2.0f);
}
