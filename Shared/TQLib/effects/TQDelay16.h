#pragma once
// A stereo tempo delay whose channel times are one of sixteen steps of a quarter beat (a quarter
// beat to four beats), with feedback through a soft clipper and a dry/wet crossfade of its own.
// The dry/wet amount and both times move by per-sample ramps that the clock sets; the three ramps
// and the left line input advance together in one four-wide addition per sample.
//
// setdrywet() sets the target only (0 after construction: the dry input passes while the lines
// run). Values outside 0..1 count as the nearer end, values that are not numbers as 0. When the
// ramp vectors or the lines cannot be allocated, state is 1 and the block calls leave the audio
// untouched. Every value text is "todo".
#include <cstddef>
#include <cstdint>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQDelay16 : public TQEffect {
public:
    TQDelay16(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQDelay16() override;

    // Lines of four beats plus 4 samples (their audio kept while the capacity suffices), the
    // times sent again; a smoothed time beyond the new line snaps to its target.
    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // Slots of the current and step vectors.
    enum { kDryWet = 0, kTimeLeft = 1, kTimeRight = 2, kLineInput = 3 };

    double targetLeft = 0.0;  // samples
    double targetRight = 0.0;
    float feedbackGain = 0.0f;
    float dryWetTarget = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t lineLength = 0;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;
    float* current = nullptr;  // 16-byte aligned, four floats
    float* step = nullptr;
    TQArray<float> lineLeft;
    TQArray<float> lineRight;

private:
    double timeOf(float value) const;
    void updateState();
};
