#pragma once
// The delay: two tempo-synchronised lines with a clipped, coloured left feedback, cross-feed,
// 128 Hz input high-passes and a tempo-locked modulation for the flanger and chorus modes.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

struct TQDelayState {
    int32_t mode = 5;
    float modeValue = 5.0f;
    float limit = 0.727f;
    float depth = 256.0f, offset = 512.0f;
    float feedback = 0.0f;
    float cross = 0.0f;
    float phase = 0.0f;
    float colorNote = 0.0f, colorFrequency = 0.0f;
    float colorT = 0.0f, colorInv = 1.0f, colorTm1 = -1.0f;

    TQControlGlide amount{0.000321f, 0.0f, 0.000123f, 0.0f};
    float leftTime = 0.0f, rightTime = 0.0f;

    // Per-sample state.
    float outLeftPrev = 0.0f;
    float hpLeft = 0.0f, hpRight = 0.0f;
    float hLeftPrev = 0.0f, hRightPrev = 0.0f;
    float crossPrev = 0.0f;
    float colorV = 0.0f;
    TQOversampledClipper clipper;

    // Sets mode, depth, limit, feedback and cross-feed from a mode index.
    void setMode(int32_t m, float feedbackAmount);
};
