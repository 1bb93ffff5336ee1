#pragma once
// Engine cells that only the editor's displays read and that no other block of the engine keeps:
// the levels and readouts the displays show by role, and the two diagnostic cells shown at the
// window's top-left corner. Plain floats: the writers (audio process, editor refresh) and the
// displays use them without locks.

struct TQUniClientDisplayCells {
    static constexpr int kSlots = 12;
    static constexpr int kSteps = 16;

    // Levels and readouts of the audio process, 0..1 for the meter strips.
    float dryWetMeter = 0.0f;
    float slotReadouts[kSlots] = {};
    float randomAssignPageLamp = 0.0f;
    float sequencerReadout = 0.0f;
    float sequencerValueTag = 0.0f;
    float grainReadout = 0.0f;
    float speedReadout = 0.0f;
    float lastNote = 0.0f;

    // Readouts derived from parameters.
    float randomizeClockValue = 0.0f;  // 72
    float reverbSizeReadout = 0.0f;    // 53
    float resonanceReadout = 0.0f;     // 51
    float delayRateReadout = 0.0f;     // 56

    // Values of the editor refresh.
    float rateReadout = 0.0f;
    float densityReadout = 0.0f;
    float grainSizeReadout = 0.0f;
    float stepLengths[kSteps] = {};
    float pageComplement = 1.0f;  // 1 minus the page selector
    float lastVelocity = 0.0f;    // 0..127

    // Shown by the two readouts at the window's top-left corner; nothing writes them.
    float diagnostics[2] = {};
};
