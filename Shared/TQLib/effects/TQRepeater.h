#pragma once
// The library's repeater ("TQRepeater"). A trigger from idle records one tempo-synced slice of
// the input; from the block after the slice is complete it is added to the output again and
// again, each repeat quieter by the Feedback factor, until the repeats are used up. While the
// effect is active its dry input is scaled by the dry level. A trigger while active only brings
// the repeat gain back to 1.0; Gate 0 returns the plain input.
//
// Parameters: 0 "Size" (the slice: entry (int)((count - 1) x Size + 0.5) of the sync list, so
// Size 0 selects the first entry), 1 "Repeats", 2 "Feedback", 3 "Dry", 4 "Gate". The constructor
// applies Size, Repeats and Feedback (0.6, 1.0, 0.2). At a trigger from idle the repeats left are
// 1 + (int)(15 x Repeats + 0.5) (1 to 16) and the dry level is the Dry value last sent (1.0 until
// Dry is first sent). The dry/wet amount is stored and not used; there are no value texts or
// menus.
//
// Slices are 1 sample to one bar long. When the buffers cannot be allocated (or the tempo gives
// no bar) `state` is not 0 and the block calls leave the audio untouched.
#include <cstddef>
#include <string>
#include <vector>

#include "effects/TQLooperBase.h"

class TQRepeater : public TQLooperBase {
public:
    TQRepeater(int id, TQSystemInfo& info, TQPowerSyncList* syncList);

    void onBPMChange() override;
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    void unprepare() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;
    bool getBipolarDisplay(unsigned index) override;
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    float getNumSteps(unsigned index, int mode) const override;
    int internalprepare() override;

    TQArray<float> buffer[2];
    float repeatGain = 1.0f;
    unsigned recordPosition = 0;
    unsigned repeatLength = 0;
    unsigned repeatsLeft = 0;
    unsigned playPosition = 0;
    float dryLevel = 1.0f;  // the factor of the input while active
    float dryValue = 1.0f;  // the Dry value last sent
    unsigned char active = 0;
    unsigned char recording = 0;
    int barSize = 0;  // N

private:
    void updateState();
};
