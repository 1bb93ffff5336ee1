#pragma once
// Index arithmetic of the effect chain's delay lines, without a division where it can be avoided.
#include <cstdint>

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

// (int32_t)floor(x) for an x within the range of int32_t.
inline int32_t tqFloorInt(float x) {
    const int32_t t = (int32_t)x;
    return (float)t > x ? t - 1 : t;
}
