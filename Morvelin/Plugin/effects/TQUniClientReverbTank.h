#pragma once
// The "Reverb" algorithm: predelay, twelve diffusion allpasses, a damped tank of two crossed
// branches with slowly modulated allpasses, and an early/late output mix.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

struct TQReverbTank {
    // Ramps of the bank: predelay, 12 diffusers, 6 tank allpasses, 2 tank delays, c^3, early, late.
    enum {
        kPredelay = 0,
        kDiffuser = 1,
        kTankAllpass = 13,
        kTankDelay = 19,
        kCube = 21,
        kEarly = 22,
        kLate = 23,
        kRamps = 24
    };

    // The rate constants (low shelf b0, b1, b2, a1, a2; LFO step; quadrature allpass coefficient)
    // that the sample-rate set-up works out once through rateConstants.
    static void rateConstants(float rate, float shelf[5], float& lfoStep, float& quadCoef);
    void prepare(float rate, const float shelf[5], float lfoStep, float quadCoef);
    // Lines: 2 predelays, 12 diffusers and 6 tank allpasses share one length and write position,
    // the two tank delays have theirs.
    void bindLines(float* const* fixedLines, int32_t fixedLength, float* tankLeft, float* tankRight,
                   int32_t tankLength);

    // Parameter cases; s is the scaled size 0.2..1, notes the system context's note table.
    void setSize(float s, float glideBlocks);
    void setTail(float t, const TQValueDelta* notes);
    void setColor(float k);

    void control(float controlStepsPerMs);
    void process(float inL, float inR, float& outL, float& outR);

    // Derived values.
    float rate = 44100.0f;
    float sizeScaled = 0.2f;
    float L = 0.0f, R = 1.0f, K = 1.0f;
    float c = 0.0f, g = 0.0f, cube = 0.0f, M = 8.0f;
    float early = 0.0f, late = 0.0f;
    float colorA[2] = {}, colorB[2] = {};
    float gainL = 0.0f, gainR = 0.0f;
    float q = 0.0f;

    // Rate constants.
    float shelf[5] = {};  // b0, b1, b2, a1, a2
    float lfoStep = 0.0f, quadCoef = 0.0f;

    TQControlGlide predelayGlide{0.0f, 0.0f, 0.0f, 0.0f};
    TQControlGlide diffuserGlide[12], tankAllpassGlide[6], tankDelayGlide[2];
    TQSampleRamp ramp[kRamps];

    float diffPrev[12] = {};
    float apPrevRead[6] = {}, apPrevDamped[6] = {};
    float shelfIn[2][2] = {}, shelfOut[2][2] = {};
    float colorIn[2] = {}, colorOut[2] = {};
    float phase = 0.0f, quadIn = 0.0f, quad = 0.0f;
    float fbL = 0.0f, fbR = 0.0f;

    float* lines[20] = {};
    int32_t fixedLength = 0, fixedPos = 0;
    float* tank[2] = {};
    int32_t tankLength = 0, tankPos[2] = {};
};
