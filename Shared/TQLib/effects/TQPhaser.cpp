/*
 * Sweeps a chain of allpass stages per channel and mixes its output with the input. clock runs
 * once per control interval: it moves the LFO, writes the coefficients and sets the per-sample mix
 * step, and the block calls then use these values unchanged until the next tick. Parameter calls
 * only store derived values, apart from a new stage count, which also clears the chain. The
 * allpass states and the feedback values carry over from block to block.
 */
#include "effects/TQPhaser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Added at the chain's input and in each stage's state, so that a decaying loop settles at a tiny
// level instead of sinking into subnormal numbers.
constexpr float kGuard = 1e-10f;

// Valid for x in -pi..pi.
float fastSine(float x) {
    // A parabola through 0, pi/2 and pi, then a correction that bends it towards the sine. For
    // pi/4, t is 0.75 and the result about 0.7078, where the true sine is 0.7071.
    const float t = 1.27323954f * x - 0.405284735f * std::fabs(x) * x;
    return t + 0.225f * (std::fabs(t) * t - t);
}

// A phase at or above pi moved down by whole turns into -pi..pi.
float wrapPhase(float p) {
    // Only the upper side is handled, so callers must not pass a phase below -pi. A phase of 4.0
    // loses one turn and becomes about -2.283.
    if (p >= kPi) {
        p -= kTwoPi * std::floor((p + kPi) / kTwoPi);
        // Rounding in the subtraction can leave the result at pi again, which is outside
        // fastSine's range.
        if (p >= kPi)
            p -= kTwoPi;
    }
    return p;
}

}  // namespace

// The cast drops the fraction, so this rounds 6 v to the nearest whole number and adds one: 0
// gives 1, 0.7 gives 5 (from 5.7) and 1 gives 7.
int TQPhaser::stageCount(float value) { return (int)(6.0f * clamp01(value) + 1.5f); }

TQPhaser::TQPhaser(int effectId, TQSystemInfo& info, TQPowerSyncList* list)
    : TQEffect(effectId, 5, info, list ? list : getDefaultPowerSyncList()) {
    setName("Phaser");
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Stages", "Width"};
    const float start[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.0f};
    // Stores the start values without going through setParameter, so feedback, depth and stages
    // keep their initialisers from the class, which match 0.7 (0.85 x 0.7 = 0.595, and 5 stages).
    // The rate is applied by onSRATEChange below, which therefore has to come after this loop.
    for (unsigned i = 0; i < 5; ++i) {
        defineParameter(i, names[i], 0.5f);
        values[i] = start[i];
    }
    setParameter(4, 0.5f);
    phase = mix = step = 0.0f;
    reset();
    onSRATEChange();
    setdrywet(0.0f);
    // The destructor unregisters the same six addresses. A state block added here needs its
    // counterpart there.
    registerResetMemory(coefLeft, sizeof coefLeft);
    registerResetMemory(stateLeft, sizeof stateLeft);
    registerResetMemory(coefRight, sizeof coefRight);
    registerResetMemory(stateRight, sizeof stateRight);
    registerResetMemory(&feedbackLeft, sizeof feedbackLeft);
    registerResetMemory(&feedbackRight, sizeof feedbackRight);
    registerWithTempoManager();
}

TQPhaser::~TQPhaser() {
    unregisterResetMemory(coefLeft);
    unregisterResetMemory(stateLeft);
    unregisterResetMemory(coefRight);
    unregisterResetMemory(stateRight);
    unregisterResetMemory(&feedbackLeft);
    unregisterResetMemory(&feedbackRight);
}

void TQPhaser::onBPMChange() { setrate(values[0]); }

void TQPhaser::onSRATEChange() {
    lowFrequency = 880.0f / sysInfo->sampleRate;
    highFrequency = 3200.0f / sysInfo->sampleRate;
    onBPMChange();
    reset();
}

void TQPhaser::setrate(float value) {
    value = clamp01(value);
    const float interval = sysInfo->controlLength;
    if (sync == 1) {
        const double period = std::floor(getSyncSamples(value));
        // An entry shorter than one sample, such as a length of 0, stops the LFO instead of
        // dividing by zero.
        step = period >= 1.0 ? (float)((double)interval * 6.283185307179586 / period) : 0.0f;
    } else {
        // The extra 0.0001 keeps the period above zero at the top end: at 44100 Hz a value of 1
        // gives about 4.41 samples. The step for such a period is far above half a turn per tick
        // and is held at pi below; the negated test also catches a step that is not a number.
        const float period = (1.0001f - value) * sysInfo->sampleRate;
        step = interval * kTwoPi / period;
        if (!(step <= kPi))
            step = kPi;
    }
}

void TQPhaser::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: setrate(value); break;
    case 1: feedback = 0.85f * value; break;
    case 2: depth = value; break;
    case 3: {
        const int count = stageCount(value);
        // States left by a longer or shorter chain do not fit the new one, so they are cleared.
        // The coefficients are cleared too and stay 0 until clock writes them again.
        if (count != stages) {
            stages = count;
            reset();
        }
        break;
    }
    case 4: widthFactor = 0.5f * value; break;
    default: break;
    }
}

void TQPhaser::setAttribute(int attribute, int value) {
    if (attribute == 0)
        sync = value;
}

