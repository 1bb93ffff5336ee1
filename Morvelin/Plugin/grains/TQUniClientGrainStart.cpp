// Grain start positions: scan, base position and one start candidate per voice, each block.
#include "Plugin/grains/TQUniClientGrainStart.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace {

// Turns two modulation destinations into a start position for each voice, once per block. One
// destination sets the speed of a scan that accumulates across blocks; the other, or a note's or
// recorded slice, picks a position to which the scan is added. The sum is folded into the wrap
// length, then spread per voice by random jitter. Grain length and jitter amount must be set
// before the call.
constexpr int kVoices = TQGrainState::kVoices;
constexpr float kMinimumWrap = 96.0f;
constexpr float kScanStep = 31.0f;
constexpr float kEarliestStart = 64.0f;
// clang-format off
constexpr float kQuantisedSpeed[15] = {-1.0f,  -0.75f, -0.6666f, -0.5f,   -0.333f, -0.25f, -0.125f, 0.0f,
                                       0.125f, 0.25f,  0.333f,   0.5f,    0.6666f, 0.75f,  1.0f};
// clang-format on

}  // namespace

float tqScanSpeed(float d, bool quantised) {
    if (quantised) {
        float i = std::trunc(14.0f * d + 0.5f);
        // NaN would pass through the clamp and make the int cast undefined; index 7 means
        // standstill, as d = 0.5 does.
        if (std::isnan(i))
            i = 7.0f;
        return kQuantisedSpeed[(int)std::clamp(i, 0.0f, 14.0f)];
    }
    return std::clamp(2.0f * d - 1.0f, -1.0f, 1.0f);
}

void TQUniClient::grainPositions() {
    TQGrainStartState& s = start;
    TQGrainParamsBlock& gp = state.grainParams;
    const float D3 = grains.destinations[3];
    const float D4 = grains.destinations[4];

    const float R = std::max(rate.bufferSamples - grains.boundedLength, 1.0f);
    const float W = std::max(kMinimumWrap, R);
    s.range = R;
    s.wrap = W;

    // Scan.
    tqRelaxedStore(s.speed, tqScanSpeed(D3, gp.quantSpeed.step != 0));
    s.scan += kScanStep * s.speed;
    if (s.speed != 0.0f) {
        // One correction suffices for a steady W: a step is at most 31 and W at least 96.
        if (!(s.scan < W))
            s.scan -= W;
        if (s.scan < 0.0f)
            s.scan += W;
    }
    // The scan restarts two blocks after the recorder's restart value rises.
    const float earlier = s.storedRestart;
    // Shift before refilling: swapping these two lines would shorten the delay by one block.
    s.storedRestart = s.pendingRestart;
    s.pendingRestart = rec.restart;
    if (earlier != s.lastRestart) {
        s.lastRestart = earlier;
        // A change to 0 only updates lastRestart, so the next rise is noticed.
        if (earlier > 0.0f)
            s.scan = 0.0f;
    }

    // Base position.
    float P;
    if (gp.midiSlice.step != 0) {
        P = notes.slicePosition;
    } else if (gp.slicePosition.step != 0) {
        float i = std::trunc(rec.sliceCount * D4);
        if (std::isnan(i))
            i = 0.0f;
        P = rec.slices[(int)std::clamp(i, 0.0f, (float)(TQRecorderState::kSlices - 1))];
    } else if (gp.quantPosition.step != 0) {
        // Sixteen steps of R/16: with R = 1600, D4 = 0.5 gives step 8, so 800, and D4 = 1 gives
        // 1500.
        P = R * 0.0625f * std::trunc(15.0f * D4 + 0.5f);
    } else {
        P = R * D4;
    }
    const float S = std::min(R, std::max(P - 1.0f, 0.0f)) + s.scan;
    // Whole samples, as unsigned 32-bit values; the wrap length is at least 96.
    const float whole = std::trunc(S);
    // Going through int64_t keeps the cast defined for negatives, which wrap modulo 2^32.
    const uint32_t u = std::isfinite(whole) ? (uint32_t)(int64_t)std::clamp(whole, -4294967296.0f, 4294967040.0f) : 0u;
    const uint32_t w = (uint32_t)(int64_t)std::min(std::trunc(W), 4294967040.0f);
    tqRelaxedStore(s.base, (float)(u % w));

    // Candidates.
    const float amount = grains.jitterAmount;
    for (int v = 0; v < kVoices; ++v) {
        const float offset = std::fabs(voiceStartRandom[v] * amount);
        // Jitter only moves starts later; the floor of 64 comes last and cannot exceed W.
        grains.startCandidate[v] = std::max(std::min(s.base + offset, W), kEarliestStart);
    }
}
