/*
 * Delays a stereo signal through two feedback rings whose feedback taps are moved by a sine LFO.
 * setParameter turns the stored values into the fields the audio loop uses, and setrate turns
 * Rate, tempo or sample rate into a phase step. For each sample, run writes input plus feedback
 * into the rings and outputs their oldest entries; every sixteenth sample it calls internalUpdate,
 * which derives new delays from the phases. The LFO therefore shapes the output only through the
 * feedback path, not through the output tap.
 */
#include "effects/TQFlanger.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/TQEffectMath.h"
#include "foundation/TQSystemInfo.h"

namespace {

using tqeffect::clamp01;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kGuard = 1e-10f;
// Works as a wrap only while the ring length is a power of two. It also folds negative positions:
// write index 3 with delay 10 gives -7, and -7 & 255 is 249.
constexpr int kMask = TQFlanger::kRingLength - 1;

struct TempoStep {
    const char* label;
    double beats;
};

// The "T" steps hold 1.5 times the straight step below them, not two thirds of the one above.
// clang-format off
constexpr TempoStep kSteps[TQFlanger::kTempoSteps] = {
    {"OFF", 0.0},    {"4/1", 16.0},    {"3/1", 12.0},   {"2/1", 8.0},     {"3/2", 6.0},     {"1/1", 4.0},
    {"1/1 T", 3.0},  {"1/2", 2.0},     {"1/2 T", 1.5},  {"1/4", 1.0},     {"1/4 T", 0.75},  {"1/8", 0.5},
    {"1/8 T", 0.375}, {"1/16", 0.25},  {"1/16 T", 0.1875}, {"1/32", 0.125},
};
// clang-format on

// Valid for x in -pi..pi.
float fastSine(float x) {
    // A parabola through 0, pi/2 and pi, which the next line bends closer to a sine. For x = pi/6,
    // t is 0.5556 and the correction takes off 0.0556, giving 0.5.
    const float t = 1.27323954f * x - 0.405284735f * std::fabs(x) * x;
    return t + 0.225f * (std::fabs(t) * t - t);
}

}  // namespace

int TQFlanger::tempoStep(float value) { return (int)(15.0f * clamp01(value) + 0.5f); }

const char* TQFlanger::tempoStepLabel(int step) { return step >= 0 && step < kTempoSteps ? kSteps[step].label : ""; }

double TQFlanger::tempoStepBeats(int step) { return step >= 0 && step < kTempoSteps ? kSteps[step].beats : 0.0; }

double TQFlanger::tempoStepPeriod(const TQSystemInfo& info, int step) {
    // With 22050 samples per beat, step 14 (0.1875 beats) gives 4134.375, cut to 4134. The range
    // check below also turns a NaN or infinite period into 0, so setrate never divides by one.
    const double period = std::floor((double)(info.samplesPerBeat * (float)tempoStepBeats(step)));
    return period >= 1.0 && period < 1e15 ? period : 0.0;
}

TQFlanger::TQFlanger(int effectId, TQSystemInfo& info) : TQEffect(effectId, 5, info, nullptr) {
    setName("Flanger");
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
    // The member initialisers already match these values for Feedback, Depth and Offset: 0.99 x
    // 0.7 = 0.693, 0.7, and 180.9 cut to 180. Width starts at 0 here and is moved to 0.5 by the
    // setParameter call below.
    const float start[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        defineParameter(i, names[i], 0.5f);
        values[i] = start[i];
    }
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    setParameter(4, 0.5f);
    reset();
    // The factor only: the rate takes effect with the first Rate sent.
    updateFactor = 32.0f * kPi / sysInfo->sampleRate;
    registerResetMemory(ringLeft, sizeof ringLeft);
    registerResetMemory(ringRight, sizeof ringRight);
    registerWithTempoManager();
}

// The rings are members and end with the object, so their registrations have to be withdrawn
// first.
TQFlanger::~TQFlanger() {
    unregisterResetMemory(ringLeft);
    unregisterResetMemory(ringRight);
}

void TQFlanger::onSRATEChange() {
    updateFactor = 32.0f * kPi / sysInfo->sampleRate;
    setrate(values[0]);
}

void TQFlanger::onBPMChange() { setrate(values[0]); }

// A step is the phase advance per 16 samples. Free running, value 0.2 means 3.2 Hz; at 44100 Hz
// that is 3.2 x 32 pi / 44100 = 0.0073 radians per update. Synced, one period spans 2 pi, so 16
// samples advance 32 pi / period, and a period of 0 stops the LFO.
void TQFlanger::setrate(float value) {
    value = clamp01(value);
    if (sync == 1) {
        const double period = tempoStepPeriod(*sysInfo, tempoStep(value));
        stepLeft = stepRight = period > 0.0 ? (float)(32.0 * 3.141592653589793 / period) : 0.0f;
    } else {
        stepLeft = stepRight = 16.0f * value * updateFactor;
    }
}

