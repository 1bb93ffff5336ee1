/*
 * Filters stereo audio in place, one state-variable step per sample and channel, either mixed with
 * the dry signal or wet only. setParameter() turns each clamped value into coefficients, which
 * step() reads together with that channel's low, high and band states. Both block loops share
 * those states, so the filter carries on when a caller switches between them.
 */
#include "effects/TQ3StateFilter.h"

#include <algorithm>
#include <cstdio>

#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

}  // namespace

TQ3StateFilter::TQ3StateFilter(int effectId, TQSystemInfo& info) : TQEffect(effectId, 3, info, nullptr) {
    setName("SVF Filter");
    defineParameter(0, "Cutoff", 0.5f);
    defineParameter(1, "Resonance", 0.5f);
    defineParameter(2, "Filter type", 0.5f);
    for (double* field : {&highMix, &lowMix, &bandMix, &lowL, &highL, &bandL, &lowR, &highR, &bandR})
        registerResetMemory(field, sizeof(double));
}

TQ3StateFilter::~TQ3StateFilter() {
    // The same nine fields as in the constructor: a field registered there must be released here,
    // or its registration outlives it.
    for (double* field : {&highMix, &lowMix, &bandMix, &lowL, &highL, &bandL, &lowR, &highR, &bandR})
        unregisterResetMemory(field);
}

void TQ3StateFilter::reset() {
    lowL = highL = bandL = lowR = highR = bandR = 0.0;
    freq = damping = 0.0;
    highMix = lowMix = bandMix = 0.0;
    cutoffMode = 0;
}

void TQ3StateFilter::setAttribute(int attributeId, int value) {
    if (attributeId == 0)
        cutoffMode = value;
}

void TQ3StateFilter::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: {
        // c runs from 0.008 to 0.988, so freq never reaches 0 or 1; a value of 0.5 gives c = 0.498
        // and freq of about 0.248.
        const float c = 0.98f * value + 0.008f;
        if (cutoffMode != 2) {
            freq = (double)c * (double)c;
        } else {
            const float m = 127.0f * c + 36.0f;
            // k is the table entry below m and the rest interpolates along its delta: a value of
            // 0.5 gives m = 99.246, so entry 99 plus 0.246 of its delta.
            const int k = std::clamp((int)m, 0, TQSystemInfo::kNoteFrequencyCount - 1);
            const TQValueDelta& note = sysInfo->noteFrequencies[k];
            freq = (double)((note.value + (m - (float)k) * note.delta) / sysInfo->sampleRate);
        }
        break;
    }
    case 1: damping = 1.0 - (double)std::max(value, 0.01f); break;
    case 2: {
        // Neighbouring types overlap: 0.375 gives low 0.25, band 0.5 and high 0.
        const double v = value;
        highMix = std::max(2.0 * v - 1.0, 0.0);
        lowMix = std::max(1.0 - 2.0 * v, 0.0);
        bandMix = std::max(v <= 0.5 ? 4.0 * v - 1.0 : 3.0 - 4.0 * v, 0.0);
        break;
    }
    default: break;
    }
}

void TQ3StateFilter::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        // The tiny offset keeps the recursive states out of the subnormal range in silence.
        const float eL = (float)step((double)left[i] + 1e-10, lowL, highL, bandL);
        const float eR = (float)step((double)right[i] + 1e-10, lowR, highR, bandR);
        left[i] = left[i] * dryGain + eL * wetGain;
        right[i] = right[i] * dryGain + eR * wetGain;
    }
}

void TQ3StateFilter::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = (float)step((double)left[i] + 1e-10, lowL, highL, bandL);
        right[i] = (float)step((double)right[i] + 1e-10, lowR, highR, bandR);
    }
}

void TQ3StateFilter::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    if (index < 2) {
        std::snprintf(out, capacity, "%3.2f", (double)(100.0f * value));
        return;
    }
    static const char* const kTypes[] = {"LOW", "BAND", "HIGH"};
    // Rounds to the nearest type: LOW below 0.25, BAND from there, HIGH from 0.75.
    const int k = (int)(2.0f * value + 0.5f);
    if (k >= 0 && k <= 2)
        std::snprintf(out, capacity, "%s", kTypes[k]);
}
