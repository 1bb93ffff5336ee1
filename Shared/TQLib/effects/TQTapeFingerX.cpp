/*
 * Records the input into a ring and reads it back ever more slowly, through a low-pass and a
 * falling gain. The work is split between two rates: clock() runs once per control interval and
 * sets the curve and the ramp steps, while blockprocess() adds those steps for each sample and
 * moves the read position. internalprepare() puts both back to the beginning, and clock() sets
 * done when the slow-down time is over. Parameters change only targets, times and the curve's
 * exponent, apart from the trigger.
 */
#include "effects/TQTapeFingerX.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

}  // namespace

TQTapeFingerX::TQTapeFingerX(int effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect(effectId, 3, info, list ? list : getDefaultPowerSyncListOneBeatNoP()) {
    heldL = heldR = 0.0f;
    // Makes the internalprepare() call below a cold start, with no crossfade from a held output.
    prepared = false;
    setName("Tapefinger");
    allocateRings();
    defineParameter(0, "Time", 0.0f);
    defineParameter(1, "Slope", 0.5f);
    defineParameter(2, "no name set", 0.5f);
    setParameter(0, 0.0f);
    setParameter(1, 0.5f);
    internalprepare();
    setdrywet(0.0f);
    registerWithTempoManager();
}

TQTapeFingerX::~TQTapeFingerX() = default;

unsigned TQTapeFingerX::ringLength() const {
    // A beat at 45 BPM lasts 4/3 second. At 44100 Hz that is 58800 samples, so the ring gets 16 *
    // 58800 + 1 = 940801.
    return (unsigned)(16.0 * std::trunc((double)sysInfo->sampleRate * 4.0 / 3.0) + 1.0);
}

void TQTapeFingerX::allocateRings() {
    const unsigned n = ringLength();
    bool ok = true;
    for (TQArray<float>* ring : {&bufL, &bufR}) {
        if (ring->capacity >= n)
            ring->size = n;
        else
            ok = ring->alloc(n) && ok;
    }
    state = ok && bufL.size == n && bufR.size == n ? 0 : 1;
    if (writePos >= n)
        writePos = 0;
    // Written as a negated comparison so that NaN is also set back to 0.
    if (!(readPos < (float)n))
        readPos = 0.0f;
}

void TQTapeFingerX::onBPMChange() {
    allocateRings();
    setParameter(0, values[0]);
}

void TQTapeFingerX::onSRATEChange() {
    onBPMChange();
    // Clears the whole capacity and not just size, because allocateRings() can later raise size
    // within it without clearing.
    for (TQArray<float>* ring : {&bufL, &bufR})
        if (ring->data)
            std::memset(ring->data, 0, (std::size_t)ring->capacity * sizeof(float));
}

void TQTapeFingerX::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    switch (index) {
    case 0: {
        values[0] = value;
        // The list runs from the longest entry; value 1 picks the first.
        const double samples = getSyncSamples(1.0f - value);
        // Samples become milliseconds and then control steps: 22050 samples at 44100 Hz are 500
        // ms. The tiny addend keeps a zero length from giving exactly zero ticks.
        const double ms = samples / ((double)sysInfo->sampleRate * 0.001);
        ticks = (float)(ms * (double)sysInfo->controlStepsPerMs + 1e-18);
        break;
    }
    case 1: {
        values[1] = value;
        // The exponent is 0.3 at value 0, about 1 (a straight line) at 0.5 and 2.5 at 1. Below 1
        // the tape loses its speed early, above 1 late.
        const float u = value > 0.5f ? 0.682f * value + 0.318f : 0.636f * value;
        exponent = 2.2f * u + 0.3f;
        break;
    }
    case 2:
        if (value != triggerValue) {
            triggerValue = value;
            values[2] = value;
            if (value == 0.0f)
                unprepare();
            else
                internalprepare();
        }
        break;
    default: break;
    }
}

int TQTapeFingerX::internalprepare() {
    // Both positions start together. blockprocess() writes before it reads, so the first output is
    // the current sample, and the read then falls behind as the speed drops.
    writePos = 0;
    readPos = 0.0f;
    tickCount = 0;
    progress = curve = 0.0f;
    highL = bandL = lowL = highR = bandR = lowR = 0.0f;
    if (prepared) {
        // A quarter of the reciprocal control length per sample takes the fade from 1 to 0 in four
        // control intervals.
        fadeStep = -0.25f * sysInfo->controlLengthInv;
        fade = 1.0f;
    } else {
        heldL = heldR = 0.0f;
        fade = 0.0f;
    }
    gain = 1.0f;
    done = false;
    prepared = true;
    return 1;
}

// The flag only decides whether the next internalprepare() crossfades; blockprocess() does not
// test it.
void TQTapeFingerX::unprepare() { prepared = false; }

void TQTapeFingerX::setAttribute(int attribute, int value) {
    if (attribute == 0)
        holdMode = (float)value;
}

int TQTapeFingerX::getAttribute(int attribute) const {
    if (attribute == 0)
        return holdMode != 0.0f ? 1 : 0;
    return -1;
}

bool TQTapeFingerX::needsClock() const { return true; }

void TQTapeFingerX::setdrywet(float amount) {
    amount = clamp01(amount);
    dryWet = amount;
    dryGain = 1.0f - amount;
    wetGain = amount;
}

