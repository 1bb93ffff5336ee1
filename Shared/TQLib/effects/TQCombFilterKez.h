#pragma once
// A stereo comb filter tuned by a frequency: each channel is delayed by one period of it and fed
// back negatively through a soft-knee limiter. The delay glides to a new frequency over 22 ms of
// control ticks and then by a per-sample ramp between ticks, as does the feedback gain.
//
// A plain component, driven like an effect: setSampleRate(), parameters, then one clock() per
// control interval followed by blockprocess() over that interval. The output is the delayed
// signal only (no dry part). The lines only grow; nothing is allocated while processing.
#include <cstdint>

#include "foundation/TQArray.h"

class TQCombFilterKez {
public:
    TQCombFilterKez();

    // Glide length = 22 ms in ticks of `controlInterval` samples; per-sample factor = 1 / interval.
    void setSampleRate(float sampleRate, float controlInterval);
    // 0: frequency in Hz (below 1 Hz ignored); 1: feedback 0..1 (about -0.9937 at 1, 0 at 0).
    // Other indices do nothing.
    void setParameter(unsigned index, float value);
    // Write index rate x 0.033356007 rounded (1471 at 44.1 kHz), the lines cleared up to it, every
    // ramp on its target.
    void reset();
    void clock();
    void blockprocess(float* left, float* right, int count);
    void onSRATEChange() {}

    // Odd-symmetric soft knee at -6 dB easing to a 4:1 slope.
    static float limit(float y);

    float sampleRate = 44100.0f;
    float glideLength = 30.31875f;  // ticks
    float rampFactor = 0.03125f;    // 1 / control interval
    float delay = 0.0f;             // glided per tick
    float delayStep = 0.0f;
    float delayTarget = 0.0f;
    float ticksLeft = 0.0f;
    float sampleDelay = 0.0f;  // per sample
    float sampleDelayStep = 0.0f;
    float sampleFeedback = 0.0f;
    float sampleFeedbackStep = 0.0f;
    float feedbackTarget = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t lineLength = 23520;
    TQArray<float> lineLeft;
    TQArray<float> lineRight;

private:
    bool growLines(uint32_t length);
};
