#pragma once
// A stereo delay tuned to a note: the delay is one period of the MIDI note that "Delay" selects
// (note 0 to 126), so with feedback it rings at that pitch. The read head moves at a variable
// speed, gliding to a new period as the basic delay does; the delayed signal is high-passed by
// "Cutoff" and crossed between the channels by "Width". The wet amount (setdrywet, stored
// unchanged in wetGain) scales what enters the lines as well as what leaves them, and "Level" is
// the gain of the dry signal; both are ramped per sample. A soft limiter keeps the output within
// -1..1.
//
// The line is fixed at 21576 samples; a period longer than that (low notes above 176.4 kHz) is
// held at the line length less one. With wet 0 and level 1 the block is left untouched and
// nothing advances. Values outside 0..1 count as the nearer end, values that are not numbers as
// 0. When a line or a filter cannot be allocated, state is 1, the block calls leave the audio
// untouched and prepare() answers 0.
#include <cstddef>
#include <cstdint>

#include "effects/TQEffect.h"

class TQBsmallfilter;

class TQTonalDelay : public TQEffect {
public:
    static constexpr uint32_t kLineLength = 21576;

    TQTonalDelay(int id, TQSystemInfo& info);
    ~TQTonalDelay() override;

    // reset(), then every stored value applied again (the period follows the rate).
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    // Attribute -1: smooth change of the period (1 after construction).
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    float getNumSteps(unsigned index, int mode) const override;

    float wetSmoothed = 0.0f;
    float wetStep = 0.0f;
    float levelSmoothed = 1.0f;
    float levelStep = 0.0f;
    uint32_t lineLength = kLineLength;
    uint32_t delayLength = 0;
    uint32_t writePosition = 0;
    int smoothChange = 1;
    float width = 0.0f;
    float widthComplement = 1.0f;
    float feedbackGain = 0.5f;
    double readPosition = 0.0;  // double: a float could not take the small speed steps of a glide
    float readSpeed = 1.0f;
    float levelTarget = 1.0f;
    float* lineLeft = nullptr;
    float* lineRight = nullptr;
    TQBsmallfilter* filterLeft = nullptr;
    TQBsmallfilter* filterRight = nullptr;

private:
    bool ready() const;
    void clearLines();

    TQMemoryManager* linesManager = nullptr;
};
