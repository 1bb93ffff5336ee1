#pragma once
// The library's basic stereo delay. Each channel has a ring of one bar (four beats at the current
// tempo). The delayed signal is read at a fractional position that moves at a variable speed, so
// a new delay time either glides (the read head speeds up or slows down until its distance to the
// write head is the new time) or, in tempo-step mode, rescales the stored audio at once. The
// delayed signal feeds back before filtering, is high-passed on its way out and can be crossed
// between the channels by Width.
//
// Parameters: 0 "Delay" (free, tempo step or note by attribute 0: 0 free, 1 tempo steps, 2 note),
// 1 "Feedback", 2 "Width", 3 "Cutoff". Attribute -1 switches the smooth change of times (1 after
// construction). Values outside 0..1 count as the nearer end, values that are not numbers as 0.
// The stored values start at 0, not at the defaults: a driver sends every value.
//
// A line allocation that fails (or a bar that does not fit, below 1 BPM) sets state 1; the block
// calls then leave the audio untouched and prepare() answers 0 until a later tempo change
// allocates the lines.
#include <cstddef>
#include <cstdint>

#include "effects/TQEffect.h"

class TQBsmallfilter;

class TQDelay : public TQEffect {
public:
    TQDelay(int id, TQSystemInfo& info);
    ~TQDelay() override;

    void onBPMChange() override;
    // The bar again, reset, then every stored value applied again.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    bool needsClock() const override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    float getNumSteps(unsigned index, int mode) const override;

    // The delay length from a Delay value by the time mode.
    void setsize(float value);

    uint32_t bufferSize = 0;   // samples per line: one bar
    uint32_t delayLength = 0;  // distance of the read head behind the write head
    uint32_t writePosition = 0;
    int smoothChange = 1;  // attribute -1
    int timeMode = 0;      // attribute 0
    float width = 0.0f;
    float widthComplement = 1.0f;
    float feedbackGain = 0.5f;
    double readPosition = 0.0;  // double: a float could not take the small speed steps of a glide far into a long line
    float readSpeed = 1.0f;
    float* lineLeft = nullptr;
    float* lineRight = nullptr;
    TQBsmallfilter* filterLeft = nullptr;
    TQBsmallfilter* filterRight = nullptr;
    uint32_t capacity = 0;  // the longest lines allocated so far

private:
    bool ready() const;
    void updateState();
    bool allocateLines(uint32_t length);
    void freeLines();
    void changeLength(uint32_t length);
    void rescale(uint32_t oldLength, uint32_t newLength);

    TQMemoryManager* linesManager = nullptr;
};
