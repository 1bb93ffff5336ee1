/*
 * Runs each channel through its own ring and crossfades the delayed signal with the input, with
 * delay times counted in quarter beats. The times and the dry/wet amount are set as targets;
 * clock() turns the distance to them into per-sample steps, and blockprocess adds those steps as
 * it goes. Both rings share one length and one write index, so a tempo change treats them as a
 * pair and leaves the length at 0 unless both fit. The audio loop tests no pointers itself and
 * relies on the state that updateState derives.
 */
#include "effects/TQDelay16.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQAligned.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;
using tqeffect::softClip;

constexpr float kSnap = 1e-7f;

// With 22050 samples per beat this gives 88204, while the longest time is 88200, so every step of
// the time parameters fits inside the line.
uint32_t lineFor(const TQSystemInfo& info) { return (uint32_t)(info.samplesPerBeat * 4.0f + 4.0f); }

// The line linearly interpolated at write index - time, wrapped into 0..n.
float readAt(const float* line, uint32_t w, float time, uint32_t n) {
    float p = (float)w - time;
    // Adding one length is enough for times up to n, and the remainder handles longer ones.
    // Rounding can make the sum n itself, which lerpAt reads as sample 0.
    if (p < 0.0f) {
        p += (float)n;
        if (p < 0.0f)
            p = std::fmod(p, (float)n) + (float)n;
    }
    return tqeffect::lerpAt(line, p, n);
}

}  // namespace

TQDelay16::TQDelay16(int effectId, TQSystemInfo& info, TQPowerSyncList* sync) : TQEffect(effectId, 3, info, sync) {
    current = TQAlocAlignedFloat(4);
    step = TQAlocAlignedFloat(4);
    for (float* v : {current, step})
        if (v)
            std::memset(v, 0, 4 * sizeof(float));
    const uint32_t n = lineFor(info);
    for (TQArray<float>* line : {&lineLeft, &lineRight})
        tqeffect::allocResetLine(*line, memoryManager, n + 1u);
    onSRATEChange();
    setName("Delay16");
    defineParameter(0, "Delay_Left", 0.5f);
    defineParameter(1, "Delay_Right", 0.5f);
    defineParameter(2, "Feedback", 0.78f);
    for (unsigned i = 0; i < 3; ++i)
        setParameter(i, defaults[i]);
    registerWithTempoManager();
}

TQDelay16::~TQDelay16() {
    TQDeAlocAligned(current);
    TQDeAlocAligned(step);
}

void TQDelay16::updateState() {
    const bool ready =
        current && step && lineLength >= 2 && lineLeft.size >= lineLength && lineRight.size >= lineLength;
    state = ready ? 0 : 1;
}

double TQDelay16::timeOf(float value) const {
    // Rounds to one of the steps 0..15. A value of 0.5 gives 7.5 + 0.5 = 8, so 9 quarter beats, or
    // 49612.5 samples at 22050 per beat.
    const int k = (int)(value * 15.0f + 0.5f);
    return (double)((float)(k + 1) * 0.25f * sysInfo->samplesPerBeat);
}

void TQDelay16::setParameter(unsigned index, float value) {
    if (index >= 3)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: targetLeft = timeOf(value); break;
    case 1: targetRight = timeOf(value); break;
    // The factor holds the loop gain below 1 even at full feedback.
    case 2: feedbackGain = value * 0.99f; break;
    default: break;
    }
}

void TQDelay16::onBPMChange() {
    const uint32_t n = lineFor(*sysInfo);
    bool fits = true;
    for (TQArray<float>* line : {&lineLeft, &lineRight}) {
        if (line->capacity >= n)
            line->size = n;
        else if (!line->alloc(n))
            fits = false;
    }
    // One line that does not fit is enough to give length 0, which updateState turns into state 1.
    lineLength = fits ? n : 0;
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    if (current && step) {
        if (current[kTimeLeft] >= (float)n) {
            current[kTimeLeft] = (float)targetLeft;
            step[kTimeLeft] = 0.0f;
        }
        if (current[kTimeRight] >= (float)n) {
            current[kTimeRight] = (float)targetRight;
            step[kTimeRight] = 0.0f;
        }
    }
    // A shorter line would otherwise be written past its new end.
    if (writeIndex >= n)
        writeIndex = 0;
    updateState();
}

void TQDelay16::onSRATEChange() { onBPMChange(); }

void TQDelay16::setdrywet(float amount) { dryWetTarget = clamp01(amount); }

void TQDelay16::clock() {
    if (!current || !step)
        return;
    const float k = sysInfo->controlLengthInv;
    const float targets[3] = {dryWetTarget, (float)targetLeft, (float)targetRight};
    for (int i = 0; i < 3; ++i) {
        // The step starts from the value actually reached, so rounding errors of one ramp do not
        // carry over into the next. Slot 3 is left out because blockprocess fills it for each
        // sample.
        step[i] = (targets[i] - current[i]) * k;
        if (step[i] > -kSnap && step[i] < kSnap) {
            step[i] = 0.0f;
            current[i] = targets[i];
        }
    }
}

bool TQDelay16::needsClock() const { return true; }

void TQDelay16::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    const uint32_t n = lineLength;
    float* L = lineLeft.data;
    float* R = lineRight.data;
    float* __restrict cur = current;
    float* __restrict stp = step;
    for (int s = 0; s < frames; ++s) {
        // Slot 3 takes the feedback as its value and the input as its step, so the shared addition
        // below yields their sum. The small constant keeps the decaying loop out of subnormal
        // numbers.
        cur[kLineInput] = feedbackGain * delayedLeft + 1e-10f;
        stp[kLineInput] = left[s];
        for (int v = 0; v < 4; ++v)
            cur[v] += stp[v];
        const float d = cur[kDryWet];
        // The write comes before the read because a time below one sample also needs the sample at
        // the write index. This happens after construction, when the smoothed times ramp up from
        // 0.
        L[writeIndex] = softClip(cur[kLineInput]);
        delayedLeft = readAt(L, writeIndex, cur[kTimeLeft], n);
        left[s] = delayedLeft * d + left[s] * (1.0f - d);
        R[writeIndex] = softClip(feedbackGain * delayedRight + 1e-10f + right[s]);
        delayedRight = readAt(R, writeIndex, cur[kTimeRight], n);
        right[s] = delayedRight * d + right[s] * (1.0f - d);
        if (++writeIndex >= n)
            writeIndex = 0;
    }
}

void TQDelay16::getParameterValueString(unsigned index, float, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", "todo");
}
