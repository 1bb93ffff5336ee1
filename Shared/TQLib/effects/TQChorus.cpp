/*
 * Delays two channels through rings whose read point an LFO moves. setParameter turns the stored
 * values into step, depth, width and kernel; run reads these and carries phase and writeIndex from
 * one block to the next. blockprocess chooses the ramps for mix and ring input before it calls
 * run, while blockprocessWet calls run without them. A change of LFO shape starts from the phase
 * that run left.
 */
#include "effects/TQChorus.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "effects/TQFlanger.h"
#include "effects/TQShapes.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kThreeHalfPi = 4.71238898f;
constexpr float kTwoPi = 6.28318531f;
// Masking wraps an index only because the ring length is a power of two: 600 & 511 is 88.
constexpr int kMask = TQChorus::kRingLength - 1;

// The negated test also sends a value that is not a number to -1, so that asin in setlfostyle
// stays within its domain.
float clampUnit(float v) {
    if (!(v >= -1.0f))
        return -1.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

TQChorus::TQChorus(int effectId, TQSystemInfo& info) : TQEffect(effectId, 4, info, nullptr), kernel(tqbsine) {
    setName("Chorus");
    const char* const names[4] = {"Rate", "Depth", "Lfo Type", "Width"};
    for (unsigned i = 0; i < 4; ++i) {
        defineParameter(i, names[i], 0.5f);
        values[i] = 0.0f;
    }
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    rateFactor = kTwoPi / (sysInfo->controlLength * sysInfo->sampleRate);
    registerResetMemory(ringLeft, sizeof ringLeft);
    registerResetMemory(ringRight, sizeof ringRight);
    registerWithTempoManager();
}

TQChorus::~TQChorus() {
    unregisterResetMemory(ringLeft);
    unregisterResetMemory(ringRight);
}

void TQChorus::onSRATEChange() {
    rateFactor = kTwoPi / (sysInfo->controlLength * sysInfo->sampleRate);
    setrate(values[0]);
}

void TQChorus::onBPMChange() { setrate(values[0]); }

void TQChorus::setrate(float value) {
    value = clamp01(value);
    if (sync == 1) {
        const double period = TQFlanger::tempoStepPeriod(*sysInfo, TQFlanger::tempoStep(value));
        // The period counts samples per LFO turn; a period of 0 or less stops the LFO instead of
        // dividing by it.
        step = period > 0.0 ? (float)(2.0 * 3.141592653589793 / period) : 0.0f;
    } else {
        // The control length cancels against the one in rateFactor, leaving 40 v^3 x 2 pi / sample
        // rate. A value of 0.5 gives 5 Hz, about 0.000712 radians per sample at 44.1 kHz.
        step = 10.0f * sysInfo->controlLength * 4.0f * value * value * value * rateFactor;
    }
}

// Each boundary belongs to the lower shape: 0.25 is still the sine, 0.5 the triangle, 0.75 the
// first cubic.
TQChorus::Kernel TQChorus::kernelFor(float value) {
    if (!(value > 0.25f))
        return tqbsine;
    if (value <= 0.5f)
        return tqbtri;
    if (value <= 0.75f)
        return tqbcubic;
    return tqbcubic2;
}

void TQChorus::setlfostyle(float value) {
    // The old kernel's output has to be taken before kernel is replaced, since the new phase is
    // solved from it.
    const float y = clampUnit(kernel(phase));
    const Kernel next = kernelFor(value);
    if (next == kernel)
        return;
    kernel = next;
    // The factor lies just under 2 / pi, so a phase of exactly 2 pi, which run permits, gives
    // 3.99999 and still falls into quarter 3.
    const int quarter = (int)(phase * 0.63661814f);
    if (next == tqbcubic2) {
        // Solves y = 2 c^3 - 1 for c. Quarters 0 and 3 are the rising half, the others are
        // mirrored around pi, and the result is moved back a quarter turn. For y = 1, c is 1, p is
        // pi and the phase becomes pi / 2.
        const float c = std::cbrt(0.5f * y + 0.5f);
        const float p = quarter == 0 || quarter == 3 ? c * kPi : kTwoPi - c * kPi;
        phase = p - kHalfPi < 0.0f ? p + kThreeHalfPi : p - kHalfPi;
        return;
    }
    // quarter indexes the four-entry tables below, so a phase outside one turn is left as it is.
    if (quarter < 0 || quarter > 3)
        return;
    if (next == tqbsine) {
        const float a = std::asin(y);
        // asin answers only within -pi/2..pi/2; the quarter selects the solution with the old
        // slope. For y = 0.5 the rising quarter 0 gives 0.524, the falling quarter 1 gives 2.618.
        const float turns[4] = {a, kPi - a, kPi + std::fabs(a), kTwoPi + a};
        phase = turns[quarter];
        return;
    }
    // Triangle and cubic: the triangle's phase for y, or for the cube root of y.
    const float u = next == tqbcubic ? std::cbrt(y) : y;
    // A triangle at y = 0.5 and a cubic at y = 0.125 both have u = 0.5, which in quarter 1 gives
    // 2.356.
    const float turns[4] = {u * kHalfPi, kPi - u * kHalfPi, kPi + std::fabs(u) * kHalfPi,
                            kTwoPi - std::fabs(u) * kHalfPi};
    phase = turns[quarter];
}

void TQChorus::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: setrate(value); break;
    case 1: depth = value; break;
    case 2: setlfostyle(value); break;
    case 3: width = value; break;
    default: break;
    }
}

void TQChorus::setAttribute(int attribute, int value) {
    if (attribute == 0)
        sync = value;
}

