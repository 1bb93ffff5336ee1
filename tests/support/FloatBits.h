#pragma once
// The bits of a single-precision float, for tests that compare stored cells or values exactly.
#include <cstdint>
#include <cstring>

namespace tqtest {

inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The same bits as a signed 32-bit cell (chunk and table cells are int32).
inline int32_t intBitsOf(float f) { return static_cast<int32_t>(bitsOf(f)); }

inline float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace tqtest