void TQTapeFingerX::clock() {
    const float r = sysInfo->controlLengthInv;
    // The step reaches the target in one control interval. Snapping very small steps lands exactly
    // on the target, which the comparisons with zero in blockprocess() rely on.
    wetStep = (wetGain - curWet) * r;
    if (wetStep > -1e-7f && wetStep < 1e-7f) {
        wetStep = 0.0f;
        curWet = wetGain;
    }
    if (fade <= 1e-7f) {
        fade = 0.0f;
        fadeStep = 0.0f;
    }
    // The wet ramp and the crossfade are handled above this return because they must still finish
    // after the stop.
    if (done)
        return;
    ++tickCount;
    float c;
    // Tested before the division, so progress stays below 1 and the curve cannot pass 1.
    if ((float)tickCount >= ticks) {
        done = true;
        c = curve;
    } else {
        progress = (float)tickCount / ticks;
        curve = std::pow(progress, exponent);
        c = curve;
    }
    // The level depends on the curve, not on time: it is full up to c = 2/3, 0.3 at c = 0.9 and 0
    // at c = 1.
    const float g = 3.0f - 3.0f * c;
    if (g >= 1.0f) {
        gainStep = 0.0f;
        gain = 1.0f;
    } else {
        gainStep = (g - gain) * r;
        if (gainStep > -1e-7f && gainStep < 1e-7f) {
            gainStep = 0.0f;
            gain = g;
        }
    }
}

void TQTapeFingerX::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    // Both wet tests are needed: a ramp down to 0 already has target 0 but must still run to its
    // end.
    if (frames < 1 || state != 0 || (wetGain == 0.0f && wetStep == 0.0f))
        return;
    const bool stopped = done;
    // Speed and filter coefficient hold for the whole block. f is 1 at full speed, 0.325 at half
    // speed and approaches 0.1 near the stop.
    const float c = curve;
    const float speed = 1.0f - c;
    const float f = 0.1f + 0.9f * (1.0f - c) * (1.0f - c);
    const unsigned n = (unsigned)bufL.size;
    const float length = (float)n;
    float* ringL = bufL.data;
    float* ringR = bufR.data;
    for (int k = 0; k < frames; ++k) {
        const float xL = left[k];
        const float xR = right[k];
        curWet += wetStep;
        gain += gainStep;
        fade += fadeStep;
        if (fade < 0.0f)
            fade = 0.0f;  // rounding must not carry the crossfade below 0 before the clock ends it
        const float d = 1.0f - curWet;
        if (stopped) {
            if (holdMode == 0.0f) {
                left[k] = xL * d;
                right[k] = xR * d;
            }
            continue;
        }
        ringL[writePos] = xL;
        ringR[writePos] = xR;
        if (++writePos >= n)
            writePos = 0;
        unsigned i = (unsigned)readPos;
        if (i >= n)
            i = 0;
        const unsigned next = i + 1 >= n ? 0u : i + 1;
        const float frac = readPos - (float)(int)readPos;
        const float sL = ringL[i] + (ringL[next] - ringL[i]) * frac;
        const float sR = ringR[i] + (ringR[next] - ringR[i]) * frac;
        // The tone filter is recursive: its input carries 1e-10 against subnormal states.
        highL = (sL + tqeffect::kAntiDenormal) - lowL - 0.73f * bandL;
        // The order matters: the band state takes the new high value, and the low state then takes
        // the new band value.
        bandL = highL * f + bandL;
        lowL = bandL * f + lowL;
        highR = (sR + tqeffect::kAntiDenormal) - lowR - 0.73f * bandR;
        bandR = highR * f + bandR;
        lowR = bandR * f + lowR;
        float wL = lowL * gain * curWet;
        float wR = lowR * gain * curWet;
        // The held value is the previous mixed output, renewed with each sample, so the fades
        // multiply: after fades of 0.9 and 0.8 the old output is down to 0.72.
        wL = wL * (1.0f - fade) + heldL * fade;
        wR = wR * (1.0f - fade) + heldR * fade;
        heldL = wL;
        heldR = wR;
        left[k] = xL * d + wL;
        right[k] = xR * d + wR;
        readPos += speed;
        // The speed is at most 1, so a single subtraction brings the position back into the ring.
        if (readPos >= length)
            readPos -= length;
    }
}

void TQTapeFingerX::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (!out || capacity == 0)
        return;
    value = clamp01(value);
    if (index == 0) {
        std::snprintf(out, capacity, "%s", getSyncLabel(1.0f - value));
    } else if (index == 1) {
        if (value < 0.0001f)
            std::snprintf(out, capacity, "-100 %%");
        else if (value > 0.99999f)
            std::snprintf(out, capacity, "100 %%");
        else
            std::snprintf(out, capacity, "%2.1f %%", 200.0f * value - 100.0f);
    }
}

bool TQTapeFingerX::getBipolarDisplay(unsigned index) { return index == 1; }

void TQTapeFingerX::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index != 0)
        return;
    std::vector<std::string> labels;
    // The labels are added in reverse because setParameter() looks up 1 - value, which makes value
    // 0 the last list entry.
    fillSyncMenu(labels);
    out.insert(out.end(), labels.rbegin(), labels.rend());
}

float TQTapeFingerX::getNumSteps(unsigned index, int) const { return index == 0 ? getSyncNumSteps() : 0.0f; }
