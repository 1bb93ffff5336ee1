// The delay section: parameter cases, control step and the two lines per sample.
#include "Plugin/effects/TQUniClientDelay.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQWaveTables.h"
#include "foundation/TQRelaxed.h"

namespace {

// Tempo divisions in beats; 1.66 is kept as it stands.
// clang-format off
constexpr float kDivisions[27] = {16.0f, 12.0f, 8.0f,  6.0f,        4.0f,  3.0f,        2.6666667f, 2.0f,  1.75f,
                                  1.66f, 1.5f,  1.3333334f, 1.25f, 1.0f,  0.8f,        0.75f,      0.6666667f, 0.5f,
                                  0.4f,  0.33333334f, 0.25f, 0.2f, 0.16666667f, 0.125f, 0.12f, 0.1f,  0.05f};
// clang-format on

struct ModeRow {
    // limit scales the feedback amount, cross is passed on to the delay's cross ramp, and depth is
    // the swing of the modulated delay times in 1/32 ms.
    float limit, cross, depth;
};
// clang-format off
constexpr ModeRow kModes[6] = {{0.9f, 0.0f, 0.0f},    {0.9f, 0.125f, 0.0f},   {0.9f, 0.25f, 34.0f},
                               {0.9f, 0.3f, 64.0f},   {0.727f, 0.5f, 128.0f}, {0.727f, 0.6f, 256.0f}};
// clang-format on

constexpr float kHalfPi = 1.5707964f;

}  // namespace

void TQDelayState::setMode(int32_t m, float feedbackAmount) {
    mode = m;
    modeValue = (float)m;
    // A mode outside 0 to 5 zeroes the whole row, so feedback becomes 0 whatever amount is passed
    // in.
    if (m >= 0 && m <= 5) {
        limit = kModes[m].limit;
        cross = kModes[m].cross;
        depth = kModes[m].depth;
    } else {
        limit = 0.0f;
        cross = 0.0f;
        depth = 0.0f;
    }
    // The centre is twice the depth, so a table value between -1 and 1 keeps the modulated times
    // between 1 and 3 depths and above zero: mode 2 gives 34 to 102 units, about 1.06 to 3.19 ms.
    offset = 2.0f * depth;
    feedback = feedbackAmount * limit;
}

void TQUniClient::delayLengths() {
    TQRateDerived& d = rate;
    d.delaySamples = d.delayBeats * sysInfo.samplesPerBeat;
    // The ratio uses the unclamped length, so 0 beats makes it infinite; only the lengths below
    // have the floor of 64 samples.
    d.delayRateRatio = sysInfo.sampleRate / d.delaySamples;
    d.delayQuarterRatio = 0.25f * d.delayRateRatio;
    d.delayLengthClamped = std::max(d.delaySamples, 64.0f);
    d.delayLengthThreeQuarter = 0.75f * d.delayLengthClamped;
}

void TQUniClient::setDelayParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    TQDelayState& s = delayFx;
    switch (index) {
    case kParamDelRate: {
        // Values 0 to 1 reach entries 4 to 26, that is 4 beats down to 0.05; 0.5 gives 15.5, entry
        // 15, 0.75 beats. The four longest divisions need a negative value.
        const int i = tqTruncInt(22.0f * v + 4.5f);
        tqRelaxedStore(rate.delayBeats, (i >= 0 && i <= 26) ? kDivisions[i] : 0.0f);
        r->step = i;
        // Must follow the store above, as the lengths are derived from delayBeats.
        delayLengths();
        break;
    }
    case kParamDelFeedback: s.feedback = v * s.limit; break;
    case kParamDelColor: {
        s.colorNote = 70.0f + 65.0f * v;
        s.colorFrequency = tqNoteTableAt(sysInfo.noteFrequencies, s.colorNote + 36.0f);
        const float t = tqTanSeries(3.1415927f * s.colorFrequency / sysInfo.sampleRate, 1.333333f);
        s.colorT = t;
        s.colorInv = 1.0f / (1.0f + t);
        s.colorTm1 = t - 1.0f;
        break;
    }
    case kParamDelayModeC: {
        const int32_t m = tqTruncInt(v);
        r->stepped = std::trunc(v);
        r->step = m;
        // Passes the raw feedback parameter, since s.feedback already contains the previous mode's
        // limit.
        s.setMode(m, state.delay.delFeedback.value);
        break;
    }
    default: break;
    }
}

void TQUniClient::delayControl() {
    TQDelayState& s = delayFx;
    // The sine bends the amount: 0 and 1 stay put, 0.5 becomes about 0.707. The glide length is 9
    // ms counted in control steps.
    s.amount.setTarget(std::sin(grains.destinations[11] * kHalfPi), 9.0f * sysInfo.controlStepsPerMs);
    s.amount.advance();
    ramps.aim(TQEffectSlots::kDelayAmount, s.amount.current);

    // A division of 0 beats (a "Del Rate" outside the table) makes the rate infinite: the phase
    // then restarts instead of being wound down forever.
    s.phase += (32.0f / sysInfo.sampleRate) * rate.delayQuarterRatio;
    if (s.phase > 1.0f)
        s.phase = std::isfinite(s.phase) ? s.phase - std::ceil(s.phase - 1.0f) : 0.0f;
    const float* table = s.mode == 3 ? getSineTable() : getTriTableRM();
    const float* step = s.mode == 3 ? getSineStep() : getTriStepRM();
    const float x = s.phase * 1024.0f;
    // The mask sends phase 1.0, which gives x = 1024, back to entry 0.
    const int i = (int)x & 1023;
    const float m = (table[i] + (x - (float)(int)x) * step[i]) * s.depth;

    const float spms = sysInfo.samplesPerMs * 0.03125f;
    switch (s.mode) {
    case 0: s.leftTime = s.rightTime = rate.delayLengthClamped; break;
    case 1:
        s.leftTime = rate.delayLengthClamped;
        s.rightTime = rate.delayLengthThreeQuarter;
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Left and right swing in opposite directions around the offset, so their sum stays
        // constant. In these modes the tempo division sets only the speed of the swing, not the
        // delay times.
        s.leftTime = (m + s.offset) * spms;
        s.rightTime = (s.offset - m) * spms;
        break;
    default: s.leftTime = s.rightTime = 0.0f; break;
    }
    ramps.aim(TQEffectSlots::kDelayLeft, s.leftTime);
    ramps.aim(TQEffectSlots::kDelayRight, s.rightTime);
    ramps.aim(TQEffectSlots::kDelayFeedback, s.feedback);
    ramps.aim(TQEffectSlots::kDelayCross, s.cross);
}

void TQUniClient::delayAudio(float& left, float& right) { tqstages::delay(*this, left, right); }

// The delay's part of the sample-rate set-up: its two lines and the input high-pass.
void TQUniClient::delayRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    // The factor is 1 / 44100, so both lines hold about 43.5 seconds at any rate: 1920000 samples
    // at 44.1 kHz, about 2.09 million at 48 kHz.
    const int32_t n = (int32_t)(1920000.0f * (rateUsed * 2.2675737e-5f));
    sizeGroup(&state.delay.buffer, 1, n, d.delayAuxLength, d.delayAuxPosition);
    // One-pole coefficients for a 128 Hz corner, recomputed here because they depend on the sample
    // rate.
    const float t = tqTanSeriesNested(3.14159f * (1.0f / rateUsed) * 128.0f, 1.333333f);
    d.delayHighPass[0] = 1.0f / (t + 1.0f);
    d.delayHighPass[1] = t - 1.0f;
    sizeGroup(&state.delay.line, 1, n, d.delayRingLength, d.delayRingPosition);
}
