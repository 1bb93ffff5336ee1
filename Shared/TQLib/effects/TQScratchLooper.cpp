/*
 * Plays a frozen copy of the recent input through a read position that swings between its newest
 * and oldest end. internalprepare() copies the ring into the loop buffers, and blockprocess()
 * reads those while the ring goes on recording. Sizes, spins and slopes sent to setParameter()
 * wait in pendingLength and pending until a start, or a block with no crossfade running, copies
 * them and calls computeSteps(). A non-zero state makes starts and blocks return early.
 */
#include "effects/TQScratchLooper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/TQMessageBox.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "effects/TQEffectMath.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoOverPi = 0.63661975f;
constexpr float kFourOverPi = 1.2732395f;
constexpr float kFourOverPiSquared = 0.40528473f;
constexpr float kTriggerFactor = 3.75f;
constexpr float kPlayingFactor = 3.0f;
constexpr float kEdgeFrames = 512.0f;

// Two beats, truncated; 0 when that is not a usable length.
int twoBeats(const TQSystemInfo& info) {
    // A NaN or infinite tempo fails one of the two tests, so the cast to int is always in range.
    const double n = (double)(2.0f * info.samplesPerBeat);
    return n >= 1.0 && n <= 33554432.0 ? (int)n : 0;
}

}  // namespace

TQScratchLooper::TQScratchLooper(int effectId, TQSystemInfo& info, TQPowerSyncList* sync)
    : TQLooperBase(effectId, 6, info, sync, 1e-7f, getDefaultPowerSyncListOneQuarterNoP()) {
    setName("ScratchLooper");
    defineParameter(0, "Size", 1.0f);
    defineParameter(1, "Fwd Spin", 0.5f);
    defineParameter(2, "Fwd Slope", 0.5f);
    defineParameter(3, "Bwd Spin", 0.5f);
    defineParameter(4, "Bwd Slope", 0.5f);
    defineParameter(5, "Gate", 0.0f);

    historyLength = std::max(twoBeats(info), kMinHistory);
    const double beats3 = 3.0 * (double)info.samplesPerBeat;
    const unsigned long need = (unsigned long)historyLength + 2;
    // Room for three beats lets the tempo drop without growing the arrays: at 22050 samples per
    // beat the history is 44100 and the capacity 66152, enough down to two thirds of that tempo.
    const unsigned long size = beats3 > (double)need && beats3 < 67108864.0 ? (unsigned long)beats3 + 2 : need;
    ring.setup(info.memoryManager);
    for (TQArray<float>& a : loop)
        tqloop::setupArray(a, info.memoryManager);
    const bool ok = ring.alloc(size, (unsigned long)historyLength) && tqloop::allocArrays({&loop[0], &loop[1]}, size);
    state = ok ? 0 : 1;
    onSRATEChange();
    for (unsigned index = 0; index < 6; ++index)
        setParameter(index, defaults[index]);
    registerWithTempoManager();
}

bool TQScratchLooper::alloc() {
    const unsigned long n = (unsigned long)historyLength;
    const bool ok = loop[0].resize(n + 2) && loop[1].resize(n + 2) && ring.channel[0].resize(n + 2) &&
                    ring.channel[1].resize(n + 2) && ring.resize(n);
    state = ok ? 0 : 1;
    return ok;
}

void TQScratchLooper::onBPMChange() {
    const int n = twoBeats(*sysInfo);
    if (n == historyLength || n < kMinHistory)
        return;
    historyLength = n;
    alloc();
    // The length in use is cut at once, since a loop longer than the history would begin before
    // the buffer; setParameter() then works out the waiting length for the new tempo.
    if (loopLength > n)
        loopLength = n;
    setParameter(0, values[0]);
}

void TQScratchLooper::onSRATEChange() { onBPMChange(); }

void TQScratchLooper::setdrywet(float amount) {
    TQLooperBase::setdrywet(amount);
    dryGain = 1.0f - wetGain;
}

void TQScratchLooper::setParameter(unsigned index, float value) {
    if (index >= (unsigned)paramCount) {
        MBREAKT("unknown parameter called in TQScratchLooper::setParameter");
        return;
    }
    value = tqloop::clampParameter(value);
    values[index] = value;
    switch (index) {
    case 0:
        pendingLength = std::min(loopSyncLength(value), historyLength);
        // An equal length does not clear the flag, because the same flag may stand for a waiting
        // spin, slope or retrigger.
        if (pendingLength != loopLength)
            changed = 1;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        if (value != pending[index - 1]) {
            pending[index - 1] = value;
            changed = 1;
        }
        break;
    case 5: applyGate(value); break;
    default: break;
    }
}

// Needs loopLength and active to be set first. A length of 0 or 1 would make half zero, hence the
// lower limit of 1. With h as the step at spin 0.5, spin 0 gives h / 2, and spin 1 gives 4.25 h
// after a start but 3.5 h after a change while playing.
void TQScratchLooper::computeSteps(float k) {
    // A half turn of the phase at spin 0.5 takes the loop length.
    const int half = std::max(loopLength / 2, 1);
    const float h = kHalfPi / (float)half;
    auto step = [h, k](float v) { return v > 0.5f ? h * v * k + h * 0.5f : h * v + h * 0.5f; };
    forwardStep = step(active[0]);
    backwardStep = step(active[2]);
}

