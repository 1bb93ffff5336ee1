#pragma once
// A granular sample voice: plays the sample of a TQSamplerPlusData as overlapping windowed grains,
// each starting at the cycle start the sample's analysis gives for the voice's position. A voice owns
// 16 grain readers of the data source; TQGrainReadKN is one of them.
#include <cstdint>

#include "effects/TQDSPWindow.h"
#include "foundation/TQArray.h"

class TQSystemInfo;
class TQSamplerPlusData;

// One grain: a window over a stretch of the sample, read with linear interpolation at a fractional
// speed. Built in place by the data source, which sets the sample fields.
struct TQGrainReadKN : public TQDSPWindow {
    TQGrainReadKN() : TQDSPWindow(32) {}

    // Renders n samples of the grain into the outputs (overwriting them). When the position reaches
    // the length (or falls below 0) the grain ends: that output and the rest of the block are 0.
    void blockProcess(float* outLeft, float* outRight, int n);
    // The windowed sample at the current position, one channel each.
    void sampleAt(float& l, float& r) const;

    int32_t sampleLength = 0;
    float* left = nullptr;
    float* right = nullptr;
    int32_t secondSampleLength = 0;
    double offset = 0.0;    // frame at which the grain starts
    double position = 0.0;  // read position inside the grain
    double increment = 1.0;
    uint32_t length = 0;
    bool active = false;
};

class TQSamplerPlus {
public:
    static constexpr uint64_t kReadersPerVoice = 16;

    TQSamplerPlus() = default;
    TQSamplerPlus(const TQSamplerPlus&) = delete;
    TQSamplerPlus& operator=(const TQSamplerPlus&) = delete;

    // Binds the voice to its readers of the data source; the scratch arrays take the system's control
    // interval (a longer block is rendered in pieces of that size).
    void init(int voice, TQSystemInfo* system, TQSamplerPlusData* data);
    // At least 0.1; a file at another rate than the system plays at pitch x file rate / system rate.
    void setPitch(double pitch);

    // One block. Nothing happens (the outputs stay as they are) while the source is not ready. Grains
    // due in the block all start at its first sample. Without readers (readersPerVoice 0) every output
    // is the sample at the position. A voice bound beyond the source's voice count outputs 0.
    void process(float* outLeft, float* outRight, int n);
    // One sample, the same way; the caller has made sure the source is ready.
    void processSampleNoReadyCheck(float* outLeft, float* outRight);

    uint64_t voiceIndex = 0;
    uint64_t firstReader = 0;
    TQSystemInfo* system = nullptr;
    uint64_t position = 0;
    uint64_t readersPerVoice = kReadersPerVoice;  // 0 plain playback; more than 16 counts as 16
    uint64_t grainLength = 3528;
    float grainSpacing = 880.0f;
    double pitch = 1.0;
    TQSamplerPlusData* data = nullptr;
    TQArray<float> leftScratch;
    TQArray<float> rightScratch;
    uint64_t currentReader = 0;

private:
    // Whether the voice's readers exist in the data source.
    bool bound() const;
    uint64_t readerCount() const;
    void startGrain();
    // The countdown by n samples, starting the grains that fall due.
    void countDown(int n);
    void processPiece(float* outLeft, float* outRight, int n);
};
