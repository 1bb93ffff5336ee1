#pragma once
// "SVF Filter": a stereo resonant state-variable filter in double precision whose low-, band- and
// high-pass outputs are blended by "Filter type" (0 low, 0.25 half low, 0.5 band, 0.75 half high,
// 1 high). "Cutoff" maps quadratically onto the frequency coefficient, or, with attribute 0 set to
// 2, onto pitch through the context's note-frequency table (coefficient = the note's frequency over
// the sample rate, MIDI pitch 1 to 125); a new mode takes effect at the next "Cutoff". "Resonance"
// sets the damping 1 - max(v, 0.01): at 1 the filter rings undamped.
//
// Constructed, and after reset(), every coefficient is 0 and there is no effect signal until the
// three parameters are sent. The mix weights and the six states are registered with the memory
// manager, so a memory reset silences the effect signal until "Filter type" is sent again.
// Values outside 0..1 count as the nearer end, values that are not numbers as 0.
#include <cstddef>

#include "effects/TQEffect.h"

class TQ3StateFilter : public TQEffect {
public:
    TQ3StateFilter(int id, TQSystemInfo& sysInfo);
    ~TQ3StateFilter() override;

    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void setAttribute(int id, int value) override;
    void reset() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    double lowL = 0.0, highL = 0.0, bandL = 0.0;
    double lowR = 0.0, highR = 0.0, bandR = 0.0;
    double freq = 0.0;
    double damping = 0.0;
    double highMix = 0.0, lowMix = 0.0, bandMix = 0.0;
    int cutoffMode = 0;

private:
    // One sample of one channel; the effect signal.
    double step(double x, double& low, double& high, double& band) const {
        high = x - (band * damping + low);
        band = high * freq + band;
        low = band * freq + low;
        return highMix * high + lowMix * low + bandMix * band;
    }
};
