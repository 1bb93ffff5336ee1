// Enhance, the 49 Hz high-pass, the state-variable filter and the filter's dry/wet.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQFilterTables.h"
#include "foundation/TQRelaxed.h"

namespace {

using tqstages::kFilterDryWetSlot;

// The grid look-up along one cutoff axis: column and fraction.
void cutoffAxis(float x, float& column, float& fraction) {
    // The column is picked half a step late, so the fraction can pass 1: x = 3.7 gives column 3,
    // fraction 0.7, while x = 3.2 gives column 2, fraction 1.2. From i = 10 on, the fraction is
    // forced to 0.
    const int i = (int)(x - 0.5f);
    column = (float)std::clamp(i, 0, 10);
    fraction = i >= 10 ? 0.0f : x - std::trunc(x - 0.5f);
}

// Blends the four grid entries around (row, column) of both grids.
void gridCoefficients(float column, float c, int row, float s, float& k, float& q) {
    const float* kGrid = get121Filter1();
    const float* qGrid = get121Filter2();
    const int b = 11 * row + (int)column;
    // Column 10 comes with fraction 0, so its right-hand neighbours carry no weight. At row 9,
    // column 10, b is 109 and b + 12 would be 121; the limit of 120 keeps the index on the grid.
    const int e[4] = {b, b + 1, std::min(b + 11, 120), std::min(b + 12, 120)};
    const float w[4] = {(1.0f - c) * (1.0f - s), c * (1.0f - s), (1.0f - c) * s, c * s};
    k = 0.0f;
    q = 0.0f;
    for (int n = 0; n < 4; ++n) {
        k += w[n] * kGrid[2 * e[n]];
        q += w[n] * qGrid[2 * e[n]];
    }
}

}  // namespace

// Each channel runs through three chained one-pole low-passes, each taking its band out of what is
// left, so the four bands add up to the input again. One envelope per band serves both channels,
// which therefore get equal gains.
void TQFilterState::enhance(float x[2], const float split[3][2], const float env[4][2]) {
    float bands[2][4];
    for (int ch = 0; ch < 2; ++ch) {
        float u = x[ch];
        for (int c = 0; c < 3; ++c) {
            const float a = split[c][0];
            const float b = split[c][1];
            const float y = a * xoOut[ch][c] + b * (u + xoIn[ch][c]);
            // The crossover's input must be stored before u loses this band below.
            xoIn[ch][c] = u;
            xoOut[ch][c] = y;
            bands[ch][c] = y;
            u = u - y;
        }
        bands[ch][3] = u;
    }
    float gain[4];
    for (int b = 0; b < 4; ++b) {
        const float m = (bands[0][b] + bands[1][b]) * 0.5f;
        const float d = m - envelope[b];
        // The set-up keeps the rates of the highest band first.
        const float* coef = env[3 - b];
        envelope[b] += d * (d > 0.0f ? coef[0] : coef[1]);
        // The clamp holds the gain between 1/3 and 2.5, so an envelope at zero cannot cause a
        // division by zero.
        gain[b] = 1.0f / std::clamp(envelope[b], 0.4f, 3.0f);
    }
    for (int ch = 0; ch < 2; ++ch) {
        float y = 0.0f;
        for (int b = 0; b < 4; ++b)
            y += bands[ch][b] * gain[b];
        x[ch] = clipper[ch].process(0.707f * y, tqEnhanceClip);
    }
}

void TQUniClient::setFilterParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    TQFilterState& f = filterFx;
    switch (index) {
    // Zero, negative, denormal and NaN values all fail the comparison and store 0.
    case kParamReso: tqRelaxedStore(f.resoRoot, (v > 1.1754944e-38f) ? std::sqrt(v) : 0.0f); break;
    case kParamEnhance: {
        tqSetSwitch(*r, v, 0.001f);
        const float s = r->stepped;
        f.enhanceSwitch = s;
        f.enhanceOn = r->step;
        if (uniEditor)
            uniEditor->update();
        break;
    }
    case kParamFilters: {
        // A negative value (no editor control sends one) selects the low-pass.
        const float t = std::max(std::min(v, 3.0f), 0.0f);
        const int32_t type = tqTruncInt(t);
        r->stepped = std::trunc(t);
        r->step = type;
        f.typeValue = std::trunc(t);
        // Only a real change of type captures the last output and starts the 5 ms countdown: 239
        // at 48 samples per ms. The test needs the old type, so f.type is assigned afterwards.
        if (type != f.type) {
            f.heldL = f.outL;
            f.heldR = f.outR;
            f.fadeCounter = (int32_t)(5.0f * sysInfo.samplesPerMs) - 1;
        }
        f.type = type;
        if (uniEditor)
            uniEditor->update();
        break;
    }
    default: break;
    }
}

