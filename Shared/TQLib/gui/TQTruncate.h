#pragma once
#include <cmath>
#include <limits>

// Truncation toward zero into an int, saturating at the int range; 0 for a value that is not a
// number. The library's helpers convert float products with it.
inline int tqTruncate(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
