// The transient detector: per sample the band filters, envelopes, delay lines and rises; per
// control block the band decision, the gate with its hold, the band latch and the Transient pulse.
#include <algorithm>
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TQ_DETECTOR_WIDE 1
#define TQ_DETECTOR_WIDE_TARGET __attribute__((target("avx2")))
#else
#define TQ_DETECTOR_WIDE 0
#endif

#include "Plugin/state/TQEngineVectors.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace {

// Linear interpolation over three points at position 2v, the last point repeated. Positions
// outside 0..2 (a value outside 0..1 from a damaged preset) are held at the ends.
float sensitivityPoint(const float (&p)[3], float v) {
    float s = 2.0f * v;
    if (!(s > 0.0f))
        s = 0.0f;
    s = std::min(s, 2.0f);
    const int i = (int)s;
    const float f = s - (float)i;
    const float next = i < 2 ? p[i + 1] : p[2];
    return p[i] + (next - p[i]) * f;
}

#if !defined(__SSE2__)
// Peak envelope: falls linearly by its step, jumps to a higher input and takes a new step.
inline void peak(float& env, float& step, float y, float k) {
    env -= step;
    if (y > env) {
        env = y;
        step = y * k;
    }
    env = std::max(env, 0.0f);
}
#endif

}  // namespace

void TQUniClient::setDetectorParameter(int index, float v) {
    TQDetectorState& d = detector;
    TQParamRecord& r = *recordFor(index);
    switch (index) {
    case kParamTrDetAutoMode: {
        tqSetSwitch(r, v);
        d.autoMode = r.step != 0;
        tqRelaxedStore(d.bandShown, d.autoMode ? d.latchedBand : (float)d.manualBand);
        tqRelaxedStore(d.modeOffset, d.autoMode ? -50.0f : 0.0f);
        break;
    }
    case kParamTrDetSens:
        r.value = v;
        d.threshold = sensitivityPoint(TQDetectorState::kThresholdPoints, v);
        d.releaseMs = sensitivityPoint(TQDetectorState::kReleasePoints, v);
        d.compareMs = sensitivityPoint(TQDetectorState::kComparePoints, v);
        d.compareSamples = d.compareMs * sysInfo.samplesPerMs;
        d.decay = 1.0f / (d.releaseMs * sysInfo.samplesPerMs + 1e-9f);
        break;
    case kParamTrDetHold: {
        r.value = v;
        float n = std::trunc(1.0f + 31.0f * (1.0f - v));
        // A value outside 0..1 would give a divisor of 0 (an endless hold) or past 32.
        n = std::isnan(n) ? 1.0f : std::clamp(n, 1.0f, 32.0f);
        d.holdDivisor = (int32_t)n;
        tqRelaxedStore(rate.detectorHoldDivisor, n);
        detectorHoldLengths();
        break;
    }
    case kParamBandSelect: {
        tqSetChoice(r, v, 8);
        d.manualBand = r.step;
        tqRelaxedStore(d.bandShown, d.autoMode ? d.latchedBand : (float)d.manualBand);
        tqRelaxedStore(d.bandOffset, (float)d.manualBand * 40.0f);
        break;
    }
    default: break;
    }
}

