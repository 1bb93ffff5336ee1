/*
 * Shifts pitch by reading a short ring at a speed other than the one it is written at.
 * setParameter turns the Pitch value into rate, the drift of the read point per sample;
 * blockprocess adds it to phase, from which both taps and their gains follow. reset restarts the
 * sweep but keeps rate, so the chosen pitch survives it.
 */
#include "effects/TQPitcher.h"

#include "effects/TQEffectMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using tqeffect::clamp01;

// Wraps correctly only because the ring length is a power of two. It also handles negative
// indexes: -412 & 1023 is 612.
constexpr int kMask = TQPitcher::kRingLength - 1;
constexpr float kSmallestNormal = 1.17549435e-38f;

float root(float x) { return std::fabs(x) < kSmallestNormal ? 0.0f : std::sqrt(x); }

}  // namespace

TQPitcher::TQPitcher(int effectId, TQSystemInfo& info) : TQEffect(effectId, 1, info, nullptr) {
    defineParameter(0, "Pitch", 0.5f);
    reset();
    setParameter(0, 0.5f);
    registerResetMemory(ringR, sizeof ringR);
    registerResetMemory(ringL, sizeof ringL);
}

TQPitcher::~TQPitcher() {
    unregisterResetMemory(ringR);
    unregisterResetMemory(ringL);
}

void TQPitcher::reset() {
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    window = 512;
    phase = 0.0f;
    writePos = 512;
}

void TQPitcher::setParameter(unsigned index, float value) {
    if (index != 0)
        return;
    value = clamp01(value);
    values[0] = value;
    // The taps move at 1 + rate: value 0.75 gives rate 0.5 and 1.5 times the speed, 0.25 gives
    // -0.25 and 0.75 times.
    rate = value > 0.5f ? 2.0f * value - 1.0f : value - 0.5f;
}

void TQPitcher::blockprocess(float* left, float* right, int frames) {
    tqeffect::finiteInput(left, right, frames);
    const int n = window;
    const float length = (float)n;
    const float wet = wetGain;
    const float dry = dryGain;
    for (int k = 0; k < frames; ++k) {
        phase += rate;
        while (phase >= length)
            phase -= length;
        while (phase < 0.0f)
            phase += length;
        const float inL = left[k];
        const float inR = right[k];
        ringL[writePos] = inL;
        ringR[writePos] = inR;
        if (writePos == 0) {
            ringL[kRingLength] = inL;
            ringR[kRingLength] = inR;
        }
        writePos = (writePos + 1) & kMask;
        const int whole = (int)phase;
        const int i = whole - n + writePos;
        const float frac = phase - (float)whole;
        const float p = phase / length;
        const int a = i & kMask;
        const int a1 = (i + 1) & kMask;
        // When phase wraps upward, tap b is near full gain and has reached the place where tap a
        // restarts, so the sound runs on while the jump happens at almost no gain.
        const int b = (i - n) & kMask;
        const int b1 = b + 1;  // may be the guard cell
        const float wB = root(p);
        const float wA = root(1.0f - p);
        const float tapAL = ringL[a] + (ringL[a1] - ringL[a]) * frac;
        const float tapAR = ringR[a] + (ringR[a1] - ringR[a]) * frac;
        const float tapBL = ringL[b] + (ringL[b1] - ringL[b]) * frac;
        const float tapBR = ringR[b] + (ringR[b1] - ringR[b]) * frac;
        left[k] = (tapAL * wA + tapBL * wB) * wet + dry * inL;
        right[k] = (tapAR * wA + tapBR * wB) * wet + dry * inR;
    }
}

void TQPitcher::getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) {
    if (index != 0 || !out || capacity == 0)
        return;
    std::snprintf(out, capacity, "%2.2f", 24.0f * clamp01(value) - 12.0f);
}

bool TQPitcher::getBipolarDisplay(unsigned index) { return index == 0; }
