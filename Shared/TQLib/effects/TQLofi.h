#pragma once
// Two degradation effects that share one tone chain (per channel: a high-pass state-variable
// filter fed 50 x the input, a soft shape clip, a low-pass filter).
//
// TQLofi ("Lofi") adds noise, holds samples for whole-sample counts, truncates amplitudes to a
// step and blends in a tenth of the toned copy. Parameters: 0 "Bit" (step 0.35 x v, 0 disables
// truncation), 1 "SampleRate" (hold length (int)(80 x v) samples), 2 "Noise" (amount v²), 3
// "Distortion" (blend of the toned copy). Noise: the left channel moves towards r and the right
// towards 1 - r, r in (-1, 1) from the library's shared seed (TQLIB::randStart, read at the start
// of a block and stored back at its end). blockprocessWet draws q in 0..2 from a generator of the
// effect's own, seeded from the context's seed, so renders repeat: the left moves towards q - 1,
// the right towards 2 - q.
//
// TQBitCrushTavo2 ("bitchcrush_c") blends the toned copy into the input by "dist", then samples and
// truncates that blend: "srate" picks a multiple of 1/80 of 44100 Hz whatever the host rate, "bit"
// a step of v / 8 (1e-6 at 0; a change re-quantises the held samples at once). Wet and distortion
// ramp over one control interval from clock(); the wet amount is the dry/wet amount itself and the
// dry part 1 - wet. It rests while the wet amount and its ramp are both 0.
//
// Values outside 0..1 count as the nearer end, values that are not numbers as 0.
#include <cstddef>
#include <cstdint>

#include "effects/TQBsmallfilter.h"
#include "effects/TQEffect.h"

namespace tqlofi {

// h x (1 - |h| / 8) up to |h| = 2.5, +-2.5 beyond.
float shape(float h);

// The shared tone chain of one channel. Each filter's input carries 1e-10 against subnormal
// states (the high-pass would otherwise leave the low-pass decaying into them).
inline double chain(TQBsmallfilter& highPass, TQBsmallfilter& lowPass, float x) {
    const double h = highPass.step(50.0 * (double)x + 1e-10);
    return lowPass.step((double)shape((float)h) + 1e-10);
}

}  // namespace tqlofi

class TQLofi : public TQEffect {
public:
    TQLofi(int id, TQSystemInfo& sysInfo);
    ~TQLofi() override;

    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out, std::size_t capacity) override;

    TQBsmallfilter* highPassL;
    TQBsmallfilter* highPassR;
    TQBsmallfilter* lowPassL;
    TQBsmallfilter* lowPassR;
    float heldL = 0.0f;
    float heldR = 0.0f;
    int holdCount = 0;
    int holdLength = 0;
    float quantStep = 1.0f;
    float noiseAmount = 0.0f;
    float distAmount = 0.5f;
    uint32_t wetNoiseState;  // the generator of blockprocessWet

private:
    // What follows the noise in a sample: hold, truncation, distortion.
    void degrade(float& l, float& r);
};

class TQBitCrushTavo2 : public TQEffect {
public:
    TQBitCrushTavo2(int id, TQSystemInfo& sysInfo);
    ~TQBitCrushTavo2() override;

    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;
    void reset() override;
    void clock() override;
    bool needsClock() const override { return true; }
    void setdrywet(float amount) override;
    using TQEffect::getParameterValueString;
    void getParameterValueString(unsigned, float, char*, std::size_t) override {}

    float curWet = 0.0f;
    float wetStep = 0.0f;
    float curDist = 0.0f;
    float distStep = 0.0f;
    TQBsmallfilter* highPassL = nullptr;
    TQBsmallfilter* highPassR = nullptr;
    TQBsmallfilter* lowPassL = nullptr;
    TQBsmallfilter* lowPassR = nullptr;
    float distTarget = 0.0f;
    float quantStep = 0.0f;
    float rateSteps = 0.0f;
    float rateInverse = 0.0f;
    float phaseStep = 0.0f;
    float phase = 0.0f;
    int lastStep = 0;
    float heldPreL = 0.0f;
    float heldPreR = 0.0f;
    float heldL = 0.0f;
    float heldR = 0.0f;
};
