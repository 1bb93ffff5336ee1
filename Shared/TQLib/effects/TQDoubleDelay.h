#pragma once
// A stereo delay with one independent line per channel. Each line's time is one of sixteen
// tempo divisions (3/128 beat to four beats; a value of 1 picks the shortest); the left line takes
// the "Time_Right" division plus the Width offset of up to 32 samples, the right line the
// "Time_Left" division. A time change glides over 32 ms of control ticks and then by a per-sample
// ramp between ticks, so the pitch of the delayed signal bends while it moves.
//
// The dry/wet amount is the effect's own: setdrywet() sets a target that the clock ramps toward
// (0.48 after construction, approached from 0), and the output is a linear crossfade. A target of
// 0 fades the lines out; once the amount is 0 the lines are cleared one position per sample while
// the input passes, so the next fade-in starts from silence.
//
// Values outside 0..1 count as the nearer end, values that are not numbers as 0. A block is one
// control interval at most. Every value text is "todo".
#include <cstddef>
#include <cstdint>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQDoubleDelay : public TQEffect {
public:
    static constexpr int kDivisorCount = 16;
    static constexpr float kLineAt44k = 250000.0f;  // samples per line at 44.1 kHz

    TQDoubleDelay(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    // Sends the stored times again (a new tempo gives new targets, which glide).
    void onBPMChange() override;
    // Lines of 250000 x rate / 44100 samples, cleared; the stored times sent again.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    // Stores the target only.
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    float lastValues[5] = {};
    float dryWetTarget = 0.48f;
    float dryWetSmoothed = 0.0f;
    float dryWetStep = 0.0f;
    float divisors[kDivisorCount];
    int divisorCount = kDivisorCount;

    // Time A (parameter 0, the right line).
    float targetA = 0.0f;
    float currentA = 0.0f;
    float glideStepA = 0.0f;
    float lastTargetA = 0.0f;
    float ticksLeftA = 0.0f;
    float sampleA = 0.0f;
    float sampleStepA = 0.0f;

    float feedbackGain = 0.0f;
    float diffValue = 0.0f;

    // Time B (parameter 1 plus the Width offset, the left line).
    float baseB = 0.0f;
    float widthOffset = 0.0f;
    float targetB = 0.0f;
    float currentB = 0.0f;
    float glideStepB = 0.0f;
    float lastTargetB = 0.0f;
    float ticksLeftB = 0.0f;
    double sampleB = 0.0;
    double sampleStepB = 0.0;

    float delayedLeft = 0.0f;
    TQArray<float> lineLeft;
    float delayedRight = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t lineLength = 0;
    TQArray<float> lineRight;

private:
    float timeOf(float value) const;
    float clampTime(float samples) const;
    void glide(float target, float& current, float& step, float& lastTarget, float& ticksLeft) const;
};