namespace {

// The detector over n samples, the mono input of sample i from mono(i). The states stay in locals
// for the run; each band sees the same operations in the same order as one sample at a time.
// w is the delay lines' write index, lines their data; the rise and output of the last sample are
// kept for the control path.
template <typename Mono>
void detectorRun(TQDetectorState& d, const TQRateDerived& c, float* const* lines, int32_t length, int32_t& w, Mono mono,
                 int n) {
    constexpr int B = TQDetectorState::kBands;
    if (n <= 0)
        return;
    const float k = d.decay;
    const float compare = d.compareSamples;
    const int active = d.activeIndex;
    const float spare = d.output[B];
    float x1 = d.x1;
    float follower = d.follower;
    float followerStep = d.followerStep;
    alignas(16) float y[B];

    // The read index trails the write index by the compare time.
    auto readIndex = [&] {
        int32_t r = (int32_t)((float)w - compare);
        if (r < 0)
            r += length;
        return std::clamp(r, 0, length - 1);
    };
    auto nextWrite = [&] {
        ++w;
        if (w >= length)
            w = 0;
    };
    auto follow = [&] {
        const float a = active < B ? y[active] : spare;
        follower = std::max(follower - followerStep, 0.0f);
        if (follower < a) {
            follower = a;
            followerStep = a * k;
        }
    };

#if defined(__SSE2__)
    static_assert(B == 8, "two vectors of bands");
    const __m128 b0a = _mm_loadu_ps(c.detectorBandB0), b0b = _mm_loadu_ps(c.detectorBandB0 + 4);
    const __m128 b2a = _mm_loadu_ps(c.detectorBandB2), b2b = _mm_loadu_ps(c.detectorBandB2 + 4);
    const __m128 a1a = _mm_loadu_ps(c.detectorBandA1), a1b = _mm_loadu_ps(c.detectorBandA1 + 4);
    const __m128 a2a = _mm_loadu_ps(c.detectorBandA2), a2b = _mm_loadu_ps(c.detectorBandA2 + 4);
    const __m128 kk = _mm_set1_ps(k);
    const __m128 zero = _mm_setzero_ps();
    __m128 y1a = _mm_load_ps(d.y1), y1b = _mm_load_ps(d.y1 + 4);
    __m128 y2a = _mm_load_ps(d.y2), y2b = _mm_load_ps(d.y2 + 4);
    __m128 ea = _mm_load_ps(d.envelope), eb = _mm_load_ps(d.envelope + 4);
    __m128 sa = _mm_load_ps(d.envelopeStep), sb = _mm_load_ps(d.envelopeStep + 4);
    __m128 da = _mm_load_ps(d.delayedEnvelope), db = _mm_load_ps(d.delayedEnvelope + 4);
    __m128 ta = _mm_load_ps(d.delayedStep), tb = _mm_load_ps(d.delayedStep + 4);
    // Peak envelope without branches: it falls by its step, jumps to a higher input and takes a
    // new step; max(e, 0) as "e < 0 ? 0 : e".
    auto peak = [&](__m128& env, __m128& step, __m128 x) {
        const __m128 e = _mm_sub_ps(env, step);
        const __m128 rises = _mm_cmplt_ps(e, x);
        const __m128 taken = _mm_or_ps(_mm_and_ps(rises, x), _mm_andnot_ps(rises, e));
        step = _mm_or_ps(_mm_and_ps(rises, _mm_mul_ps(x, kk)), _mm_andnot_ps(rises, step));
        env = _mm_andnot_ps(_mm_cmplt_ps(taken, zero), taken);
    };
    for (int i = 0; i < n; ++i) {
        const float m = mono(i);
        const __m128 mm = _mm_set1_ps(m);
        const __m128 xx = _mm_set1_ps(x1);
        __m128 va = _mm_add_ps(_mm_mul_ps(b0a, mm), _mm_mul_ps(b2a, xx));
        __m128 vb = _mm_add_ps(_mm_mul_ps(b0b, mm), _mm_mul_ps(b2b, xx));
        va = _mm_add_ps(va, _mm_mul_ps(a1a, y1a));
        vb = _mm_add_ps(vb, _mm_mul_ps(a1b, y1b));
        va = _mm_add_ps(va, _mm_mul_ps(a2a, y2a));
        vb = _mm_add_ps(vb, _mm_mul_ps(a2b, y2b));
        y2a = y1a;
        y2b = y1b;
        y1a = va;
        y1b = vb;
        x1 = m;
        _mm_store_ps(y, va);
        _mm_store_ps(y + 4, vb);
        peak(ea, sa, va);
        peak(eb, sb, vb);
        // The delayed bands go straight into vectors: a vector load of the eight scalar
        // stores would wait for them to retire.
        __m128 xa = zero, xb = zero;
        if (length > 0) {
            const int32_t r = readIndex();
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int b = 0; b < B; ++b)
                lines[b][w] = y[b];
            xa = _mm_setr_ps(lines[0][r], lines[1][r], lines[2][r], lines[3][r]);
            xb = _mm_setr_ps(lines[4][r], lines[5][r], lines[6][r], lines[7][r]);
            nextWrite();
        }
        peak(da, ta, xa);
        peak(db, tb, xb);
        follow();
    }
    _mm_store_ps(d.y1, y1a);
    _mm_store_ps(d.y1 + 4, y1b);
    _mm_store_ps(d.y2, y2a);
    _mm_store_ps(d.y2 + 4, y2b);
    tqRelaxedStore4(d.envelope, ea);  // the band levels the editor reads
    tqRelaxedStore4(d.envelope + 4, eb);
    _mm_store_ps(d.envelopeStep, sa);
    _mm_store_ps(d.envelopeStep + 4, sb);
    _mm_store_ps(d.delayedEnvelope, da);
    _mm_store_ps(d.delayedEnvelope + 4, db);
    _mm_store_ps(d.delayedStep, ta);
    _mm_store_ps(d.delayedStep + 4, tb);
#else
    float delayed[B] = {};
    for (int i = 0; i < n; ++i) {
        const float m = mono(i);
        for (int b = 0; b < B; ++b) {
            y[b] = c.detectorBandB0[b] * m + c.detectorBandB2[b] * x1 + c.detectorBandA1[b] * d.y1[b] +
                   c.detectorBandA2[b] * d.y2[b];
            d.y2[b] = d.y1[b];
            d.y1[b] = y[b];
        }
        x1 = m;
        for (int b = 0; b < B; ++b)
            peak(d.envelope[b], d.envelopeStep[b], y[b], k);
        if (length > 0) {
            const int32_t r = readIndex();
            for (int b = 0; b < B; ++b) {
                lines[b][w] = y[b];
                delayed[b] = lines[b][r];
            }
            nextWrite();
        }
        for (int b = 0; b < B; ++b)
            peak(d.delayedEnvelope[b], d.delayedStep[b], delayed[b], k);
        follow();
    }
#endif
    for (int b = 0; b < B; ++b) {
        d.rise[b] = d.envelope[b] - d.delayedEnvelope[b];
        d.output[b] = y[b];
    }
    d.x1 = x1;
    d.follower = follower;
    d.followerStep = followerStep;
}

