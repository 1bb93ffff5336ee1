#pragma once
// The engine's small DSP helpers, shared by its sections: value conversions (truncation,
// switches and choices, clamps), control-block glides and per-sample ramps, the tan series of the
// one-pole filters, the note table read between semitones, delay-line indexes and reads, the
// 4x oversampled clipper and the hold of a lamp or pulse.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/TQSystemInfo.h"
#include "foundation/TQRelaxed.h"

// ---- Conversions

// Truncation toward zero into an int, saturating at the int range; 0 for NaN.
inline int32_t tqTruncInt(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return (int32_t)v;
}

// (int32_t)floor(x) for an x within the range of int32_t.
inline int32_t tqFloorInt(float x) {
    const int32_t t = (int32_t)x;
    return (float)t > x ? t - 1 : t;
}

// v held inside lo..hi; NaN passes through.
inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Switches and choices of a value 0..1. The choice of n entries is trunc(min(n v, n - 1)), the
// switch the choice of two (on from 0.5). One rule for values outside: NaN and every value below
// the first entry give entry 0, so a choice lies in 0..n-1 and a switch is 0 or 1.
inline float tqChoiceOf(float v, int n) {
    const float nf = (float)n;
    const float c = std::trunc(std::min(nf * v, nf - 1.0f));
    return c > 0.0f ? c : 0.0f;
}

// The switch of v; a bias moves the threshold to (1 - bias) / 2 (Enhance and the panel switch
// take 0.001: on from 0.4995).
inline float tqSwitchOf(float v, float bias = 0.0f) {
    const float s = std::trunc(std::min(2.0f * v + bias, 1.0f));
    return s > 0.0f ? s : 0.0f;
}

// ---- Glides and ramps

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

// One control block of a lamp or pulse held on for a while: an edge that fires switches the
// output on for `holdMs`; an edge that does not fire, or no edge, lets a running hold count down.
inline void tqHoldStep(float& output, float& timer, float& timerStep, bool edge, bool fires, float holdMs,
                       float blocksPerMs) {
    // The output is a lamp the editor reads: one relaxed store of the step's result.
    float out = output;
    if (edge && fires) {
        out = 1.0f;
        timer = 1.0f;
        timerStep = 1.0f / (blocksPerMs * holdMs + 1e-18f);
    } else if (edge) {
        timer -= timerStep;
        out = 1.0f;
        if (timer < 0.0f)
            out = 0.0f;
    } else if (timer > 0.0f) {
        timer -= timerStep;
        if (timer < 0.0f)
            out = 0.0f;
    }
    tqRelaxedStore(output, out);
}

// ---- Filters and tables

// tan(w) by the series w + w^3 / 3 + c w^5 that the effect chain's one-pole filters use.
inline float tqTanSeries(float w, float fifth) {
    const float w2 = w * w;
    return w + 0.333333f * w2 * w + fifth * w2 * w2 * w;
}

// The same series grouped as w + w^3 (1/3 + c w^2): the sample-rate set-up's coefficients (Enhance
// splitter, output high-pass, delay input high-pass) round this way, and the sound keeps them.
inline float tqTanSeriesNested(float w, float fifth) {
    const float w2 = w * w;
    return w + w2 * w * (0.333333f + fifth * w2);
}

// The note table of the system context read between semitones: position p is note p - 36.
// A position that is not a number reads the first entry.
inline float tqNoteTableAt(const TQValueDelta* notes, float position) {
    const float p =
        std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, (float)(TQSystemInfo::kNoteFrequencyCount - 1));
    const int i = (int)p;
    return notes[i].value + (p - (float)i) * notes[i].delta;
}

// Enhance's 4x oversampler and decimator with a pluggable clipper; one channel. The delay's
// feedback path runs the same kernel.
struct TQOversampledClipper {
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    // Clipped sub-samples a, b, c, d of this (h[0]) and the three previous input samples (h[1..3]);
    // one 16-byte row per sample, so the history moves by three row copies.
    struct Row {
        float a, b, c, d;
    };
    Row h[4] = {};

    template <typename Clip>
    float process(float u, Clip clip) {
        const float p1 = 0.867f * s1 + 0.226563f * s0 - 0.07f * s2 - 0.023438f * u;
        const float p2 = 0.5625f * (s0 + s1) - 0.0625f * (u + s2);
        const float p3 = 0.867f * s0 + 0.226563f * s1 - 0.07f * u - 0.023438f * s2;
        const float p4 = s0;
        h[3] = h[2];
        h[2] = h[1];
        h[1] = h[0];
        h[0] = Row{clip(p1), clip(p2), clip(p3), clip(p4)};
        const float out =
            0.25f * (h[1].a + 0.867f * (h[1].b + h[2].d) + 0.5625f * (h[1].c + h[2].c) + 0.226563f * (h[2].b + h[1].d) -
                     0.07f * (h[0].b + h[3].d) - 0.0625f * (h[0].c + h[3].c) - 0.023438f * (h[3].b + h[0].d));
        s2 = s1;
        s1 = s0;
        s0 = u;
        return out;
    }
};

// ---- Delay lines
// A line is a ring of n samples; the sample is written at the write position p before it is read,
// so a delay of 0 reads the sample just written.

// i % n made non-negative (n > 0): the read index i samples into a ring of n. An index within
// one length of the ring needs no division.
inline int32_t tqRingIndex(int32_t i, int32_t n) {
    if (i >= 0) {
        if (i < n)
            return i;
    } else if (i >= -n) {
        return i + n;
    }
    i %= n;
    return i < 0 ? i + n : i;
}

// The sample at floor(p - d), without interpolation (allpass taps of the Spring and Shimmer).
// A position that is not a number reads at 0, one beyond the int range at the int's end.
inline float tqLineReadFloor(const float* line, int32_t n, int32_t p, float d) {
    const float x = (float)p - d;
    const int32_t i = x > -2147483520.0f && x < 2147483520.0f ? tqFloorInt(x) : tqTruncInt(x);
    return line[tqRingIndex(i, n)];
}

// The two whole-sample neighbours of a read d (>= 0; NaN and less read at 0) samples behind p:
// i = p - trunc(d) and the older j = i - 1, and the fraction d - trunc(d).
struct TQLineTaps {
    int32_t i, j;
    float fraction;
};
inline TQLineTaps tqLineTaps(int32_t n, int32_t p, float d) {
    if (!(d > 0.0f))
        d = 0.0f;
    const int32_t whole = tqTruncInt(d);
    const int32_t i = tqRingIndex(p - whole, n);
    return {i, i == 0 ? n - 1 : i - 1, d - (float)whole};
}

// Linear read d samples behind p, stepping from the newer sample toward the older by the fraction
// ("Reverb" tank). tqLineReadFromOlder is the same read stepped from the older sample by one minus
// the fraction (delay, Spring, Shimmer): the two round differently, so each section keeps its own.
inline float tqLineRead(const float* line, int32_t n, int32_t p, float d) {
    const TQLineTaps t = tqLineTaps(n, p, d);
    return line[t.i] + (line[t.j] - line[t.i]) * t.fraction;
}
inline float tqLineReadFromOlder(const float* line, int32_t n, int32_t p, float d) {
    const TQLineTaps t = tqLineTaps(n, p, d);
    return line[t.j] + (line[t.i] - line[t.j]) * (1.0f - t.fraction);
}
