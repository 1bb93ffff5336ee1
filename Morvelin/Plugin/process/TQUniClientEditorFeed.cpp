// The editor data feed: display state that the audio thread prepares for the editor at control
// rate (sweep, markers, lamp, envelope, window curves, point glide) and per sample (pixel view,
// wet meters). Everything the editor writes is clamped before it is used as an index.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "foundation/TQRelaxed.h"

const uint8_t TQEditorFeed::kColours[kPoints][3] = {
    {218, 118, 84},  {218, 118, 84},                                                   // 0, 1
    {204, 174, 80},  {204, 174, 80},  {204, 174, 80}, {204, 174, 80}, {204, 174, 80},  // 2 to 6
    {94, 154, 192},                                                                    // 7
    {118, 94, 209},  {118, 94, 209},                                                   // 8, 9
    {182, 100, 187}, {182, 100, 187},                                                  // 10, 11
};

using tqstages::clampOrLow;

void TQUniClient::recorderDisplay() {
    TQEditorFeed& f = feed;
    // 1. Input level follower on the last sample's mono input.
    const float d = 2.0f * std::fabs(proc.mono) - f.level;
    f.level += d * (d > 0.0f ? rate.controlEnvCoefs[0] : rate.controlEnvCoefs[1]);

    // 2. Transient ring and sweep.
    const bool transient = rec.transientPulse == 1.0f;
    if (transient && ++f.transientIndex >= TQEditorFeed::kMarkers)
        f.transientIndex = 0;
    // The editor reads the sweep, the strip and the rings while this runs: each is written with
    // one relaxed store.
    float sweep = f.sweep + rate.shortCycleStepsInv;
    if (!(sweep < (float)TQEditorFeed::kColumns))
        sweep = 0.0f;
    tqRelaxedStore(f.sweep, sweep);
    if (transient)
        tqRelaxedStore(f.transientMarkers[f.transientIndex], sweep * 4.0f);

    // 3. Level strip.
    tqRelaxedStore(f.levelStrip[std::clamp((int)sweep, 0, TQEditorFeed::kColumns - 1)], f.level);

    // 4. Restart ring.
    const bool restart = rec.restartPulse == 1.0f;
    if (restart && ++f.restartIndex >= TQEditorFeed::kMarkers)
        f.restartIndex = 0;
    if (restart)
        tqRelaxedStore(f.restartMarkers[f.restartIndex], sweep * 4.0f);
}