#if TQ_DETECTOR_WIDE
// detectorRun with all eight bands in one AVX vector: the same operations per band in the same
// order (a compare "less than" is false for NaN in both forms).
template <typename Mono>
TQ_DETECTOR_WIDE_TARGET void detectorRunWide(TQDetectorState& d, const TQRateDerived& c, float* const* lines,
                                             int32_t length, int32_t& w, Mono mono, int n) {
    constexpr int B = TQDetectorState::kBands;
    static_assert(B == 8, "one vector of bands");
    if (n <= 0)
        return;
    const float k = d.decay;
    const float compare = d.compareSamples;
    const int active = d.activeIndex;
    const float spare = d.output[B];
    float x1 = d.x1;
    float follower = d.follower;
    float followerStep = d.followerStep;
    alignas(32) float y[B];

    // The line pointers in locals: the stores into the lines cannot change them.
    float* line[B];
    for (int b = 0; b < B; ++b)
        line[b] = lines[b];

    const __m256 b0 = _mm256_loadu_ps(c.detectorBandB0);
    const __m256 b2 = _mm256_loadu_ps(c.detectorBandB2);
    const __m256 a1 = _mm256_loadu_ps(c.detectorBandA1);
    const __m256 a2 = _mm256_loadu_ps(c.detectorBandA2);
    const __m256 kk = _mm256_set1_ps(k);
    const __m256 zero = _mm256_setzero_ps();
    __m256 y1 = _mm256_loadu_ps(d.y1);
    __m256 y2 = _mm256_loadu_ps(d.y2);
    __m256 env = _mm256_loadu_ps(d.envelope);
    __m256 envStep = _mm256_loadu_ps(d.envelopeStep);
    __m256 den = _mm256_loadu_ps(d.delayedEnvelope);
    __m256 denStep = _mm256_loadu_ps(d.delayedStep);
    for (int i = 0; i < n; ++i) {
        const float m = mono(i);
        __m256 v = _mm256_add_ps(_mm256_mul_ps(b0, _mm256_set1_ps(m)), _mm256_mul_ps(b2, _mm256_set1_ps(x1)));
        v = _mm256_add_ps(v, _mm256_mul_ps(a1, y1));
        v = _mm256_add_ps(v, _mm256_mul_ps(a2, y2));
        y2 = y1;
        y1 = v;
        x1 = m;
        _mm256_store_ps(y, v);
        {
            const __m256 e = _mm256_sub_ps(env, envStep);
            const __m256 rises = _mm256_cmp_ps(e, v, _CMP_LT_OQ);
            const __m256 taken = _mm256_blendv_ps(e, v, rises);
            envStep = _mm256_blendv_ps(envStep, _mm256_mul_ps(v, kk), rises);
            env = _mm256_andnot_ps(_mm256_cmp_ps(taken, zero, _CMP_LT_OQ), taken);
        }
        __m256 x = zero;
        if (length > 0) {
            int32_t r = (int32_t)((float)w - compare);
            if (r < 0)
                r += length;
            r = std::clamp(r, 0, length - 1);
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int b = 0; b < B; ++b)
                line[b][w] = y[b];
            x = _mm256_setr_ps(line[0][r], line[1][r], line[2][r], line[3][r], line[4][r], line[5][r], line[6][r],
                               line[7][r]);
            ++w;
            if (w >= length)
                w = 0;
        }
        {
            const __m256 e = _mm256_sub_ps(den, denStep);
            const __m256 rises = _mm256_cmp_ps(e, x, _CMP_LT_OQ);
            const __m256 taken = _mm256_blendv_ps(e, x, rises);
            denStep = _mm256_blendv_ps(denStep, _mm256_mul_ps(x, kk), rises);
            den = _mm256_andnot_ps(_mm256_cmp_ps(taken, zero, _CMP_LT_OQ), taken);
        }
        const float a = active < B ? y[active] : spare;
        follower = std::max(follower - followerStep, 0.0f);
        if (follower < a) {
            follower = a;
            followerStep = a * k;
        }
    }
    _mm256_storeu_ps(d.y1, y1);
    _mm256_storeu_ps(d.y2, y2);
    {
        // The band levels the editor reads: one relaxed store each.
        alignas(32) float shown[8];
        _mm256_store_ps(shown, env);
        for (int k = 0; k < 8; ++k)
            tqRelaxedStore(d.envelope[k], shown[k]);
    }
    _mm256_storeu_ps(d.envelopeStep, envStep);
    _mm256_storeu_ps(d.delayedEnvelope, den);
    _mm256_storeu_ps(d.delayedStep, denStep);
    _mm256_storeu_ps(d.rise, _mm256_sub_ps(env, den));
    _mm256_storeu_ps(d.output, _mm256_load_ps(y));
    d.x1 = x1;
    d.follower = follower;
    d.followerStep = followerStep;
}

