/*
 * Runs a feedback comb in which smoothing happens in two stages: clock() moves the delay toward
 * its target tick by tick, then sets per-sample steps that blockprocess() adds while it reads,
 * limits and writes back. The feedback gain has only the per-sample stage. The ramps land on
 * target when each clock() is followed by exactly one control interval of samples. Both channels
 * share one write index, delay and gain, so the two lines must stay equally long. As the feedback
 * is negative, the resonances lie at odd multiples of half the set frequency: 50, 150 and 250 Hz
 * for 100 Hz.
 */
#include "effects/TQCombFilterKez.h"
#include "effects/TQEffectMath.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr float kKnee = 0.501187f;       // -6 dB
constexpr float kKneeWidth = 0.997626f;  // where the slope reaches 0.2512
constexpr float kSnap = 1e-7f;

}  // namespace

TQCombFilterKez::TQCombFilterKez() {
    // Plain arrays, not in any reset list.
    if (!lineLeft.alloc(lineLength) || !lineRight.alloc(lineLength))
        throw std::bad_alloc();
}

// The slope falls smoothly from 1 at the knee to 0.2512 at kKneeWidth above it and then stays
// there. An input of 1.0 gives e = 0.498813 and comes out near 0.907. NaN fails the comparison and
// is returned as it is.
float TQCombFilterKez::limit(float y) {
    const float a = std::fabs(y);
    if (!(a > kKnee))
        return y;
    const float e = a - kKnee;
    const float c = e < kKneeWidth ? e : kKneeWidth;
    const float r = kKnee + 0.2512f * e + 0.7488f * c * (1.0f - 0.5011898f * c);
    return y < 0.0f ? -r : r;
}

void TQCombFilterKez::setSampleRate(float rate, float controlInterval) {
    if (!(rate > 0.0f) || !(controlInterval >= 1.0f))
        return;
    sampleRate = rate;
    glideLength = rate * 0.022f / controlInterval;
    rampFactor = 1.0f / controlInterval;
}

bool TQCombFilterKez::growLines(uint32_t length) {
    // Both lines or neither, so that they keep one length.
    if (lineLeft.capacity < length || lineRight.capacity < length) {
        // The old lines stay in use until both allocations have succeeded. The stored audio is not
        // copied across.
        TQArray<float> left, right;
        if (!left.alloc(length) || !right.alloc(length))
            return false;
        std::swap(lineLeft.data, left.data);
        std::swap(lineLeft.capacity, left.capacity);
        std::swap(lineRight.data, right.data);
        std::swap(lineRight.capacity, right.capacity);
    }
    lineLeft.size = lineRight.size = length;
    lineLength = length;
    return true;
}

void TQCombFilterKez::setParameter(unsigned index, float value) {
    if (index == 0) {
        if (!(value >= 1.0f))
            return;
        float d = sampleRate / value;
        if (d < 1.0f)
            d = 1.0f;
        // The sample one period back and the one before it are both read: the line holds
        // (int)d + 2 samples.
        if (d + 1.0f >= (float)lineLength && !growLines((uint32_t)d + 2u))
            return;
        // Going from 441 to 220.5 samples with a glide of 30.31875 ticks gives a step of about
        // 7.27, which clock() subtracts; the 31st tick lands on the target instead of
        // overshooting.
        if (d != delayTarget) {
            delayTarget = d;
            ticksLeft = glideLength;
            delayStep = glideLength > 0.0f ? (delay - d) / glideLength : 0.0f;
        }
    } else if (index == 1) {
        if (!(value >= 0.0f))
            value = 0.0f;
        else if (value > 1.0f)
            value = 1.0f;
        // The cube gives fine control at the low end: 0.5 becomes t = 125 and a gain of about
        // -0.951.
        float t = 1000.0f * value * value * value;
        if (t < 0.00001f)
            t = 0.00001f;
        const float exponent = -6.2831855f / t;
        feedbackTarget = exponent < -27.631f ? -0.0f : -std::exp(exponent);
    }
}

void TQCombFilterKez::reset() {
    // Rounded: 1471 at 44.1 kHz, where the product falls a hair below.
    const uint32_t start = (uint32_t)(sampleRate * 0.033356007f + 0.5f);
    const uint32_t n = lineLength;
    const uint32_t cleared = start < n ? start : n;
    std::memset(lineLeft.data, 0, cleared * sizeof(float));
    std::memset(lineRight.data, 0, cleared * sizeof(float));
    writeIndex = start < n ? start : start % n;
    delay = sampleDelay = delayTarget;
    ticksLeft = 0.0f;
    delayStep = 0.0f;
    sampleFeedback = feedbackTarget;
    sampleDelayStep = sampleFeedbackStep = 0.0f;
}

void TQCombFilterKez::clock() {
    if (delay != delayTarget) {
        delay -= delayStep;
        ticksLeft -= 1.0f;
        if (!(ticksLeft > 0.0f)) {
            delay = delayTarget;
            delayStep = 0.0f;
        }
    }
    // The step is taken from where the ramp really stands, so rounding errors do not add up from
    // tick to tick.
    sampleDelayStep = (delay - sampleDelay) * rampFactor;
    if (sampleDelayStep > -kSnap && sampleDelayStep < kSnap) {
        sampleDelayStep = 0.0f;
        sampleDelay = delay;
    }
    sampleFeedbackStep = (feedbackTarget - sampleFeedback) * rampFactor;
    if (sampleFeedbackStep > -kSnap && sampleFeedbackStep < kSnap) {
        sampleFeedbackStep = 0.0f;
        sampleFeedback = feedbackTarget;
    }
}

void TQCombFilterKez::blockprocess(float* left, float* right, int count) {
    tqeffect::finiteInput(left, right, count);
    const uint32_t n = lineLength;
    float* L = lineLeft.data;
    float* R = lineRight.data;
    for (int k = 0; k < count; ++k) {
        sampleDelay += sampleDelayStep;
        sampleFeedback += sampleFeedbackStep;
        float d = sampleDelay;
        if (!(d >= 0.0f))
            d = 0.0f;
        else if (d > (float)(n - 1))
            d = (float)(n - 1);
        const uint32_t whole = (uint32_t)d;
        const float f = d - (float)whole;
        // With writeIndex 100, n 23520 and d 441.25, r is 23179, r1 is 23178 and f is 0.25.
        const uint32_t r = writeIndex >= whole ? writeIndex - whole : writeIndex + n - whole;
        const uint32_t r1 = r == 0 ? n - 1 : r - 1;
        const float yL = L[r] + f * (L[r1] - L[r]);
        const float yR = R[r] + f * (R[r1] - R[r]);
        // The limiter acts only inside the loop; the output is the unlimited tap. The tiny offset
        // keeps a decaying loop out of the denormal range.
        L[writeIndex] = left[k] + 1e-10f + sampleFeedback * limit(yL);
        R[writeIndex] = right[k] + 1e-10f + sampleFeedback * limit(yR);
        left[k] = yL;
        right[k] = yR;
        if (++writeIndex >= n)
            writeIndex = 0;
    }
}
