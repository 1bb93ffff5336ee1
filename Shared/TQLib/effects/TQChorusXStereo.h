#pragma once
// Four-voice stereo chorus: two table-driven sine LFOs at rates in the ratio 4 : 3.236068 each
// move a pair of taps symmetrically about a centre delay of a few milliseconds (LFO 1 the left
// pair, LFO 2 the right pair). Each channel sums its input scaled by 1/sqrt(3) and its two taps,
// which read a pre-emphasised copy of that input, and the sum crossfades with the dry input by a
// linear, gliding amount (setdrywet). The taps glide per sample from one control tick to the next,
// so blockprocess expects one control interval per call.
//
// Parameters: 0 "F" (LFO rates 4 (v + 0.04) and 3.236068 (v + 0.04) Hz), 1 "depth" (centre delays
// 4 (v + 0.05) and 4.76394 (v + 0.05) ms, each swung by half of it). Every value text is "todo".
// The sync list is kept and not used. The four delay lines hold 1000 x rate / 44100 samples; a
// line that cannot be allocated sets state 1 and the blocks are then left untouched.
#include <cstddef>

#include "effects/TQEffect.h"
#include "foundation/TQAligned.h"
#include "foundation/TQArray.h"

class TQChorusXStereo : public TQEffect, public TQAligned {
public:
    static constexpr int kTaps = 4;
    static constexpr float kInputGain = 0.57735f;  // 1 / sqrt(3)

    TQChorusXStereo(long id, TQSystemInfo& info, TQPowerSyncList* syncList);
    ~TQChorusXStereo() override;

    // Line lengths for the new rate (lines grow, never shrink), and the centre delays in samples
    // again.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void clock() override;
    bool needsClock() const override;
    // The mix target, linear.
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    void reset() override;

    float rateValue = 1.0f;
    float depthValue = 1.0f;
    float mixTarget = 1.0f;
    float mix = 0.0f;
    float mixStep = 0.0f;
    float inputGain = kInputGain;
    // LFO 1
    float ratePlus = 1.04f;   // v + 0.04
    float rate1 = 0.0f;       // Hz
    float depthPlus = 1.05f;  // v + 0.05
    float centreMs1 = 0.0f;   // 4 (v + 0.05)
    float samplesPerMs = 44.1f;
    float centre1 = 0.0f;  // samples
    float swing1 = 0.0f;
    float value1 = 0.0f;
    float phase1 = 0.0f;  // 0..1
    // LFO 2
    float rate2 = 0.0f;
    float centreMs2 = 0.0f;  // 4.76394 (v + 0.05)
    float centre2 = 0.0f;
    float swing2 = 0.0f;
    float value2 = 0.0f;
    float phase2 = 0.0f;
    // Left A, left B, right A, right B.
    alignas(16) float targets[kTaps] = {};
    float* current = nullptr;  // 16-byte aligned, owned
    float* steps = nullptr;    // 16-byte aligned, owned
    float emphasisLeft = 0.0f, emphasisRight = 0.0f;
    float lastTaps[kTaps] = {};
    int writeIndex = 0;
    int length = 1000;
    TQArray<float> lines[kTaps];  // two fed by the left channel, two by the right

private:
    bool ready() const;
    const float* sineTable = nullptr;
    const float* sineStep = nullptr;
    void updateState();
};
