// The mod sequencer's rows, last steps, fills, clears, edits and random rows; the trigger
// sequencer's steps, triggers, fills and gates; stored values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TQEngineRender.h"

namespace {

using rendertest::Render;

// One control block of the sources with the mod sequencer's clock pulse forced.
void pulseBlock(TQUniClient& e, float pulse) {
    e.clocks.units[TQClockState::kModSeq].pulse = pulse;
    e.modSequencer();
    e.trigSequencer();
    e.valueRowRandomize();
}

// One pulse: a block with the pulse on, one with it off.
void clockPulse(TQUniClient& e) {
    pulseBlock(e, 1.0f);
    pulseBlock(e, 0.0f);
}

float draw(uint32_t& x) {
    x *= 16807u;
    return (float)(int32_t)x / 2147483648.0f;
}

}  // namespace

TEST(UniClientSequencer, RowsRunTheirOwnLastStepsOnOneCounter) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& b = e.state.sequencers;
    EXPECT_EQ(b.lengthEndBar.data[0], 15.0f);
    EXPECT_EQ(b.valueEndBar.data[0], 15.0f);
    for (int i = 0; i < 16; ++i)
        b.valueRow.data[i] = (float)i / 16.0f;
    b.lengthEndBar.data[0] = 3.0f;
    b.valueEndBar.data[0] = 7.0f;
    std::vector<float> lengthSteps, valueSteps, outputs;
    for (int n = 0; n < 16; ++n) {
        clockPulse(e);
        lengthSteps.push_back(e.sequencer.lengthStep);
        valueSteps.push_back(e.sequencer.valueStep);
        outputs.push_back(e.sequencer.output);
    }
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(lengthSteps[n], (float)((n + 1) % 4));
        EXPECT_EQ(valueSteps[n], (float)((n + 1) % 8));
        EXPECT_EQ(outputs[n], (float)((n + 1) % 8) / 16.0f);
    }

    // A length value of 1.0 holds its step for 16 pulses, 0 for one.
    b.lengthEndBar.data[0] = 15.0f;
    b.valueEndBar.data[0] = 15.0f;
    e.sequencer.stepCounter = 0.0f;
    for (float& v : b.lengthRow.data)
        v = 0.0f;
    b.lengthRow.data[0] = 1.0f;
    pulseBlock(e, 0.0f);  // reads step 0's length
    int pulses = 0;
    while (e.sequencer.valueStep == 0.0f && pulses < 40) {
        clockPulse(e);
        ++pulses;
    }
    EXPECT_EQ(pulses, 16);
    clockPulse(e);
    EXPECT_EQ(e.sequencer.valueStep, 2.0f);
}

// Fills alternate all ones and all zeros; the block of a fill or an edit outputs the old value;
// clearing the length row gives last step 15 and length 1 from the next block.
TEST(UniClientSequencer, FillsEditsAndClears) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& b = e.state.sequencers;
    for (float& v : b.valueRow.data)
        v = 0.25f;
    b.valueEndBar.data[0] = 5.0f;
    const float expectedFill[3] = {1.0f, 0.0f, 1.0f};
    for (float fill : expectedFill) {
        const float before = b.valueRow.data[0];
        e.setParameter(kCmdValueRowFill, 1.0f);
        pulseBlock(e, 0.0f);
        EXPECT_EQ(e.sequencer.output, before);
        pulseBlock(e, 0.0f);  // held: the same fill again
        e.setParameter(kCmdValueRowFill, 0.0f);
        pulseBlock(e, 0.0f);  // the release is seen before the next press
        for (float v : b.valueRow.data)
            EXPECT_EQ(v, fill);
        EXPECT_EQ(b.flip.data[0], fill);
        EXPECT_EQ(b.valueEndBar.data[0], 15.0f);
    }

    e.sequencer.editActive = 1.0f;
    e.sequencer.editStep = 0.0f;
    e.sequencer.editValue = 0.4f;
    pulseBlock(e, 0.0f);
    EXPECT_EQ(e.sequencer.output, 1.0f);
    EXPECT_EQ(b.valueRow.data[0], 0.4f);
    pulseBlock(e, 0.0f);
    EXPECT_EQ(e.sequencer.output, 0.4f);
    // An edit past the last step writes nothing.
    b.valueEndBar.data[0] = 3.0f;
    e.sequencer.editStep = 9.0f;
    pulseBlock(e, 0.0f);
    EXPECT_EQ(b.valueRow.data[9], 1.0f);
    e.sequencer.editActive = 0.0f;

    for (float& v : b.lengthRow.data)
        v = 0.5f;
    b.lengthEndBar.data[0] = 2.0f;
    pulseBlock(e, 0.0f);
    EXPECT_EQ(e.sequencer.currentLength, 8.0f);  // trunc(15 x 0.5 + 1)
    e.setParameter(kCmdLengthRowClear, 1.0f);
    pulseBlock(e, 0.0f);
    e.setParameter(kCmdLengthRowClear, 0.0f);
    EXPECT_EQ(b.lengthEndBar.data[0], 15.0f);
    EXPECT_EQ(e.sequencer.currentLength, 8.0f);
    pulseBlock(e, 0.0f);
    EXPECT_EQ(e.sequencer.currentLength, 1.0f);
    for (float v : b.lengthRow.data)
        EXPECT_EQ(v, 0.0f);
}

