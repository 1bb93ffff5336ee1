#pragma once
// The pitch stage of the grain engine: "Pitch" and "Scale" to semitones, the MIDI note modes
// with their held-note latches, the jitter detune and the 64 voice rates.
#include <cstdint>

struct TQGrainPitchState {
    static constexpr int kVoices = 64;

    // "Scale": entry limited to "MIDI" (6), and whether it is "MIDI Arp".
    int32_t selector = 0;
    bool arp = false;

    float pitch48 = 0.0f;    // 48 x "Pitch"
    float pitchStep = 0.0f;  // its integer part

    // Held count latch: the held weight sum of the previous block and the rise latch.
    float lastHeldWeightSum = 0.0f;
    float riseLatch = 0.0f;
    // Frozen copy of the held-slot order, taken when the held velocity sum starts rising.
    float frozenOrder[kVoices] = {};
    float lastHeldVelocitySum = 0.0f;
    float velocityRising = 0.0f;

    float voiceNotes[kVoices] = {};
    float arpOffsets[kVoices] = {};
    float gatedArpOffsets[kVoices] = {};
    float semitones[kVoices] = {};
    float displayPitch = 0.0f;
    // The exponent each voice's rate was last computed from; a rate is recomputed only when its
    // exponent changed (once known).
    float rateExponent[kVoices] = {};
    bool ratesKnown = false;
};

// Semitones of the uniform scale modes 0..6 for "Pitch" p, with the MIDI transpose for "MIDI".
float tqUniformPitch(int32_t selector, float p, float midiTranspose);
