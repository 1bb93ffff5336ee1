#pragma once
// The effects' five-mode stereo filter, driven block by block with a mode, a cutoff and a
// resonance:
//   0  two-pole state-variable high-pass, coefficients from the two 11 x 11 grids (resonance x 0.9)
//   1  two-pole resonant filter from sine and cosine of the cutoff
//   2  two state-variable stages in series, low-pass output (four poles; resonance x 0.75)
//   3  saturating comb whose delay follows the cutoff (500 / cutoff ms), with damped feedback
//   4  four-pole ladder low-pass with a cubic soft clip
// A cutoff above 1 is taken as Hz; 0..1 maps to 20000 x (0.9 c + 0.1)^3 Hz. When the cutoff or
// resonance changes, the coefficients of modes 0, 2 and 3 glide linearly from the previous
// targets over the block and reach the new ones on its last sample.
//
// The comb's buffers hold 1600 x rate / 44100 samples (36 ms); its delay is limited to that
// length less 2. A filter without a context (default constructor, no setSysinfo) has no comb
// buffers and leaves mode-3 blocks untouched.
#include "foundation/TQArray.h"

class TQSystemInfo;

class TQDirectFilter {
public:
    static constexpr int kCombLength = 1600;  // comb buffer length at 44.1 kHz

    explicit TQDirectFilter(TQSystemInfo& info);
    // Without context and comb buffers until setSysinfo; rate-dependent values as at 44.1 kHz.
    TQDirectFilter();
    virtual ~TQDirectFilter();
    TQDirectFilter(const TQDirectFilter&) = delete;
    TQDirectFilter& operator=(const TQDirectFilter&) = delete;

    // Takes the context, gives both comb buffers 1600 floats registered with its memory manager,
    // and applies its sample rate.
    void setSysinfo(TQSystemInfo* info);
    // Grids, mode 0, cleared states and comb write index, buffer length 1600, no stored cutoff.
    void contructorInit();
    // A new sample rate: rate-dependent values, comb buffers of 1600 x rate / 44100 floats
    // (grown when smaller, cleared), comb damping. The next block computes its coefficients anew.
    void onSRATEChange();
    // Coefficients for the mode without a glide, cleared states (the mode-1 histories stay; in
    // mode 3 the comb buffers are cleared too), and the mode selected.
    void prepare(int mode, float cutoff, float resonance);
    // Mode 0: clears its six states; other modes: nothing.
    void resetMode(int mode);
    // One stereo block in place; the output replaces the input.
    void blockprocessWet(float* left, float* right, int frames, int mode, float cutoff, float resonance);
    // One channel in place with the selected mode, the current coefficients (held, no glide) and
    // the left channel's states; mode 3 does not clamp its input here.
    void blockprocessRealMono(float* buffer, int frames);

    // Hz from a cutoff value: above 1 as it stands, else 20000 x (0.9 c + 0.1)^3.
    static float mapCutoff(float cutoff);

    // Two-integrator state-variable stage: band, low and high output.
    struct SvfState {
        float band = 0.0f, low = 0.0f, high = 0.0f;
    };
    // Four-pole ladder of one channel: stage outputs and the previous input and stage outputs.
    struct LadderState {
        float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;
        float oldX = 0.0f, oldY1 = 0.0f, oldY2 = 0.0f, oldY3 = 0.0f;
    };
    // Two-pole resonator of one channel: previous input and the outputs one and two samples back.
    struct ResonatorState {
        float x1 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    // Comb of one channel: its damping state and the previous output.
    struct CombState {
        float z1 = 0.0f, lastOut = 0.0f;
    };

    TQSystemInfo* sysInfo = nullptr;
    const float* dampGrid = nullptr;  // {value, difference} pairs, 121 points
    const float* freqGrid = nullptr;
    float rawCutoff = 0.0f;  // the last cutoff value given to blockprocessWet

    // Mode 4: ladder coefficients and states.
    float ladderFeedback = 0.0f, ladderP = 0.0f, ladderK = 0.0f;
    LadderState ladderLeft, ladderRight;

    // The gliding pair: f and q (mode 3: delay in samples and feedback) with their per-sample steps.
    float currentF = 0.0f, stepF = 0.0f, currentQ = 0.0f, stepQ = 0.0f;

    int mode = 0;
    float cutoffHz = -1.0f;  // cutoff and (mode-scaled) resonance of the last coefficients
    float resonance = -1.0f;
    int coefficientMode = -1;  // the mode those coefficients were computed for

    float sampleRate = 0.0f;  // the rate last seen
    float twentyOverRate = 0.0f;
    float twoOverRate = 0.0f;

    // Mode 0: targets and states.
    float targetF0 = 0.0f, targetQ0 = 0.0f;
    SvfState hpLeft, hpRight;

    // Mode 1: cutoff limits, coefficients and histories.
    float maxCutoff = 0.0f, minCutoff = 0.0f, twoPiOverRate = 0.0f;
    static constexpr float kHalfPi = 1.5707964f;
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    ResonatorState resLeft, resRight;

    // Mode 2: targets and the two stages of each channel.
    float targetF2 = 0.0f, targetQ2 = 0.0f;
    SvfState lp1Left, lp2Left, lp1Right, lp2Right;

    // Mode 3: target feedback and delay, the buffers and the damping.
    float combFeedback = 0.0f, combDelay = 0.0f, samplesPerMs = 0.0f;
    int writeIndex = 0;
    int bufferLength = kCombLength;
    TQArray<float> combLeft, combRight;
    float dampInv = 0.0f;    // 1 / (g + 1)
    float dampMinus = 0.0f;  // g - 1
    float dampG = 0.0f;
    CombState combStateLeft, combStateRight;

private:
    void applyRate(float rate);
    bool combReady() const;
    void computeCoefficients(int mode, float hz, float res);
    void clearStates();
    void clearCombBuffers();
    void limitCombDelay();
    void allocateCombBuffers();
    void releaseCombBuffers();
};
