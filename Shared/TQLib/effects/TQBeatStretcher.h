#pragma once
// The gated granular time-stretcher ("Stretcher"). It keeps the last P samples of its input in a
// ring (P = 5512 at 44.1 kHz: an eighth of a second). When the Gate opens, the ring is copied to
// the start of the record buffers and eight beats (L samples) of live input are recorded behind
// it, while a TQGrainRead plays the recorded region [P, P + L) grain by grain: each grain is a run
// of consecutive samples, the next one begins "Amount" x the grain length further on, and the
// end of a grain crossfades linearly into the samples that lead up to the next grain's start. The
// region is thus traversed at Amount times the speed it was recorded at, at its own pitch. The
// grains are mixed with the input by an equal-power law whose amount ramps per sample. A new Gate
// while playing restarts recording and grains and fades over 100 samples from the last output.
//
// Parameters: 0 "Amount" (0.6), 1 "Grainsize" (1.0: 1760 to P samples), 2 "XFade" (0.2: a fraction
// 0.1 to 1 of the grain), 3 "Gate" (a new non-zero value triggers, 0 stops). Values outside 0..1
// count as the nearer end, values that are not numbers as 0. Grains are never longer than P.
//
// Blocks of any length are taken (they are processed in pieces of at most the control interval
// given at construction and P). When the arrays cannot be allocated, or the tempo gives no
// region, `state` is not 0 and the block calls leave the audio untouched.
#include <cstddef>
#include <string>
#include <vector>

#include "effects/TQEffect.h"
#include "foundation/TQArray.h"

class TQPowerSyncList;

// Plays grains from a recorded region. Its owner sets every field before the first block.
class TQGrainRead {
public:
    // Writes `frames` samples of grain output into the two buffers (nothing for frames < 1).
    void blockProcess(float* outL, float* outR, int frames);

    unsigned regionStart = 0;
    const float* sourceL = nullptr;
    const float* sourceR = nullptr;
    unsigned regionLength = 0;
    unsigned grainStart = 0;  // source index where the current grain began
    unsigned nextStart = 0;   // source index where the next grain begins
    unsigned grainPos = 0;    // samples played of the current grain
    // The owner's settings, read at every grain start.
    const float* stretchSource = nullptr;
    const int* grainLengthSource = nullptr;
    const float* fadeSource = nullptr;
    float stretch = 0.0f;
    unsigned grainLength = 0;
    unsigned fadeLength = 0;

private:
    // Takes the owner's settings for a grain that begins at `start`.
    void startGrain(unsigned start);
};

class TQBeatStretcher : public TQEffect {
public:
    // A null sync list is replaced by the library's first default list.
    TQBeatStretcher(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    // A new region length (8 beats): the arrays are resized, the reader pointed at them.
    void onBPMChange() override;
    // As a tempo change, then the record and ring buffers are zeroed.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    // The dry/wet step per sample towards wetGain (a step within 1e-7 of 0 lands at once).
    void clock() override;
    // Opens the gate (internalprepare); 1.
    int prepare() override;
    void unprepare() override;
    bool needsClock() const override { return true; }
    // The target amount only: it reaches the signal through the ramp.
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;

    // Starts recording and playing; 1.
    virtual int internalprepare();

    // Zeroes the record and ring buffers over their whole capacity.
    void nullbuffer();
    // Recording and ring only (for an owner that keeps them fed while the effect is bypassed).
    void blockcontinuescall(float* left, float* right, int frames);

    float curAmount = 0.0f;
    float amountStep = 0.0f;
    TQGrainRead reader;
    float lastOutL = 0.0f;
    float lastOutR = 0.0f;
    int fadeCount = 0;
    TQArray<float> recL, recR;
    TQArray<float> ringL, ringR;
    TQArray<float> scratchL, scratchR;
    float gateValue = 0.0f;
    float stretchFactor = 0.0f;
    int grainSamples = 0;
    float fadeFraction = 0.0f;
    int prerollLength = 0;  // P
    int regionSamples = 0;  // L
    int ringPos = 0;
    int recPos = 0;
    int recording = 0;
    bool prepared = false;

private:
    // The part of a block that fits the scratch buffers and the ring.
    void processPiece(float* left, float* right, int frames);
    void record(const float* left, const float* right, int frames);
    void feedRing(const float* left, const float* right, int frames);
    // The largest piece a block is cut into; 0 when the arrays are not usable.
    int pieceLength() const;
    // Sizes the arrays for the current P and L; state 0 when they are usable.
    void fitArrays();
    // Grainsize again under the current P.
    void applyGrainSize();
};
