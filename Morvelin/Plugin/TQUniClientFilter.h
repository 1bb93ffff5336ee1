#pragma once
// The first section of the effect chain: Enhance (four-band leveller and oversampled saturator),
// the fixed 49 Hz high-pass, the four-type state-variable filter with its 11 x 11 coefficient
// grids, the type crossfade and the filter's dry/wet.
#include <cstdint>

#include "foundation/TQSystemInfo.h"

// A value that moves to its target over a fixed number of control blocks.
struct TQControlGlide {
    float current = 0.0f, step = 0.0f, last = 0.0f, count = 0.0f;

    // blocks: the glide's length in control blocks (milliseconds x control blocks per ms).
    void setTarget(float target, float blocks) {
        if (target != last) {
            last = target;
            count = blocks;
            step = (current - target) / count;
        }
    }
    // One control block; true when the value moved.
    bool advance() {
        if (current == last)
            return false;
        current -= step;
        count -= 1.0f;
        if (!(count > 0.0f)) {
            current = last;
            step = 0.0f;
        }
        return true;
    }
};

// A per-sample ramp: each control block aims it, each sample adds its step.
struct TQSampleRamp {
    float value = 0.0f, step = 0.0f;
    void aim(float target) {
        const float s = (target - value) * 0.03125f;
        if (s > -1e-7f && s < 1e-7f) {
            step = 0.0f;
            value = target;
        } else {
            step = s;
        }
    }
    void advance() { value += step; }
};

// The note table of the system context read between semitones: position p is note p - 36.
float tqNoteTableAt(const TQValueDelta* notes, float position);

// tan(w) by the series the effect chain's one-pole filters use.
inline float tqTanSeries(float w, float fifth) {
    const float w2 = w * w;
    return w + 0.333333f * w2 * w + fifth * w2 * w2 * w;
}

// Enhance's 4x oversampler and decimator with a pluggable clipper; one channel.
struct TQOversampledClipper {
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    // Clipped sub-samples a, b, c, d of this and the three previous input samples.
    float a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};

    template <typename Clip>
    float process(float u, Clip clip) {
        const float p1 = 0.867f * s1 + 0.226563f * s0 - 0.07f * s2 - 0.023438f * u;
        const float p2 = 0.5625f * (s0 + s1) - 0.0625f * (u + s2);
        const float p3 = 0.867f * s0 + 0.226563f * s1 - 0.07f * u - 0.023438f * s2;
        const float p4 = s0;
        for (int k = 3; k > 0; --k) {
            a[k] = a[k - 1];
            b[k] = b[k - 1];
            c[k] = c[k - 1];
            d[k] = d[k - 1];
        }
        a[0] = clip(p1);
        b[0] = clip(p2);
        c[0] = clip(p3);
        d[0] = clip(p4);
        const float out = 0.25f * (a[1] + 0.867f * (b[1] + d[2]) + 0.5625f * (c[1] + c[2]) +
                                   0.226563f * (b[2] + d[1]) - 0.07f * (b[0] + d[3]) -
                                   0.0625f * (c[0] + c[3]) - 0.023438f * (b[3] + d[0]));
        s2 = s1;
        s1 = s0;
        s0 = u;
        return out;
    }
};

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
