#pragma once
// Small value helpers the effects share.
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "foundation/TQMusicTables.h"

namespace tqeffect {

// Added per sample to what enters a feedback path or a recursive filter, so that its states never
// decay into subnormal numbers.
inline constexpr float kAntiDenormal = 1e-10f;

// The largest magnitude an effect takes in: 360 dB above full scale, and low enough that the
// square of a sample, or gains, sums and feedback of up to 1e20 on it, cannot overflow a float.
inline constexpr float kInputLimit = 1e18f;

// x held to +-kInputLimit, or 0 when x is a NaN or an infinity (compares and selects, no branch).
inline float boundedInput(float x) {
    const float held = x < -kInputLimit ? -kInputLimit : (x > kInputLimit ? kInputLimit : x);
    return std::fabs(x) <= 3.40282347e38f ? held : 0.0f;
}

// Takes every non-finite sample of a stereo block as 0 and holds the others within
// +-kInputLimit, in place: where input enters an effect, so that no state keeps a NaN or an
// infinity and no sum or feedback of samples near the float maximum overflows.
inline void finiteInput(float* left, float* right, int frames) {
    if (left == nullptr || right == nullptr)
        return;
    for (int i = 0; i < frames; ++i) {
        left[i] = boundedInput(left[i]);
        right[i] = boundedInput(right[i]);
    }
}

// A parameter value held to 0..1; a value that is not a number counts as 0.
inline float clamp01(float v) {
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Slope 1 at 0, 1.0 at |x| = 2; held there beyond, where the parabola would turn back.
inline float softClip(float x) {
    x = x < -2.0f ? -2.0f : (x > 2.0f ? 2.0f : x);
    return x * (1.0f - 0.25f * std::fabs(x));
}

// The stepped delay times as divisors of a beat's samples: 3/128 beat to four beats.
inline constexpr int kTempoDivisorCount = 16;
inline constexpr float kTempoDivisors[kTempoDivisorCount] = {42.666668f, 32.0f, 21.333334f, 16.0f, 10.666667f, 8.0f,
                                                             5.333333f,  4.0f,  2.666667f,  2.0f,  1.333333f,  1.0f,
                                                             0.666667f,  0.5f,  0.333333f,  0.25f};

// The name of a note 0..126 with its octave ("C-2" for 0).
inline void noteLabel(int note, char* out, std::size_t capacity) {
    std::snprintf(out, capacity, "%s%d", s_NoteNames[note % 12], note / 12 - 2);
}

}  // namespace tqeffect
