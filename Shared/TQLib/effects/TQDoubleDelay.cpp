/*
 * Runs a stereo delay with feedback out of two circular lines that share one write index and one
 * length. setParameter() turns stored values into targets, clock() moves the current times towards
 * them and derives per-sample steps, and blockprocess() adds those steps while it writes, reads
 * and mixes. clock() therefore has to run before the block it prepares. A rate change resizes and
 * clears the lines, then sends the times again, because targets are counted in samples.
 */
#include "effects/TQDoubleDelay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

// A ramp step smaller than this makes clock() copy the target, so the value lands exactly.
constexpr float kSnap = 1e-10f;

// 3/128 beat to four beats.

// The line read `distance` samples behind the write index w (the sample just written is at
// distance 0), linear between the two neighbouring samples.
template <typename T>
float readBehind(const float* line, uint32_t w, T distance, uint32_t n) {
    // The fraction f weighs the older neighbour a, the rest the newer one b. With w = 2, distance
    // 3.25 and n = 10, b is -1 and wraps to 9, a is 8, and the result is 0.25 * line[8] + 0.75 *
    // line[9].
    const long long whole = (long long)distance;
    const float f = (float)(distance - (T)whole);
    long long b = ((long long)w - whole) % (long long)n;
    if (b < 0)
        b += n;
    const uint32_t a = b == 0 ? n - 1 : (uint32_t)b - 1;
    return line[a] * f + line[b] * (1.0f - f);
}

}  // namespace

