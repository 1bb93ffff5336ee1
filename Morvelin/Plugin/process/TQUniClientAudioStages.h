#pragma once
// The per-sample stages after the grains as inline bodies: the sample loop (processRange) runs
// them without calls (always inlined), and each stage's member function (recorderAudio, filterAudio, reverbAudio,
// delayAudio, outputAudio, editorAudio) is the same body.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace tqstages {

// ---- Recorder

__attribute__((always_inline)) inline void recorder(TQUniClient& e) {
    TQRecorderState& s = e.rec;
    const TQRateDerived& rate = e.rate;
    const float capped = std::min(s.writeIndex, rate.maxBufferSamples);
    const int i = std::clamp((int)capped, 0, kTQRecordLength - 1);
    s.writtenIndex = (float)i;
    s.writeIndex += 1.0f;
    const bool recording = rate.recorderFlag > 0.0f;
    if (recording) {
        e.state.recorder.left[i] = e.currentInput[0];
        e.state.recorder.right[i] = e.currentInput[1];
    }
    const float d = std::fabs(e.proc.mono) - s.envelope;
    s.envelope += d * (d > 0.0f ? rate.recordEnvCoefs[0] : rate.recordEnvCoefs[1]);
    if (recording)
        e.state.recorder.envelope[i] = s.envelope;
    if (s.transientPulse != s.prevTransientSample) {
        s.prevTransientSample = s.transientPulse;
        if (s.transientPulse == 1.0f)
            s.lastTransientWrite = s.writeIndex;
    }
    if (rate.recordFlagIfFits > 0.0f) {
        tqRelaxedStore(s.sliceCount, s.sliceSlot);
        e.notes.sliceCount = s.sliceCount;
    }
}

// The recorder over a run of n input pairs, in[j] receiving each pair, and after each sample
// grains(j), which reads the recorder's arrays and writtenIndex. The write index, the envelope
// and the rates stay in locals; the engine's current input and mono sum are left at the run's
// last sample (the stages of the run read their own copies).
template <typename Grains>
__attribute__((always_inline)) inline void recorderRun(TQUniClient& e, const float* inL, const float* inR,
                                                       float (*in)[2], int n, Grains grains) {
    TQRecorderState& s = e.rec;
    const TQRateDerived& rate = e.rate;
    const float maxSamples = rate.maxBufferSamples;
    const bool recording = rate.recorderFlag > 0.0f;
    const float rise = rate.recordEnvCoefs[0], fall = rate.recordEnvCoefs[1];
    float* const left = e.state.recorder.left;
    float* const right = e.state.recorder.right;
    float* const envelopes = e.state.recorder.envelope;
    float writeIndex = s.writeIndex;
    float envelope = s.envelope;
    float mono = e.proc.mono;
    for (int j = 0; j < n; ++j) {
        const float l = inL[j];
        const float r = inR[j];
        in[j][0] = l;
        in[j][1] = r;
        mono = (l + r) * 0.5f;
        const float capped = std::min(writeIndex, maxSamples);
        const int i = std::clamp((int)capped, 0, kTQRecordLength - 1);
        s.writtenIndex = (float)i;
        writeIndex += 1.0f;
        if (recording) {
            left[i] = l;
            right[i] = r;
        }
        const float d = std::fabs(mono) - envelope;
        envelope += d * (d > 0.0f ? rise : fall);
        if (recording)
            envelopes[i] = envelope;
        if (s.transientPulse != s.prevTransientSample) {
            s.prevTransientSample = s.transientPulse;
            if (s.transientPulse == 1.0f)
                s.lastTransientWrite = writeIndex;
        }
        grains(j);
    }
    s.writeIndex = writeIndex;
    s.envelope = envelope;
    if (n > 0) {
        e.currentInput[0] = in[n - 1][0];
        e.currentInput[1] = in[n - 1][1];
        e.proc.mono = mono;
        if (rate.recordFlagIfFits > 0.0f) {
            tqRelaxedStore(s.sliceCount, s.sliceSlot);
            e.notes.sliceCount = s.sliceCount;
        }
    }
}

// ---- Filter

constexpr int kFilterDryWetSlot = 2;

