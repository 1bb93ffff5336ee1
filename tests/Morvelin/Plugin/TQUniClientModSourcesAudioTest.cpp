// The modulation sources heard at the output: the trigger sequencer's emission gate, and the
// envelope, retriggered by the trigger sequencer, shaping the FX level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "TQEngineRender.h"
#include "support/Levels.h"

using rendertest::Render;

namespace {

// A sounding grain cloud over a 220 Hz tone: host-sync recording of one beat, wet only.
void cloud(Render& r) {
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);      // "Buffer Size"
    e.setParameter(kParamRecTriggerMode, 0.0f);  // host-sync recording
    e.setParameter(kParamDryWet, 1.0f);          // "Dry Wet"
    e.setParameter(kParamFxLevel, 0.5f);         // "FX Level"
    e.setParameter(kParamFxLevelEnv, 0.0f);
    e.setParameter(kParamDWEnvTrgSource, 0.0f);
    e.setParameter(kParamGrainPan, 1.0f);
    const float knobs[5] = {1.0f, 1.0f, 0.3f, 1.0f, 0.0f};  // density, mode, size, speed, jitter
    for (int k = 0; k < 5; ++k)
        e.setParameter(kParamDensity + k + (k == 4 ? 1 : 0), knobs[k]);
    e.setParameter(kParamQuantGrainSize, 0.0f);
    e.setParameter(kParamSqDW, 0.0f);  // "SqDW" off: the trigger steps leave the dry/wet mix alone
    e.state.recorder.recB.data[0] = 1.0f;
    r.play(0.0, 120.0);
}

using tqtest::rms;

std::vector<float> renderCloud(const std::function<void(TQUniClient&)>& setup) {
    const size_t n = 88200;
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = 0.5f * (float)std::sin(2.0 * M_PI * 220.0 * (double)i / 44100.0);
    Render r(44100.0f, 5);
    cloud(r);
    setup(*r.engine);
    std::vector<float> l, rr;
    r.render(in, in, l, rr, 256);
    return l;
}

void steps(TQUniClient& e, float v) {
    for (float& s : e.state.sequencers.triggerPattern.data)
        s = v;
}

}  // namespace

// With "SqEmit" on, trigger steps that are all off start no grain; all on, the cloud sounds.
TEST(UniClientModSourcesAudio, TriggerSequencerGatesGrainEmission) {
    const std::vector<float> on = renderCloud([](TQUniClient& e) {
        e.setParameter(kParamSqEmit, 1.0f);
        steps(e, 1.0f);
    });
    const std::vector<float> off = renderCloud([](TQUniClient& e) {
        e.setParameter(kParamSqEmit, 1.0f);
        steps(e, 0.0f);
    });
    const std::vector<float> ungated = renderCloud([](TQUniClient& e) {
        e.setParameter(kParamSqEmit, 0.0f);
        steps(e, 0.0f);
    });
    EXPECT_GT(rms(on, 30000, on.size()), 0.05);
    EXPECT_LT(rms(off, 12000, off.size()), 1e-6);
    EXPECT_GT(rms(ungated, 30000, ungated.size()), 0.05);

    // "SqDW" on with the steps off: the dry/wet target is 0, so the dry tone comes through.
    const std::vector<float> dry = renderCloud([](TQUniClient& e) {
        e.setParameter(kParamSqEmit, 1.0f);
        e.setParameter(kParamSqDW, 1.0f);
        steps(e, 0.0f);
    });
    EXPECT_NEAR(rms(dry, 30000, dry.size()), 0.5 / std::sqrt(2.0), 0.01);
}

// "Fx Level Env" on: an envelope that ran once after construction leaves the output silent; the
// same envelope retriggered by every sixteenth of the trigger sequencer keeps the cloud audible.
TEST(UniClientModSourcesAudio, EnvelopeRetriggeredByTheSequencerShapesTheFxLevel) {
    auto envelope = [](float source, float decay) {
        return [source, decay](TQUniClient& e) {
            e.setParameter(kParamFxLevelEnv, 1.0f);  // "Fx Level Env"
            e.setParameter(kParamEnvShape, 0.0f);
            e.setParameter(kParamAttack, 0.0f);
            e.setParameter(kParamHold, 0.0f);
            e.setParameter(kParamDecay, decay);
            e.setParameter(kParamEnvTrigger, source);
            e.setParameter(kParamTrigSeqClock, 1.0f);  // sixteenths
            steps(e, 1.0f);
        };
    };
    // Attack, hold and decay at their shortest (about 35 ms in all): "MIDI Gate" with no MIDI
    // never retriggers; "Trigger Seq" retriggers every sixteenth.
    const std::vector<float> silent = renderCloud(envelope(2.0f, 0.0f));
    const std::vector<float> retriggered = renderCloud(envelope(0.0f, 0.0f));
    EXPECT_LT(rms(silent, 12000, silent.size()), 1e-6);
    EXPECT_GT(rms(retriggered, 30000, retriggered.size()), 0.01);
}
