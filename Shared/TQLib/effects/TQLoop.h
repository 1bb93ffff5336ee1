#pragma once
// The library's older stereo looper ("Looper"). Its owner feeds every input block to
// blockcontinuescall(), also while the effect is not heard; that keeps a forward ring of one bar
// and a reverse ring of two bars (written backwards) filled. A trigger (prepare) freezes a loop:
// with Direction above 0.5 the loop is the audio that follows the trigger, captured as it arrives;
// at or below 0.5 it is the audio that preceded the trigger, played backwards. blockprocess()
// plays the loop at the speed that Direction sets, crossfades the loop's end into the audio that
// borders its start (XFade) and mixes it with the dry signal by the base's equal-power gains.
//
// Parameters: 0 "Size" (by size mode, attribute 0: 0 free, 1 tempo steps, 2 note), 1 "Direction",
// 2 "XFade" (computed from the loop length of the moment it is sent). In free and tempo-step mode
// a Size change of fewer than 33 samples is ignored; a tempo-step change starts a 101-frame
// declick. Note mode needs the note table of the first constructor (frequencies in Hz by note
// number, at least 129 entries); an effect without one ignores mode 2. The stored values start at
// 0: the owner sends every value before the first block. Until Size is sent the loop is silent.
//
// When the buffers cannot be allocated `state` is 1 (3 while the tempo gives no bar): nothing is
// recorded, prepare() answers 0 and blockprocess() leaves the audio untouched.
#include <cstddef>

#include "effects/TQEffect.h"

class TQLoop : public TQEffect {
public:
    TQLoop(int id, float* noteTable, TQSystemInfo& info);
    TQLoop(int id, TQSystemInfo& info);
    ~TQLoop() override;

    void onBPMChange() override;
    void onSRATEChange() override;
    void process(float* left, float* right) override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;

    // The recording step: call it with every input block, before blockprocess or without it.
    void blockcontinuescall(float* left, float* right, int frames);
    void setsize(float value);
    bool alloc();
    void dealloc();
    void nullbuffer();

    float* playLeft = nullptr;  // 2N
    float* playRight = nullptr;
    float* reverseLeft = nullptr;  // 2N, written backwards
    float* reverseRight = nullptr;
    float* blendLeft = nullptr;  // N
    float* blendRight = nullptr;
    float* forwardLeft = nullptr;  // N
    float* forwardRight = nullptr;
    float lastOutputLeft = 0.0f;
    float lastOutputRight = 0.0f;
    int barSize = 0;  // N
    int loopLength = 0;
    int forwardWritePosition = 0;
    int capturePosition = 0;
    int reverseWritePosition = 0;
    int sizeMode = 0;  // attribute 0
    int capturing = 0;
    int captureDirection = 1;
    float playPosition = 0.0f;
    float speed = 0.0f;
    float fade = 0.0f;  // what is left of the declick
    float crossfadeLength = 0.0f;
    float directionValue = 0.0f;
    float* noteTable = nullptr;

private:
    void construct();
    int allocatedBar = 0;  // N the buffers were made for
};