void TQUniClient::filterControl() {
    TQFilterState& f = filterFx;
    const TQFilterBlock& p = state.filter;
    ramps.aim(kFilterDryWetSlot, std::clamp(p.filterDW.value + knobs.assignTargets[2], 0.0f, 1.0f));

    // A destination of 0.5 is neutral; 0 and 1 give -1 and +1.
    const float m = 2.0f * grains.destinations[8] - 1.0f;
    float mod = 0.0f;
    switch (tqTruncInt(state.grainParams.filterModChoice.value)) {
    case 0: mod = m; break;
    case 1: mod = m * matrix.envelopeOutput; break;
    case 2: mod = m * matrix.lfoOutput; break;
    case 3: mod = m * matrix.modSequencerOutput; break;
    default: break;
    }
    // With modulation this can leave 36 to 135 (cutoff 0.8 plus 0.5 gives 164.7); the glided value
    // is clamped where it is used.
    const float target = (mod + p.cutoff.value) * 99.0f + 36.0f;
    f.cutoff.setTarget(target, 22.0f * sysInfo.controlStepsPerMs);
    if (f.cutoff.advance()) {
        const float n = std::clamp(f.cutoff.current, 36.0f, 135.0f);
        f.frequency = tqNoteTableAt(sysInfo.noteFrequencies, n + 36.0f);
        const float scale = rate.cutoffScale;
        // All three axes are refreshed whatever the type, because a later switch to type 2 may
        // find the cutoff at rest and reuse them.
        cutoffAxis(f.frequency * scale, f.axisColumn[0], f.axisFraction[0]);
        cutoffAxis(std::clamp(2.0f * f.frequency, 0.0f, 16000.0f) * scale, f.axisColumn[1], f.axisFraction[1]);
        cutoffAxis(f.frequency * 0.5f * scale, f.axisColumn[2], f.axisFraction[2]);
    }

    const float res = std::clamp(f.resoRoot + knobs.assignTargets[1], 0.0f, 1.0f);
    // Row 9 is the highest, so row + 1 still exists: res = 1 gives 9.6, hence row 9 and s = 0.6.
    const int row = std::clamp((int)(9.6f * res - 0.5f), 0, 9);
    const float s = 9.6f * res - (float)row;
    if (f.type == 2) {
        gridCoefficients(f.axisColumn[1], f.axisFraction[1], row, s, f.k[0], f.q[0]);
        gridCoefficients(f.axisColumn[2], f.axisFraction[2], row, s, f.k[1], f.q[1]);
    } else {
        gridCoefficients(f.axisColumn[0], f.axisFraction[0], row, s, f.k[0], f.q[0]);
    }
}

void TQUniClient::filterAudio(float& left, float& right) { tqstages::filter(*this, left, right); }

// The filter's part of the sample-rate set-up: the Enhance band splitter and envelopes, the output
// high-pass and the cutoff axis scale.
void TQUniClient::filterRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    const float inv = 1.0f / rateUsed;
    static constexpr float kSplit[3] = {753.98224f, 2513.2742f, 6911.504f};
    for (int b = 0; b < 3; ++b) {
        const float x = inv * kSplit[b];
        const float t = tqTanSeriesNested(x, 0.133333f);
        const float k = 1.0f / (t + 1.0f);
        // These satisfy 2b = 1 - a, which gives each low-pass unity gain at DC: t = 0.1 yields a =
        // 0.818, b = 0.0909.
        d.enhanceSplitCoefs[b][0] = (1.0f - t) * k;
        d.enhanceSplitCoefs[b][1] = t * k;
    }
    static constexpr float kEnv[4][2] = {{0.0025117048f, 0.0794304f},
                                         {0.003162058f, 0.09999723f},
                                         {0.0035478934f, 0.14125042f},
                                         {0.0039808066f, 0.19952238f}};
    for (int b = 0; b < 4; ++b) {
        // The times act as half-lives in seconds: 0.0025117 s at 44.1 kHz is about 111 samples, a
        // rate near 0.00626. The floor of one sample keeps the rate at or below 0.693, so the
        // envelope cannot overshoot.
        d.enhanceEnvCoefs[b][0] = 0.693147f / std::max(kEnv[b][0] * rateUsed, 1.0f);
        d.enhanceEnvCoefs[b][1] = 0.693147f / std::max(kEnv[b][1] * rateUsed, 1.0f);
    }
    const float t = tqTanSeriesNested(inv * 153.93791f, 1.333333f);
    d.outputOnePole[0] = 1.0f / (t + 1.0f);
    d.outputOnePole[1] = t - 1.0f;
    // One grid column spans a twentieth of the sample rate, so column 10 lies at half the rate;
    // 4410 Hz at 44.1 kHz maps to 2.0.
    d.cutoffScale = 20.0f * inv;
}