void TQUniClient::editorControl() {
    TQEditorFeed& f = feed;
    constexpr int N = TQEditorFeed::kEnvelopePoints;

    // 5. Recorded envelope at the editor's positions, then the window-view curves: only for an
    // open view (nothing else reads them).
    if (f.viewOpen.load(std::memory_order_acquire)) {
        const float* envelope = state.recorder.envelope;
        constexpr float lastIndex = (float)(kTQRecordLength - 1);
        // The positions and the display arrays are the editor's, the values its reads: one
        // relaxed access each; the curves work on a copy of the display array.
        for (int k = 0; k < N; ++k)
            tqRelaxedStore(f.envelopeValues[k],
                           envelope[(int)clampOrLow(tqRelaxedLoad(f.envelopePositions[k]), 0.0f, lastIndex)]);
        const float* shared = f.windowArrays[std::clamp(knobs.windowDisplay, 0, TQEditorFeed::kWindowArrays - 1)];
        float display[N];
        for (int k = 0; k < N; ++k)
            display[k] = tqRelaxedLoad(shared[k]);
        for (int n = 0; n < TQEditorFeed::kCurves; ++n) {
            const float lo = f.lowerBound[n];
            const float span = f.upperBound[n] - lo;
            for (int k = 0; k < N; ++k) {
                const float v = std::clamp(display[k], 0.0f, 1.0f);
                float a = lo + v * span;
                if (f.columnX[k] > 1.0f)
                    a = f.columnS[k];
                if (f.columnY[k] <= -1.0f)
                    a = f.columnS[k];
                if (f.columnQ[k] > 0.0f && f.columnQ[k] <= 1.0f)
                    a = f.columnF[n][k];
                f.curveWork[k] = a;
            }
            std::memcpy(f.curves[n], f.curveWork, sizeof f.curveWork);
        }
    }

    // 6. Restart lamp with a 100 ms hold.
    const float input = rec.restartPulse;
    if (input == f.lampPrevInput || f.lampRemaining > 0.0f) {
        if (f.lampRemaining > 0.0f) {
            f.lampRemaining -= f.lampStep;
            if (f.lampRemaining < 0.0f)
                f.restartLamp = 0.0f;
        }
    } else {
        f.lampPrevInput = input;
        if (input == 1.0f) {
            f.restartLamp = 1.0f;
            f.lampRemaining = 1.0f;
            f.lampStep = 1.0f / (sysInfo.controlStepsPerMs * TQEditorFeed::kLampMs + 1e-18f);
        } else {
            f.restartLamp = 0.0f;
        }
    }

    // 7. Point glide towards the editor's targets, kept inside the view.
    constexpr float edge = (float)(TQEditorFeed::kPixelSize - 1);
    bool moving = false;
#if defined(__SSE2__)
    static_assert(TQEditorFeed::kPoints % 4 == 0);
    // The glide of four points at a time; the bits of the steps that are not 0 (NaN included).
    const __m128 zero = _mm_setzero_ps(), hi = _mm_set1_ps(edge), inv = _mm_set1_ps(sysInfo.controlLengthInv);
    const __m128 tiny = _mm_set1_ps(1e-7f), negTiny = _mm_set1_ps(-1e-7f);
    auto select = [](__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    auto glide4 = [&](const float* target, float* drawn, float* step) {
        const __m128 v = _mm_loadu_ps(target);
        __m128 t = select(_mm_cmpge_ps(v, zero), v, zero);  // below 0 or NaN gives 0
        t = select(_mm_cmpgt_ps(t, hi), hi, t);
        const __m128 d = _mm_loadu_ps(drawn);
        const __m128 s = _mm_mul_ps(_mm_sub_ps(t, d), inv);
        const __m128 still = _mm_and_ps(_mm_cmpgt_ps(s, negTiny), _mm_cmplt_ps(s, tiny));
        const __m128 st = _mm_andnot_ps(still, s);
        _mm_storeu_ps(step, st);
        _mm_storeu_ps(drawn, select(still, t, d));
        return _mm_movemask_ps(_mm_cmpneq_ps(st, zero));
    };
    for (int p = 0; p < TQEditorFeed::kPoints; p += 4) {
        const int x = glide4(f.targetX + p, f.drawnX + p, f.stepX + p);
        const int y = glide4(f.targetY + p, f.drawnY + p, f.stepY + p);
        moving |= (x | y) != 0;
    }
#else
    auto glide = [&](float target, float& drawn, float& step) {
        const float t = clampOrLow(target, 0.0f, edge);
        const float s = (t - drawn) * sysInfo.controlLengthInv;
        if (s > -1e-7f && s < 1e-7f) {
            step = 0.0f;
            drawn = t;
        } else {
            step = s;
        }
    };
    for (int p = 0; p < TQEditorFeed::kPoints; ++p) {
        glide(f.targetX[p], f.drawnX[p], f.stepX[p]);
        glide(f.targetY[p], f.drawnY[p], f.stepY[p]);
        moving |= f.stepX[p] != 0.0f || f.stepY[p] != 0.0f;
    }
#endif
    f.pointsMoving = moving;

    // 8. Both marker rings clear at the start of every sweep.
    if (f.sweep < 1.0f) {
        for (int i = 0; i < TQEditorFeed::kMarkers; ++i) {
            tqRelaxedStore(f.transientMarkers[i], 0.0f);
            tqRelaxedStore(f.restartMarkers[i], 0.0f);
        }
    }
}

void TQUniClient::editorAudio() { tqstages::editor(*this); }

void TQUniClient::setEditorFeedParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    r->stepped = v;
    const float whole = std::trunc(v);
    r->step = whole >= -2147483648.0f && whole < 2147483648.0f ? (int32_t)whole : 0;
}

void TQUniClient::attachPixelView() {
    TQRawBlit& blit = state.display.xyPixels;
    blit.pixels = feed.pixels;
    feed.pixelsShown.store(true, std::memory_order_relaxed);
}

// The editor feed's part of the sample-rate set-up: level follower, sweep, meter decay and the
// waveform overview's column positions.
void TQUniClient::editorFeedRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    const float R = rateUsed / sysInfo.controlLength;
    d.controlEnvCoefs[0] = 0.693147f / std::max(0.0011219266f * R, 1.0f);
    d.controlEnvCoefs[1] = 0.693147f / std::max(0.0063091884f * R, 1.0f);
    d.shortCycleScale = 0.0059171598f;
    d.smoothStep676 = 1.0f / (sysInfo.samplesPerMs * 676.0f + 1e-9f);
    for (int i = 0; i < 336; ++i) {
        const float v = (float)(i < 333 ? i : 0);
        tqRelaxedStore(d.waveColumnPos[i], v * 0.003003003f);  // the refresh reads them
    }
}
