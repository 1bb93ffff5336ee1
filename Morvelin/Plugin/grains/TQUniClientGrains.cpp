// The grain scheduler, grain length, the 64 grain voices and their sum.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/state/TQEngineVectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {

// Decides when each of 64 grain voices starts, freezes its settings at that moment and hands the
// voices to a pass that renders them. grainControl runs the control stages in a fixed order: the
// scheduler moves an accumulator round 64 cells and marks one as the trigger, grainLength sets the
// length for new grains, grainLatch copies shared values into a voice whose cell has just risen,
// and grainVoiceControl derives fades and pan gains. grainAudio then calls a pass picked for the
// window, interpolation, mask kind and vector width. The stages communicate through the
// TQGrainState in grains.
constexpr int kVoices = TQGrainState::kVoices;

// Musical lengths in beats.
// clang-format off
constexpr float kDivision[28] = {16.0f, 12.0f, 8.0f,       6.0f,  4.0f,       3.0f,  2.6666667f,
                                 2.0f,  1.75f, 1.66f,      1.5f,  1.3333334f, 1.25f, 1.0f,
                                 0.8f,  0.75f, 0.6666667f, 0.5f,  0.4f,       0.33333334f, 0.25f,
                                 0.2f,  0.16666667f, 0.125f, 0.12f, 0.1f,     0.05f, 0.025f};
// clang-format on
// clang-format off
constexpr float kSizeDivision[28] = {16.0f, 12.0f, 8.0f,       6.0f,  4.0f,       3.0f,  2.6666667f,
                                     2.0f,  1.75f, 1.66f,      1.5f,  1.3333334f, 1.25f, 1.0f,
                                     0.8f,  0.75f, 0.6666667f, 0.5f,  0.4f,       0.33333334f, 0.25f,
                                     0.2f,  0.16666667f, 0.125f, 0.1f, 0.08333f,  0.05f, 0.025f};
// clang-format on
constexpr float kFreeSize[13] = {1.0f,      0.75f,  0.666f,   0.5f,  0.333f, 0.25f, 0.2f,
                                 0.166666f, 0.125f, 0.08333f, 0.05f, 0.025f, 0.025f};

// About 1/92, so retriggerRamp reaches 1 after 92 calls of grainAudio.
constexpr float kRetriggerStep = 0.010869565f;

// The voice passes hold only selects between computed values; without the assumption that
// comparisons may trap, GCC turns them into vector selects. Results are unchanged. Inside these
// functions only builtins are called: GCC does not inline functions built with other options.
// The clearing of the small per-sample arrays stays as vector stores (a string instruction
// costs more than the stores at this size).
#if defined(__GNUC__) && !defined(__clang__)
#define TQ_VOICE_LOOP __attribute__((optimize("no-trapping-math", "no-tree-loop-distribute-patterns")))
#else
#define TQ_VOICE_LOOP
#endif
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define TQ_VOICE_WIDE 1
// Lets a single function use AVX2 while the code around it keeps the baseline target; call such a
// function only after wideAvailable() has returned true.
#define TQ_VOICE_WIDE_TARGET __attribute__((target("avx2")))
#else
#define TQ_VOICE_WIDE 0
#endif

// Looks x up in a table of values and slopes, with x = 1 falling on point 127. For x = 0.5, a is
// 63.5, so the result is point 63 plus half its delta. Only the index is clamped, so an x beyond
// the table continues along the slope of the end point. The curve needs at least one point.
float sqrtLaw(const TQInterPolPointCurve& curve, float x) {
    const float a = x * 127.0f;
    int k = tqTruncInt(a);
    k = std::clamp(k, 0, (int)curve.count - 1);
    return curve.points[k].value + (a - (float)k) * curve.points[k].delta;
}

namespace baseline {
// The pass header is expanded once per namespace, and this macro tells it which width to build.
// The namespaces keep the equally named templates apart.
#define TQ_VOICE_PASS_WIDE 0
#include "Plugin/grains/TQUniClientGrainVoices.h"
#undef TQ_VOICE_PASS_WIDE
}  // namespace baseline

#if TQ_VOICE_WIDE
// The same pass in 256-bit vectors: the same operations per voice, so the same results.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#define TQ_VOICE_PASS_WIDE 1
#include "Plugin/grains/TQUniClientGrainVoices.h"
#undef TQ_VOICE_PASS_WIDE
}  // namespace wide
#pragma GCC pop_options
#endif

using RenderFn = TQGrainState::Pass;

// Joins the build-time and run-time conditions; where the wide pass is not built, the processor is
// not even asked.
bool wideAvailable() { return TQ_VOICE_WIDE && tqCpuHasAvx2(); }

