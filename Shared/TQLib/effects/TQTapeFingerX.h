#pragma once
// A finger slowing a running tape to a stop. From a trigger (parameter 2 set to a new non-zero
// value) the input is recorded into a ring and played back from the trigger point at a speed
// falling from 1 to 0 along progress^exponent over a tempo-synced time ("Time"); a low-pass closes
// with the speed and the level falls over the last third. After the stop the wet part is muted
// (attribute 0 = 0) or the input passes (attribute 0 = 1). A trigger while running crossfades from
// the held output over four control intervals.
//
// The ring holds 16 beats at 45 BPM whatever the tempo; a slow-down longer than that reads what
// the writer left there (both indices wrap). When the rings cannot be allocated, state is 1 and
// the block call leaves the audio untouched.
#include <cstddef>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQTapeFingerX : public TQEffect {
public:
    TQTapeFingerX(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQTapeFingerX() override;

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    int getAttribute(int id) const override;
    void clock() override;
    void unprepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    float getNumSteps(unsigned index, int mode) const override;

    // The start sequence; returns 1.
    int internalprepare();
    // The ring length: 16 beats at 45 BPM.
    unsigned ringLength() const;

    float wetStep = 0.0f, curWet = 0.0f;
    float fadeStep = 0.0f, fade = 0.0f;
    float gainStep = 0.0f, gain = 1.0f;
    float holdMode = 0.0f;
    unsigned writePos = 0;
    float readPos = 0.0f;
    unsigned tickCount = 0;
    float progress = 0.0f;
    float curve = 0.0f;
    float exponent = 0.0f;
    bool done = false;
    TQArray<float> bufL;
    TQArray<float> bufR;
    float highL = 0.0f, bandL = 0.0f, lowL = 0.0f;
    float highR = 0.0f, bandR = 0.0f, lowR = 0.0f;
    float heldL = 0.0f, heldR = 0.0f;
    float ticks = 0.0f;
    float triggerValue = 0.0f;
    bool prepared = true;

private:
    void allocateRings();
};
