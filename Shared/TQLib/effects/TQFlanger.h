#pragma once
// Stereo flanger: each channel runs a 256-sample feedback comb whose delay a sine LFO sweeps
// between the offset and the end of the ring; the effect signal is the ring's oldest entry, averaged
// with the one before (so it arrives 255 and 256 samples late). The LFO updates both delays every
// 16 samples and runs free (0 to 16 Hz) or in sixteen tempo steps (attribute 0: 1 synced). It needs
// no clock and takes blocks of any length.
//
// Parameters: 0 "Rate", 1 "Feedback" (0.99 x v), 2 "Depth", 3 "Offset" (8 to 255 samples),
// 4 "Width" (right LFO phase = left phase + v x pi). Values outside 0..1 count as the nearer end,
// values that are not numbers as 0. A switch of attribute 0 takes effect at the next rate change.
#include <cstddef>

#include "effects/TQEffect.h"

class TQFlanger : public TQEffect {
public:
    static constexpr int kRingLength = 256;
    static constexpr int kUpdateInterval = 16;  // samples between two LFO updates
    static constexpr int kTempoSteps = 16;

    TQFlanger(int id, TQSystemInfo& info);
    ~TQFlanger() override;

    // The tempo steps that the flanger and the chorus share: the step of a value
    // ((int)(15 v + 0.5)), its label and its length in beats (step 0 "OFF" stops the LFO).
    static int tempoStep(float value);
    static const char* tempoStepLabel(int step);
    static double tempoStepBeats(int step);
    // The LFO period in samples of a synced step (samples per beat x beats, truncated); 0 for step 0
    // or a period below one sample.
    static double tempoStepPeriod(const TQSystemInfo& info, int step);

    // A new rate or tempo applies the stored rate again.
    void onSRATEChange() override;
    void onBPMChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    int prepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // The rate mapping of parameter 0.
    void setrate(float value);
    // One LFO update: delays from the current phases, then the phases advance.
    void internalUpdate();

    float phaseLeft = 0.0f, phaseRight = 0.0f;  // -pi..pi
    float stepLeft = 0.0f, stepRight = 0.0f;    // per update
    float previousLeft = 0.0f, previousRight = 0.0f;
    float ringLeft[kRingLength];
    float ringRight[kRingLength];
    int delayLeft = 0, delayRight = 0;
    int countdown = kUpdateInterval;
    float depth = 0.7f;
    float feedback = 0.693f;
    int writeIndex = 0;
    int offset = 180;
    int sync = 0;               // attribute 0
    float updateFactor = 0.0f;  // 32 pi / sample rate

private:
    template <bool Wet>
    void run(float* left, float* right, int frames);
    // The right phase from the left one and the stored Width, in -pi..pi.
    void placeRightPhase();
    int delayFor(float phase) const;
};