// Relaxed order is enough because the flag publishes no other data; grainAudio compares it with
// passWide and picks again when it differs.
std::atomic<bool> wideChosen{true};

// Last step of the selection: the three choices are template arguments by now, and only the vector
// width is still decided at run time.
template <int Shape, int Interp, bool RecordingMask>
RenderFn pickPath() {
#if TQ_VOICE_WIDE
    if (wideChosen.load(std::memory_order_relaxed) && wideAvailable())
        return &wide::pass<Shape, Interp, RecordingMask>;
#endif
    return &baseline::pass<Shape, Interp, RecordingMask>;
}

template <int Shape>
RenderFn pick(int interp, bool recordingMask) {
    switch (interp) {
    case 0: return recordingMask ? pickPath<Shape, 0, true>() : pickPath<Shape, 0, false>();
    case 1: return recordingMask ? pickPath<Shape, 1, true>() : pickPath<Shape, 1, false>();
    default: return recordingMask ? pickPath<Shape, 2, true>() : pickPath<Shape, 2, false>();
    }
}

// Turns run-time settings into one of 48 instantiations (8 shapes, 3 interpolations, 2 mask
// kinds), so the pass itself need not test them. A shape outside 0 to 6 gets shape 7, and pick
// treats any interpolation other than 0 and 1 as 2.
RenderFn renderFor(int shape, int interp, bool recordingMask) {
    switch (shape) {
    case 0: return pick<0>(interp, recordingMask);
    case 1: return pick<1>(interp, recordingMask);
    case 2: return pick<2>(interp, recordingMask);
    case 3: return pick<3>(interp, recordingMask);
    case 4: return pick<4>(interp, recordingMask);
    case 5: return pick<5>(interp, recordingMask);
    case 6: return pick<6>(interp, recordingMask);
    default: return pick<7>(interp, recordingMask);
    }
}

}  // namespace

bool tqGrainVoicesWidePath(bool chosen) {
    wideChosen.store(chosen, std::memory_order_relaxed);
    return chosen && wideAvailable();
}

float tqGrainWindow(int shape, float x) {
    switch (shape) {
    case 0: return baseline::windowValue<0>(x);
    case 1: return baseline::windowValue<1>(x);
    case 2: return baseline::windowValue<2>(x);
    case 3: return baseline::windowValue<3>(x);
    case 4: return baseline::windowValue<4>(x);
    case 5: return baseline::windowValue<5>(x);
    case 6: return baseline::windowValue<6>(x);
    default: return baseline::windowValue<7>(x);
    }
}

// The order carries data: grainAssign sets the pan target that grainVoiceControl glides to,
// grainLength needs the scheduler's densityMode and notePeriod, and grainLatch copies the finished
// lengthValue. voicesChanged() comes first because the later stages rewrite counters, starts and
// lengths, which can wake a resting group.
void TQUniClient::grainControl() {
    grains.voicesChanged();
    grainAssign();
    panelTimers();
    grainScheduler();
    grainPitch();
    grainLength();
    grainPositions();
    grainLatch();
    grainVoiceControl();
}

