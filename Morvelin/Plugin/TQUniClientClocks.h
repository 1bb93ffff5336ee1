#pragma once
// The clock units (mod sequencer, trigger sequencer, randomize clock, three host clock dividers),
// the transient interval meter and the randomize clock's twelve random values.
#include <cstdint>

// One clock unit: a running position in steps and a 50 ms pulse at every new whole step.
struct TQClockUnit {
    float x = 0.0f;  // steps per beat
    float accumulator = 0.0f;
    float lastPlaying = 0.0f;
    float lastFloor = 0.0f;
    float position = 0.0f;
    float pulse = 0.0f;
    float timer = 0.0f;
    float timerStep = 0.0f;
    float follow = 0.0f;  // transient-follow switch
};

// What a clock parameter's handler keeps for the editor's displays.
struct TQClockDisplay {
    float value = 0.0f, scaled = 0.0f, rounded = 0.0f, index = 0.0f, clockValue = 0.0f;
};

struct TQClockState {
    enum Unit { kModSeq, kTrigSeq, kRandomize, kDivider1, kDivider2, kDivider3, kUnits };
    static constexpr int kTableSize = 12;
    // Clock values by index; x = value / 2. Three entries are not thirds.
    static constexpr float kClockValues[kTableSize] = {0.5f, 0.666666f, 1.0f, 1.3333f, 1.5f, 2.0f,
                                                       2.6666f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};

    TQClockUnit units[kUnits];

    // Displays of parameters 70, 71, 90, 91, 92.
    TQClockDisplay displays[5];
    // 50 x the follow switches of 251, 252, 245, 246, 247, for the editor's control movers.
    float followOffsets[5] = {};
    // The mod sequencer's follow switch as the editor shows it: an offset and one marker per state.
    float modSeqFollowOffset = 0.0f;
    float modSeqFollowMarkers[2] = {34.0f, 0.0f};

    // Touch cell of the "Mod Seq Clock" knob: 1 while the knob is held.
    float modSeqTouch = 0.0f;

    // Transient interval meter (control blocks).
    float meterCounter = 0.0f;
    float meterCapped = 0.0f;
    float meterRaw = 0.0f;
    float transientInterval = 0.0f;
    float quarterBeat = 0.0f;
    float fourBeats = 0.0f;
    float meterEdgeA = 0.0f, meterEdgeB = 0.0f;

    // Randomize clock output, one value per matrix slot.
    float randomValues[12] = {};
    float randomPulseMemory = 0.0f;
};

// The clock value of a parameter value v in 0..1: table entry int(11 v + 0.5), 0 outside the table.
float tqClockValue(float v);

// Truncation toward zero into an int, saturating at the int range; 0 for a value that is not a
// number.
inline int32_t tqTruncInt(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return (int32_t)v;
}

// A button's switch: trunc(min(2v, 1)); 0 for a value that is not a number.
inline float tqSwitchOf(float v) {
    if (!(v == v))
        return 0.0f;
    const float s = 2.0f * v < 1.0f ? 2.0f * v : 1.0f;
    return (float)tqTruncInt(s);
}

// One control block of a lamp or pulse held on for a while: an edge that fires switches the
// output on for `holdMs`; an edge that does not fire, or no edge, lets a running hold count down.
inline void tqHoldStep(float& output, float& timer, float& timerStep, bool edge, bool fires, float holdMs,
                       float blocksPerMs) {
    if (edge && fires) {
        output = 1.0f;
        timer = 1.0f;
        timerStep = 1.0f / (blocksPerMs * holdMs + 1e-18f);
    } else if (edge) {
        timer -= timerStep;
        output = 1.0f;
        if (timer < 0.0f)
            output = 0.0f;
    } else if (timer > 0.0f) {
        timer -= timerStep;
        if (timer < 0.0f)
            output = 0.0f;
    }
}