bool detectorWideAvailable() { return tqCpuHasAvx2(); }
#else
bool detectorWideAvailable() { return false; }
#endif

std::atomic<bool> detectorWideChosen{true};

}  // namespace

void TQUniClient::detectorAudio() {
    const float m = proc.mono;
    detectorRange([m](int) { return m; }, 1);
}

void TQUniClient::detectorAudio(const float* inL, const float* inR, int n) {
    detectorRange([inL, inR](int i) { return (inL[i] + inR[i]) * 0.5f; }, n);
}

template <typename Mono>
void TQUniClient::detectorRange(Mono mono, int n) {
    const int32_t length = rate.detectorDelayLength;
    float* lines[TQDetectorState::kBands];
    for (int b = 0; b < TQDetectorState::kBands; ++b)
        lines[b] = state.transient.delayLines[b].data;
    int32_t w = rate.detectorDelayIndex;
    if (length > 0) {
        memoryManager.audioWrote();
        if (w < 0 || w >= length)
            w = 0;
    }
#if TQ_DETECTOR_WIDE
    if (detectorWideChosen.load(std::memory_order_relaxed) && detectorWideAvailable())
        detectorRunWide(detector, rate, lines, length, w, mono, n);
    else
        detectorRun(detector, rate, lines, length, w, mono, n);
#else
    detectorRun(detector, rate, lines, length, w, mono, n);
#endif
    if (length > 0 && n > 0)
        rate.detectorDelayIndex = w;
}

