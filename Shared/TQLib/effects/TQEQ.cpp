/*
 * Shapes low, band and high content by passing each channel through two recursive stages that
 * share three gains. setParameter() moves only the gain targets; the block methods glide the gains
 * once per frame and then run both channels through stage(). Filter states persist between blocks
 * until a reset, while the coefficients depend only on the sample rate.
 */
#include "effects/TQEQ.h"

#include <cmath>

#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

}  // namespace

TQEQ::TQEQ(int effectId, TQSystemInfo& info) : TQEffect(effectId, 3, info, nullptr) {
    setCoefficients();
    registerWithTempoManager();
}

void TQEQ::setCoefficients() {
    const float rate = sysInfo->sampleRate;
    coef1 = 3298.575f / rate;
    // At 44100 the corners become about 0.0748 and 0.1496, and the glide factor about 0.931 per
    // sample.
    coef2 = 6597.15f / rate;
    glide0 = glide1 = glide2 = std::exp(-3141.5925f / rate);
}

void TQEQ::onSRATEChange() {
    setCoefficients();
    reset();
}

void TQEQ::reset() { band1L = low1L = band2L = low2L = band1R = low1R = band2R = low2R = 0.0f; }

// Clears the filter states but lets the gains go on gliding, unlike hardprepare().
int TQEQ::prepare() {
    reset();
    return 1;
}

void TQEQ::hardprepare() {
    gain0 = target0;
    gain1 = target1;
    gain2 = target2;
    reset();
}

void TQEQ::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    // The middle value 0.5 gives the neutral gains: 1.75 * 0.5 + 0.125 = 1 here and 3.5 * 0.5 +
    // 0.25 = 2 for the band.
    case 0: target0 = 1.75f * value + 0.125f; break;
    case 1: target1 = 3.5f * value + 0.25f; break;
    case 2: target2 = 1.75f * value + 0.125f; break;
    default: break;
    }
}

float TQEQ::stage(float x, float& band1, float& low1, float& band2, float& low2) const {
    // Both stages are recursive: the input carries 1e-10 against subnormal states.
    const float h1 = (x + tqeffect::kAntiDenormal) - low1 - 2.0f * band1;
    // The output uses the states from which h1 was formed; only then do low + 2 * band + h1 add up
    // to the input at neutral gains.
    const float oldBand1 = band1, oldLow1 = low1;
    band1 = band1 + h1 * coef1;
    low1 = low1 + band1 * coef1;
    const float s = oldLow1 * gain0 + oldBand1 * gain1 + h1 * gain2;
    // The second stage applies the same gains again, so they multiply: a constant input settles at
    // gain0 squared, 0.015625 for the lowest setting of 0.125.
    const float h2 = s - low2 - 2.0f * band2;
    const float oldBand2 = band2, oldLow2 = low2;
    band2 = band2 + h2 * coef2;
    low2 = low2 + band2 * coef2;
    return oldLow2 * gain0 + oldBand2 * gain1 + h2 * gain2;
}

void TQEQ::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        gain0 = target0 + (gain0 - target0) * glide0;
        gain1 = target1 + (gain1 - target1) * glide1;
        gain2 = target2 + (gain2 - target2) * glide2;
        const float eL = stage(left[i], band1L, low1L, band2L, low2L);
        const float eR = stage(right[i], band1R, low1R, band2R, low2R);
        // left[i] still holds the dry sample here, because stage() took it by value.
        left[i] = left[i] * dryGain + eL * wetGain;
        right[i] = right[i] * dryGain + eR * wetGain;
    }
}

void TQEQ::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        gain0 = target0 + (gain0 - target0) * glide0;
        gain1 = target1 + (gain1 - target1) * glide1;
        gain2 = target2 + (gain2 - target2) * glide2;
        left[i] = stage(left[i], band1L, low1L, band2L, low2L);
        right[i] = stage(right[i], band1R, low1R, band2R, low2R);
    }
}
