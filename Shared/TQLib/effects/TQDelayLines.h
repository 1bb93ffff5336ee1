#pragma once
// Pieces the delay-line effects share: setting up a line, reading it between two samples and the
// high-pass pair on the output.
#include <cstdint>
#include <new>

#include "effects/TQBsmallfilter.h"
#include "foundation/TQArray.h"

class TQMemoryManager;
class TQSystemInfo;

namespace tqeffect {

// An aligned line of n samples that the memory manager clears at a reset.
inline void allocResetLine(TQArray<float>& line, TQMemoryManager* manager, unsigned long n) {
    line.memoryManager = manager;
    line.registerForReset = true;
    line.aligned = true;
    line.alloc(n);
}

// A line of n samples read linearly at position p (0 <= p, a p at n or past it reads sample 0);
// after the last sample comes the first.
inline float lerpAt(const float* line, float p, uint32_t n) {
    uint32_t i = (uint32_t)p;
    const float f = p - (float)i;
    if (i >= n)
        i = 0;
    const uint32_t j = i + 1 < n ? i + 1 : 0;
    return line[i] * (1.0f - f) + line[j] * f;
}

// Two lines of n samples read linearly at the same position p (0 <= p < n).
struct StereoTap {
    float left;
    float right;
};
inline StereoTap lerpAt(const float* left, const float* right, double p, uint32_t n) {
    const uint32_t i = (uint32_t)p;
    const uint32_t j = i + 1 < n ? i + 1 : 0;
    const float f = (float)(p - (double)i);
    return {left[i] * (1.0f - f) + left[j] * f, right[i] * (1.0f - f) + right[j] * f};
}

// The high-pass pair on a delay's output, damped by `damp`. When either cannot be made, the left
// one is null (the caller's ready test fails) and nothing leaks.
inline void makeHighPassPair(TQSystemInfo& info, double damp, TQBsmallfilter*& left, TQBsmallfilter*& right) {
    try {
        left = new TQBsmallfilter(info, damp, &TQBsmallfilter::high);
        right = new TQBsmallfilter(info, damp, &TQBsmallfilter::high);
    } catch (const std::bad_alloc&) {
        delete left;
        left = nullptr;
    }
}

// Both filters of a pair back to silence with a cutoff of 0 (either may be null).
inline void clearPair(TQBsmallfilter* left, TQBsmallfilter* right) {
    for (TQBsmallfilter* f : {left, right}) {
        if (f) {
            f->clear();
            f->freq = 0.0;
        }
    }
}

}  // namespace tqeffect