inline void svf(float in, float k, float q, float& band, float& low, float& high) {
    band += k * high;
    low += k * band;
    high = in - low - q * band;
}

// One sample of the filter on the state f (the engine's own or a caller's copy); g: the ramp bank's
// values of this sample. Without Enhance the caller has seen Enhance off.
template <bool Enhance>
__attribute__((always_inline)) inline void filterSample(TQFilterState& f, const TQRateDerived& rate, float samplesPerMs,
                                                        const float* g, float& left, float& right) {
    float x[2] = {left, right};

    if (Enhance && f.enhanceOn == 1)
        f.enhance(x, rate.enhanceSplitCoefs, rate.enhanceEnvCoefs);

    // 49 Hz high-pass.
    float h[2];
    for (int ch = 0; ch < 2; ++ch) {
        const float v = (x[ch] - rate.outputOnePole[1] * f.hp[ch]) * rate.outputOnePole[0];
        h[ch] = v - f.hp[ch];
        f.hp[ch] = v;
    }

    // One type for both channels; the channels' filters are independent.
    float out[2];
    const float k0 = f.k[0], q0 = f.q[0];
    switch (f.type) {
    case 0:
        for (int ch = 0; ch < 2; ++ch) {
            svf(h[ch], k0, q0, f.band[0][ch], f.low[0][ch], f.high[0][ch]);
            out[ch] = f.low[0][ch];
        }
        break;
    case 1:
        for (int ch = 0; ch < 2; ++ch) {
            svf(h[ch], k0, q0, f.band[1][ch], f.low[1][ch], f.high[1][ch]);
            out[ch] = f.band[1][ch];
        }
        break;
    case 2:
        for (int ch = 0; ch < 2; ++ch) {
            svf(h[ch], k0, q0, f.band[2][ch], f.low[2][ch], f.high[2][ch]);
            svf(h[ch], f.k[1], f.q[1], f.band[3][ch], f.low[3][ch], f.high[3][ch]);
            out[ch] = f.high[2][ch] + f.low[3][ch];
        }
        break;
    default:
        for (int ch = 0; ch < 2; ++ch) {
            svf(h[ch], k0, q0, f.band[4][ch], f.low[4][ch], f.high[4][ch]);
            out[ch] = f.high[4][ch];
        }
        break;
    }

    if (f.fadeCounter > 0) {
        --f.fadeCounter;
        const float w = (float)f.fadeCounter / (5.0f * samplesPerMs);
        out[0] = out[0] + w * (f.heldL - out[0]);
        out[1] = out[1] + w * (f.heldR - out[1]);
    }
    f.outL = out[0];
    f.outR = out[1];

    const float dw = g[kFilterDryWetSlot];
    left = h[0] + (out[0] - h[0]) * dw;
    right = h[1] + (out[1] - h[1]) * dw;
}

#if defined(__SSE2__)
// A stereo pair in the two low lanes of a vector, and back.
inline __m128 loadPair(const float* p) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); }
inline void storePair(float* p, __m128 v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }

