#pragma once
// The reverb with smoothed levels ("Reverb"): the core of TQReverb.h with the wet level, the
// width and the dry level ramping linearly from control tick to control tick. The dry level is
// a parameter of its own (5 "Dry") and the wet level scales both the network's input and its
// output. Fully dry (every ramp at rest, wet 0, dry 1) the signal passes unchanged and the lines
// are cleared once. There is no effect-only path: blockprocessWet leaves the buffers as they are.
#include "effects/TQReverb.h"

class TQReverb2 : public TQReverbCore {
public:
    TQReverb2(int id, TQSystemInfo& info);

    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    // The core's weights, then the per-sample steps of the three ramps towards wetGain, width and
    // dryGain; a step within 1e-7 of 0 lands the ramp on its target at once.
    void clock() override;
    // The wet target only (the dry level comes from "Dry").
    void setdrywet(float amount) override;

    float curWet = 0.0f;
    float wetStep = 0.0f;
    float curWidth = 0.0f;
    float widthStep = 0.0f;
    float curDry = 1.0f;
    float dryStep = 0.0f;
    bool muted = false;
};
