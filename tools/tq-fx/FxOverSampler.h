#pragma once
// The over-sampler as an effect, for the harness only: every block is doubled by interpolation and
// halved again by the stereo decimator, so the output is the input through the round trip (two
// samples late, DC at 0.981616). No parameters; dry/wet is not used.
#include "effects/TQEffect.h"
#include "effects/TQOverSampler.h"

namespace tqfx {

class FxOverSampler : public TQEffect {
public:
    static constexpr unsigned kChunk = 4096;  // frames per round trip; longer blocks are split

    FxOverSampler(int id, TQSystemInfo& info);

    int prepare() override;
    void reset() override;
    void blockprocess(float* left, float* right, int frames) override;

    TQOverSampler sampler;
    float upLeft[2] = {};
    float upRight[2] = {};
};

}  // namespace tqfx
