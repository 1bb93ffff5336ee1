#pragma once
// The clock units (mod sequencer, trigger sequencer, randomize clock, three host clock dividers),
// the transient interval meter and the randomize clock's twelve random values.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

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
    static constexpr float kClockValues[kTableSize] = {0.5f,    0.666666f, 1.0f, 1.3333f, 1.5f, 2.0f,
                                                       2.6666f, 3.0f,      4.0f, 5.0f,    6.0f, 8.0f};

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