// The FX level and the filter without Enhance over a run of pairs x (in place), g the ramp bank's
// rows; Type: 0 low-pass, 1 band-pass, 2 band-reject, 3 high-pass. Both channels go in one vector
// with the state in registers: each lane sees filterSample's operations in their order.
template <int Type>
__attribute__((always_inline)) inline void filterRunPlain(TQFilterState& f, const TQRateDerived& rate,
                                                          float samplesPerMs, const float (*g)[TQRampBank::kSlots],
                                                          float (*x)[2], int n) {
    constexpr int S = Type == 3 ? 4 : Type;  // the (first) filter's slot
    const __m128 p0 = _mm_set1_ps(rate.outputOnePole[0]);
    const __m128 p1 = _mm_set1_ps(rate.outputOnePole[1]);
    const __m128 k0 = _mm_set1_ps(f.k[0]), q0 = _mm_set1_ps(f.q[0]);
    const __m128 k1 = _mm_set1_ps(f.k[1]), q1 = _mm_set1_ps(f.q[1]);
    const __m128 held = _mm_setr_ps(f.heldL, f.heldR, 0.0f, 0.0f);
    const float fadeLength = 5.0f * samplesPerMs;
    __m128 hp = loadPair(f.hp);
    __m128 band = loadPair(f.band[S]), low = loadPair(f.low[S]), high = loadPair(f.high[S]);
    __m128 band3 = loadPair(f.band[3]), low3 = loadPair(f.low[3]), high3 = loadPair(f.high[3]);
    int32_t fade = f.fadeCounter;
    __m128 out = _mm_setr_ps(f.outL, f.outR, 0.0f, 0.0f);
    for (int j = 0; j < n; ++j) {
        const __m128 in = _mm_mul_ps(loadPair(x[j]), _mm_set1_ps(g[j][TQRampBank::kFxLevel]));
        const __m128 v = _mm_mul_ps(_mm_sub_ps(in, _mm_mul_ps(p1, hp)), p0);
        const __m128 h = _mm_sub_ps(v, hp);
        hp = v;
        band = _mm_add_ps(band, _mm_mul_ps(k0, high));
        low = _mm_add_ps(low, _mm_mul_ps(k0, band));
        high = _mm_sub_ps(_mm_sub_ps(h, low), _mm_mul_ps(q0, band));
        if constexpr (Type == 0) {
            out = low;
        } else if constexpr (Type == 1) {
            out = band;
        } else if constexpr (Type == 2) {
            band3 = _mm_add_ps(band3, _mm_mul_ps(k1, high3));
            low3 = _mm_add_ps(low3, _mm_mul_ps(k1, band3));
            high3 = _mm_sub_ps(_mm_sub_ps(h, low3), _mm_mul_ps(q1, band3));
            out = _mm_add_ps(high, low3);
        } else {
            out = high;
        }
        if (fade > 0) {
            --fade;
            const __m128 w = _mm_set1_ps((float)fade / fadeLength);
            out = _mm_add_ps(out, _mm_mul_ps(w, _mm_sub_ps(held, out)));
        }
        const __m128 dw = _mm_set1_ps(g[j][kFilterDryWetSlot]);
        storePair(x[j], _mm_add_ps(h, _mm_mul_ps(_mm_sub_ps(out, h), dw)));
    }
    storePair(f.hp, hp);
    storePair(f.band[S], band);
    storePair(f.low[S], low);
    storePair(f.high[S], high);
    if constexpr (Type == 2) {
        storePair(f.band[3], band3);
        storePair(f.low[3], low3);
        storePair(f.high[3], high3);
    }
    alignas(16) float o[4];
    _mm_store_ps(o, out);
    f.outL = o[0];
    f.outR = o[1];
    f.fadeCounter = fade;
}

// filterRunPlain of the filter's type.
inline void filterRunPlain(TQFilterState& f, const TQRateDerived& rate, float samplesPerMs,
                           const float (*g)[TQRampBank::kSlots], float (*x)[2], int n) {
    switch (f.type) {
    case 0: filterRunPlain<0>(f, rate, samplesPerMs, g, x, n); break;
    case 1: filterRunPlain<1>(f, rate, samplesPerMs, g, x, n); break;
    case 2: filterRunPlain<2>(f, rate, samplesPerMs, g, x, n); break;
    default: filterRunPlain<3>(f, rate, samplesPerMs, g, x, n); break;
    }
}
#endif

__attribute__((always_inline)) inline void filter(TQUniClient& e, const float* g, float& left, float& right) {
    filterSample<true>(e.filterFx, e.rate, e.sysInfo.samplesPerMs, g, left, right);
}

__attribute__((always_inline)) inline void filter(TQUniClient& e, float& left, float& right) {
    filter(e, e.ramps.value, left, right);
}

// ---- Reverb: the send or insert around the chosen algorithm

// The algorithm's inputs: the send level's share of the chain, or all of it as an insert.
__attribute__((always_inline)) inline void reverbIn(bool send, const float* g, float left, float right, float& inL,
                                                    float& inR) {
    inL = send ? g[TQEffectSlots::kSend] * left : left;
    inR = send ? g[TQEffectSlots::kSend] * right : right;
}

