/*
 * Bends the pitch of a stereo signal by reading it back from two rings at a delay that a sine
 * oscillator sweeps. setParameter() and setdrywet() set targets for size, slope and wet level;
 * clock() turns these into per-sample steps, which blockprocess() adds while it writes and reads
 * the rings. Both channels share one oscillator and one write position, so they wobble together.
 */
#include "effects/TQVinyl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQDelayLines.h"
#include "effects/TQEffectMath.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "foundation/TQWaveTables.h"

namespace {

using tqeffect::clamp01;

}  // namespace

TQVinyl::TQVinyl(int effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect(effectId, 4, info, list ? list : getDefaultPowerSyncListOneBeatNoP()) {
    setName("vinyl");
    // The tables are built on first use: here, not on the audio thread.
    sine = getTable(eSine);
    sineStep = getTableStep(eSine);
    for (TQArray<float>* ring : {&ringL, &ringR})
        tqeffect::allocResetLine(*ring, memoryManager, ringLength);
    // Has to come before the parameters are set: "size" is multiplied by sizeScale, which is still
    // 0 up to here.
    onSRATEChange();
    const char* const names[4] = {"speed", "size", "slope", "g"};
    const float defaultsOf[4] = {0.8499f, 1.0f, 0.9799f, 1.0f};
    for (unsigned i = 0; i < 4; ++i) {
        defineParameter(i, names[i], defaultsOf[i]);
        setParameter(i, defaultsOf[i]);
    }
    wetGain = 0.0f;
    registerWithTempoManager();
}

TQVinyl::~TQVinyl() = default;

void TQVinyl::onSRATEChange() {
    sizeScale = 0.175f * sysInfo->sampleRate;
    // At rateRatio 1 the ring has 8000 samples; at 44100 Hz the full depth is 0.175 * 44100 =
    // 7717.5, which fits.
    ringLength = (unsigned)(8000.0f * sysInfo->rateRatio);
    if (ringLength < 2)
        ringLength = 2;
    bool ok = true;
    for (TQArray<float>* ring : {&ringL, &ringR}) {
        // A ring that is already large enough keeps its buffer and changes only its size, so going
        // back to a lower rate allocates nothing.
        if (ring->capacity < ringLength)
            ok = ring->alloc(ringLength) && ok;
        else
            ring->size = ringLength;
        if (ring->data)
            std::memset(ring->data, 0, (std::size_t)ring->capacity * sizeof(float));
    }
    // A failed alloc() leaves the old, shorter buffer in place, so a data pointer alone does not
    // prove that ringLength samples fit; ok has to hold too.
    state = ok && ringL.data && ringR.data ? 0 : 1;
    if (writePos >= ringLength)
        writePos = 0;
    onBPMChange();
}

// Applies the stored "speed" again, because the length of its sync entry in samples has changed.
// onSRATEChange() ends here for the same reason.
void TQVinyl::onBPMChange() { setParameter(0, values[0]); }

void TQVinyl::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: {
        // Sample rate over period in samples gives cycles per second: 44100 / 22050 = 2 Hz.
        const double period = getSyncSamples(value);
        // An entry of no length (none in the default list) stops the oscillator.
        speedHz = period > 0.0 ? (float)((double)sysInfo->sampleRate / period) : 0.0f;
        break;
    }
    case 1: sizeTarget = value * sizeScale; break;
    case 2: slopeTarget = 3.5f * value + 0.5f; break;
    case 3:
        // Phase 0.25 is the top of the sine, where the delay equals the full depth. While armed, a
        // value above 0 restarts the sweep, but one below 0.9 leaves the gate armed: 0.5 restarts
        // it each time it is set.
        if (gateState < 0.0f && value > 0.0f)
            lfoPhase = 0.25f;
        gateState = value < 0.9f ? -1.0f : value;
        break;
    default: break;
    }
}

bool TQVinyl::needsClock() const { return true; }

void TQVinyl::setdrywet(float amount) {
    amount = clamp01(amount);
    dryWet = amount;
    wetGain = 0.99f * amount;
}

