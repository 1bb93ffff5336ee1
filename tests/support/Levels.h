#pragma once
// Level measures of rendered audio: root mean square and peak over a range of samples, and the
// conversion to decibels.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tqtest {

// RMS of v[from, to) (to clipped to the end); 0 for an empty range.
inline double rms(const std::vector<float>& v, size_t from = 0, size_t to = static_cast<size_t>(-1)) {
    to = std::min(to, v.size());
    if (from >= to)
        return 0.0;
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += static_cast<double>(v[i]) * v[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

// Largest magnitude in v[from, to) (to clipped to the end).
inline float peak(const std::vector<float>& v, size_t from = 0, size_t to = static_cast<size_t>(-1)) {
    to = std::min(to, v.size());
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

// 20 log10(level); -inf for 0.
inline double dbfs(double level) { return 20.0 * std::log10(level); }

}  // namespace tqtest
