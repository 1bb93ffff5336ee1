/*
 * Implements two stereo degradation effects on one filter-and-clip tone chain. Lofi works sample
 * by sample: both of its block routines add noise and then call degrade(), so they share one hold
 * counter, one pair of held samples and one set of filter states. The bit crusher instead runs a
 * phase counter and takes a new held sample when the counter's whole part changes. setParameter()
 * turns 0..1 values into the working fields that the audio loops read. In the crusher, clock()
 * also has to run between blocks, because it alone sets the ramp steps.
 */
#include "effects/TQLofi.h"

#include <cmath>
#include <cstdio>

#include "effects/TQEffectMath.h"
#include "foundation/TQLIB.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

// The f suffix matters: the value is rounded to single precision before it is widened, so dropping
// it shifts the coefficient slightly.
constexpr double kHighPassFreq = (double)0.011859f;
constexpr double kLowPassFreq = (double)0.38f;

// Rounds towards zero, so quiet samples of either sign fall to 0: with step 0.5, 0.7 gives 0.5,
// -0.7 gives -0.5 and 0.4 gives 0. The step must not be 0, since it is the divisor.
float truncateTo(float x, float step) { return std::trunc(x / step) * step; }

void setTone(TQBsmallfilter* highL, TQBsmallfilter* highR, TQBsmallfilter* lowL, TQBsmallfilter* lowR) {
    for (TQBsmallfilter* f : {highL, highR, lowL, lowR})
        f->clear();
    highL->freq = highR->freq = kHighPassFreq;
    lowL->freq = lowR->freq = kLowPassFreq;
}

}  // namespace

float tqlofi::shape(float h) {
    if (std::fabs(h) <= 2.5f)
        return h * (1.0f - std::fabs(h) / 8.0f);
    return h > 0.0f ? 2.5f : -2.5f;
}

// ---------------------------------------------------------------------------------------------
// TQLofi

TQLofi::TQLofi(int effectId, TQSystemInfo& info)
    : TQEffect(effectId, 4, info, nullptr), highPassL(new TQBsmallfilter(info, 1.0, &TQBsmallfilter::high)),
      highPassR(new TQBsmallfilter(info, 1.0, &TQBsmallfilter::high)),
      lowPassL(new TQBsmallfilter(info, 1.0, &TQBsmallfilter::low)),
      lowPassR(new TQBsmallfilter(info, 1.0, &TQBsmallfilter::low)), wetNoiseState(info.randomSeed) {
    setName("Lofi");
    defineParameter(0, "Bit", 0.5f);
    defineParameter(1, "SampleRate", 0.5f);
    defineParameter(2, "Noise", 0.5f);
    defineParameter(3, "Distortion", 0.5f);
    reset();
}

TQLofi::~TQLofi() {
    delete highPassL;
    delete highPassR;
    delete lowPassL;
    delete lowPassR;
}

// Puts the derived fields at fixed starting values without reading or changing values[], so they
// follow the parameters again only once those are sent. The generator of blockprocessWet() is not
// restarted here.
void TQLofi::reset() {
    heldL = heldR = 0.0f;
    holdCount = 0;
    holdLength = 0;
    quantStep = 1.0f;
    noiseAmount = 0.0f;
    distAmount = 0.5f;
    setTone(highPassL, highPassR, lowPassL, lowPassR);
}

void TQLofi::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: quantStep = 0.35f * value; break;
    // At 0.5 a sample is held for 40 frames; below 0.0125 the length is 0. A hold already running
    // finishes its old count first.
    case 1: holdLength = (int)(80.0f * value); break;
    case 2: noiseAmount = value * value; break;
    case 3: distAmount = value; break;
    default: break;
    }
}