void TQVinyl::glide(float target, float& seen, int& count, float& stageStep, float& stage, float& out, float& outStep,
                    int ticks) const {
    // A new target restarts the count from wherever the stage stands, so a change in mid-glide
    // makes no jump. From 4 to 1 in 3 ticks the step is 1 and the stage goes 3, 2, 1; the last
    // tick sets the target exactly, which removes rounding.
    if (target != seen) {
        seen = target;
        count = ticks;
        stageStep = (stage - target) / (float)ticks;
    }
    if (stage != target) {
        stage -= stageStep;
        if (count-- <= 1) {
            stage = target;
            stageStep = 0.0f;
        }
    }
    // Second stage: the step that brings the per-sample value to the stage by the end of one
    // control interval.
    outStep = (stage - out) * sysInfo->controlLengthInv;
    if (outStep > -1e-7f && outStep < 1e-7f) {
        outStep = 0.0f;
        out = target;
    }
}

void TQVinyl::clock() {
    if (wetGain == 0.0f && curWet == 0.0f && wetStep == 0.0f)
        return;
    const float r = sysInfo->controlLengthInv;
    wetStep = (wetGain - curWet) * r;
    // The snap makes curWet exactly equal to wetGain. The tests for 0 above and in blockprocess()
    // compare exactly, so a rounding residue would keep a dry effect running.
    if (wetStep > -1e-7f && wetStep < 1e-7f) {
        wetStep = 0.0f;
        curWet = wetGain;
    }
    int ticks = (int)(sysInfo->controlStepsPerMs * 15.0f);
    if (ticks < 1)
        ticks = 1;  // a control interval longer than 15 ms glides in one tick
    glide(slopeTarget, slopeSeen, slopeCount, slopeStageStep, slopeStage, slopeOut, slopeOutStep, ticks);
    glide(sizeTarget, sizeSeen, sizeCount, sizeStageStep, sizeStage, sizeOut, sizeOutStep, ticks);
}

void TQVinyl::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    float* bufL = ringL.data;
    float* bufR = ringR.data;
    const unsigned n = ringLength;
    // Filling the rings while dry means that the delayed signal is already there when the wet
    // level rises. The oscillator stands still meanwhile.
    if (curWet == 0.0f && wetStep == 0.0f) {
        for (int k = 0; k < frames; ++k) {
            bufL[writePos] = left[k];
            bufR[writePos] = right[k];
            if (++writePos >= n)
                writePos = 0;
        }
        return;
    }
    const float phaseStep = speedHz * sysInfo->samplePeriod;
    // The longest delay the ring can give (a depth glide overshooting at a block longer than the
    // interval stays inside it).
    const float longest = (float)n - 2.0f;
    for (int k = 0; k < frames; ++k) {
        const float xL = left[k];
        const float xR = right[k];
        lfoPhase += phaseStep;
        while (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;
        // The phase may be exactly 1, which gives index 1024; the mask turns that into entry 0.
        const float q = lfoPhase * 1024.0f;
        const int qi = (int)q;
        const float s = sine[qi & 1023] + (q - (float)qi) * sineStep[qi & 1023];
        slopeOut += slopeOutStep;
        // The sine is moved from -1..1 to 0..1 and then bent by an exponent of 0.5 to 4. At the
        // sine's zero crossing this gives 0.71 of the depth for 0.5, but only 0.0625 for 4.
        const float m = std::pow(0.5f * s + 0.5f, slopeOut);
        sizeOut += sizeOutStep;
        float d = sizeOut * m;
        // The negated comparison also catches a result that is not a number and makes it a delay
        // of 1.
        if (!(d >= 1.0f))
            d = 1.0f;
        else if (d > longest)
            d = longest;
        float p = (float)writePos - d;
        if (!(p > -1.0f))
            p += (float)n;
        bufL[writePos] = xL;
        bufR[writePos] = xR;
        const int i = (int)p;
        const float frac = p - (float)i;
        // The last ring entry has entry 0 as its neighbour for the interpolation.
        const unsigned j = (unsigned)i + 1 >= n ? 0u : (unsigned)i + 1;
        const float wL = bufL[i] + (bufL[j] - bufL[i]) * frac;
        const float wR = bufR[i] + (bufR[j] - bufR[i]) * frac;
        if (++writePos >= n)
            writePos = 0;
        curWet += wetStep;
        left[k] = xL * (1.0f - curWet) + curWet * wL;
        right[k] = xR * (1.0f - curWet) + curWet * wR;
    }
}

void TQVinyl::getParameterValueString(unsigned, float, char* out, std::size_t capacity) {
    if (out && capacity > 0)
        std::snprintf(out, capacity, "%s", "todo");
}
