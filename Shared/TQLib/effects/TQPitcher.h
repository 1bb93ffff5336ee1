#pragma once
// Delay-line pitch shifter: two taps half a window (512 samples) apart sweep through a
// 1024-sample ring at a rate that differs from the write rate, crossfaded with equal power so that
// a tap's wrap is not heard. "Pitch" sets the factor from one half (0) to two (1); 0.5 leaves the
// pitch and delays the input by 511 samples. Needs no clock; any block length.
#include <cstddef>

#include "effects/TQEffect.h"
#include "foundation/TQAligned.h"

class TQPitcher : public TQAligned, public TQEffect {
public:
    static constexpr int kRingLength = 1024;

    TQPitcher(int id, TQSystemInfo& info);
    ~TQPitcher() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;

    // Each ring ends in a guard cell that repeats cell 0.
    float ringL[kRingLength + 1];
    float ringR[kRingLength + 1];
    int window = 512;
    float rate = 0.0f;
    float phase = 0.0f;
    int writePos = 512;
};
