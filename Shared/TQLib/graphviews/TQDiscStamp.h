#pragma once
// The coverage of a disc over the cells of a 7 x 7 stamp: cell (c, r) spans c to c + 1 and r to
// r + 1, and holds 255 times the part of it that the disc covers, rounded.
#include <algorithm>
#include <array>
#include <cmath>

inline std::array<unsigned char, 49> tqDiscStamp(double radius, double centreX, double centreY) {
    constexpr int kSteps = 2048;  // columns per cell over which the covered height is summed
    std::array<unsigned char, 49> stamp{};
    for (int c = 0; c < 7; ++c) {
        double covered[7] = {};
        for (int i = 0; i < kSteps; ++i) {
            const double x = c + (i + 0.5) / kSteps - centreX;
            const double half = radius * radius - x * x;
            if (half <= 0)
                continue;
            const double lo = centreY - std::sqrt(half), hi = centreY + std::sqrt(half);
            for (int r = 0; r < 7; ++r)
                covered[r] += std::max(0.0, std::min(hi, r + 1.0) - std::max(lo, double(r)));
        }
        for (int r = 0; r < 7; ++r)
            stamp[size_t(r * 7 + c)] = (unsigned char)std::lround(255.0 * covered[r] / kSteps);
    }
    return stamp;
}