void TQUniClient::grainScheduler() {
    TQGrainState& g = grains;
    const float D0 = g.destinations[0];
    const float D1 = g.destinations[1];
    // Only entries 13 to 27 are reachable: D0 = 0 gives 13 (1 beat), 0.5 gives 20 (0.25 beat) and
    // 1 gives 27 (0.025 beat).
    const int index = std::clamp(tqTruncInt(14.0f * D0 + 13.5f), 13, 27);
    g.division = kDivision[index];
    // D1 below 0.25 gives mode 0 (song steps), from 0.25 mode 1 (fraction of the division), and
    // from 0.75 mode 2 (note period).
    g.densityMode = std::clamp(tqTruncInt(2.0f * D1 + 0.5f), 0, 2);

    // Counts whole divisions since the song start: at beat 2.6 with a division of 0.25 q is 10,
    // and it becomes 11 at beat 2.75. The test is for inequality, so a jump backwards or a new
    // division can also count as a step.
    const float q = std::trunc(sysInfo.songPosition / g.division);
    const bool stepChanged = q != g.previousStep;
    g.previousStep = q;

    // D0 from 0 to 1 covers notes 72 to 108; 0.5 gives 54 + 36 = 90. The period is in samples.
    const int note = std::clamp(tqTruncInt(36.0f * D0 + 36.0f), 36, 72) + 36;
    tqRelaxedStore(g.notePeriod, sysInfo.sampleRate / sysInfo.noteFrequencies[note].value);

    float inc;
    if (g.densityMode == 0) {
        inc = stepChanged ? 1.0f : 0.0f;
    } else {
        // sizeFraction still holds the value of the previous control step here, since grainLength
        // runs after the scheduler.
        const float period = g.densityMode == 1 ? g.division * sysInfo.samplesPerBeat * g.sizeFraction : g.notePeriod;
        // Dividing by controlLength turns samples into control steps: a period of 800 with a
        // controlLength of 16 is 50 steps, so inc is 0.02. The floor of 1 limits the advance to
        // one voice per step and avoids a division by zero.
        inc = 1.0f / std::max(period / sysInfo.controlLength, 1.0f);
    }
    // A sequencer step of 0 holds the accumulator still, so no new grain starts in any density
    // mode.
    if (mix.sequencerEmit >= 0.5f)
        inc *= mix.sequencerStep;
    g.increment = inc;

    float acc = g.accumulator + inc;
    // Subtracting keeps the fraction, so 64.25 continues at 0.25 and the timing does not drift at
    // the wrap.
    if (!(acc < 64.0f))
        acc -= 64.0f;
    // The negated test also catches NaN, which would otherwise stay in the accumulator and make
    // the index into trigger invalid.
    if (!(acc >= 0.0f && acc < 64.0f))
        acc = 0.0f;
    g.accumulator = acc;
    // Exactly one cell is 1. While the accumulator stays within the same whole number the cells do
    // not change, so the latches see no new edge.
    std::fill(std::begin(g.trigger), std::end(g.trigger), 0.0f);
    g.trigger[(int)acc] = 1.0f;
}

void TQUniClient::grainLength() {
    TQGrainState& g = grains;
    const float gs = g.destinations[2];
    const float a = (1.0f - gs) * 11.0f;
    const int k = std::clamp(tqTruncInt(a), 0, 11);
    // Interpolates between neighbouring sizes: gs = 0.5 gives a = 5.5 and k = 5, hence 0.25 + (0.2
    // - 0.25) * 0.5 = 0.225. The repeated last entry of kFreeSize keeps k + 1 valid when gs is 0.
    const float freeFraction = kFreeSize[k] + (kFreeSize[k + 1] - kFreeSize[k]) * (a - (float)k);
    const float quantised = kSizeDivision[std::clamp(tqTruncInt((1.0f - gs) * 14.0f + 13.5f), 13, 27)];
    const bool quantOn = state.grainParams.quantGrainSize.value >= 0.5f;
    const float fraction = quantOn ? quantised : freeFraction;
    g.sizeFraction = fraction;

    const float maxLength = rate.bufferBeatCapped;
    // In mode 2 the length is 1 to 32 note periods as gs goes from 0 to 1; otherwise it is a
    // fraction of the buffer's capped length.
    const float raw = g.densityMode == 2 ? (31.0f * gs + 1.0f) * g.notePeriod : fraction * maxLength;
    const float bounded = raw > maxLength ? maxLength : std::max(raw, 32.0f);
    g.boundedLength = bounded;
    const float D5 = g.destinations[5];
    // At most a quarter of the length for D5 up to 1. With D5 = 0.5 and a bounded length of 8000
    // the jitter is 500 and lengthValue 7500, so length plus jitter still adds up to
    // boundedLength.
    g.jitterAmount = D5 * D5 * 0.25f * bounded;
    tqRelaxedStore(g.lengthValue, bounded - g.jitterAmount);
}

namespace {

// Bit v set where the trigger cell v differs from the latch's copy (a NaN always differs).
uint64_t changedCells(const float* trigger, const float* last) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (int v = 0; v < kVoices; v += 4) {
        // The aligned loads rely on the 32-byte alignment of the arrays; each latch row is 256
        // bytes long, so every row starts aligned too.
        const __m128 ne = _mm_cmpneq_ps(_mm_load_ps(trigger + v), _mm_load_ps(last + v));
        mask |= (uint64_t)(uint32_t)_mm_movemask_ps(ne) << v;
    }
#else
    for (int v = 0; v < kVoices; ++v)
        mask |= (uint64_t)(trigger[v] != last[v]) << v;
#endif
    return mask;
}

}  // namespace

#if TQ_VOICE_WIDE
#include <immintrin.h>

