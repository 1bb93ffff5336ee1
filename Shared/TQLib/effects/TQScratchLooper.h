#pragma once
// The library's scratch looper ("ScratchLooper"): moves the read position of a frozen loop back
// and forth like a scratched record. It records its input all the time into a two-beat history
// ring. A trigger freezes the history into a loop buffer, fades out its newest 800 samples, and a
// phase running around a circle then moves the read position over the last loop-length samples of
// that buffer: backwards from the trigger point into the past at the Bwd Spin speed with the Bwd
// Slope curve, then forwards again at the Fwd Spin speed with the Fwd Slope curve (slope 0 a
// sinusoidal motion, slope 1 slow through the middle and fast at the ends). Changes while it
// plays, and retriggers, are taken over together at the next block with a 1024-frame crossfade
// from the last output; changes made during that crossfade wait for its end. Gate 0 returns the
// dry input.
//
// Parameters: 0 "Size" (synced length from the third default list unless a list is given), 1
// "Fwd Spin", 2 "Fwd Slope", 3 "Bwd Spin", 4 "Bwd Slope", 5 "Gate"; the constructor applies all
// six (1.0, 0.5, 0.5, 0.5, 0.5, 0). An unknown parameter index shows a notice and stores nothing.
//
// The history holds 2 beats (at least 1024 samples; a tempo that asks for less keeps the old
// length). Loop lengths are limited to the history. When an array cannot be grown `state` is 1
// and the block calls leave the audio untouched.
#include <cstddef>

#include "effects/TQLooperBase.h"

class TQScratchLooper : public TQLooperBase {
public:
    static constexpr int kMinHistory = 1024;
    static constexpr int kChangeFrames = 1024;
    static constexpr int kFadedFrames = 800;

    TQScratchLooper(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    // The target amount, and 1 - amount in dryGain.
    void setdrywet(float amount) override;
    int prepare() override;
    void unprepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    int internalprepare() override;

    // Makes the four arrays hold N + 2 samples (a larger capacity stays); false, with `state` 1,
    // when one cannot be grown.
    bool alloc();
    // The history ring write alone, for an owner that keeps the history filled while the effect
    // is bypassed.
    void recordAlwaysBuffer(float* left, float* right, int frames);

    tqloop::TQLoopHistoryRing ring;
    TQArray<float> loop[2];  // the frozen history, N + 2 samples in use
    int historyLength = 0;   // N
    int loopLength = 0;
    int pendingLength = 0;
    float phase = 0.0f;  // radians, 0..2 pi
    // Fwd Spin, Fwd Slope, Bwd Spin, Bwd Slope: in use and waiting to be taken over.
    float active[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pending[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float forwardStep = 0.0f;
    float backwardStep = 0.0f;
    float heldOutput[2] = {0.0f, 0.0f};
    int changeFade = 0;  // frames left of the change crossfade
    unsigned char looping = 0;
    unsigned char changed = 0;

private:
    // Phase steps of the loop length in use; k is the factor of spins above 0.5.
    void computeSteps(float k);
};