void TQUniClient::detectorControl() {
    TQDetectorState& d = detector;
    const float T = d.threshold;

    // Band decision: the largest rise above the threshold; ties keep the lower band.
    bool any = false;
    float best = 0.0f;
    for (int b = 0; b < TQDetectorState::kBands; ++b) {
        if (d.rise[b] > T) {
            any = true;
            if (d.rise[b] > best) {
                best = d.rise[b];
                d.bestBand = (float)b;
            }
        }
    }

    d.activeBand = d.autoMode ? d.bestBand : (float)d.manualBand;
    const int active = (int)d.activeBand;
    d.activeIndex = (active >= 0 && active < TQDetectorState::kBands) ? active : TQDetectorState::kBands;

    const float g = d.autoMode ? (any ? 1.0f : 0.0f) : (T < d.follower ? 1.0f : 0.0f);

    // Gate with hold: edges that arrive during a hold are dropped.
    if (g == d.gateInput || d.holdRemaining > 0.0f) {
        if (d.holdRemaining > 0.0f) {
            d.holdRemaining -= d.holdStep;
            if (d.holdRemaining < 0.0f)
                d.gate = 0.0f;
        }
    } else {
        d.gateInput = g;
        if (g == 1.0f) {
            d.gate = 1.0f;
            d.holdRemaining = 1.0f;
            d.holdStep = 1.0f / (sysInfo.controlStepsPerMs * rate.detectorHoldLengthMs + 1e-18f);
        } else {
            d.gate = 0.0f;
        }
    }

    // Band latch at each opening.
    if (d.gate != d.previousGate) {
        d.previousGate = d.gate;
        if (d.gate == 1.0f) {
            d.latchedBand = d.bestBand;
            tqRelaxedStore(d.bandShown, d.autoMode ? d.latchedBand : (float)d.manualBand);
        }
    }

    // The pulse depends on the gate alone, so it is ready for the recorder stage that follows.
    d.pulse = d.gate > d.pulseGate ? 1.0f : 0.0f;
    d.pulseGate = d.gate;
    rec.detectorGate = d.gate;
    rec.transientPulse = d.pulse;
}

// The hold length in samples and ms: the longest hold over the divisor.
void TQUniClient::detectorHoldLengths() {
    TQRateDerived& d = rate;
    d.detectorHoldLength = d.detectorHoldMax / d.detectorHoldDivisor;
    d.detectorHoldLengthMs = d.detectorHoldLength * d.msPerSample;
}

// The detector's part of the sample-rate set-up: the band-pass coefficients and the delay lines.
void TQUniClient::detectorRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    const float inv = 1.0f / rateUsed;
    const float* freqs = state.transient.bandFrequencies;
    for (int k = 0; k < 8; ++k) {
        const float f = std::max(std::min(freqs[k], 0.47058824f * rateUsed), 4.0690105e-5f * rateUsed);
        const float w = f * inv * 6.28319f;
        const float s = std::sin(w);
        const float c = std::sin(w + 1.5707964f);
        const float alpha = 0.040000021f * s;
        const float g = 1.0f / (1.0f + alpha);
        d.detectorBandB0[k] = 0.5f * s * g;
        d.detectorBandB2[k] = -0.5f * s * g;
        d.detectorBandA1[k] = 2.0f * c * g;
        d.detectorBandA2[k] = (alpha - 1.0f) * g;
    }
    const float r = rateUsed * 2.2675737e-5f;
    sizeGroup(state.transient.delayLines, 8, (int32_t)(1280.0f * r), d.detectorDelayLength, d.detectorDelayIndex);
}

bool tqDetectorWidePath(bool chosen) {
    detectorWideChosen.store(chosen, std::memory_order_relaxed);
    return chosen && detectorWideAvailable();
}