void TQFlanger::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount)
        return;
    value = clamp01(value);
    values[index] = value;
    switch (index) {
    case 0: setrate(value); break;
    case 1: feedback = 0.99f * value; break;
    case 2: depth = value; break;
    case 3: offset = (int)(247.0f * value + 8.0f); break;
    case 4: placeRightPhase(); break;
    default: break;
    }
}

void TQFlanger::placeRightPhase() {
    // Both terms are at most pi, so a single wrap is enough: 3.0 with Width 0.5 gives 4.571, which
    // becomes -1.712. Both phases later advance by equal steps, so this distance lasts until Width
    // changes or the LFO restarts.
    float phase = phaseLeft + values[4] * kPi;
    if (phase > kPi)
        phase -= kTwoPi;
    phaseRight = phase;
}

void TQFlanger::setAttribute(int attribute, int value) {
    if (attribute == 0)
        sync = value;
}

void TQFlanger::reset() {
    phaseLeft = 0.0f;
    placeRightPhase();
    previousLeft = previousRight = 0.0f;
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    // A delay of 0 masks to the cell about to be overwritten, so until the first LFO update the
    // feedback comes from 256 samples back.
    delayLeft = delayRight = 0;
    countdown = kUpdateInterval;
}

// Restarts the LFO but, unlike reset, keeps the audio in the rings and begins with both delays at
// the offset.
int TQFlanger::prepare() {
    phaseLeft = 0.0f;
    placeRightPhase();
    delayLeft = delayRight = offset;
    previousLeft = previousRight = 0.0f;
    countdown = kUpdateInterval;
    return 1;
}

int TQFlanger::delayFor(float phase) const {
    // Maps the sine from -1..1 to 0..1, scales it by depth and spreads it over the ring above the
    // offset. With offset 180, depth 0.7 and phase 0 this is 180 + (int)26.6 = 206.
    return offset + (int)((fastSine(phase) + 1.0f) * depth * 0.5f * (float)(kRingLength - offset));
}

void TQFlanger::internalUpdate() {
    delayLeft = delayFor(phaseLeft);
    delayRight = delayFor(phaseRight);
    phaseLeft += stepLeft;
    // A loop, because a synced period shorter than 16 samples advances the phase by more than a
    // full turn per update. fastSine needs the result back within -pi..pi.
    while (phaseLeft > kPi)
        phaseLeft -= kTwoPi;
    phaseRight += stepRight;
    while (phaseRight > kPi)
        phaseRight -= kTwoPi;
}

template <bool Wet>
void TQFlanger::run(float* left, float* right, int frames) {
    const float fb = feedback;
    const float wet = wetGain;
    const float dry = dryGain;
    for (int k = 0; k < frames; ++k) {
        const int w = writeIndex;
        const float inL = left[k];
        const float inR = right[k];
        // The feedback tap is read before the cell is written, so a delay that masks to w still
        // gets the old sample.
        ringLeft[w] = fb * ringLeft[(w - delayLeft) & kMask] + (inL + kGuard);
        ringRight[w] = fb * ringRight[(w - delayRight) & kMask] + (inR + kGuard);
        const int r = (w + 1) & kMask;
        const float oldestL = ringLeft[r];
        const float oldestR = ringRight[r];
        const float wetL = (previousLeft + oldestL) * wet * 0.5f;
        const float wetR = (previousRight + oldestR) * wet * 0.5f;
        previousLeft = oldestL;
        previousRight = oldestR;
        if constexpr (Wet) {
            left[k] = wetL;
            right[k] = wetR;
        } else {
            left[k] = inL * dry + wetL;
            right[k] = inR * dry + wetR;
        }
        // The countdown carries over from block to block, so the LFO's pace does not depend on the
        // block size.
        if (--countdown <= 0) {
            internalUpdate();
            countdown = kUpdateInterval;
        }
        writeIndex = (w + 1) & kMask;
    }
}

void TQFlanger::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames >= 1)
        run<false>(left, right, frames);
}

void TQFlanger::blockprocessWet(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames >= 1)
        run<true>(left, right, frames);
}

void TQFlanger::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    value = clamp01(value);
    if (index == 0 && sync == 1)
        std::snprintf(out, capacity, "%s", tempoStepLabel(tempoStep(value)));
    else
        std::snprintf(out, capacity, "%3.2f", value * 100.0f);
}
