#pragma once
// One voice of the slice sampler: plays a stretch of a layer's decoded audio at a pitch, forwards
// or backwards, under an attack / hold / release envelope, and mixes it into two output blocks.
// Audio thread only, except the active flag, which the editor side clears to stop the voice, and
// the position and slice index, which the editor reads to draw the playing voices: those two are
// accessed through tqRelaxedLoad/tqRelaxedStore on both sides.
#include <atomic>
#include <cstdint>

class TQSystemInfo;

class TQSliceSampleReader {
public:
    // Envelope states.
    enum State : int { kAttack = 0, kHold = 1, kRelease = 2, kDone = 3 };

    // Sets the voice up for `length` source frames from left/right on: pitch in semitones,
    // attack, release and hold in [0, 1], rateFactor = the file's rate / 44100.
    void start(float pitch, float attack, float release, float gain, float hold, bool reverse, float* left,
               float* right, unsigned long length, TQSystemInfo& info, float rateFactor);
    // Sets the voice up for `length` frames at unity pitch with short fixed ramps (the whole range
    // and the audition).
    void startPlain(float* left, float* right, unsigned long length, TQSystemInfo& info, float rateFactor);
    // Goes to release, reaching 0 in 40 samples.
    void softQuit();
    // Adds n samples to the two buffers; false once the voice has ended (its active flag is then
    // clear). n < 1 returns true at once.
    bool process(float* outLeft, float* outRight, int n);

    // Pitch factor 2^(pitch / 12) from the context's semitone table, interpolated between whole
    // semitones; the pitch is limited to +-128 semitones.
    static float pitchFactor(const TQSystemInfo& info, float pitch);

    float* left = nullptr;
    float* right = nullptr;
    double position = 0.0;
    float step = 1.0f;
    float attackIncrement = 0.0f;
    float releaseStep = 0.0f;
    float gain = 1.0f;
    float level = 0.0f;
    int state = kDone;
    uint64_t holdCounter = 0;
    uint64_t remaining = 0;
    uint64_t length = 0;
    uint64_t sliceIndex = 0;
    std::atomic<bool> active{false};
};
