// The transient detector: per sample the band filters, envelopes, delay lines and rises; per
// control block the band decision, the gate with its hold, the band latch and the Transient pulse.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Plugin/state/TQUniClient.h"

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

// Peak envelope: falls linearly by its step, jumps to a higher input and takes a new step.
inline void peak(float& env, float& step, float y, float k) {
    env -= step;
    if (y > env) {
        env = y;
        step = y * k;
    }
    env = std::max(env, 0.0f);
}

// peak() over the eight bands; in vectors without branches where SSE is there, with the same
// operations in the same order per band (std::max(e, 0) is "e < 0 ? 0 : e").
inline void peakBands(float* env, float* step, const float* y, float k) {
#if defined(__SSE2__)
    static_assert(TQDetectorState::kBands % 4 == 0, "whole vectors of bands");
    const __m128 kk = _mm_set1_ps(k);
    const __m128 zero = _mm_setzero_ps();
#if defined(__GNUC__)
#pragma GCC unroll 2
#endif
    for (int b = 0; b < TQDetectorState::kBands; b += 4) {
        const __m128 x = _mm_loadu_ps(y + b);
        const __m128 e = _mm_sub_ps(_mm_loadu_ps(env + b), _mm_loadu_ps(step + b));
        const __m128 rises = _mm_cmplt_ps(e, x);
        const __m128 taken = _mm_or_ps(_mm_and_ps(rises, x), _mm_andnot_ps(rises, e));
        const __m128 s = _mm_or_ps(_mm_and_ps(rises, _mm_mul_ps(x, kk)), _mm_andnot_ps(rises, _mm_loadu_ps(step + b)));
        _mm_storeu_ps(step + b, s);
        _mm_storeu_ps(env + b, _mm_andnot_ps(_mm_cmplt_ps(taken, zero), taken));
    }
#else
    for (int b = 0; b < TQDetectorState::kBands; ++b)
        peak(env[b], step[b], y[b], k);
#endif
}

}  // namespace

void TQUniClient::setDetectorParameter(int index, float v) {
    TQDetectorState& d = detector;
    TQParamRecord& r = *recordFor(index);
    switch (index) {
    case kParamTrDetAutoMode: {
        tqSetSwitch(r, v);
        d.autoMode = r.step != 0;
        d.bandShown = d.autoMode ? d.latchedBand : (float)d.manualBand;
        d.modeOffset = d.autoMode ? -50.0f : 0.0f;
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
        rate.detectorHoldDivisor = n;
        detectorHoldLengths();
        break;
    }
    case kParamBandSelect: {
        tqSetChoice(r, v, 8);
        d.manualBand = r.step;
        d.bandShown = d.autoMode ? d.latchedBand : (float)d.manualBand;
        d.bandOffset = (float)d.manualBand * 40.0f;
        break;
    }
    default: break;
    }
}

void TQUniClient::detectorAudio() {
    TQDetectorState& d = detector;
    const TQRateDerived& c = rate;
    constexpr int B = TQDetectorState::kBands;
    const float m = proc.mono;
    const float x1 = d.x1;
    const float k = d.decay;

    alignas(16) float y[B];
    alignas(16) float delayed[B] = {};
#if defined(__SSE2__)
    // The band filters four bands at a time, each lane summed as the scalar form below.
    {
        const __m128 mm = _mm_set1_ps(m);
        const __m128 xx = _mm_set1_ps(x1);
#if defined(__GNUC__)
#pragma GCC unroll 2
#endif
        for (int b = 0; b < B; b += 4) {
            const __m128 p1 = _mm_load_ps(d.y1 + b);
            const __m128 p2 = _mm_load_ps(d.y2 + b);
            __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c.detectorBandB0 + b), mm),
                                  _mm_mul_ps(_mm_loadu_ps(c.detectorBandB2 + b), xx));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(c.detectorBandA1 + b), p1));
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(c.detectorBandA2 + b), p2));
            _mm_store_ps(d.y2 + b, p1);
            _mm_store_ps(d.y1 + b, v);
            _mm_store_ps(y + b, v);
        }
    }
#else
    for (int b = 0; b < B; ++b) {
        y[b] = c.detectorBandB0[b] * m + c.detectorBandB2[b] * x1 + c.detectorBandA1[b] * d.y1[b] +
               c.detectorBandA2[b] * d.y2[b];
        d.y2[b] = d.y1[b];
        d.y1[b] = y[b];
    }
#endif
    d.x1 = m;

    peakBands(d.envelope, d.envelopeStep, y, k);

    const int32_t length = c.detectorDelayLength;
    if (length > 0) {
        memoryManager.audioWrote();
        int32_t w = rate.detectorDelayIndex;
        if (w < 0 || w >= length)
            w = 0;
        int32_t r = (int32_t)((float)w - d.compareSamples);
        if (r < 0)
            r += length;
        r = std::clamp(r, 0, length - 1);
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (int b = 0; b < B; ++b) {
            float* line = state.transient.delayLines[b].data;
            line[w] = y[b];
            delayed[b] = line[r];
        }
        ++w;
        rate.detectorDelayIndex = w >= length ? 0 : w;
    }

    peakBands(d.delayedEnvelope, d.delayedStep, delayed, k);
#if defined(__SSE2__)
    for (int b = 0; b < B; b += 4) {
        _mm_store_ps(d.rise + b, _mm_sub_ps(_mm_load_ps(d.envelope + b), _mm_load_ps(d.delayedEnvelope + b)));
        _mm_store_ps(d.output + b, _mm_load_ps(y + b));
    }
#else
    for (int b = 0; b < B; ++b) {
        d.rise[b] = d.envelope[b] - d.delayedEnvelope[b];
        d.output[b] = y[b];
    }
#endif

    const float a = d.output[d.activeIndex];
    d.follower = std::max(d.follower - d.followerStep, 0.0f);
    if (d.follower < a) {
        d.follower = a;
        d.followerStep = a * k;
    }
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
            d.bandShown = d.autoMode ? d.latchedBand : (float)d.manualBand;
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
