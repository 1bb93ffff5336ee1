// The whole engine: a grain cloud over a one-second burst leaves reverb and delay tails behind
// that stay finite and decay, at 44.1 and 192 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TQEngineRender.h"
#include "support/Levels.h"

using rendertest::Render;

namespace {}  // namespace

TEST(UniClientEffectTail, TailsFollowTheBurstAndDecay) {
    for (float rate : {44100.0f, 192000.0f}) {
        Render r(rate);
        TQUniClient& e = *r.engine;
        e.setParameter(kParamBufferSize, 0.4f);      // one beat of recording
        e.setParameter(kParamRecTriggerMode, 0.0f);  // host-sync restarts
        e.setParameter(kParamDWEnvTrgSource, 0.0f);  // "Dry Wet" without its envelope
        e.setParameter(kParamFxLevelEnv, 0.0f);      // "Fx Level Env" off
        e.state.recorder.recB.data[0] = 1.0f;
        r.play(0.0, 120.0);
        const size_t sec = (size_t)rate;
        const size_t n = 5 * sec;
        std::vector<float> in(n, 0.0f);
        for (size_t i = 0; i < sec; ++i)
            in[i] = 0.5f * (float)std::sin(2.0 * M_PI * 330.0 * (double)i / rate);
        std::vector<float> l, rr;
        r.render(in, in, l, rr, 256);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(rr[i])) << rate << " " << i;
        // The grains stop with the second beat of silence; what sounds later is the tails.
        const double after = tqtest::rms(l, 3 * sec / 2, 2 * sec);
        const double last = tqtest::rms(l, 4 * sec, 5 * sec);
        EXPECT_GT(after, 1e-3) << rate;
        EXPECT_LT(last, 0.2 * after) << rate;
        EXPECT_GT(tqtest::rms(rr, 3 * sec / 2, 2 * sec), 1e-3) << rate;
    }
}
