#pragma once
// The first section of the effect chain: Enhance (four-band leveller and oversampled saturator),
// the fixed 49 Hz high-pass, the four-type state-variable filter with its 11 x 11 coefficient
// grids, the type crossfade and the filter's dry/wet.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

// The Enhance saturator: a fifth-order polynomial, +-1 beyond +-1.875.
inline float tqEnhanceClip(float v) {
    if (v > 1.875f)
        return 1.0f;
    if (v < -1.875f)
        return -1.0f;
    const float v2 = v * v;
    return v - 0.18963f * v2 * v + 0.016182f * v2 * v2 * v;
}

struct TQFilterState {
    // Parameter-derived values.
    float resoRoot = 0.0f;
    float enhanceSwitch = 0.0f;
    int32_t enhanceOn = 0;
    float typeValue = 0.0f;
    int32_t type = 0;

    TQControlGlide cutoff{0.000321f, 0.0f, 0.000123f, 0.0f};
    float frequency = 0.0f;
    // Grid columns and fractions of the three cutoff axes: f, min(2f, 16000), f / 2.
    float axisColumn[3] = {}, axisFraction[3] = {};
    // Coefficients: slot 0 the single filter (or the upper one of the band-reject), slot 1 the lower.
    float k[2] = {}, q[2] = {};

    // State-variable filters: 0 low-pass, 1 band-pass, 2 and 3 the band-reject pair, 4 high-pass.
    float band[5][2] = {}, low[5][2] = {}, high[5][2] = {};
    float outL = 0.0f, outR = 0.0f, heldL = 0.0f, heldR = 0.0f;
    int32_t fadeCounter = 0;

    float hp[2] = {};

    // Enhance: per channel and crossover the previous input and output, the band envelopes, the
    // oversamplers.
    float xoIn[2][3] = {}, xoOut[2][3] = {};
    float envelope[4] = {};
    TQOversampledClipper clipper[2];

    // The Enhance stage on one stereo sample, in place; split holds the crossovers' (a, b),
    // env the band followers' (attack, release) rates, the highest band first.
    void enhance(float x[2], const float split[3][2], const float env[4][2]);
};
