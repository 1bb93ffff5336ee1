#pragma once
// The library's stereo reverberators ("Reverb"). Both share one core: per channel eight damped
// feedback combs in parallel and four all-passes (feedback 0.5) in series, fed the mono sum of
// both channels; the right channel's lines are 23 samples longer than the left's. The two
// outputs are crossed by Width and high-passed per channel by "Cutoff". The line lengths are
// fixed sample counts, whatever the rate or tempo.
//
// TQReverbCore holds the network, the parameters 0..4 ("Size", "Strength", "Damp", "Width",
// "Cutoff") and the one-sample `process` path. TQReverb mixes with a linear dry/wet law and clears
// its lines gradually while fully dry; TQReverb2 (TQReverb2.h) ramps its levels.
//
// Parameter values outside 0..1 count as the nearer end, values that are not numbers as 0. An
// index the effect does not know shows a notice and changes nothing. When a line cannot be
// allocated `state` is 1: the block calls leave the audio untouched and prepare() answers 0.
#include <cstddef>
#include <optional>

#include "effects/TQBsmallfilter.h"
#include "effects/TQEffect.h"
#include "foundation/TQAligned.h"

namespace tqreverb {

constexpr int kCombs = 8;
constexpr int kAllpasses = 4;
extern const int combsLsize[kCombs];
extern const int combsRsize[kCombs];
extern const int allpassLsize[kAllpasses];
extern const int allpassRsize[kAllpasses];

// Allocates one delay line of `count` floats, 16-byte aligned (TQAlocAlignedFloat by default).
// Tests replace it to see what a failed allocation does.
using LineAllocator = float* (*)(unsigned long count);
extern LineAllocator lineAllocator;

}  // namespace tqreverb

class TQReverbCore : public TQAligned, public TQEffect {
public:
    ~TQReverbCore() override;

    // Reverb added to the input, one stereo sample; the dry signal is not scaled.
    void process(float* left, float* right) override;
    void setParameter(unsigned index, float value) override;
    // Both tone filters cleared (cutoff off until "Cutoff" is set again), then mute().
    void reset() override;
    void clock() override;
    // 1 when the lines exist, else 0.
    int prepare() override;
    bool needsClock() const override { return true; }
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    // One sample of the left or right network (0 without lines).
    float processleft(float x);
    float processright(float x);
    // Zeroes every line, index and comb store of both channels.
    void mute();

    float inputGain = 0.015f;
    float combFeedback = 0.84f;
    float wetLevel = 1.0f / 3.0f;
    float wetDirect = 1.0f / 3.0f;
    float wetCross = 0.0f;
    float width = 1.0f;
    float dampStore = 0.0f;
    float dampInput = 1.0f;
    float* combBufL[tqreverb::kCombs] = {};
    int combPosL[tqreverb::kCombs] = {};
    float combStoreL[tqreverb::kCombs] = {};
    float* combBufR[tqreverb::kCombs] = {};
    int combPosR[tqreverb::kCombs] = {};
    float combStoreR[tqreverb::kCombs] = {};
    float* allpassBufL[tqreverb::kAllpasses] = {};
    int allpassPosL[tqreverb::kAllpasses] = {};
    float* allpassBufR[tqreverb::kAllpasses] = {};
    int allpassPosR[tqreverb::kAllpasses] = {};
    // High-pass of each output channel: damp 0.89, freq from "Cutoff".
    std::optional<TQBsmallfilter> toneL, toneR;

protected:
    // The lines allocated and registered, then the two tone filters.
    TQReverbCore(int id, int paramCount, TQSystemInfo& info);

    bool ready() const { return state == 0; }
    // The networks of the block paths: index advanced before the read.
    float networkLeft(float x);
    float networkRight(float x);
    // The sample's mono input through both networks, crossed by the current weights into
    // the two tone filters' inputs.
    void crossMix(float oL, float oR, float& inL, float& inR) const {
        inL = wetDirect * oL + wetCross * oR;
        inR = wetCross * oL + wetDirect * oR;
    }

private:
    bool allocateLines();
    void freeLines();

    TQMemoryManager* linesManager = nullptr;
};

// Dry/wet by a linear law. While fully dry the signal passes unchanged and the reverb clears its
// lines over the following blocks (clearCount), then rests until the dry/wet moves again.
class TQReverb : public TQReverbCore {
public:
    TQReverb(int id, TQSystemInfo& info);

    void blockprocess(float* left, float* right, int frames) override;
    // The network's output alone: no dry signal and no wet gain.
    void blockprocessWet(float* left, float* right, int frames) override;
    // wetGain = amount, dryGain = 1 - amount, dryWet = amount cubed.
    void setdrywet(float amount) override;

    int clearCount = 0;  // 0: not clearing, -1: cleared
};
