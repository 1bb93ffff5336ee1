#pragma once
// The "Shimmer" algorithm: a feedback delay network of eight prime-length lines in two groups of
// four; group B reads back through two crossfaded pitch taps mixed with a fixed tap.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

struct TQReverbShimmer {
    // The feedback high-pass (10 Hz) one-pole constants 1 / (1 + t) and t - 1, worked out once by
    // the sample-rate set-up.
    static void highPassConstants(float rate, float highPass[2]);
    void prepare(float rate, const float highPass[2]);
    // Allpass lines (line j = 2k + group), group A's main lines, group B's power-of-two pitch lines.
    void bindLines(float* const allpass[8], int32_t allpassLength, float* const mainA[4], int32_t mainLength,
                   float* const pitch[4], int32_t pitchLength);

    void setSize(float s, const TQValueDelta* notes, float controlStepsPerMs);
    void setTail(float t, const TQValueDelta* notes);
    void setColor(float k, float controlStepsPerMs);

    void control(float controlStepsPerMs);
    void process(float inL, float inR, float& outL, float& outR);
    // n samples, the same as n calls of process with no control step between them (the outputs
    // may be the inputs).
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n);

    // The largest prime not above trunc(min(x, 44099)) (2 below 2).
    static float prime(float x);

    float rate = 44100.0f;
    float L2 = 0.0f, D = 1.0f, K3 = 1.0f;
    float notesLine[8] = {};
    float lengthTarget[8] = {}, allpassTarget[8] = {};
    TQControlGlide mainGlide[8], allpassGlide[8], windowGlide[4];
    TQControlGlide mix{0.000321f, 0.0f, 0.000123f, 0.0f};
    float decayA[2][4] = {}, decayG[2][4] = {};  // per group and lane
    // The inputs the coefficients of each lane were worked out from (as bits).
    struct DecayInputs {
        uint32_t length = 0, rate = 0, time = 0;
        bool known = false;
        bool operator==(const DecayInputs&) const = default;
    };
    DecayInputs decayFrom[2][4];
    float phaseStep[4] = {}, base[4] = {};
    float hpInv = 1.0f, hpTm1 = -1.0f;

    // Ramps of the audio path.
    TQSampleRamp mainDelay[4], allpassDelay[8], window[4], fixedTap[4], dryGain, wetGain;

    float allpassPrev[8] = {};
    float yA[4] = {}, yB[4] = {};
    float fbA[4] = {}, fbB[4] = {};
    float phase[4] = {};
    float hp[4] = {};

    float* allpassLines[8] = {};
    float* mainLines[4] = {};
    float* pitchLines[4] = {};
    int32_t allpassLength = 0, mainLength = 0, pitchLength = 0;
    int32_t allpassPos = 0, mainPos = 0, pitchPos = 0;

private:
    void decay(int group);
};

// Chooses the AVX2 path of TQReverbShimmer::process where the processor has it (the default) or the
// baseline path; returns whether the AVX2 path runs.
bool tqShimmerWidePath(bool chosen);
