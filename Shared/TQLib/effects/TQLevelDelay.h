#pragma once
// A stereo tempo delay with cross-feeding lines: each line feeds back into itself ("Feedbac") and
// takes a share of the other line's output ("diff"), both inputs pass a soft clipper, and the
// right line runs longer than the left by a width offset of up to 64 samples (less at short
// times). Times come from sixteen tempo divisions (3/128 beat to four beats; a value of 1 is the
// shortest) and glide over 32 ms of control ticks, then by a per-sample ramp between ticks.
//
// Wet and dry amounts are ramped separately: setdrywet() sets the wet target (0 after
// construction), "dry" the dry target. With both at rest at wet 0 and dry 1 the input passes and
// the lines are cleared one position per sample. A tempo change keeps the stored audio while the
// line capacity suffices. Values outside 0..1 count as the nearer end, values that are not
// numbers as 0. When the lines cannot be allocated, state is 1 and the block calls leave the
// audio untouched. Every value text is "todo".
#include <cstddef>
#include <cstdint>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQLevelDelay : public TQEffect {
public:
    static constexpr int kDivisorCount = 16;

    TQLevelDelay(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    // Lines of four beats plus 65 samples; the times applied again (they glide).
    void onBPMChange() override;
    // As a tempo change, then both times land on their targets.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // A time that glides per tick and ramps per sample.
    struct Time {
        float target = 0.0f;
        float current = 0.0f;
        float glideStep = 0.0f;
        float lastTarget = 0.0f;
        float ticksLeft = 0.0f;
        float sample = 0.0f;
        float sampleStep = 0.0f;
    };

    float lastValues[5] = {};
    float dryWetTarget = 0.0f;
    float divisors[kDivisorCount];
    int divisorCount = kDivisorCount;
    float divisor = 1.0f;
    Time timeA;  // the left line
    float feedbackGain = 0.0f;
    float crossGain = 0.0f;
    float timeFactor = 0.0f;  // 0.9 x the time value
    float timeFactorComplement = 1.0f;
    float widthOffset = 0.0f;
    Time timeB;  // the right line: time A plus the width offset
    float inputRight = 0.0f;
    float clippedRight = 0.0f;
    float delayedRight = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t lineLength = 0;
    TQArray<float> lineRight;
    float inputLeft = 0.0f;
    float clippedLeft = 0.0f;
    float delayedLeft = 0.0f;
    TQArray<float> lineLeft;
    float wetSmoothed = 0.0f;
    float wetStep = 0.0f;
    float drySmoothed = 1.0f;
    float dryStep = 0.0f;
    float dryTarget = 0.0f;

private:
    void glide(Time& t) const;
    void updateTimeB();
};
