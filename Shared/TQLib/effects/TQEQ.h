#pragma once
// A three-band tone control: two cascaded state-variable stages with fixed corners (3298.575 and
// 6597.15 over the sample rate) split their input into low, band and high parts and recombine
// them with three gains; the neutral gains (1, 2, 1) return the input exactly. Parameter 0 sets
// the low gain (0.125 .. 1.875), 1 the band gain (0.25 .. 3.75), 2 the high gain (0.125 .. 1.875).
// The gains glide per sample towards their targets with one one-pole coefficient
// exp(-3141.5925 / rate); they start at 0, so a fresh effect fades in. hardprepare() ends every
// glide. All arithmetic is in float.
//
// The effect keeps the base's display and parameter names and writes no value texts. Values
// outside 0..1 count as the nearer end, values that are not numbers as 0.
#include <cstddef>

#include "effects/TQEffect.h"

class TQEQ : public TQEffect {
public:
    TQEQ(int id, TQSystemInfo& sysInfo);

    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    // Clears the eight filter states.
    void reset() override;
    void clock() override {}
    int prepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned, float, char*, std::size_t) override {}
    bool getBipolarDisplay(unsigned) override { return true; }
    // Every gain jumps to its target, then reset().
    void hardprepare();

    float glide0, gain0 = 0.0f;
    float glide1, gain1 = 0.0f;
    float glide2, gain2 = 0.0f;
    float coef1;
    float coef2;
    float target0 = 1.0f, target1 = 2.0f, target2 = 1.0f;
    float band1L = 0.0f, low1L = 0.0f, band2L = 0.0f, low2L = 0.0f;
    float band1R = 0.0f, low1R = 0.0f, band2R = 0.0f, low2R = 0.0f;

private:
    void setCoefficients();
    float stage(float x, float& band1, float& low1, float& band2, float& low2) const;
};
