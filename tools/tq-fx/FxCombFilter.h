#pragma once
// The comb filter as an effect, so that the renderer and the harness can run it: parameter 0
// "Frequency" maps 0..1 onto 20 Hz to 20 kHz exponentially, parameter 1 "Feedback" is passed on.
// The output is dryGain x input + wetGain x the comb's delayed signal.
#include <cstddef>

#include "effects/TQCombFilterKez.h"
#include "effects/TQEffect.h"

namespace tqfx {

class FxCombFilter : public TQEffect {
public:
    FxCombFilter(int id, TQSystemInfo& info);

    // The comb's frequency in Hz for a parameter value.
    static float frequencyOf(float value);

    void onSRATEChange() override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    void clock() override;
    int prepare() override;
    bool needsClock() const override { return true; }
    void blockprocess(float* left, float* right, int frames) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    TQCombFilterKez comb;
};

}  // namespace tqfx
