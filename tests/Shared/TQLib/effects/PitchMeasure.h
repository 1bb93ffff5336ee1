#pragma once
// The frequency that carries most of a signal: a scan of Hann-windowed Goertzel levels, 1 Hz
// apart, between two limits.
#include <cstddef>
#include <span>
#include <vector>

#include "tools/tq-fx/FxMeasure.h"

namespace pitchtest {

inline double strongestHz(std::span<const float> x, double rate, double fromHz, double toHz) {
    double best = fromHz, level = -1e300;
    for (double hz = fromHz; hz <= toHz; hz += 1.0) {
        const double db = tqfx::goertzelDb(x, rate, hz);
        if (db > level) {
            level = db;
            best = hz;
        }
    }
    return best;
}

inline std::span<const float> tail(const std::vector<float>& x, std::size_t from) {
    return std::span<const float>(x).subspan(from);
}

}  // namespace pitchtest
