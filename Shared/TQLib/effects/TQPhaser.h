#pragma once
// Stereo phaser: one to seven first-order allpass stages per channel, their coefficient swept once
// per control tick by a sine LFO between 880 and 3200 Hz, with feedback from the last stage to the
// input. The effect signal is 0.75 x input + depth x the chain's output. The LFO runs free (a
// period of 1.0001 - v seconds) or on an entry of the effect's sync list (attribute 0: 1 synced;
// a null list takes the library's first default list, whose first entry "Off" stops the LFO).
//
// Dry/wet is linear (setdrywet sets the wet gain to the amount and leaves the dry gain): the mix
// glides to it over one control interval, so blockprocess expects one interval per call. While
// the mix and its glide are 0 the clock does nothing and blockprocess leaves the audio untouched
// and clears the states and the phase.
//
// Parameters: 0 "Rate", 1 "Feedback" (0.85 x v), 2 "Depth", 3 "Stages" ((int)(6 v + 1.5)),
// 4 "Width" (right phase = left phase + 0.5 v pi). Values outside 0..1 count as the nearer end,
// values that are not numbers as 0.
#include <cstddef>
#include <string>
#include <vector>

#include "effects/TQEffect.h"

class TQPhaser : public TQEffect {
public:
    static constexpr int kMaxStages = 8;

    TQPhaser(int id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQPhaser() override;

    // Applies the stored rate again.
    void onBPMChange() override;
    // The sweep's range for the new rate, the rate again, then reset().
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    // A new stage count clears the states; the same count again keeps them.
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    // Clears the feedback states, the coefficients and the allpass states.
    void reset() override;
    void clock() override;
    int prepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    // 0: the labels of the sync list; 3: "1 Stage" to "8 Stage".
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // 0: the sync list's count (whatever the sync switch); 3: 8.
    float getNumSteps(unsigned index, int mode) const override;

    static int stageCount(float value);

    float coefLeft[kMaxStages];
    float stateLeft[kMaxStages];
    float coefRight[kMaxStages];
    float stateRight[kMaxStages];
    float lowFrequency = 0.0f;   // 880 / sample rate
    float highFrequency = 0.0f;  // 3200 / sample rate
    float feedback = 0.595f;
    float phase = 0.0f;  // -pi..pi
    float step = 0.0f;   // per control tick
    float depth = 0.7f;
    float widthFactor = 0.0f;  // 0.5 x Width
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    int sync = 0;  // attribute 0
    int stages = 5;
    float mix = 0.0f;
    float mixStep = 0.0f;  // per sample

private:
    template <bool Wet>
    void run(float* left, float* right, int frames);
    void setrate(float value);
};
