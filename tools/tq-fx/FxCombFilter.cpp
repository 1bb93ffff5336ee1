/*
 * Adapts a comb filter to the effect interface with two parameters. Incoming values are clamped,
 * stored in their 0..1 form and handed to the comb, the first one converted to Hz on the way.
 * Audio runs through the comb in scratch copies, which leaves the caller's buffers holding the dry
 * signal for the final mix.
 */
#include "FxCombFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace tqfx {

namespace {

using tqeffect::clamp01;

}  // namespace

FxCombFilter::FxCombFilter(int effectId, TQSystemInfo& info) : TQEffect(effectId, 2, info, nullptr) {
    setName("Comb");
    defineParameter(0, "Frequency", 0.5f);
    defineParameter(1, "Feedback", 0.5f);
    comb.setSampleRate(info.sampleRate, info.controlLength);
    registerWithTempoManager();
}

// Equal steps of the value multiply the frequency by equal factors: 0.5 gives 20 x sqrt(1000),
// about 632.5 Hz. Clamping here also covers the text display, which passes its value in raw.
float FxCombFilter::frequencyOf(float value) { return 20.0f * std::pow(1000.0f, clamp01(value)); }

void FxCombFilter::onSRATEChange() {
    comb.setSampleRate(sysInfo->sampleRate, sysInfo->controlLength);
    resetParameter();
    comb.reset();
}

void FxCombFilter::setParameter(unsigned index, float value) {
    if (index >= 2)
        return;
    value = clamp01(value);
    // The stored value stays normalised; only the comb sees Hz.
    values[index] = value;
    comb.setParameter(index, index == 0 ? frequencyOf(value) : value);
}

void FxCombFilter::reset() { comb.reset(); }

void FxCombFilter::clock() { comb.clock(); }

int FxCombFilter::prepare() {
    comb.reset();
    return 1;
}

void FxCombFilter::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    constexpr int kChunk = 256;
    // The scratch buffers have a fixed size, so longer blocks are cut up: 600 frames run as 256,
    // 256 and 88. The comb works in place on the copies, and the mix below still needs the
    // unprocessed input in left and right.
    float wl[kChunk], wr[kChunk];
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunk, frames - done);
        std::copy(left + done, left + done + n, wl);
        std::copy(right + done, right + done + n, wr);
        comb.blockprocess(wl, wr, n);
        for (int k = 0; k < n; ++k) {
            left[done + k] = dryGain * left[done + k] + wetGain * wl[k];
            right[done + k] = dryGain * right[done + k] + wetGain * wr[k];
        }
        done += n;
    }
}

void FxCombFilter::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= 2 || !out || capacity == 0)
        return;
    if (index == 0)
        std::snprintf(out, capacity, "%.1f Hz", frequencyOf(value));
    else
        std::snprintf(out, capacity, "%3.2f %%", clamp01(value) * 100.0f);
}

}  // namespace tqfx