// The algorithm's outputs back into the chain: the return added, or the insert's wet/dry mix.
__attribute__((always_inline)) inline void reverbOut(bool send, const float* g, float yL, float yR, float& left,
                                                     float& right, float y[2]) {
    if (send) {
        left = left + g[TQEffectSlots::kReturn] * yL;
        right = right + g[TQEffectSlots::kReturn] * yR;
    } else {
        left = g[TQEffectSlots::kInsertWet] * yL + g[TQEffectSlots::kInsertDry] * left;
        right = g[TQEffectSlots::kInsertWet] * yR + g[TQEffectSlots::kInsertDry] * right;
    }
    y[0] = yL;
    y[1] = yR;
}

#if defined(__SSE2__)
// reverbIn and reverbOut over a run for an algorithm that takes whole runs, process(inL, inR, yL,
// yR, n): the pairs x in place, rv receiving the algorithm's pairs; both channels in one vector.
template <bool Send, typename Process>
__attribute__((always_inline)) inline void reverbRunAround(const float (*g)[TQRampBank::kSlots], float (*x)[2],
                                                           float (*rv)[2], int n, Process process) {
    constexpr int kMax = 64;
    alignas(16) float inL[kMax], inR[kMax], yL[kMax], yR[kMax];
    for (int j = 0; j < n; ++j) {
        const __m128 v = Send ? _mm_mul_ps(_mm_set1_ps(g[j][TQEffectSlots::kSend]), loadPair(x[j])) : loadPair(x[j]);
        _mm_store_ss(inL + j, v);
        _mm_store_ss(inR + j, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    process(inL, inR, yL, yR, n);
    for (int j = 0; j < n; ++j) {
        const __m128 y = _mm_unpacklo_ps(_mm_load_ss(yL + j), _mm_load_ss(yR + j));
        const __m128 v = loadPair(x[j]);
        if constexpr (Send) {
            storePair(x[j], _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(g[j][TQEffectSlots::kReturn]), y)));
        } else {
            storePair(x[j], _mm_add_ps(_mm_mul_ps(_mm_set1_ps(g[j][TQEffectSlots::kInsertWet]), y),
                                       _mm_mul_ps(_mm_set1_ps(g[j][TQEffectSlots::kInsertDry]), v)));
        }
        storePair(rv[j], y);
    }
}
#endif

// One sample of the send or insert around an algorithm, called as algorithm(inL, inR, yL, yR); y
// receives the algorithm's pair (0 where it has none).
template <typename Algorithm>
__attribute__((always_inline)) inline void reverbAround(bool send, const float* g, Algorithm& algorithm, float& left,
                                                        float& right, float y[2]) {
    float inL, inR;
    reverbIn(send, g, left, right, inL, inR);
    float yL = 0.0f, yR = 0.0f;
    algorithm(inL, inR, yL, yR);
    reverbOut(send, g, yL, yR, left, right, y);
}

// Calls f with the chosen algorithm (a callable that leaves its outputs alone when there is none).
template <typename F>
__attribute__((always_inline)) inline void withReverbAlgorithm(TQUniClient& e, F f) {
    TQReverbState& s = e.reverbFx;
    switch (e.knobs.reverbAlgorithm) {
    case 0: {
        auto tank = [&s](float inL, float inR, float& yL, float& yR) { s.tank.process(inL, inR, yL, yR); };
        f(tank);
        break;
    }
    case 1: {
        auto spring = [&s](float inL, float inR, float& yL, float& yR) { s.spring.process(inL, inR, yL, yR); };
        f(spring);
        break;
    }
    case 2: {
        auto shimmer = [&s](float inL, float inR, float& yL, float& yR) { s.shimmer.process(inL, inR, yL, yR); };
        f(shimmer);
        break;
    }
    default: {
        auto none = [](float, float, float&, float&) {};
        f(none);
        break;
    }
    }
}

// True while the reverb is a send (its return added to the chain), false while it is an insert.
inline bool reverbIsSend(TQUniClient& e) { return e.state.grainParams.reverbMode.stepped == 0.0f; }