// Both channels share one counter, so they are held in step. With holdLength 3 the count runs 3,
// 2, 1, 0: one capture, two repeats, then a new capture. Lengths 0 and 1 both capture each frame,
// because the count is then 0 or -1 on the next call.
void TQLofi::degrade(float& l, float& r) {
    if (holdCount > 0) {
        l = heldL;
        r = heldR;
    } else {
        // Held before truncation, so a new quantStep already applies to the repeats of a running
        // hold.
        heldL = l;
        heldR = r;
        holdCount = holdLength;
    }
    --holdCount;
    if (quantStep > 0.0f) {
        l = truncateTo(l, quantStep);
        r = truncateTo(r, quantStep);
    }
    // A linear blend between the truncated sample and a tenth of its toned copy. The chain runs
    // even when distAmount is 0, which keeps the filter states following the signal.
    l += (0.1f * (float)tqlofi::chain(*highPassL, *lowPassL, l) - l) * distAmount;
    r += (0.1f * (float)tqlofi::chain(*highPassR, *lowPassR, r) - r) * distAmount;
}

void TQLofi::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (wetGain == 0.0f || frames < 1)
        return;
    // The loop works on a local copy, so the shared atomic is touched twice per block instead of
    // once per frame. Relaxed order is enough because the seed publishes no other data.
    int32_t seed = TQLIB::randStart.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        const float dL = left[i] + 1e-10f;
        const float dR = right[i] + 1e-10f;
        seed = TQLIB::randStep(seed);
        const float r = (float)seed * 0x1p-31f;
        // The left channel moves towards r, the right towards 1 - r.
        float l = dL + (r - dL) * noiseAmount;
        // With noiseAmount 0.25, both inputs 0.5 and r = 0.25, the left becomes 0.5 - 0.25 x 0.25
        // = 0.4375 and the right 0.5 + 0.25 x 0.25 = 0.5625.
        float rr = dR + (1.0f - right[i] - r) * noiseAmount;
        degrade(l, rr);
        left[i] = dL * dryGain + wetGain * l;
        right[i] = dR * dryGain + wetGain * rr;
    }
    TQLIB::randStart.store(seed, std::memory_order_relaxed);
}

// Writes the degraded signal alone, without looking at the wet or dry gain; the mix is left to the
// caller.
void TQLofi::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    for (int i = 0; i < frames; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        wetNoiseState = wetNoiseState * 1664525u + 1013904223u;
        // With r = q - 1, the right target 1 - r equals 2 - q, so the targets match those of
        // blockprocess().
        const float q = (float)(wetNoiseState >> 1) * 0x1p-30f;  // 0..2
        // Towards q - 1 on the left and 2 - q on the right.
        float l = left[i] + 1e-10f + (q - 1.0f - left[i]) * noiseAmount;
        float r = right[i] + 1e-10f + (2.0f - q - right[i]) * noiseAmount;
        degrade(l, r);
        left[i] = l;
        right[i] = r;
    }
}

void TQLofi::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    switch (index) {
    case 0: std::snprintf(out, capacity, "%3d", (int)(32.0f * value)); break;
    case 1:
    case 2: std::snprintf(out, capacity, "%3.2f", (double)(100.0f * value)); break;
    default: break;  // Distortion has no text
    }
}

// ---------------------------------------------------------------------------------------------
// TQBitCrushTavo2

TQBitCrushTavo2::TQBitCrushTavo2(int effectId, TQSystemInfo& info) : TQEffect(effectId, 3, info, nullptr) {
    values[1] = 0.22f;
    highPassL = new TQBsmallfilter(info, 1.0, &TQBsmallfilter::high);
    highPassR = new TQBsmallfilter(info, 1.0, &TQBsmallfilter::high);
    lowPassL = new TQBsmallfilter(info, 1.0, &TQBsmallfilter::low);
    lowPassR = new TQBsmallfilter(info, 1.0, &TQBsmallfilter::low);
    reset();
    // rateInverse has to be set before setParameter(1, ...) multiplies it into phaseStep;
    // otherwise the phase would stand still.
    onSRATEChange();
    setName("bitchcrush_c");
    defineParameter(0, "bit", 0.5f);
    defineParameter(1, "srate", 0.5f);
    defineParameter(2, "dist", 0.5f);
    setParameter(0, 0.0f);
    setParameter(1, 0.22f);
    setParameter(2, 0.22f);
    setdrywet(0.0f);
    curWet = wetStep = curDist = distStep = 0.0f;
    registerWithTempoManager();
}

