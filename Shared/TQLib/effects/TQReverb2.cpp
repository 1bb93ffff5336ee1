/*
 * Moves the wet, width and dry levels in straight lines between control ticks, so that a new
 * setting makes no jump in the sound. The setters store targets, clock() turns the remaining
 * distance into per-sample steps, and blockprocess adds those steps before it uses a level.
 * Nothing in blockprocess stops a ramp at its target, so clock() has to run once per control
 * interval.
 */
#include "effects/TQReverb2.h"

#include "effects/TQEffectMath.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

// Tiny constant input that keeps the decaying feedback lines out of the slow denormal range.
constexpr float kOffset = 1e-10f;

// The per-sample step from `current` to `target`; a step within 1e-7 of 0 lands on the target.
float rampStep(float& current, float target, float perSample) {
    const float step = (target - current) * perSample;
    // The exact landing matters: blockprocess compares curWet and curDry with == to detect the
    // fully dry state.
    if (step > -1e-7f && step < 1e-7f) {
        current = target;
        return 0.0f;
    }
    return step;
}

}  // namespace

TQReverb2::TQReverb2(int effectId, TQSystemInfo& info) : TQReverbCore(effectId, 6, info) {
    width = 0.0f;
    combFeedback = 0.84f;
    wetLevel = 1.0f / 3.0f;
    dampStore = 0.2f;
    TQReverbCore::clock();
    width = 1.0f;
    TQReverbCore::clock();
    const float initial[6] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
    const char* names[6] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
    dampStore = 0.0f;
    dampInput = 0.0f;
    inputGain = 0.015f;
    curWet = wetStep = curWidth = widthStep = 0.0f;
    curDry = 1.0f;
    dryStep = 0.0f;
    setdrywet(0.0f);
    reset();
    // dryGain is still the base's 0.70710677 here: the dry ramp starts from 1 towards it, and the
    // width ramps from 0 to 1, over the first control interval.
    clock();
    setName("Reverb");
    muted = false;
    for (unsigned i = 0; i < 6; ++i)
        defineParameter(i, names[i], initial[i]);
}

void TQReverb2::setdrywet(float amount) { wetGain = clamp01(amount); }

void TQReverb2::setParameter(unsigned index, float value) {
    if (index == 5) {
        const float v = clamp01(value);
        values[5] = v;
        dryGain = v;
        return;
    }
    TQReverbCore::setParameter(index, value);
}

void TQReverb2::clock() {
    TQReverbCore::clock();
    // With a control interval of 64 samples, a wet change from 0 to 0.5 gives a step of 0.0078125.
    const float r = sysInfo->controlLengthInv;
    wetStep = rampStep(curWet, wetGain, r);
    widthStep = rampStep(curWidth, width, r);
    dryStep = rampStep(curDry, dryGain, r);
}

void TQReverb2::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (!ready() || frames < 1 || !left || !right)
        return;
    // The width is not tested, since it cannot be heard at wet 0; it stands still meanwhile and
    // clock() computes a fresh step from where it stopped.
    if (curWet == 0.0f && wetStep == 0.0f && curDry == 1.0f && dryStep == 0.0f) {
        if (!muted) {
            mute();
            muted = true;
        }
        return;
    }
    muted = false;
    const float level = wetLevel, gain = inputGain;
    for (int i = 0; i < frames; ++i) {
        curWet += wetStep;
        curWidth += widthStep;
        curDry += dryStep;
        // The two weights add up to level: width 1 gives level and 0, width 0.5 gives 0.75 and
        // 0.25 of it, width 0 gives half each.
        wetDirect = (curWidth * 0.5f + 0.5f) * level;
        wetCross = (0.5f - curWidth * 0.5f) * level;
        const float x = (left[i] + right[i]) * (curWet * gain) + kOffset;
        const float oL = networkLeft(x);
        const float oR = networkRight(x);
        float inL, inR;
        crossMix(oL, oR, inL, inR);
        left[i] = curDry * left[i] + curWet * (float)toneL->step((double)inL);
        right[i] = curDry * right[i] + curWet * (float)toneR->step((double)inR);
    }
}

// The buffers keep their input (only non-finite samples become 0).
void TQReverb2::blockprocessWet(float* left, float* right, int frames) { tqeffect::finiteInput(left, right, frames); }
