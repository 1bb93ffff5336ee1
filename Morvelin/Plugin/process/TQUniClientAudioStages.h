#pragma once
// The per-sample stages after the grains as inline bodies: the sample loop (processRange) runs
// them without calls (always inlined), and each stage's member function (recorderAudio, filterAudio, reverbAudio,
// delayAudio, outputAudio, editorAudio) is the same body.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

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

// ---- Filter

constexpr int kFilterDryWetSlot = 2;

inline void svf(float in, float k, float q, float& band, float& low, float& high) {
    band += k * high;
    low += k * band;
    high = in - low - q * band;
}

__attribute__((always_inline)) inline void filter(TQUniClient& e, float& left, float& right) {
    TQFilterState& f = e.filterFx;
    const TQRateDerived& rate = e.rate;
    float x[2] = {left, right};

    if (f.enhanceOn == 1)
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
        const float w = (float)f.fadeCounter / (5.0f * e.sysInfo.samplesPerMs);
        out[0] = out[0] + w * (f.heldL - out[0]);
        out[1] = out[1] + w * (f.heldR - out[1]);
    }
    f.outL = out[0];
    f.outR = out[1];

    const float dw = e.ramps.value[kFilterDryWetSlot];
    left = h[0] + (out[0] - h[0]) * dw;
    right = h[1] + (out[1] - h[1]) * dw;
}

// ---- Reverb: the send or insert around the chosen algorithm

__attribute__((always_inline)) inline void reverb(TQUniClient& e, float& left, float& right) {
    TQReverbState& s = e.reverbFx;
    const float* g = e.ramps.value;
    const bool send = e.state.grainParams.reverbMode.stepped == 0.0f;
    const float inL = send ? g[TQEffectSlots::kSend] * left : left;
    const float inR = send ? g[TQEffectSlots::kSend] * right : right;
    float yL = 0.0f, yR = 0.0f;
    e.memoryManager.audioWrote();
    switch (e.knobs.reverbAlgorithm) {
    case 0: s.tank.process(inL, inR, yL, yR); break;
    case 1: s.spring.process(inL, inR, yL, yR); break;
    case 2: s.shimmer.process(inL, inR, yL, yR); break;
    default: break;
    }
    if (send) {
        left = left + g[TQEffectSlots::kReturn] * yL;
        right = right + g[TQEffectSlots::kReturn] * yR;
    } else {
        left = g[TQEffectSlots::kInsertWet] * yL + g[TQEffectSlots::kInsertDry] * left;
        right = g[TQEffectSlots::kInsertWet] * yR + g[TQEffectSlots::kInsertDry] * right;
    }
    e.proc.reverbL = yL;
    e.proc.reverbR = yR;
}

// ---- Delay

inline float delaySoftClip(float x) { return x * (1.0f - std::fabs(x) * 0.25f); }

__attribute__((always_inline)) inline void delay(TQUniClient& e, float& left, float& right) {
    TQDelayState& s = e.delayFx;
    TQRateDerived& rate = e.rate;
    float* lineL = e.state.delay.buffer.data;
    float* lineR = e.state.delay.line.data;
    const int32_t nL = rate.delayAuxLength;
    const int32_t nR = rate.delayRingLength;
    if (!lineL || !lineR || nL <= 0 || nR <= 0)
        return;
    e.memoryManager.audioWrote();
    const float* g = e.ramps.value;
    const float a = g[TQEffectSlots::kDelayAmount];
    const float fb = g[TQEffectSlots::kDelayFeedback];
    const float c = g[TQEffectSlots::kDelayCross];
    const float dL = std::clamp(g[TQEffectSlots::kDelayLeft], 0.0f, (float)(nL - 2));
    const float dR = std::clamp(g[TQEffectSlots::kDelayRight], 0.0f, (float)(nR - 2));
    const float inv = rate.delayHighPass[0];
    const float tm1 = rate.delayHighPass[1];

    // Right line: written one sample late.
    int32_t& pR = rate.delayRingPosition;
    lineR[pR] = s.hRightPrev;

    // Left feedback: oversampled soft clip, then the colour low-pass.
    const float z = s.clipper.process(s.outLeftPrev, delaySoftClip);
    const float v = (z - s.colorTm1 * s.colorV) * s.colorInv;
    const float fL = s.colorT * (v + s.colorV);
    s.colorV = v;

    const float oR = tqLineReadFromOlder(lineR, nR, pR, dR);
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

    int32_t& pL = rate.delayAuxPosition;
    lineL[pL] = hL;
    const float oL = tqLineReadFromOlder(lineL, nL, pL, dL);
    if (++pL >= nL)
        pL = 0;
    s.outLeftPrev = oL;

    left += oL;
    right += oR;
}

// The effect chain: filter -> reverb -> delay.
__attribute__((always_inline)) inline void effects(TQUniClient& e, float& left, float& right) {
    filter(e, left, right);
    reverb(e, left, right);
    delay(e, left, right);
}

// ---- Output: wet, dry and reverb mixed by the output gains

__attribute__((always_inline)) inline void output(TQUniClient& e, float& left, float& right) {
    const float* r = e.ramps.value;
    const float inL = e.currentInput[0];
    const float inR = e.currentInput[1];
    if (e.mix.law == 0) {
        left = left * r[TQRampBank::kWet] + inL * r[TQRampBank::kDry] + e.proc.reverbL * r[TQRampBank::kReverbAdd];
        right = right * r[TQRampBank::kWet] + inR * r[TQRampBank::kDry] + e.proc.reverbR * r[TQRampBank::kReverbAdd];
    } else {
        left = left + inL * r[TQRampBank::kDryLaw1] + e.proc.reverbL * r[TQRampBank::kReverbAdd];
        right = right + inR * r[TQRampBank::kDryLaw1] + e.proc.reverbR * r[TQRampBank::kReverbAdd];
    }
}

// ---- Editor feed: pixel view and wet meters

// v within lo..hi; anything that is not a number gives lo.
inline float clampOrLow(float v, float lo, float hi) {
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

__attribute__((always_inline)) inline void editor(TQUniClient& e) {
    TQEditorFeed& f = e.feed;
    // Pixel view.
    if (f.pointsMoving) {
        for (int p = 0; p < TQEditorFeed::kPoints; ++p) {
            f.drawnX[p] += f.stepX[p];
            f.drawnY[p] += f.stepY[p];
        }
    }
    const bool plot = f.pixelsShown.load(std::memory_order_relaxed);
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

    // Wet meters: a peak falls linearly to 0 in 676 ms.
    const float wet[2] = {e.proc.wetL, e.proc.wetR};
    for (int c = 0; c < 2; ++c) {
        float peak = std::max(f.meterPeak[c] - f.meterDecrement[c], 0.0f);
        if (wet[c] > peak) {
            peak = wet[c];
            f.meterDecrement[c] = wet[c] * e.rate.smoothStep676;
        }
        f.meterPeak[c] = peak;
        tqRelaxedStore(f.meterDisplay[c], std::min(peak, 1.0f));  // the editor's meters read it
    }
}

}  // namespace tqstages