namespace {

// changedCells for every latch, eight cells at a time; the union of the masks.
TQ_VOICE_WIDE_TARGET uint64_t changedCellsWide(const float* trigger, const float (*last)[kVoices], uint64_t* changed) {
    uint64_t any = 0;
    for (int latch = 0; latch < TQGrainState::kLatches; ++latch) {
        uint64_t mask = 0;
        for (int v = 0; v < kVoices; v += 8) {
            // The unordered comparison counts NaN as different, as the narrower versions do, so
            // both paths yield the same masks.
            const __m256 ne = _mm256_cmp_ps(_mm256_load_ps(trigger + v), _mm256_load_ps(last[latch] + v), _CMP_NEQ_UQ);
            mask |= (uint64_t)(uint32_t)_mm256_movemask_ps(ne) << v;
        }
        changed[latch] = mask;
        any |= mask;
    }
    return any;
}

}  // namespace
#endif

// Samples the shared settings into a voice only when its trigger cell rises, so a grain already
// running keeps its length, start and direction while the knobs move.
void TQUniClient::grainLatch() {
    TQGrainState& g = grains;
    // Each latch keeps its own copy of the trigger cells and sees an edge on its own. The cells
    // that changed for every latch are found first, in one pass over the trigger; each latch then
    // visits only its changed cells, in voice order.
    uint64_t changed[TQGrainState::kLatches];
    uint64_t any = 0;
#if TQ_VOICE_WIDE
    // Depends on the processor alone; wideChosen affects the voice pass but not this search.
    if (wideAvailable()) {
        any = changedCellsWide(g.trigger, g.lastTrigger, changed);
    } else
#endif
    {
        for (int latch = 0; latch < TQGrainState::kLatches; ++latch) {
            changed[latch] = changedCells(g.trigger, g.lastTrigger[latch]);
            any |= changed[latch];
        }
    }
    if (!any)
        return;
    // Visits the set bits from lowest to highest. When the trigger moves from voice 5 to voice 6
    // both bits are set: the fall of 5 is only recorded, while 6 runs onEdge. Recording the fall
    // is what lets voice 5 fire again on its next turn.
    auto pass = [&g, &changed](int latch, auto&& onEdge) {
        float* last = g.lastTrigger[latch];
        for (uint64_t m = changed[latch]; m; m &= m - 1) {
            const int v = __builtin_ctzll(m);
            const float t = g.trigger[v];
            last[v] = t;
            if (t > 0.0f)
                onEdge(v);
        }
    };
    pass(TQGrainState::kPitchRandom, [this](int v) { voicePitchRandom[v] = drawRandom(); });
    pass(TQGrainState::kStartRandom, [this](int v) { voiceStartRandom[v] = drawRandom(); });
    pass(TQGrainState::kLength, [&g](int v) { g.latchedLength[v] = g.lengthValue; });
    pass(TQGrainState::kStart, [&g](int v) { g.start[v] = g.startCandidate[v]; });
    pass(TQGrainState::kDirection, [&g](int v) { g.reverse[v] = g.destinations[3] < 0.5f ? 1.0f : 0.0f; });
    pass(TQGrainState::kCounter, [&g](int v) { g.counter[v] = 0.0f; });
    pass(TQGrainState::kPanRandom, [this](int v) { voicePanRandom[v] = drawRandom(); });
}

void TQUniClient::grainVoiceControl() {
    TQGrainState& g = grains;
#if defined(__SSE2__)
    // std::max(a, b) is _mm_max_ps(b, a) and std::min(a, b) is _mm_min_ps(b, a), NaN included.
    {
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), most = _mm_set1_ps(256.0f);
        for (int v = 0; v < kVoices; v += 4) {
            // The floor of 1 keeps the length positive even for a voice that has never been
            // latched. A latched length of 401 gives 400 and a fade of 200; one of 8001 gives 8000
            // and the fade cap of 256.
            const __m128 len = _mm_max_ps(one, _mm_sub_ps(_mm_load_ps(g.latchedLength + v), one));
            _mm_store_ps(g.voiceLength + v, len);
            _mm_store_ps(g.fade + v, _mm_min_ps(most, _mm_mul_ps(half, len)));
        }
    }
#else
    for (int v = 0; v < kVoices; ++v) {
        const float len = std::max(g.latchedLength[v] - 1.0f, 1.0f);
        g.voiceLength[v] = len;
        g.fade[v] = std::min(0.5f * len, 256.0f);
    }
