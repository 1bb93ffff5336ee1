#pragma once
// The attack-hold-decay envelope (linear and exponential), the LFO, their trigger lamps and the
// time-modulation offsets that the "Mod Time" destination applies.
#include <cmath>
#include <limits>

// std::exp of an argument, taken again only when the argument changed (a NaN never matches).
struct TQExpOnChange {
    float argument = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;
    float operator()(float x) {
        if (!(x == argument)) {
            argument = x;
            value = std::exp(x);
        }
        return value;
    }
};

// A lamp that stays on for 100 ms after its signal becomes non-zero.
struct TQTriggerLamp {
    float lamp = 0.0f;
    float memory = 0.0f;
    float timer = 0.0f;
    float timerStep = 0.0f;
};

struct TQEnvLfoState {
    static constexpr int kPeriods = 27;
    // LFO periods in beats; 1.66 and 0.12 are kept as written.
    static constexpr float kPeriodBeats[kPeriods] = {
        16.0f, 12.0f,       8.0f,       6.0f,  4.0f,        3.0f,   2.6666667f, 2.0f,       1.75f,
        1.66f, 1.5f,        1.3333334f, 1.25f, 1.0f,        0.8f,   0.75f,      0.6666667f, 0.5f,
        0.4f,  0.33333334f, 0.25f,      0.2f,  0.16666667f, 0.125f, 0.12f,      0.1f,       0.05f};
    static constexpr int kEnvSources = 4;
    static constexpr int kLfoSources = 5;
    static constexpr int kTimeTargets = 5;

    // The "Mod Time" destination of the matrix (previous block), 0..1; the matrix writes it.
    float modTime = 0.5f;
    // Offsets of "Rand Div", "Env Attack", "Env Hold", "Env Decay", "LFO Rate".
    float timeOffsets[kTimeTargets] = {};

    // Envelope times in milliseconds.
    float attackMs = 0.0f, holdMs = 0.0f, decayMs = 0.0f;
    float retriggerMarker = 1.0f;
    float triggerMemory = 0.0f;
    float triggerSignal = 0.0f;
    float gate = 0.0f;

    // Linear envelope: stage 0 idle, 1 attack, 2 hold, 3 decay, 4 finished.
    int stage = 0;
    float counter = 0.0f;
    float level = 0.0f;
    float linearMarker = 0.0f;

    // Exponential envelope.
    float attackValue = 0.0f;
    float expMarker = 0.0f;
    float holdEdge = 0.0f;
    float holdGate = 0.0f;
    float holdTimer = 0.0f;
    float holdStep = 0.0f;
    float holdGateMemory = 0.0f;
    float decayValue = 0.0f;
    float expValue = 0.0f;

    float envelope = 0.0f;

    // LFO.
    float period = 0.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    float lfoTrigger = 0.0f;
    float lfoTriggerMemory = 0.0f;
    float sine = 0.0f, triangle = 0.0f, saw = 0.0f, ramp = 0.0f, pulse = 0.0f;
    float random = 0.0f;
    float randomMemory = 0.0f;
    int wave = 0;
    float lfo = 0.0f;

    TQTriggerLamp envLamp, lfoLamp;
    // Editor cells of the two trigger menus: 34 at the chosen entry; lamp cells of the entries.
    float envMarkers[kEnvSources] = {};
    float envLampCells[kEnvSources] = {};
    float lfoMarkers[kLfoSources] = {};
    float lfoLampCells[kLfoSources] = {};

    // The envelope's times and factors, taken again only when their arguments change.
    TQExpOnChange decayExp, holdExp, attackExp, attackFactorExp, decayFactorExp;
};