void TQPhaser::reset() {
    feedbackLeft = feedbackRight = 0.0f;
    std::memset(coefLeft, 0, sizeof coefLeft);
    std::memset(stateLeft, 0, sizeof stateLeft);
    std::memset(coefRight, 0, sizeof coefRight);
    std::memset(stateRight, 0, sizeof stateRight);
}

int TQPhaser::prepare() {
    phase = 0.0f;
    reset();
    // reset has zeroed the coefficients, and a stage with coefficient 0 is a plain one-sample
    // delay. This tick fills them before the first block, unless the effect is fully dry.
    clock();
    return 1;
}

bool TQPhaser::needsClock() const { return true; }

void TQPhaser::setdrywet(float amount) {
    amount = clamp01(amount);
    dryWet = amount;
    // This is only the target. clock turns the distance from mix into a step, so a change is heard
    // from the next tick on.
    wetGain = amount;
}

void TQPhaser::clock() {
    // mixStep is tested as well because a fade that has just landed at 0 still holds its old step;
    // one more tick has to clear it.
    if (mix == 0.0f && wetGain == 0.0f && mixStep == 0.0f)
        return;
    phase = wrapPhase(phase + step);
    if (stages >= 1) {
        const float range = highFrequency - lowFrequency;
        const float phaseRight = wrapPhase(widthFactor * kPi + phase);
        const float fL = (0.5f * fastSine(phase) + 0.5f) * range + lowFrequency;
        const float fR = (0.5f * fastSine(phaseRight) + 0.5f) * range + lowFrequency;
        // A higher sweep frequency gives a smaller coefficient: a ratio of 0.02 gives 0.98 / 1.02,
        // about 0.961.
        const float aL = (1.0f - fL) / (1.0f + fL);
        const float aR = (1.0f - fR) / (1.0f + fR);
        for (int k = 0; k < stages && k < kMaxStages; ++k) {
            coefLeft[k] = aL;
            coefRight[k] = aR;
        }
    }
    mixStep = (wetGain - mix) * sysInfo->controlLengthInv;
    // Rounding can leave mix slightly off its target. The snap makes it exact, which the
    // comparisons with 0 here and in blockprocess depend on.
    if (mixStep > -1e-7f && mixStep < 1e-8f) {
        mixStep = 0.0f;
        mix = wetGain;
    }
}

template <bool Wet>
void TQPhaser::run(float* left, float* right, int frames) {
    const int count = stages < kMaxStages ? stages : kMaxStages;
    const float fb = feedback;
    const float d = depth;
    // One channel: the chain's output (or, without stages, the fed-back input).
    auto chain = [&](float in, float* coef, float* state, float& fbState) {
        float x = in + kGuard + fb * fbState;
        if (count < 1) {
            fbState = x;
            return x;
        }
        float y = x;
        for (int k = 0; k < count; ++k) {
            // One allpass stage with a single state: at a fixed coefficient it changes the phase
            // and not the level. The loop gain is therefore set by fb, at most 0.85, and the
            // feedback dies away.
            y = state[k] - coef[k] * x;
            state[k] = coef[k] * y + x + kGuard;
            x = y;
        }
        fbState = y;
        return y;
    };
    for (int n = 0; n < frames; ++n) {
        const float inL = left[n];
        const float inR = right[n];
        const float yL = chain(inL, coefLeft, stateLeft, feedbackLeft);
        const float yR = chain(inR, coefRight, stateRight, feedbackRight);
        const float eL = 0.75f * inL + 7.5e-11f + d * yL;
        const float eR = 0.75f * inR + 7.5e-11f + d * yR;
        if constexpr (Wet) {
            left[n] = eL;
            right[n] = eR;
        } else {
            // Advanced once per frame and shared by both channels. The Wet variant leaves mix
            // alone and writes the bare effect signal.
            mix += mixStep;
            left[n] = inL * (1.0f - mix) + eL * mix;
            right[n] = inR * (1.0f - mix) + eR * mix;
        }
    }
}

void TQPhaser::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1)
        return;
    // Clearing here means that a later fade-in starts without the tail of the last use. The
    // coefficients are kept, as clock rewrites them before the mix can move.
    if (mix == 0.0f && mixStep == 0.0f) {
        std::memset(stateLeft, 0, sizeof stateLeft);
        std::memset(stateRight, 0, sizeof stateRight);
        feedbackLeft = feedbackRight = 0.0f;
        phase = 0.0f;
        return;
    }
    run<false>(left, right, frames);
}

void TQPhaser::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames >= 1)
        run<true>(left, right, frames);
}

void TQPhaser::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = clamp01(value);
    switch (index) {
    case 0:
        if (sync == 1)
            std::snprintf(out, capacity, "%s", getSyncLabel(value));
        else
            std::snprintf(out, capacity, "%3.2f", value * 100.0f);
        break;
    case 3: std::snprintf(out, capacity, "%d Stages", stageCount(value)); break;
    default: std::snprintf(out, capacity, "%3.2f %%", value * 100.0f); break;
    }
}

void TQPhaser::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == 0) {
        fillSyncMenu(out);
    } else if (index == 3) {
        for (int k = 1; k <= kMaxStages; ++k)
            out.push_back(std::to_string(k) + " Stage");
    }
}

float TQPhaser::getNumSteps(unsigned index, int) const {
    if (index == 0)
        return getSyncNumSteps();
    return index == 3 ? 8.0f : 0.0f;
}
