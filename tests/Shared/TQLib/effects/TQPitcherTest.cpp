// The pitcher, measured on its output: the 511-sample delay at no shift, the frequency a sine
// comes out at, the texts and the guard cell of the rings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PitchMeasure.h"
#include "effects/TQPitcher.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

std::unique_ptr<FxDriver> pitcher(float pitch, float drywet = 1.0f) {
    auto d = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQPitcher", error)) << error;
    d->setParameter(0, pitch);
    d->setDryWet(drywet);
    return d;
}

}  // namespace

TEST(TQPitcher, NoShiftDelaysBy511SamplesAndMixesTheDry) {
    auto d = pitcher(0.5f);
    Stereo audio(std::vector<float>(2000, 0.0f), std::vector<float>(2000, 0.0f));
    audio.left[100] = 1.0f;
    audio.right[300] = -0.5f;
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 0; i < 2000; ++i) {
        ASSERT_NEAR(audio.left[i], i == 611 ? 1.0f : 0.0f, 1e-6f) << i;
        ASSERT_NEAR(audio.right[i], i == 811 ? -0.5f : 0.0f, 1e-6f) << i;
    }
    // Dry/wet 0.36: dry 0.8 at once, wet 0.6 later.
    auto mixed = pitcher(0.5f, 0.36f);
    Stereo m = Stereo::both(tqfx::impulse(1000, 10));
    ASSERT_TRUE(mixed->render(m));
    EXPECT_NEAR(m.left[10], 0.8f, 1e-6f);
    EXPECT_NEAR(m.left[521], 0.6f, 1e-6f);
}

TEST(TQPitcher, ASineComesOutAtThePitchFactor) {
    struct Case {
        float pitch;
        double ratio;
    };
    const Case cases[] = {{1.0f, 2.0}, {0.0f, 0.5}, {0.75f, 1.5}, {0.25f, 0.75}};
    // Five cycles in the taps' distance (512 samples), so that the two taps read the sine in phase
    // and the output frequency is exactly the factor times the input's.
    const double f = 5.0 * 44100.0 / 512.0;
    for (const Case& c : cases) {
        auto d = pitcher(c.pitch);
        Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, f, 0.5f));
        ASSERT_TRUE(d->render(audio));
        const double hz = pitchtest::strongestHz(pitchtest::tail(audio.left, 4096), 44100.0, 150.0, 1100.0);
        EXPECT_NEAR(hz, f * c.ratio, 1.0) << c.pitch;
        EXPECT_NEAR(tqfx::zeroCrossingHz(pitchtest::tail(audio.left, 4096), 44100.0), f * c.ratio, 0.5) << c.pitch;
        // In-phase taps under the equal-power weights: the power grows by the mean of
        // (sqrt(1 - p) + sqrt(p))^2 over the sweep, 1 + pi/4 (+2.51 dB on the input's -9.03 dB).
        EXPECT_NEAR(tqfx::rmsDb(pitchtest::tail(audio.left, 4096)), -9.03 + 2.51, 0.25) << c.pitch;
    }
}

TEST(TQPitcher, TextsAndTheGuardCell) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQPitcher", error)) << error;
    TQEffect& fx = *d.effect();
    TQEffect plain(1, 1, d.context(), nullptr);
    EXPECT_STREQ(fx.name, plain.name);  // the base's display name
    EXPECT_STREQ(fx.getParameterName(0u), "Pitch");
    const std::pair<float, const char*> texts[] = {{0.0f, "-12.00"}, {0.5f, "0.00"}, {1.0f, "12.00"}, {0.625f, "3.00"}};
    char text[32];
    for (const auto& [value, expected] : texts) {
        fx.getParameterValueString(0, value, text, sizeof text);
        EXPECT_STREQ(text, expected) << value;
    }
    EXPECT_TRUE(fx.getBipolarDisplay(0));

    // The writer starts at 512: cell 0 is written by the 512th sample, and the guard with it.
    auto& p = static_cast<TQPitcher&>(fx);
    d.setParameter(0, 0.9f);
    Stereo audio = Stereo::both(tqfx::noise(3000, 3, 0.5f));
    ASSERT_TRUE(d.prepare());
    d.process(audio.left.data(), audio.right.data(), 600);
    EXPECT_NE(p.ringL[0], 0.0f);
    EXPECT_EQ(p.ringL[TQPitcher::kRingLength], p.ringL[0]);
    EXPECT_EQ(p.ringR[TQPitcher::kRingLength], p.ringR[0]);
    for (std::size_t at = 600; at < 3000; at += 97) {
        d.process(audio.left.data() + at, audio.right.data() + at, std::min<std::size_t>(97, 3000 - at));
        ASSERT_EQ(p.ringL[TQPitcher::kRingLength], p.ringL[0]);
        ASSERT_GE(p.phase, 0.0f);
        ASSERT_LT(p.phase, (float)p.window);
    }
}
