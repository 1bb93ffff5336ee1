#pragma once
// A stereo delay with pitch-shifted repeats. Each channel's line (four beats) is read by two
// triangle-windowed heads 1024 samples apart that drift against the write position by pm per
// sample, so the repeats play at 1 + pm (half to double speed). The heads' sum is limited, faded
// on every change of delay time, fed back into the line and returned as the wet signal. The line
// input can first pass one of eighteen direct-filter settings (attribute 3; 0 runs none). Dry and
// wet meet in a dry/wet mixer.
//
// Parameters: 0 "Delay Left", 1 "Delay Right" (the time of each channel by its time mode:
// attribute 0 and 1, "Sync", "SyncTP" or "Free"; value 1 is the longest), 2 "Feedback", 3 "Pitch"
// (0 an octave down, 0.5 unchanged, 1 an octave up; also the filter's cutoff). setParameter only
// stores; the clock (once per control interval) carries time changes, smoothing and fades.
// Blocks longer than the control interval are processed in pieces of at most one interval.
// When a buffer cannot be allocated, state is 1 and the block call leaves the audio untouched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/TQDSPWindow.h"
#include "effects/TQDirectFilter.h"
#include "effects/TQDryWetMixer.h"
#include "effects/TQEffect.h"
#include "foundation/TQAligned.h"
#include "foundation/TQArray.h"

class TQPitchDelayVortane : public TQAligned, public TQEffect {
public:
    static constexpr int kFilterTypes = 19;
    static constexpr int kHeadRange = 2048;

    TQPitchDelayVortane(long id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQPitchDelayVortane() override;

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    // Stores the value (clamped to 0..1; not a number counts as 0) and nothing else.
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    int getAttribute(int id) const override;
    void getAttributeOptions(int id, std::vector<std::string>& out) override;
    int prepare() override;
    void unprepare() override;
    void reset() override;
    void clock() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // The delay S in samples of a time mode (0 "Sync", 1 "SyncTP", 2 "Free") for u = 1 - the time
    // value; 0 for another mode.
    static unsigned getSamplesForSyncMode(unsigned mode, const TQSystemInfo& info, float u);
    // The value text of a time mode for u = 1 - the time value; "." for another mode.
    const char* getTextForSyncMode(unsigned mode, float u);
    // The pitch modulation of a Pitch value: (2x - 1)^3 above 0.5, 4 (x - 0.5)^3 below.
    static float pitchModulation(float x);

    struct Smoother {
        double target = 0.0;
        double current = 0.0;
        double step = 0.0;
        void settle(double inv);
    };

    int timeModeLeft = 0;
    int timeModeRight = 0;
    int filterType = 0;
    int attribute2 = 0;
    int filterMode = 2;
    TQDSPWindow window;
    TQDryWetMixer mixer;
    float* scratchLeft = nullptr;  // one control interval each, 16-byte aligned
    float* scratchRight = nullptr;
    int scratchLength = 0;
    TQArray<float> lineLeft;
    TQArray<float> lineRight;
    uint32_t lineLength = 0;  // four beats
    int writeIndex = 0;
    Smoother wetLeft, wetRight, feedback, pitch;
    float distanceLeft = 0.0f;  // head-centre distance, S + 1024
    float distanceRight = 0.0f;
    double envelopeLeft = 0.0, attackLeft = 0.0, releaseLeft = 0.0;
    double envelopeRight = 0.0, attackRight = 0.0, releaseRight = 0.0;
    TQDirectFilter filter;
    double headA = 1024.0;
    double headB = 0.0;

private:
    void limiterCoefficients();
    float distanceFor(int mode, float value) const;
    float filterCutoff() const;
    float filterResonance() const;
    void run(float* left, float* right, int frames);
    void updateState();
    char freeText[32] = {};
};
