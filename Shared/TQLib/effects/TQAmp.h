#pragma once
// Four small effects.
//
// TQAmp ("Amp"): gain and pan with a gate keyed by an outside level. "Amp" glides linearly to its
// value over one control interval and stays there (0.5 is 0 dB and 1 is +6 dB at full wet), "Pan"
// moves half-way to its value per call, "Gate" runs the gate once per call (an owner sends it every
// control tick): the level's envelope against the threshold 0.8 v²; while open the gate gain rises
// by 0.05 per sample to 1, once closed (after a hold of four ticks) it falls by squaring. clock()
// turns pan and wet amount into the channel gains; the dry part is added unchanged.
//
// TQTone ("TQTone"): one knob from a one-pole low-pass (0, corner 1160 Hz) through an equal blend
// (0.5) to the complementary high-pass (1), times 1.6. It processes the left input only and writes
// the result to both outputs; it has no dry/wet.
//
// TQMaxim ("maxim"): a peak-following maximiser keyed by the left channel: the peak falls linearly
// to 0 over the release ("rel": an eighth of a beat at 0 to a whole beat at 1); the gain is
// 1 at a 0 dB peak, about 7.5 at -20 dB, 31.6 at -40 dB and below, and 10^(4 - 2L) above 0 dB.
// "max" blends from no change (0) to the full gain (1).
//
// TQBtest: changes nothing (three parameters that are only stored) but a non-finite sample, which
// becomes 0 as in every effect.
//
// Values outside 0..1 count as the nearer end, values that are not numbers as 0.
#include <cstddef>

#include "effects/TQEffect.h"
#include "effects/TQEffectMath.h"

class TQAmp : public TQEffect {
public:
    // The gate follows `level`; the second form follows _eflevel.
    TQAmp(int id, float& level, TQSystemInfo& sysInfo);
    TQAmp(int id, TQSystemInfo& sysInfo);

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    void clock() override;
    bool needsClock() const override { return true; }
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override { return index == 1; }

    // The level that keys the gate of amplifiers built without one.
    static inline float _eflevel = 0.0f;

    float leftPanGain = 0.0f;
    float rightPanGain = 0.0f;
    float amplitude = 0.0f;
    float amplitudeStep = 0.0f;
    float pan = 0.5f;
    float gateGain = 1.0f;
    int gateOpen = 1;
    int hold = 0;
    float envelope = 1.0f;
    float* level;
    float amplitudeTarget = 0.0f;
    int glideLeft = 0;  // samples until the amplitude lands on its target
};

class TQTone : public TQEffect {
public:
    TQTone(int id, TQSystemInfo& sysInfo, TQPowerSyncList* syncList);

    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override {}
    bool needsClock() const override { return true; }
    void setdrywet(float) override {}
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    void reset() override {}

    float tone = 1.0f;
    float twoPi = 6.2831853f;
    float b = 0.0f;
    float c = 0.0f;
    float oneMinusC = 1.0f;
    float lowPrev = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float out = 0.0f;
    float* signals[3];  // low-pass, high-pass, high-pass
    float fraction = 0.0f;
    float* first;
    float* second;
    float lastL = 0.0f;
    float lastR = 0.0f;
};

class TQMaxim : public TQEffect {
public:
    TQMaxim(long id, TQSystemInfo& sysInfo, TQPowerSyncList* syncList);

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    // Recomputes the beat factor from the context and sends both values again.
    void update(bool);

    float rel = 0.0f;
    float max = 0.6699f;
    float base = 1.0f;
    float beatFactor = 0.0f;
    float peak = 0.0f;
    float fall = 0.0f;
    float fallFactor = 0.0f;
    float ceiling = 2.0f;
};

class TQBtest : public TQEffect {
public:
    TQBtest(int id, float*, TQSystemInfo& sysInfo) : TQEffect(id, 3, sysInfo, nullptr) {}

    void setAttribute(int, int) override {}
    void reset() override {}
    void clock() override {}
    void process(float* left, float* right) override { tqeffect::finiteInput(left, right, 1); }
    void blockprocess(float* left, float* right, int frames) override { tqeffect::finiteInput(left, right, frames); }
};
