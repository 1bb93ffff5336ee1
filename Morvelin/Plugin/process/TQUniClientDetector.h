#pragma once
// State of the transient detector: eight resonant bands of the mono input, their peak envelopes
// against the envelopes of the same bands a few milliseconds earlier, and the gate with its hold
// and the one-block Transient pulse that the control path derives from them.
#include <cstdint>

struct TQDetectorState {
    static constexpr int kBands = 8;
    // Sensitivity points at 0, 0.5 and 1: threshold, release time (ms), compare delay (ms).
    static constexpr float kThresholdPoints[3] = {0.333f, 0.2f, 0.1f};
    static constexpr float kReleasePoints[3] = {244.0f, 122.0f, 88.0f};
    static constexpr float kComparePoints[3] = {8.0f, 6.0f, 4.0f};

    // Values derived from the sensitivity.
    float threshold = 0.2f;
    float releaseMs = 122.0f;
    float compareMs = 6.0f;
    float compareSamples = 0.0f;
    float decay = 0.0f;  // k: the envelope falls by peak * k per sample

    // Band-pass history: the shared previous input and each band's last two outputs.
    float x1 = 0.0f;
    alignas(16) float y1[kBands] = {};
    alignas(16) float y2[kBands] = {};
    // Peak envelopes of the bands and of the delayed bands, with their per-sample decrements.
    alignas(16) float envelope[kBands] = {};
    alignas(16) float envelopeStep[kBands] = {};
    alignas(16) float delayedEnvelope[kBands] = {};
    alignas(16) float delayedStep[kBands] = {};
    alignas(16) float rise[kBands] = {};
    // The band outputs of the current sample; the last cell is the spare one that an active band
    // outside 0..7 reads.
    alignas(16) float output[kBands + 1] = {};
    int32_t activeIndex = 0;

    // Follower of the active band's output.
    float follower = 0.0f;
    float followerStep = 0.0f;

    // Decision and hold.
    float bestBand = 0.0f;
    float activeBand = 0.0f;
    float gateInput = 0.0f;  // the gate input as last taken
    float holdRemaining = 0.0f;
    float holdStep = 0.0f;
    float gate = 0.0f;
    float previousGate = 0.0f;
    float latchedBand = 0.0f;
    float bandShown = 0.0f;
    float pulseGate = 0.0f;  // the gate output of the previous control block
    float pulse = 0.0f;      // the Transient trigger

    // Parameters.
    int32_t autoMode = 1;
    int32_t manualBand = 0;
    int32_t holdDivisor = 32;

    // Editor display offsets of the mode switch and of the band selector.
    float modeOffset = 0.0f;
    float bandOffset = 0.0f;
};

// Chooses the detector's AVX2 path where the processor has it (the default) or the SSE one;
// true when the AVX2 path runs from now on.
bool tqDetectorWidePath(bool chosen);