// The randomize request draws 16 values for the length row, then 16 for the value row at the
// end of the block; values of magnitude 0.2 or less become 0. Holding it repeats the same rows.
TEST(UniClientSequencer, RandomizeRequestDrawsBothRows) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& b = e.state.sequencers;
    uint32_t x = e.sysInfo.randomSeed;
    e.setParameter(kParamSeqRandomize, 1.0f);
    EXPECT_EQ(b.trigrand.data[0], 1.0f);
    pulseBlock(e, 0.0f);
    float lengths[16], values[16];
    for (float& v : lengths) {
        const float d = std::fabs(draw(x));
        v = d > 0.2f ? d : 0.0f;
    }
    for (float& v : values) {
        const float d = std::fabs(draw(x));
        v = d > 0.2f ? d : 0.0f;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b.lengthRow.data[i], lengths[i]) << i;
        EXPECT_EQ(b.valueRow.data[i], values[i]) << i;
    }
    b.valueRow.data[3] = 0.123f;
    pulseBlock(e, 0.0f);
    EXPECT_EQ(b.valueRow.data[3], values[3]);
    EXPECT_EQ(e.sysInfo.randomSeed, x);
}

// The trigger sequencer takes its step from the clock position; a step change emits the step's
// value, the same step 16 positions on emits nothing; fills alternate all on and all off.
TEST(UniClientSequencer, TriggerSequencerStepsTriggersFillsAndGates) {
    Render r;
    TQUniClient& e = *r.engine;
    TQClockUnit& clock = e.clocks.units[TQClockState::kTrigSeq];
    float* steps = e.state.sequencers.triggerPattern.data;
    for (int i = 0; i < 16; ++i)
        steps[i] = i % 3 == 0 ? 1.0f : 0.0f;
    struct Case {
        float position;
        float step, trigger;
    };
    const Case cases[] = {{0.5f, 0, 0},  {3.2f, 3, 1},   {4.9f, 4, 0}, {6.0f, 6, 1},
                          {22.5f, 6, 0}, {31.0f, 15, 1}, {16.0f, 0, 1}};
    for (const Case& c : cases) {
        clock.position = c.position;
        e.trigSequencer();
        EXPECT_EQ(e.sequencer.lastStep, c.step) << c.position;
        EXPECT_EQ(e.sequencer.trigger, c.trigger) << c.position;
        EXPECT_EQ(e.sequencer.stepValue, steps[(int)c.step]);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(e.sequencer.markerDisplay[i], i == (int)c.step ? 100.0f : 0.0f);
    }

    const float fills[3] = {1.0f, 0.0f, 1.0f};
    for (float f : fills) {
        e.setParameter(kParamTrigFillInit, 1.0f);
        e.trigSequencer();
        e.trigSequencer();
        e.setParameter(kParamTrigFillInit, 0.0f);
        e.trigSequencer();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(steps[i], f);
    }

    // Gates: the step value with "SqEmit" / "SqDW" on, which the grain and output stages apply.
    steps[0] = 0.0f;
    clock.position = 0.0f;
    e.setParameter(kParamSqEmit, 0.0f);
    e.setParameter(kParamSqDW, 1.0f);
    e.trigSequencer();
    EXPECT_EQ(e.mix.sequencerStep, 0.0f);
    EXPECT_EQ(e.mix.sequencerEmit, 0.0f);
    EXPECT_EQ(e.mix.sequencerDryWet, 1.0f);

    // The switches: on from 0.5; a value that is not a number is off.
    const float values[] = {0.0f, 0.49f, 0.5f, 1.0f, NAN};
    const float switches[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        e.setParameter(kParamSqEmit, values[i]);
        e.trigSequencer();
        EXPECT_EQ(e.mix.sequencerEmit, switches[i]) << values[i];
    }
}

// Stored values that no editor produces: last steps outside 0..15, a follow switch outside 0..1,
// positions beyond the int range. Indexes stay inside their arrays (the sanitizers watch).
TEST(UniClientSequencer, StoredValuesOutOfRangeStayInsideTheRows) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& b = e.state.sequencers;
    b.trigrand.data[0] = 0.0f;
    const float bad[] = {-1.0f, 16.0f, 1e9f, -1e9f, NAN, INFINITY};
    for (float v : bad) {
        b.lengthEndBar.data[0] = v;
        b.valueEndBar.data[0] = v;
        b.seqClk.data[0] = v;
        b.sclock.data[0] = v;
        for (int n = 0; n < 3; ++n) {
            clockPulse(e);
            e.modulationControl();
            e.modSourcesEndOfBlock();
        }
        EXPECT_GE(e.sequencer.valueStep, 0.0f);
        EXPECT_LE(e.sequencer.valueStep, 15.0f);
        EXPECT_GE(e.sequencer.lengthStep, 0.0f);
        EXPECT_LE(e.sequencer.lengthStep, 15.0f);
        EXPECT_GE(e.sequencer.currentLength, 1.0f);
        EXPECT_TRUE(std::isfinite(e.sequencer.stepCounter));
        const float* m = e.clocks.modSeqFollowMarkers;
        EXPECT_EQ(m[0] + m[1], 34.0f);
    }
    e.clocks.units[TQClockState::kTrigSeq].position = 3e10f;
    e.trigSequencer();
    EXPECT_LE(e.sequencer.lastStep, 15.0f);

    // Before any length is computed, a first pulse advances by one whole step.
    Render fresh;
    pulseBlock(*fresh.engine, 1.0f);
    EXPECT_EQ(fresh.engine->sequencer.stepCounter, 1.0f);
}
