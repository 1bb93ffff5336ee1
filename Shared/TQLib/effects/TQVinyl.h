#pragma once
// The wobble of an off-centre record: the input runs through a short ring whose delay a sine
// oscillator sweeps between 1 sample and the depth ("size", up to 0.175 s), the sine bent by a power
// curve ("slope"). The oscillator runs at one cycle per entry of the sync list ("speed"); a gate
// ("g" below 0.9 arms it) restarts it at its peak. Depth and curve glide to a new value over 15 ms
// of ticks and ramp per sample between ticks. Every value text is "todo".
//
// The wet level never reaches 1 (setdrywet scales by 0.99). While the wet level is 0 and settled
// the rings go on filling and the input passes. When the rings cannot be allocated, state is 1
// and the block call leaves the audio untouched.
#include <cstddef>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQVinyl : public TQEffect {
public:
    TQVinyl(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQVinyl() override;

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    float sizeSeen = 0.0f, sizeStageStep = 0.0f, sizeStage = 0.0f;
    int sizeCount = 0;
    float slopeSeen = 0.0f, slopeStageStep = 0.0f, slopeStage = 0.0f;
    int slopeCount = 0;
    float curWet = 0.0f, wetStep = 0.0f;
    float speedHz = 0.0f;
    float gateState = 0.0f;  // -1 while armed
    float lfoPhase = 0.0f;   // 0..1
    float slopeTarget = 0.0f;
    float slopeOut = 0.0f, slopeOutStep = 0.0f;
    float sizeScale = 0.0f;  // samples at "size" 1
    float sizeTarget = 0.0f;
    float sizeOut = 0.0f, sizeOutStep = 0.0f;
    unsigned writePos = 0;
    unsigned ringLength = 8000;
    TQArray<float> ringL;
    TQArray<float> ringR;

private:
    // One two-stage glide per tick (ticks = the ticks in 15 ms).
    void glide(float target, float& seen, int& count, float& stageStep, float& stage, float& out, float& outStep,
               int ticks) const;
    const float* sine = nullptr;
    const float* sineStep = nullptr;
};
