#pragma once
// The "Spring" algorithm: pipelined diffuser chains and entry delays feeding two branches of
// three allpasses and a delay, with a high-passed, coloured and decaying feedback, and
// band-passed sum and difference outputs.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"

struct TQSpringLine {
    float* data = nullptr;
    int32_t length = 0;
};

struct TQReverbSpring {
    // Ramps: branch A allpass 1, 3, 2, A length, then the same for branch B.
    enum { kAp1 = 0, kAp3 = 1, kAp2 = 2, kLength = 3, kRamps = 8 };
    // Lines per branch b (0 A, 1 B): chain stages 0..2, entry delay 3, branch delay 4, allpasses
    // 5..7 (1, 2, 3). Stage lines share one write position per branch, as do the others of a branch
    // that have the same length.
    enum { kEntry = 3, kDelay = 4, kBranchAp = 5, kLinesPerBranch = 8 };

    // The feedback high-pass (142.65 Hz) one-pole constants 1 / (1 + t) and t - 1, worked out once by
    // the sample-rate set-up.
    static void highPassConstants(float rate, float highPass[2]);
    void prepare(float rate, const float highPass[2]);
    // Binds the lines; positions at or past a new length restart at 0.
    void bindLines(const TQSpringLine lines[2][kLinesPerBranch]);

    void setSize(float s, float controlStepsPerMs);
    void setTail(float t, const TQValueDelta* notes);
    void setColor(float k);

    void control(float controlStepsPerMs);
    void process(float inL, float inR, float& outL, float& outR);

    float rate = 44100.0f;
    TQControlGlide size;
    float L1 = 0.0f, A = 0.0f, B = 0.0f, K = 1.0f, G = 0.0f, h = 0.0f;
    TQControlGlide lengthGlide[2], ap2Glide[2], ap3Glide[2];
    TQSampleRamp ramp[kRamps];

    float hpInv = 1.0f, hpTm1 = -1.0f;
    float lpT = 0.0f, lpInv = 1.0f, lpTm1 = -1.0f;
    float bpT = 0.0f, bpNorm = 1.0f, bpA1 = 0.0f, bpA2 = 0.0f;

    TQSpringLine line[2][kLinesPerBranch];
    int32_t pos[2][kLinesPerBranch] = {};
    bool linesBound = false;  // every line has memory and a length
    uint32_t tick = 0;

    float stagePrevRead[2][3] = {}, stagePrevOut[2][3] = {};
    float apPrevRead[2][3] = {};
    float branchOut[2] = {};
    float branchIn[2] = {};
    float fbV[2] = {}, fbU[2] = {};
    float bpX[2][2] = {}, bpY[2][2] = {};

private:
    void recomputeFromSize(float controlStepsPerMs);
    void decay();
    float feedback(int b, float e);
    float chain(int b, float x);
    float branch(int b, float x);
    void prefetch() const;
};