// The caller marks the lines written (memoryManager.audioWrote) once for its samples.
__attribute__((always_inline)) inline void reverbSample(TQUniClient& e, const float* g, float& left, float& right) {
    const bool send = reverbIsSend(e);
    float y[2];
    withReverbAlgorithm(e, [&](auto& algorithm) { reverbAround(send, g, algorithm, left, right, y); });
    e.proc.reverbL = y[0];
    e.proc.reverbR = y[1];
}

__attribute__((always_inline)) inline void reverb(TQUniClient& e, float& left, float& right) {
    e.memoryManager.audioWrote();
    reverbSample(e, e.ramps.value, left, right);
}

// ---- Delay

inline float delaySoftClip(float x) { return x * (1.0f - std::fabs(x) * 0.25f); }

// The two lines and their lengths; false while either has no memory.
struct DelayLines {
    float* left;
    float* right;
    int32_t nL, nR;
};
inline bool delayLines(TQUniClient& e, DelayLines& d) {
    d = {e.state.delay.buffer.data, e.state.delay.line.data, e.rate.delayAuxLength, e.rate.delayRingLength};
    return d.left && d.right && d.nL > 0 && d.nR > 0;
}

// tqLineReadFromOlder for a write position p within 0..n-1 and a read d clamped to 0..n-2 (or NaN):
// the whole part is the plain truncation and p minus it lies within one ring length.
inline float delayRead(const float* line, int32_t n, int32_t p, float d) {
    if (!(d > 0.0f))
        d = 0.0f;
    const int32_t whole = (int32_t)d;
    int32_t i = p - whole;
    if (i < 0)
        i += n;
    const int32_t j = i == 0 ? n - 1 : i - 1;
    const float fraction = d - (float)whole;
    return line[j] + (line[i] - line[j]) * (1.0f - fraction);
}

// The feedback clipper of the engine's own state, one sample at a time.
struct DelayClipper {
    TQOversampledClipper& c;
    float process(float u) { return c.process(u, delaySoftClip); }
};

#if defined(__SSE2__)
// The same clipper for a run of samples with its history in registers, one row of four clipped
// sub-samples per vector: every value sees the operations of TQOversampledClipper in their order.
struct DelayClipperInRegisters {
    float s0, s1, s2;
    __m128 h0, h1, h2, h3;

    explicit DelayClipperInRegisters(const TQOversampledClipper& c)
        : s0(c.s0), s1(c.s1), s2(c.s2), h0(_mm_loadu_ps(&c.h[0].a)), h1(_mm_loadu_ps(&c.h[1].a)),
          h2(_mm_loadu_ps(&c.h[2].a)), h3(_mm_loadu_ps(&c.h[3].a)) {}
    void store(TQOversampledClipper& c) const {
        c.s0 = s0;
        c.s1 = s1;
        c.s2 = s2;
        _mm_storeu_ps(&c.h[0].a, h0);
        _mm_storeu_ps(&c.h[1].a, h1);
        _mm_storeu_ps(&c.h[2].a, h2);
        _mm_storeu_ps(&c.h[3].a, h3);
    }
    float process(float u) {
        const float p1 = 0.867f * s1 + 0.226563f * s0 - 0.07f * s2 - 0.023438f * u;
        const float p2 = 0.5625f * (s0 + s1) - 0.0625f * (u + s2);
        const float p3 = 0.867f * s0 + 0.226563f * s1 - 0.07f * u - 0.023438f * s2;
        const __m128 p = _mm_setr_ps(p1, p2, p3, s0);
        // delaySoftClip on each lane.
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), p);
        h3 = h2;
        h2 = h1;
        h1 = h0;
        h0 = _mm_mul_ps(p, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(magnitude, _mm_set1_ps(0.25f))));
        // The pairs (h1.b + h2.d, h1.c + h2.c, h2.b + h1.d) and (h0.b + h3.d, h0.c + h3.c, h3.b + h0.d),
        // each with its weight; lane 3 is not used.
        const __m128 x = _mm_add_ps(_mm_shuffle_ps(h1, h2, _MM_SHUFFLE(0, 1, 2, 1)),
                                    _mm_shuffle_ps(h2, h1, _MM_SHUFFLE(0, 3, 2, 3)));
        const __m128 y = _mm_add_ps(_mm_shuffle_ps(h0, h3, _MM_SHUFFLE(0, 1, 2, 1)),
                                    _mm_shuffle_ps(h3, h0, _MM_SHUFFLE(0, 3, 2, 3)));
        const __m128 tx = _mm_mul_ps(_mm_setr_ps(0.867f, 0.5625f, 0.226563f, 0.0f), x);
        const __m128 ty = _mm_mul_ps(_mm_setr_ps(0.07f, 0.0625f, 0.023438f, 0.0f), y);
        float sum = _mm_cvtss_f32(h1) + _mm_cvtss_f32(tx);
        sum = sum + _mm_cvtss_f32(_mm_shuffle_ps(tx, tx, _MM_SHUFFLE(1, 1, 1, 1)));
        sum = sum + _mm_cvtss_f32(_mm_movehl_ps(tx, tx));
        sum = sum - _mm_cvtss_f32(ty);
        sum = sum - _mm_cvtss_f32(_mm_shuffle_ps(ty, ty, _MM_SHUFFLE(1, 1, 1, 1)));
        sum = sum - _mm_cvtss_f32(_mm_movehl_ps(ty, ty));
        s2 = s1;
        s1 = s0;
        s0 = u;
        return 0.25f * sum;
    }
};
#endif

