#pragma once
// Stereo chorus: each channel writes into a 512-sample ring and reads it back, linearly
// interpolated, at a delay that an LFO of selectable shape (sine, triangle, cubic, cubic2) sweeps;
// the right LFO runs at a phase offset. Reading at write index + d, just after the write index
// advanced, is a delay of 511 - d samples (511 at depth 0).
//
// blockprocess crossfades linearly between the input and the delayed signal with the base's wet
// gain, gliding from the previous block's gain over the block, and fades the ring input in and out
// with it; it expects one control interval per call. blockprocessWet gives the delayed signal
// alone and takes blocks of any length. No clock is needed.
//
// Parameters: 0 "Rate" (free: 40 v^3 Hz; attribute 0 = 1: the flanger's tempo steps), 1 "Depth"
// (sweep of 256 v samples), 2 "Lfo Type", 3 "Width" (right phase = left + v x pi). Values outside
// 0..1 count as the nearer end, values that are not numbers as 0. A switch of attribute 0 takes
// effect at the next rate change.
#include <cstddef>

#include "effects/TQEffect.h"

class TQChorus : public TQEffect {
public:
    static constexpr int kRingLength = 512;
    using Kernel = float (*)(float);

    TQChorus(int id, TQSystemInfo& info);
    ~TQChorus() override;

    // A new rate or tempo applies the stored rate again.
    void onSRATEChange() override;
    void onBPMChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    // Clears the rings, the phase, its step, the depth and the width; a value sent again restores
    // them.
    void reset() override;
    void clock() override;
    int prepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // The rate mapping of parameter 0.
    void setrate(float value);
    // The shape of an "Lfo Type" value; a new shape takes over at the phase where it gives the
    // value the old one gave, on the same slope.
    void setlfostyle(float value);
    static Kernel kernelFor(float value);

    float ringLeft[kRingLength];
    float ringRight[kRingLength];
    float phase = 0.0f;  // 0..2 pi
    float step = 0.0f;   // per sample
    float depth = 0.0f;
    float width = 0.0f;
    float previousWet = 0.0f;  // the wet gain at the end of the previous block
    Kernel kernel;
    int sync = 0;  // attribute 0
    int writeIndex = 0;
    float rateFactor = 0.0f;  // 2 pi / (control interval x sample rate)

private:
    template <bool Faded>
    void run(float* left, float* right, int frames, float mix, float mixStep, float inputGain, float inputStep);
};
