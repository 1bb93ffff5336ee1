/*
 * Moves a brush by ticking every modulator once per axis, x first, and clamps the new place to the
 * unit square.
 */
#include "graphviews/TQBrush.h"

namespace {

float moved(float place, const std::vector<std::unique_ptr<TQGenericModulator>>& modulators) {
    float sum = 0.0f;
    for (const auto& m : modulators)
        sum += m->tick();
    const float v = sum + place;
    if (v > 1.0f)
        return 1.0f;
    return v >= 0.0f ? v : 0.0f;  // NaN too
}

}  // namespace

void TQBrush::tick() {
    x = moved(x, xModulators);
    y = moved(y, yModulators);
}