// One sample of the delay on the state s, its feedback clipper and the write positions pL, pR (the
// caller's copies or the engine's own); g: the ramp bank's values of this sample, hp the input
// high-pass constants. The write positions lie within their lines.
template <typename Clipper>
__attribute__((always_inline)) inline void delaySample(TQDelayState& s, Clipper& clipper, const DelayLines& d,
                                                       const float hp[2], int32_t& pL, int32_t& pR, const float* g,
                                                       float& left, float& right) {
    float* lineL = d.left;
    float* lineR = d.right;
    const int32_t nL = d.nL;
    const int32_t nR = d.nR;
    const float a = g[TQEffectSlots::kDelayAmount];
    const float fb = g[TQEffectSlots::kDelayFeedback];
    const float c = g[TQEffectSlots::kDelayCross];
    const float dL = std::clamp(g[TQEffectSlots::kDelayLeft], 0.0f, (float)(nL - 2));
    const float dR = std::clamp(g[TQEffectSlots::kDelayRight], 0.0f, (float)(nR - 2));
    const float inv = hp[0];
    const float tm1 = hp[1];

    // Right line: written one sample late.
    lineR[pR] = s.hRightPrev;

    // Left feedback: oversampled soft clip, then the colour low-pass.
    const float z = clipper.process(s.outLeftPrev);
    const float v = (z - s.colorTm1 * s.colorV) * s.colorInv;
    const float fL = s.colorT * (v + s.colorV);
    s.colorV = v;

    const float oR = delayRead(lineR, nR, pR, dR);
    if (++pR >= nR)
        pR = 0;

    const float vR = (a * right - tm1 * s.hpRight - s.crossPrev) * inv;
    const float hR = vR - s.hpRight;
    s.hpRight = vR;
    s.crossPrev = c * s.hLeftPrev;
    s.hRightPrev = hR;

    const float vL = (fb * fL + a * left - tm1 * s.hpLeft - c * hR) * inv;
    const float hL = vL - s.hpLeft;
    s.hpLeft = vL;
    s.hLeftPrev = hL;

    lineL[pL] = hL;
    const float oL = delayRead(lineL, nL, pL, dL);
    if (++pL >= nL)
        pL = 0;
    s.outLeftPrev = oL;

    left += oL;
    right += oR;
}

__attribute__((always_inline)) inline void delay(TQUniClient& e, float& left, float& right) {
    DelayLines d;
    if (!delayLines(e, d))
        return;
    e.memoryManager.audioWrote();
    DelayClipper clipper{e.delayFx.clipper};
    delaySample(e.delayFx, clipper, d, e.rate.delayHighPass, e.rate.delayAuxPosition, e.rate.delayRingPosition,
                e.ramps.value, left, right);
}

// The effect chain: filter -> reverb -> delay.
__attribute__((always_inline)) inline void effects(TQUniClient& e, float& left, float& right) {
    filter(e, left, right);
    reverb(e, left, right);
    delay(e, left, right);
}

