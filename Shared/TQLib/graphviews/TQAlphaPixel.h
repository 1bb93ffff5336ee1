#pragma once
// Pixel words of the alpha-buffer renderer (0xAARRGGBB) and the float-to-int step its integer
// painting uses.
#include <algorithm>
#include <cstdint>

namespace tqalpha {

inline int alphaOf(uint32_t p) { return int(p >> 24); }
inline int redOf(uint32_t p) { return int(p >> 16 & 0xff); }
inline int greenOf(uint32_t p) { return int(p >> 8 & 0xff); }
inline int blueOf(uint32_t p) { return int(p & 0xff); }

inline uint32_t pack(int r, int g, int b, int a) {
    return uint32_t(a & 0xff) << 24 | uint32_t(r & 0xff) << 16 | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff);
}

inline uint32_t premultiplied(uint32_t p) {
    const int a = alphaOf(p);
    return pack(redOf(p) * a >> 8, greenOf(p) * a >> 8, blueOf(p) * a >> 8, a);
}

// Truncation toward zero that stays defined for NaN (0) and for values out of range.
inline int truncated(float v) {
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -1.0e9f, 1.0e9f));
}

}  // namespace tqalpha