// previousWet and kernel are kept, so the next blockprocess still glides from the last gain and
// the shape survives.
void TQChorus::reset() {
    writeIndex = 0;
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    phase = step = depth = width = 0.0f;
}

void TQChorus::clock() {}

// Unlike reset, this drops only the delayed audio; phase, rate, depth and width carry on.
int TQChorus::prepare() {
    writeIndex = 0;
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    return 1;
}

// Faded: the ring input scaled by a moving gain and the output crossfaded with a moving mix;
// otherwise the delayed signal alone.
template <bool Faded>
void TQChorus::run(float* left, float* right, int frames, float mix, float mixStep, float inputGain, float inputStep) {
    // With kernel values in -1..1 the read offset runs from 0.1 to 1.9 times size. At full depth
    // that is 25.6 to 486.4 samples, which stays inside the ring.
    const float size = 256.0f * depth;
    const float offset = width * kPi;
    int w = writeIndex;
    for (int k = 0; k < frames; ++k) {
        const float inL = left[k];
        const float inR = right[k];
        if constexpr (Faded) {
            // The gain moves before it is used, so the last sample of a control interval gets the
            // full target value.
            inputGain += inputStep;
            ringLeft[w] = inL * inputGain;
            ringRight[w] = inR * inputGain;
        } else {
            ringLeft[w] = inL;
            ringRight[w] = inR;
        }
        // Advancing before the read makes offset 0 the oldest sample. An offset of 100.25 blends
        // offsets 100 and 101 as 3 to 1, a delay of 410.75 samples.
        w = (w + 1) & kMask;
        phase += step;
        while (phase > kTwoPi)
            phase -= kTwoPi;
        float phaseR = offset + phase;
        while (phaseR > kTwoPi)
            phaseR -= kTwoPi;
        const float dL = (kernel(phase) * 0.9f + 1.0f) * size;
        const float dR = (kernel(phaseR) * 0.9f + 1.0f) * size;
        // The whole part is taken before adding the write index: (int)(d + w) in float can round
        // up past a d just below a whole number while its fraction stays near 1.
        const int wholeL = (int)dL;
        const int wholeR = (int)dR;
        const int iL = wholeL + w;
        const int iR = wholeR + w;
        const float fL = dL - (float)wholeL;
        const float fR = dR - (float)wholeR;
        const float aL = ringLeft[iL & kMask];
        const float aR = ringRight[iR & kMask];
        const float outL = aL + (ringLeft[(iL + 1) & kMask] - aL) * fL;
        const float outR = aR + (ringRight[(iR + 1) & kMask] - aR) * fR;
        if constexpr (Faded) {
            mix += mixStep;
            left[k] = inL * (1.0f - mix) + outL * mix;
            right[k] = inR * (1.0f - mix) + outR * mix;
        } else {
            left[k] = outL;
            right[k] = outR;
        }
    }
    writeIndex = w;
}

// previousWet is not touched here, so a later blockprocess glides from the gain its own last block
// ended with.
void TQChorus::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames >= 1)
        run<false>(left, right, frames, 0.0f, 0.0f, 1.0f, 0.0f);
}

void TQChorus::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1)
        return;
    const float inv = sysInfo->controlLengthInv;
    const float target = wetGain;
    const float from = previousWet;
    // The ramp is laid out for one control interval: from 0 to 0.5 over 64 samples it is 0.0078125
    // per sample.
    float mixStep = (target - from) * inv;
    float mix = from;
    if (mixStep > -1e-10f && mixStep < 1e-10f) {
        mixStep = 0.0f;
        mix = target;
    }
    previousWet = target;
    // Fully dry: the input passes unchanged and zeros replace the ring's old audio, so that none
    // of it returns when the effect is turned up. The LFO stands still meanwhile.
    if (target == 0.0f && mixStep == 0.0f) {
        int w = writeIndex;
        for (int k = 0; k < frames; ++k) {
            ringLeft[w] = 0.0f;
            ringRight[w] = 0.0f;
            w = (w + 1) & kMask;
        }
        writeIndex = w;
        return;
    }
    float inputGain = 1.0f, inputStep = 0.0f;
    // Coming from dry, the ring input rises from 0 to 1, which joins the zeros written by dry
    // blocks without a step. Going to dry, it falls to 0 in the same way; mixStep cannot be 0 in
    // that branch, as that case has returned above.
    if (mix == 0.0f && mixStep != 0.0f) {
        inputGain = 0.0f;
        inputStep = inv;
    } else if (target == 0.0f) {
        inputStep = -inv;
    }
    run<true>(left, right, frames, mix, mixStep, inputGain, inputStep);
}

void TQChorus::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = clamp01(value);
    switch (index) {
    case 0:
        if (sync == 1)
            std::snprintf(out, capacity, "%s", TQFlanger::tempoStepLabel(TQFlanger::tempoStep(value)));
        else
            std::snprintf(out, capacity, "%3.2f", value * 100.0f);
        break;
    case 1: std::snprintf(out, capacity, "%3.2f", value * 100.0f); break;
    case 2: {
        // Uses the same mapping as setlfostyle, so the text and the sounding shape cannot
        // disagree.
        const Kernel k = kernelFor(value);
        std::snprintf(out, capacity, "%s",
                      k == tqbsine    ? "SINE"
                      : k == tqbtri   ? "TRI"
                      : k == tqbcubic ? "CUBIC"
                                      : "CUBIC2");
        break;
    }
    // Width in degrees of phase offset: 0.5 shows as 90.
    case 3: std::snprintf(out, capacity, "%f", value * 180.0f); break;
    default: break;
    }
}
