#pragma once
// Derived values of the main knobs (parameters 4 to 15) and of the grain options: the knob array
// that the modulation matrix starts from, the slice switches with their editor offsets, the
// "Assign" routing and the hidden menus' selections.
#include <cstdint>

struct TQMainKnobState {
    // Values of parameters 4 to 15 in destination order: the matrix's base values.
    float knobs[12] = {};

    // MIDI slicing is on when both "Slice Position" and "MIDI Slice" are. The recorder reads its
    // own copy.
    float midiSliceFlag = 0.0f;
    float recorderMidiSlice = 0.0f;
    float midiSliceOff = 1.0f;
    float sliceOff = 1.0f;
    // Editor offsets of the slice switches and the 64 slice lamps.
    float midiSliceOffset = 0.0f;       // 123 x "MIDI Slice" x page
    float midiSliceGroupOffset = 0.0f;  // 98 x MIDI-slice flag
    float sliceOffset = 0.0f;           // 102 x "Slice Position"
    float sliceLamps[64] = {};

    // "Assign": target number 2 - v and the per-block targets (0 pan centre, 1 resonance offset,
    // 2 filter dry/wet offset), and the radio control's three markers.
    int32_t assignTarget = 0;
    float assignTargets[3] = {};
    float assignMarkers[3] = {};

    // "RVM": the reverb return's gain target.
    float reverbReturnTarget = 1.0f;

    // Hidden menus: window display (327), reverb algorithm (330).
    int32_t windowDisplay = 3;
    int32_t reverbAlgorithm = 2;
};

// A menu or radio index as sent: trunc(v) limited to 0..top; a value that is not a number gives
// fallback.
int32_t tqMenuIndex(float v, int32_t top, int32_t fallback);
