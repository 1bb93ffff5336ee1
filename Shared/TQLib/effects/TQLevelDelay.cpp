/*
 * Runs two cross-fed delay lines whose times and gains move in ramps. setParameter and setdrywet
 * only set targets or feedback gains, clock() turns the targets into per-sample steps, and
 * blockprocess adds those steps while it writes and reads the lines. onBPMChange sizes the lines
 * and must have succeeded before audio is processed, which state records. The regular clock is
 * essential, since a step keeps being added until the next tick recomputes it.
 */
#include "effects/TQLevelDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;
using tqeffect::softClip;

// Steps smaller than this count as arrived. Landing exactly on the target is what lets
// blockprocess compare the dry gain with 1.0f.
constexpr float kSnap = 1e-7f;

// The line linearly interpolated at write index - time. The time is held at the oldest sample:
// the longest setting (four beats and 64 samples) leaves the line one sample of room, and a ramp
// can end a fraction above it, where the neighbour would be the sample just written.
float readAt(const float* line, uint32_t w, float time, uint32_t n) {
    const float longest = (float)(n - 1);
    // Written as a negation so that a NaN time is also replaced by the longest one.
    if (!(time <= longest))
        time = longest;
    // Counts back from the write index and wraps once: index 10, time 25.5 and length 100 give
    // -15.5, then 84.5.
    float p = (float)w - time;
    if (p < 0.0f)
        p += (float)n;
    return tqeffect::lerpAt(line, p, n);
}

void snap(float& step, float& value, float target) {
    if (step > -kSnap && step < kSnap) {
        step = 0.0f;
        value = target;
    }
}

}  // namespace