#endif

    int next = (int)g.accumulator + 1;
    if (next > 63)
        next = 0;
    g.nextVoice = next;
    // previousNextVoice starts at -1, so the first call restarts the ramp as well.
    if (next != g.previousNextVoice) {
        g.previousNextVoice = next;
        g.retriggerRamp = 0.0f;
    }

    // A new target starts a glide of 11 ms, counted in control steps, from wherever the centre is
    // now, even in the middle of an earlier glide.
    if (g.panCentreTarget != g.panCentreLast) {
        g.panCentreLast = g.panCentreTarget;
        g.panCentreCount = 11.0f * sysInfo.controlStepsPerMs;
        g.panCentreStep = (g.panCentre - g.panCentreTarget) / g.panCentreCount;
    }
    if (g.panCentre != g.panCentreTarget) {
        g.panCentre -= g.panCentreStep;
        g.panCentreCount -= 1.0f;
        // The last step lands on the target exactly; otherwise rounding could leave the two
        // unequal and the glide would never end.
        if (!(g.panCentreCount > 0.0f)) {
            g.panCentre = g.panCentreTarget;
            g.panCentreStep = 0.0f;
        }
    }

    const float spread = state.grainScheduler.grainPan.value;
    // The pans of all voices, then the gains of those whose pan changed (bit v of `changed`).
    uint64_t changed = 0;
#if defined(__SSE2__)
    {
        // std::clamp(x, lo, hi) is _mm_min_ps(hi, _mm_max_ps(lo, x)), NaN included.
        const __m128 s = _mm_set1_ps(spread), centre = _mm_set1_ps(g.panCentre);
        const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
        for (int v = 0; v < kVoices; v += 4) {
            const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(voicePanRandom + v), s), centre);
            const __m128 pan = _mm_min_ps(hi, _mm_max_ps(lo, x));
            tqRelaxedStore4(g.pan + v, pan);  // read by the editor
            changed |= (uint64_t)(uint32_t)_mm_movemask_ps(_mm_cmpneq_ps(pan, _mm_load_ps(g.panOfGains + v))) << v;
        }
    }
#else
    for (int v = 0; v < kVoices; ++v) {
        tqRelaxedStore(g.pan[v], std::clamp(voicePanRandom[v] * spread + g.panCentre, -1.0f, 1.0f));
        changed |= (uint64_t)!(g.pan[v] == g.panOfGains[v]) << v;
    }
#endif
    // The stored pans and the gains both start at 0, so without this a centred voice would look
    // unchanged and keep zero gains.
    if (!g.panGainsKnown)
        changed = ~0ull;
    for (; changed; changed &= changed - 1) {
        const int v = __builtin_ctzll(changed);
        const float pan = g.pan[v];
        g.panOfGains[v] = pan;
        // Shifts the pan to 0..2 so that the whole part picks the segment and the rest the
        // position in it. Pan -0.5 gives c = 0 and f = 0.5; pan 0 gives c = 1 and f = 0; only pan
        // 1 reaches c = 2, which has fixed gains.
        const float P = pan + 1.0f;
        const float c = std::trunc(P);
        if (c >= 2.0f) {
            g.panL0[v] = g.panL1[v] = 0.0f;
            g.panR0[v] = 0.0f;
            g.panR1[v] = 1.0f;
        } else if (c < 1.0f) {
            const float f = P - c;
            g.panL0[v] = sqrtLaw(sqrtCurve, 1.0f - f);
            g.panL1[v] = sqrtLaw(sqrtCurve, f);
            g.panR0[v] = g.panL1[v];
            g.panR1[v] = 0.0f;
        } else {
            const float f = P - c;
            g.panL0[v] = sqrtLaw(sqrtCurve, 1.0f - f);
            g.panL1[v] = 0.0f;
            g.panR0[v] = g.panL0[v];
            g.panR1[v] = sqrtLaw(sqrtCurve, f);
        }
    }
    g.panGainsKnown = true;
}

void TQUniClient::grainAudio() {
    TQGrainState& g = grains;
    g.retriggerRamp += kRetriggerStep;
    const int last = std::clamp((int)rate.bufferLastIndex, 0, kTQRecordLength - 1);
    // For maskChoice 2 the zeros are still passed, but the pass is then the one built for the
    // recording mask.
    const float* mask = g.maskChoice == 1 ? g.weight : g.zeros;
    const bool recordingMask = g.maskChoice == 2;
    const bool wide = wideChosen.load(std::memory_order_relaxed);
    // The chosen pass is kept until one of its keys changes, so the switches in renderFor do not
    // run on every call.
    if (!g.pass || g.window != g.passWindow || g.interpolation != g.passInterpolation || recordingMask != g.passMask ||
        wide != g.passWide) {
        g.pass = renderFor(g.window, g.interpolation, recordingMask);
        g.passWindow = g.window;
        g.passInterpolation = g.interpolation;
        g.passMask = recordingMask;
        g.passWide = wide;
    }
    g.pass(g, state.recorder.left, state.recorder.right, last, rec.writtenIndex, mask);
}