TQBitCrushTavo2::~TQBitCrushTavo2() {
    delete highPassL;
    delete highPassR;
    delete lowPassL;
    delete lowPassR;
}

// Only the filters restart; held samples, phase and ramps carry on.
void TQBitCrushTavo2::reset() { setTone(highPassL, highPassR, lowPassL, lowPassR); }

void TQBitCrushTavo2::onSRATEChange() { rateInverse = 44100.0f / sysInfo->sampleRate; }

void TQBitCrushTavo2::setdrywet(float amount) { wetGain = clamp01(amount); }

void TQBitCrushTavo2::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0:
        // The floor keeps the divisor in truncateTo() above 0 when the parameter is 0.
        quantStep = std::fmin(std::fmax(value / 8.0f, 1e-6f), 1.0f);
        // Starts from the untruncated samples, so repeated changes do not pile up rounding and a
        // finer step brings detail back.
        heldL = truncateTo(heldPreL, quantStep);
        heldR = truncateTo(heldPreR, quantStep);
        break;
    case 1: {
        // The floor gives at least one step of 1/80, so sampling never stops. For 0.22, 80 x 0.22
        // = 17.6 truncates to 17, and 17 x 0.0125 = 0.2125.
        const float s = std::fmax(value, 0.0125f);
        rateSteps = std::trunc(80.0f * s) * 0.0125f;
        phaseStep = rateSteps * rateInverse;
        break;
    }
    case 2: distTarget = value; break;
    default: break;
    }
}

// Recomputes each step from the value actually reached, which corrects rounding left by the last
// interval. blockprocess() does not clamp the ramps, so without regular calls they would run past
// their targets. Snapping tiny steps to 0 is what lets a faded-out effect come to rest.
void TQBitCrushTavo2::clock() {
    const float r = sysInfo->controlLengthInv;
    wetStep = (wetGain - curWet) * r;
    if (wetStep > -1e-7f && wetStep < 1e-7f) {
        wetStep = 0.0f;
        curWet = wetGain;
    }
    distStep = (distTarget - curDist) * r;
    if (distStep > -1e-7f && distStep < 1e-7f) {
        distStep = 0.0f;
        curDist = distTarget;
    }
}

void TQBitCrushTavo2::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if ((wetGain == 0.0f && wetStep == 0.0f) || frames < 1)
        return;
    for (int i = 0; i < frames; ++i) {
        curWet += wetStep;
        curDist += distStep;
        const float tL = (float)tqlofi::chain(*highPassL, *lowPassL, left[i]);
        const float tR = (float)tqlofi::chain(*highPassR, *lowPassR, right[i]);
        phase += phaseStep;
        if (phase >= 44100.0f)
            phase = 0.0f;
        // A new sample is due when the whole part changes. At phaseStep 0.2125 the phases 0.2125,
        // 0.425, 0.6375 and 0.85 give k = 1 and 1.0625 gives 2. lastStep starts at 0, so the first
        // frame samples at once.
        const int k = (int)(phase + 1.0f);
        if (k != lastStep) {
            lastStep = k;
            heldPreL = tL * 0.1f * curDist + left[i] * (1.0f - curDist);
            heldPreR = tR * 0.1f * curDist + right[i] * (1.0f - curDist);
            heldL = truncateTo(heldPreL, quantStep);
            heldR = truncateTo(heldPreR, quantStep);
        }
        left[i] = curWet * heldL + left[i] * (1.0f - curWet);
        right[i] = curWet * heldR + right[i] * (1.0f - curWet);
    }
}