TQLevelDelay::TQLevelDelay(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQEffect(effectId, 5, info, sync) {
    static_assert(kDivisorCount == tqeffect::kTempoDivisorCount);
    std::memcpy(divisors, tqeffect::kTempoDivisors, sizeof divisors);
    // Requests six beats although onBPMChange uses four plus 65 samples. At 22050 samples per beat
    // that is 132300 against 88265, which leaves room for slower tempos without a new allocation.
    const uint32_t n = (uint32_t)(info.samplesPerBeat * 6.0f);
    for (TQArray<float>* line : {&lineRight, &lineLeft})
        tqeffect::allocResetLine(*line, memoryManager, n);
    wetSmoothed = 0.0f;
    drySmoothed = 1.0f;
    setName("Tavodelay");
    defineParameter(0, "Time_Le", 0.0f);
    defineParameter(1, "diff", 0.2699f);
    defineParameter(2, "Feedbac", 0.1499f);
    defineParameter(3, "width", 0.7198f);
    defineParameter(4, "dry", 0.0f);
    onSRATEChange();
    for (unsigned i = 0; i < 5; ++i)
        setParameter(i, defaults[i]);
    registerWithTempoManager();
}

// Has to follow each change of time A's target or of the width offset, or the right line would
// keep its old distance from the left.
void TQLevelDelay::updateTimeB() { timeB.target = timeA.target + widthOffset; }

void TQLevelDelay::setParameter(unsigned index, float value) {
    if (index >= 5)
        return;
    value = clamp01(value);
    values[index] = value;
    lastValues[index] = value;
    switch (index) {
    case 0: {
        // The scale is reversed, so 0 picks the last divisor. Value 0.5 gives k = 8 and divisor
        // 2.666667, or 8268.75 samples at 22050 per beat. The complement is then 0.55, and a width
        // of 0.7198 adds 0.7198 x 64 x 0.55 = 25.3 samples on the right.
        const int k = (int)((1.0f - value) * 15.0f + 0.5f);
        divisor = divisors[k];
        timeA.target = sysInfo->samplesPerBeat / divisor;
        timeFactor = 0.9f * value;
        timeFactorComplement = 1.0f - timeFactor;
        widthOffset = lastValues[3] * 64.0f * timeFactorComplement;
        updateTimeB();
        break;
    }
    // At full settings the cross and feedback gains add up to 0.19 + 0.79 = 0.98, so the repeats
    // still fade.
    case 1: crossGain = value * 0.19f; break;
    case 2: feedbackGain = value * 0.79f; break;
    case 3:
        widthOffset = value * 64.0f * timeFactorComplement;
        updateTimeB();
        break;
    case 4: dryTarget = value; break;
    default: break;
    }
}

void TQLevelDelay::onBPMChange() {
    // The longest time is four beats plus 64 samples of width, and the extra sample makes that the
    // oldest readable position, n - 1.
    const uint32_t n = (uint32_t)(sysInfo->samplesPerBeat * 4.0f) + 65u;
    bool fits = true;
    for (TQArray<float>* line : {&lineRight, &lineLeft}) {
        if (line->capacity >= n)
            line->size = n;
        else if (!line->alloc(n))
            fits = false;
    }
    // One failed line disables both, because the audio loop uses a single length and write index
    // for the pair.
    lineLength = fits ? n : 0;
    state = fits ? 0 : 1;
    // A shorter line keeps the write index inside it.
    if (lineLength && writeIndex >= lineLength)
        writeIndex %= lineLength;
    setParameter(0, values[0]);
    setParameter(3, values[3]);
}

void TQLevelDelay::onSRATEChange() {
    onBPMChange();
    for (Time* t : {&timeA, &timeB}) {
        // Setting lastTarget as well keeps glide() from seeing a new target and starting a ramp.
        t->current = t->lastTarget = t->sample = t->target;
        t->sampleStep = 0.0f;
        t->glideStep = 0.0f;
        t->ticksLeft = 0.0f;
    }
}

void TQLevelDelay::setdrywet(float amount) { dryWetTarget = clamp01(amount); }

void TQLevelDelay::glide(Time& t) const {
    // A new target restarts the glide from wherever the time is now. With one control step per
    // millisecond, going from 1000 to 680 samples takes 32 ticks of 10 each. With no ticks
    // available the step is 0, and the countdown below lands on the target at once.
    if (t.target != t.lastTarget) {
        t.lastTarget = t.target;
        t.ticksLeft = sysInfo->controlStepsPerMs * 32.0f;
        t.glideStep = t.ticksLeft != 0.0f ? (t.current - t.target) / t.ticksLeft : 0.0f;
    }
    if (t.current != t.lastTarget) {
        t.current -= t.glideStep;
        t.ticksLeft -= 1.0f;
        if (!(t.ticksLeft > 0.0f)) {
            t.current = t.lastTarget;
            t.glideStep = 0.0f;
        }
    }
    // The distance is measured from the time the audio loop has actually reached, so rounding
    // errors are corrected at the next tick instead of adding up.
    t.sampleStep = (t.current - t.sample) * sysInfo->controlLengthInv;
    snap(t.sampleStep, t.sample, t.current);
}

void TQLevelDelay::clock() {
    glide(timeA);
    glide(timeB);
    const float k = sysInfo->controlLengthInv;
    wetStep = (dryWetTarget - wetSmoothed) * k;
    snap(wetStep, wetSmoothed, dryWetTarget);
    dryStep = (dryTarget - drySmoothed) * k;
    snap(dryStep, drySmoothed, dryTarget);
}

bool TQLevelDelay::needsClock() const { return true; }

void TQLevelDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    const uint32_t n = lineLength;
    float* L = lineLeft.data;
    float* R = lineRight.data;
    // Applies only when the wet gain is at 0 and not rising and the dry gain rests at exactly 1.
    // Zeroing the lines meanwhile keeps old echoes from returning when the wet amount is raised
    // later.
    if (!(wetSmoothed > 0.0f) && !(wetStep > 0.0f) && drySmoothed == 1.0f && dryStep == 0.0f) {
        for (int s = 0; s < frames; ++s) {
            L[writeIndex] = 0.0f;
            R[writeIndex] = 0.0f;
            if (++writeIndex >= n)
                writeIndex = 0;
        }
        return;
    }
    for (int s = 0; s < frames; ++s) {
        const float inL = left[s];
        const float inR = right[s];
        timeA.sample += timeA.sampleStep;
        wetSmoothed += wetStep;
        drySmoothed += dryStep;
        timeB.sample += timeB.sampleStep;
        // The right side goes first and uses the left output of the previous sample, while the
        // left side below already gets this sample's right output. Swapping the two would shift
        // the cross-feed by a sample.
        inputRight = inR + 1e-10f + feedbackGain * delayedRight + crossGain * delayedLeft;
        // Holds what enters the line within -1..1, whatever the feedback adds: an input of 1
        // becomes 0.75, and 2 or more becomes 1.
        clippedRight = softClip(inputRight);
        R[writeIndex] = clippedRight;
        delayedRight = readAt(R, writeIndex, timeB.sample, n);
        inputLeft = inL + 1e-10f + feedbackGain * delayedLeft + crossGain * delayedRight;
        clippedLeft = softClip(inputLeft);
        L[writeIndex] = clippedLeft;
        delayedLeft = readAt(L, writeIndex, timeA.sample, n);
        if (++writeIndex >= n)
            writeIndex = 0;
        left[s] = delayedLeft * wetSmoothed + inL * drySmoothed;
        right[s] = delayedRight * wetSmoothed + inR * drySmoothed;
    }
}

void TQLevelDelay::getParameterValueString(unsigned index, float, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", "todo");
}