int TQScratchLooper::internalprepare() {
    if (state != 0)
        return 0;
    // A start has nothing to fade from, so it takes the waiting values directly instead of leaving
    // them to the next block.
    if (!looping) {
        looping = 1;
        loopLength = pendingLength;
        std::copy(pending, pending + 4, active);
        computeSteps(kTriggerFactor);
        changed = 0;
    } else {
        changed = 1;  // the new buffer comes in with the change crossfade of the next block
    }
    const int n = historyLength;
    ring.readOldestFirst(loop[0].data, loop[1].data);
    for (TQArray<float>& a : loop) {
        float* d = a.data;
        // A read at position n interpolates between d[n] and d[n + 1], so both must exist and be
        // zero. The ramp multiplies the sample k places before n by k / 800, which lets playback
        // start from silence. It stays inside the buffer because a history is never shorter than
        // 1024 samples.
        d[n] = d[n + 1] = 0.0f;
        for (int k = 0; k < kFadedFrames; ++k)
            d[n - k] *= (float)k * 0.00125f;
    }
    // At pi / 2 the curve is 1, so the read starts at the newest end and the backward half begins.
    phase = kHalfPi;
    return 1;
}

int TQScratchLooper::prepare() {
    internalprepare();
    return 1;
}

// Recording goes on in blockprocess(), so the next start still finds current history.
void TQScratchLooper::unprepare() { looping = 0; }

void TQScratchLooper::recordAlwaysBuffer(float* left, float* right, int frames) {
    if (state == 0)
        ring.write(left, right, frames);
}

void TQScratchLooper::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    if (frames < 1 || state != 0)
        return;
    // Must come before the loop below, which overwrites left and right in place; the history has
    // to hold the input.
    ring.write(left, right, frames);
    if (!looping)
        return;

    tqloop::TQLoopDryWetRamp gains(currentAmount, amountStep, frames);
    if (changed && changeFade == 0) {
        changeFade = kChangeFrames;
        changed = 0;
        loopLength = pendingLength;
        std::copy(pending, pending + 4, active);
        computeSteps(kPlayingFactor);
    }

    const int n = historyLength;
    const float length = (float)loopLength;
    const float offset = (float)(n - loopLength);
    const float* loopData[2] = {loop[0].data, loop[1].data};
    float* io[2] = {left, right};
    for (int k = 0; k < frames; ++k) {
        const float phi = phase;
        const float t =
            phi < kHalfPi ? phi * kTwoOverPi : (phi < kThreeHalfPi ? 2.0f - phi * kTwoOverPi : phi * kTwoOverPi - 4.0f);
        gains.next();
        // A parabola with one correction step stands in for the sine; sin(pi - phi) equals
        // sin(phi), and x stays within -pi to pi. For phi = pi / 6, y is 0.5556 and s comes to
        // 0.5.
        const float x = kPi - phi;
        const float y = x * kFourOverPi - x * std::fabs(x) * kFourOverPiSquared;
        const float s = y + 0.225f * (y * std::fabs(y) - y);
        const bool backward = phi >= kHalfPi && phi < kThreeHalfPi;
        const float slope = backward ? active[3] : active[1];
        // Sine and triangle are both 1 or -1 at the turning points, so switching between the
        // forward and backward slope there causes no jump.
        const float curve = s * (1.0f - slope) + (2.0f * t - s) * slope;
        phase += backward ? backwardStep : forwardStep;
        // One subtraction may not be enough: with half = 1 and spin 1, a start gives a step of
        // about 6.68, more than a whole turn.
        while (phase >= kTwoPi)
            phase -= kTwoPi;

        const float p = (0.5f * curve + 0.5f) * length;
        // The read stays inside the frozen history and its two zeroed guard samples.
        const float r = std::clamp(p + offset, 0.0f, (float)n);
        const int i = (int)r;
        const float u = r - (float)i;
        // Fades the oldest end of the loop, where the read turns round: p = 256 gives 0.5. A loop
        // shorter than 512 samples never reaches full level.
        const float edge = p < kEdgeFrames ? p / kEdgeFrames : 1.0f;
        float o[2];
        for (int c = 0; c < 2; ++c) {
            const float* d = loopData[c];
            o[c] = edge * gains.wet * (d[i] + u * (d[i + 1] - d[i]));
        }
        if (changeFade > 0) {
            --changeFade;
            // heldOutput stands still during the fade, so its weight falls from 1023 / 1024 to 0
            // against one constant value. It already contains the wet gain.
            const float f = (float)changeFade / (float)kChangeFrames;
            for (int c = 0; c < 2; ++c)
                o[c] = o[c] * (1.0f - f) + heldOutput[c] * f;
            if (changeFade == 0) {
                heldOutput[0] = o[0];
                heldOutput[1] = o[1];
            }
        } else {
            heldOutput[0] = o[0];
            heldOutput[1] = o[1];
        }
        for (int c = 0; c < 2; ++c)
            io[c][k] = io[c][k] * gains.dry + o[c];
    }
}

void TQScratchLooper::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index >= (unsigned)paramCount || !out || capacity == 0)
        return;
    switch (index) {
    case 0: sizeText(value, out, capacity); break;
    case 1:
    case 3: tqloop::bipolarPercentText(value, out, capacity); break;
    case 2:
    case 4: tqloop::percentText(value, out, capacity); break;
    default: std::snprintf(out, capacity, "TODO"); break;
    }
}

bool TQScratchLooper::getBipolarDisplay(unsigned index) { return index == 1 || index == 3; }
