#pragma once
// The library's tempo-synced stereo looper ("Looper"). It records its input all the time into a
// one-bar history ring. A trigger (Gate or prepare) starts a loop: the input from the trigger on
// is captured and played back from its start at a speed of 0..1 (Direction), while the bar before
// the trigger is copied into a pre-roll, so that the end of each pass (XFade) crossfades into the
// audio that led into the loop's start. The loop passes a state-variable low-pass whose cutoff
// falls with the speed, fades by the Decay law and is mixed with the dry input by the smoothed
// dry/wet of the loop family. A trigger during a loop crossfades from the last output over 64
// samples; Gate 0 stops the loop at once and the input passes untouched.
//
// Parameters: 0 "Size" (synced length; a change of fewer than 33 samples against the loop in use
// is ignored; a new length is taken at a trigger from idle and at every wrap), 1 "Direction"
// (speed), 2 "XFade", 3 "Decay", 4 "Gate". The constructor applies Size, Direction and XFade
// (0.6, 1.0, 0.2); Decay and Gate keep their stored 0 until sent.
//
// Loops are at most one bar long. When the arrays cannot be allocated (or the tempo gives no bar)
// `state` is not 0 and the block calls leave the audio untouched.
#include <cstddef>

#include "effects/TQLooperBase.h"

class TQLooperX : public TQLooperBase {
public:
    TQLooperX(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    int prepare() override;
    void unprepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    int internalprepare() override;

    // Capture and history ring only, for an owner that keeps the history filled while the effect
    // is bypassed.
    void blockcontinuescall(float* left, float* right, int frames);
    // Zeroes the six arrays over their whole capacity.
    void nullbuffer();

    float filterHigh[2] = {0.0f, 0.0f};
    float filterBand[2] = {0.0f, 0.0f};
    float filterLow[2] = {0.0f, 0.0f};
    TQArray<float> loop[2];
    tqloop::TQLoopHistoryRing ring;
    TQArray<float> preroll[2];
    float retriggerFade = 0.0f;  // samples left of the retrigger crossfade
    float heldOutput[2] = {0.0f, 0.0f};
    float decayFactor = 0.03f;  // the law's factor of the stored Decay value
    float decayGain = 1.0f;
    float decayStep = 0.0f;
    int barSize = 0;  // N
    int loopLength = 0;
    int pendingLength = 0;
    int capturePosition = 0;
    int capturing = 0;
    float playPosition = 0.0f;
    float speed = 0.0f;
    float crossfadeLength = 0.0f;
    float crossfadeValue = 0.0f;
    unsigned char looping = 0;

private:
    void capture(const float* left, const float* right, int frames);
    void takePendingLength();
    void convertSize(float value);
    void updateState();
};