// ---- Output: wet, dry and reverb mixed by the output gains

// in: the dry input pair, rv: the reverb's parallel pair, r: the ramp bank's values of this sample.
__attribute__((always_inline)) inline void outputMix(int32_t law, const float* r, const float in[2], const float rv[2],
                                                     float& left, float& right) {
    if (law == 0) {
        left = left * r[TQRampBank::kWet] + in[0] * r[TQRampBank::kDry] + rv[0] * r[TQRampBank::kReverbAdd];
        right = right * r[TQRampBank::kWet] + in[1] * r[TQRampBank::kDry] + rv[1] * r[TQRampBank::kReverbAdd];
    } else {
        left = left + in[0] * r[TQRampBank::kDryLaw1] + rv[0] * r[TQRampBank::kReverbAdd];
        right = right + in[1] * r[TQRampBank::kDryLaw1] + rv[1] * r[TQRampBank::kReverbAdd];
    }
}

#if defined(__SSE2__)
// outputMix over a run: out[j] from the wet pairs x, dry pairs in and reverb pairs rv, both
// channels in one vector with each lane's operations in outputMix's order. With dc (the output DC
// blocker's x1 and y1 of the left channel, then of the right one) each output sample goes through
// the blocker as well.
template <bool Law1, bool Dc>
__attribute__((always_inline)) inline void outputMixRun(const float (*g)[TQRampBank::kSlots], const float (*in)[2],
                                                        const float (*rv)[2], const float (*x)[2], float* outL,
                                                        float* outR, int n, float* dc) {
    __m128 x1 = Dc ? _mm_setr_ps(dc[0], dc[2], 0.0f, 0.0f) : _mm_setzero_ps();
    __m128 y1 = Dc ? _mm_setr_ps(dc[1], dc[3], 0.0f, 0.0f) : _mm_setzero_ps();
    const __m128 pole = _mm_set1_ps(0.998f);
    for (int j = 0; j < n; ++j) {
        __m128 v;
        if constexpr (Law1) {
            const __m128 dry = _mm_mul_ps(loadPair(in[j]), _mm_set1_ps(g[j][TQRampBank::kDryLaw1]));
            const __m128 add = _mm_mul_ps(loadPair(rv[j]), _mm_set1_ps(g[j][TQRampBank::kReverbAdd]));
            v = _mm_add_ps(_mm_add_ps(loadPair(x[j]), dry), add);
        } else {
            const __m128 wet = _mm_mul_ps(loadPair(x[j]), _mm_set1_ps(g[j][TQRampBank::kWet]));
            const __m128 dry = _mm_mul_ps(loadPair(in[j]), _mm_set1_ps(g[j][TQRampBank::kDry]));
            const __m128 add = _mm_mul_ps(loadPair(rv[j]), _mm_set1_ps(g[j][TQRampBank::kReverbAdd]));
            v = _mm_add_ps(_mm_add_ps(wet, dry), add);
        }
        if constexpr (Dc) {
            y1 = _mm_add_ps(_mm_sub_ps(v, x1), _mm_mul_ps(pole, y1));
            x1 = v;
            v = y1;
        }
        _mm_store_ss(outL + j, v);
        _mm_store_ss(outR + j, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    if constexpr (Dc) {
        alignas(16) float a[4], b[4];
        _mm_store_ps(a, x1);
        _mm_store_ps(b, y1);
        dc[0] = a[0];
        dc[1] = b[0];
        dc[2] = a[1];
        dc[3] = b[1];
    }
}

// outputMixRun of the mix law, with the DC blocker's state dc or without (nullptr).
inline void outputMixRun(int32_t law, const float (*g)[TQRampBank::kSlots], const float (*in)[2], const float (*rv)[2],
                         const float (*x)[2], float* outL, float* outR, int n, float* dc) {
    if (law == 0)
        dc ? outputMixRun<false, true>(g, in, rv, x, outL, outR, n, dc)
           : outputMixRun<false, false>(g, in, rv, x, outL, outR, n, dc);
    else
        dc ? outputMixRun<true, true>(g, in, rv, x, outL, outR, n, dc)
           : outputMixRun<true, false>(g, in, rv, x, outL, outR, n, dc);
}

// The wet meters' peaks and decrements (left, right) over a run of wet pairs x: meterSample in
// each lane.
__attribute__((always_inline)) inline void metersRun(float peak[2], float decrement[2], const float (*x)[2], int n,
                                                     float step) {
    __m128 p = loadPair(peak);
    __m128 d = loadPair(decrement);
    const __m128 steps = _mm_set1_ps(step);
    const __m128 zero = _mm_setzero_ps();
    for (int j = 0; j < n; ++j) {
        const __m128 wet = loadPair(x[j]);
        // max(p - d, 0) as "p - d < 0 ? 0 : p - d" (maxps gives its second operand for NaN).
        const __m128 fallen = _mm_max_ps(zero, _mm_sub_ps(p, d));
        const __m128 rises = _mm_cmpgt_ps(wet, fallen);
        p = _mm_or_ps(_mm_and_ps(rises, wet), _mm_andnot_ps(rises, fallen));
        d = _mm_or_ps(_mm_and_ps(rises, _mm_mul_ps(wet, steps)), _mm_andnot_ps(rises, d));
    }
    storePair(peak, p);
    storePair(decrement, d);
}
#endif

__attribute__((always_inline)) inline void output(TQUniClient& e, float& left, float& right) {
    const float rv[2] = {e.proc.reverbL, e.proc.reverbR};
    outputMix(e.mix.law, e.ramps.value, e.currentInput, rv, left, right);
}

// ---- Editor feed: pixel view and wet meters

// v within lo..hi; anything that is not a number gives lo.
inline float clampOrLow(float v, float lo, float hi) {
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// The pixel view's part of one sample, plot: whether the view is shown.
__attribute__((always_inline)) inline void editorPixels(TQEditorFeed& f, bool plot) {
    if (f.pointsMoving) {
        for (int p = 0; p < TQEditorFeed::kPoints; ++p) {
            f.drawnX[p] += f.stepX[p];
            f.drawnY[p] += f.stepY[p];
        }
    }
    for (int p = 0; plot && p < TQEditorFeed::kPoints; ++p) {
        const int col = (int)clampOrLow(f.drawnX[p], 0.0f, (float)(TQEditorFeed::kPixelSize - 1));
        const int row = (int)clampOrLow(f.drawnY[p], 0.0f, (float)(TQEditorFeed::kPixelSize - 1));
        // One word with the colour in bytes 0 to 2 and 255 in byte 3; the view fades and copies
        // the same words on its own thread, word by word as relaxed atomics.
        const uint8_t px[4] = {TQEditorFeed::kColours[p][0], TQEditorFeed::kColours[p][1], TQEditorFeed::kColours[p][2],
                               255};
        uint32_t word;
        std::memcpy(&word, px, 4);
        std::atomic_ref<uint32_t>(f.pixels[(size_t)row * TQEditorFeed::kPixelStride + (size_t)col])
            .store(word, std::memory_order_relaxed);
    }
}

// A wet meter's peak after one sample of wet: it falls linearly to 0 in 676 ms (step per sample).
__attribute__((always_inline)) inline void meterSample(float& peak, float& decrement, float wet, float step) {
    float p = std::max(peak - decrement, 0.0f);
    if (wet > p) {
        p = wet;
        decrement = wet * step;
    }
    peak = p;
}

// wetL, wetR: the effect chain's output pair of this sample.
__attribute__((always_inline)) inline void editorSample(TQUniClient& e, float wetL, float wetR) {
    TQEditorFeed& f = e.feed;
    editorPixels(f, f.pixelsShown.load(std::memory_order_relaxed));
    const float wet[2] = {wetL, wetR};
    for (int c = 0; c < 2; ++c) {
        meterSample(f.meterPeak[c], f.meterDecrement[c], wet[c], e.rate.smoothStep676);
        tqRelaxedStore(f.meterDisplay[c], std::min(f.meterPeak[c], 1.0f));  // the editor's meters read it
    }
}

__attribute__((always_inline)) inline void editor(TQUniClient& e) { editorSample(e, e.proc.wetL, e.proc.wetR); }

}  // namespace tqstages