TQDoubleDelay::TQDoubleDelay(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQEffect(effectId, 5, info, sync) {
    static_assert(kDivisorCount == tqeffect::kTempoDivisorCount);
    // Has to precede onSRATEChange(), which reaches timeOf() and its divisors through
    // setParameter().
    std::memcpy(divisors, tqeffect::kTempoDivisors, sizeof divisors);
    for (TQArray<float>* line : {&lineLeft, &lineRight})
        tqeffect::allocResetLine(*line, memoryManager, (unsigned long)kLineAt44k);
    onSRATEChange();
    setName("Doubledelay");
    defineParameter(0, "Time_Left", 0.7697f);
    defineParameter(1, "Time_Right", 0.6498f);
    defineParameter(2, "Diff", 1.0f);
    defineParameter(3, "Feedback", 0.64f);
    defineParameter(4, "Width", 1.0f);
    // defineParameter() stores only names and defaults; this makes the defaults current, once
    // clampTime() has a line length to work with.
    for (unsigned i = 0; i < 5; ++i)
        setParameter(i, defaults[i]);
    registerWithTempoManager();
}

float TQDoubleDelay::timeOf(float value) const {
    // Rounds to the nearest of 16 reversed steps: 0.7697 gives (int)(3.4545 + 0.5) = 3. The value
    // must already lie in 0..1, or k leaves the table.
    const int k = (int)((1.0f - value) * 15.0f + 0.5f);
    return sysInfo->samplesPerBeat / divisors[k];
}

// A time reaches at most N - 2 samples, so that both samples it reads lie inside the line.
float TQDoubleDelay::clampTime(float samples) const {
    const float longest = lineLength >= 2 ? (float)(lineLength - 2) : 0.0f;
    return samples > longest ? longest : samples;
}

void TQDoubleDelay::setParameter(unsigned index, float value) {
    if (index >= 5)
        return;
    value = clamp01(value);
    values[index] = value;
    lastValues[index] = value;
    switch (index) {
    case 0: targetA = clampTime(timeOf(value)); break;
    case 1:
        // baseB is kept without offset or limit, so a later Width change can start from the true
        // division.
        baseB = timeOf(value);
        targetB = clampTime(baseB + widthOffset);
        break;
    case 2: diffValue = value * 0.25f; break;
    case 3: feedbackGain = value * 0.8f; break;
    case 4:
        widthOffset = value * 32.0f;
        targetB = clampTime(baseB + widthOffset);
        break;
    default: break;
    }
}

void TQDoubleDelay::onBPMChange() {
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void TQDoubleDelay::onSRATEChange() {
    const uint32_t n = (uint32_t)(sysInfo->rateRatio * kLineAt44k);
    for (TQArray<float>* line : {&lineLeft, &lineRight}) {
        if (line->capacity < n)
            line->alloc(n);  // a failed allocation keeps the line it had
        else
            line->size = n;
        if (line->data)
            std::memset(line->data, 0, (size_t)line->capacity * sizeof(float));
    }
    // One index serves both lines, so the shorter capacity limits the length if an allocation
    // failed.
    const unsigned long long held = lineLeft.capacity < lineRight.capacity ? lineLeft.capacity : lineRight.capacity;
    lineLength = held < n ? (uint32_t)held : n;
    if (writeIndex >= lineLength)
        writeIndex = 0;
    delayedLeft = delayedRight = 0.0f;
    // Samples per beat follow the rate.
    onBPMChange();
}

void TQDoubleDelay::setdrywet(float amount) { dryWetTarget = clamp01(amount); }

void TQDoubleDelay::glide(float target, float& current, float& step, float& lastTarget, float& ticksLeft) const {
    if (target != lastTarget) {
        lastTarget = target;
        // The count may be fractional or, under bruteForceReset(), negative. The test below lands
        // on the target at the first tick that leaves nothing above 0: 2.5 ticks end on the third,
        // a negative count on the first.
        ticksLeft = sysInfo->controlStepsPerMs * 32.0f;
        step = ticksLeft != 0.0f ? (current - target) / ticksLeft : 0.0f;
    }
    if (current != lastTarget) {
        current -= step;
        ticksLeft -= 1.0f;
        if (!(ticksLeft > 0.0f)) {
            current = lastTarget;
            step = 0.0f;
        }
    }
}

void TQDoubleDelay::clock() {
    const float k = sysInfo->controlLengthInv;
    // Spreads the remaining distance over one control interval; a factor of 0 gives step 0 and so
    // an immediate landing.
    dryWetStep = (dryWetTarget - dryWetSmoothed) * k;
    if (dryWetStep > -kSnap && dryWetStep < kSnap) {
        dryWetStep = 0.0f;
        dryWetSmoothed = dryWetTarget;
    }
    glide(targetA, currentA, glideStepA, lastTargetA, ticksLeftA);
    sampleStepA = (currentA - sampleA) * k;
    if (sampleStepA > -kSnap && sampleStepA < kSnap) {
        sampleStepA = 0.0f;
        sampleA = currentA;
    }
    glide(targetB, currentB, glideStepB, lastTargetB, ticksLeftB);
    sampleStepB = ((double)currentB - sampleB) * (double)k;
    if (sampleStepB > -(double)kSnap && sampleStepB < (double)kSnap) {
        sampleStepB = 0.0;
        sampleB = currentB;
    }
}

bool TQDoubleDelay::needsClock() const { return true; }

void TQDoubleDelay::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    const uint32_t n = lineLength;
    if (frames < 1 || n < 2)
        return;
    float* L = lineLeft.data;
    float* R = lineRight.data;
    // This exact comparison relies on clock() snapping the amount to 0.
    if (dryWetSmoothed == 0.0f && dryWetStep == 0.0f) {
        for (int s = 0; s < frames; ++s) {
            L[writeIndex] = 0.0f;
            R[writeIndex] = 0.0f;
            if (++writeIndex >= n)
                writeIndex = 0;
        }
        delayedLeft = delayedRight = 0.0f;
        return;
    }
    // The lines fade in from a silent start and out toward a target of 0 over one interval.
    const float k = sysInfo->controlLengthInv;
    // g scales only what enters the lines. With k = 1/64 a fade-in reaches 0.5 after 32 samples.
    float g = 1.0f;
    float change = 0.0f;
    if (dryWetSmoothed != 0.0f) {
        if (dryWetTarget == 0.0f)
            change = -k;
    } else {
        g = 0.0f;
        change = k;
    }
    for (int s = 0; s < frames; ++s) {
        // The feedback is the previous sample's read, at a gain of at most 0.8, so echoes decay;
        // the small offset keeps them out of the subnormal range.
        const float inL = left[s] + 1e-10f + feedbackGain * delayedLeft;
        const float inR = right[s] + 1e-10f + feedbackGain * delayedRight;
        sampleB += sampleStepB;
        g += change;
        g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
        L[writeIndex] = inL * g;
        // Reading follows writing, so distance 0 returns the sample just stored.
        delayedLeft = readBehind(L, writeIndex, sampleB, n);
        sampleA += sampleStepA;
        R[writeIndex] = inR * g;
        delayedRight = readBehind(R, writeIndex, sampleA, n);
        if (++writeIndex >= n)
            writeIndex = 0;
        dryWetSmoothed += dryWetStep;
        const float scaled = 0.9999f * dryWetSmoothed;
        // Only the fractional part is used. The factor 0.9999 keeps a full amount at 0.9999; a
        // plain 1 would wrap to 0 and sound fully dry.
        const float mix = scaled - std::trunc(scaled);
        left[s] = left[s] + (delayedLeft - left[s]) * mix;
        right[s] = right[s] + (delayedRight - right[s]) * mix;
    }
}

void TQDoubleDelay::getParameterValueString(unsigned index, float, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", "todo");
}
