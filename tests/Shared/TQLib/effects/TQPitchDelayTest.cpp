// The pitch delay (an eighth-beat line read by two windowed heads), measured on its output: the
// plain delay at speed 0, the pitch of a sine at other speeds, the window choice and the feedback
// clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "PitchMeasure.h"
#include "effects/TQDSPWindow.h"
#include "effects/TQPitchDelay.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

constexpr float kStill = 0.9f / 1.9f;  // head speed 0

std::unique_ptr<FxDriver> pitchDelay(float speed, float shape, float feedback, float drywet = 1.0f) {
    auto d = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQPitchDelay", error)) << error;
    d->setParameter(0, speed);
    d->setParameter(1, shape);
    d->setParameter(2, feedback);
    d->setDryWet(drywet);
    return d;
}

double softClip(double x) { return x * (1.0 - 0.25 * std::fabs(x)); }

}  // namespace

TEST(TQPitchDelay, StandingHeadsAreAPlainDelayOfTheirPositions) {
    // N = 2756 at 120 BPM: heads at N - 1 and N / 2. The triangle window (shape 0.75) is 0 at the
    // line's ends and 1 in its middle, each x 0.77; the line holds the soft-clipped input.
    auto d = pitchDelay(kStill, 0.75f, 0.0f);
    const float a = 0.5f;
    Stereo audio = Stereo::both(tqfx::impulse(6000, 300, a));
    ASSERT_TRUE(d->render(audio));
    const double half = 0.77 * softClip(a);
    for (std::size_t i = 0; i < 3200; ++i) {
        if (i == 300 + 1378)
            ASSERT_NEAR(audio.left[i], half, 0.01) << i;
        else if (i == 300 + 2755)
            ASSERT_NEAR(audio.left[i], 0.77 * softClip(a) * 2.0 / 2756.0, 0.01) << i;  // window near 0
        else
            ASSERT_NEAR(audio.left[i], 0.0, 1e-6) << i;
    }
    auto* fx = static_cast<TQPitchDelay*>(d->effect());
    EXPECT_EQ(fx->lineLength, 2756u);
    // With feedback the first echo returns through the 70 Hz - 5 kHz band-pass: smeared, and weaker.
    auto fed = pitchDelay(kStill, 0.75f, 1.0f);
    Stereo echo = Stereo::both(tqfx::impulse(6000, 300, a));
    ASSERT_TRUE(fed->render(echo));
    const float later = *std::max_element(echo.left.begin() + 300 + 1378 + 1000, echo.left.end());
    EXPECT_GT(later, 0.001f);
    EXPECT_LT(later, half);
}

TEST(TQPitchDelay, TheHeadSpeedSetsThePitch) {
    // Playback rate 1 - s with s = 0.9 - 1.9 v: an octave up at 1, 1.05 at the default 0.5.
    struct Case {
        float value;
        double ratio;
    };
    const Case cases[] = {{1.0f, 2.0}, {0.5f, 1.05}, {kStill, 1.0}, {0.25f, 0.575}};
    for (const Case& c : cases) {
        auto d = pitchDelay(c.value, 0.0f, 0.0f);
        Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, 500.0, 0.25f));
        ASSERT_TRUE(d->render(audio));
        const double hz = pitchtest::strongestHz(pitchtest::tail(audio.left, 8192), 44100.0, 150.0, 1200.0);
        EXPECT_NEAR(hz, 500.0 * c.ratio, 500.0 * c.ratio * 0.02) << c.value;
    }
}

TEST(TQPitchDelay, EachSideReadsOnlyItsOwnLine) {
    // A sine on one side only, through moving heads and feedback: once the line has filled, that
    // side carries the delayed sine (the wet mix has no dry part), the other stays silent.
    auto peak = [](std::span<const float> x) {
        float p = 0.0f;
        for (float v : x)
            p = std::max(p, std::fabs(v));
        return p;
    };
    for (const bool onLeft : {true, false}) {
        SCOPED_TRACE(onLeft ? "sine on the left" : "sine on the right");
        auto d = pitchDelay(0.5f, 0.0f, 0.5f);
        const std::vector<float> tone = tqfx::sine(22050, 44100.0, 500.0, 0.25f), silence(22050, 0.0f);
        Stereo audio = onLeft ? Stereo(tone, silence) : Stereo(silence, tone);
        ASSERT_TRUE(d->render(audio));
        EXPECT_GT(peak(pitchtest::tail(onLeft ? audio.left : audio.right, 4000)), 0.1f);
        EXPECT_LT(peak(onLeft ? audio.right : audio.left), 1e-6f);
    }
}

TEST(TQPitchDelay, TheShapeValueOneKeepsTheWindow) {
    // The sine shape (0.3) gives other gains than Tukey (0), and 1.0 sent later (at 2000) leaves
    // the shape in force.
    auto run = [](std::vector<float> shapes) {
        auto d = pitchDelay(0.3f, shapes[0], 0.0f);
        for (std::size_t k = 1; k < shapes.size(); ++k)
            d->setParameter(1, shapes[k], 2000);
        Stereo audio = Stereo::both(tqfx::noise(8000, 2, 0.5f));
        EXPECT_TRUE(d->render(audio));
        return audio.left;
    };
    const std::vector<float> sine = run({0.3f});
    EXPECT_EQ(run({0.3f, 1.0f}), sine);
    EXPECT_NE(run({0.0f}), sine);
    EXPECT_NE(run({0.0f, 1.0f}), sine);
}

TEST(TQPitchDelay, HotFeedbackStaysBounded) {
    // A sine far beyond full scale with full feedback: the clip holds the line within +-1, so the
    // wet output (once the mix has glided in over the first tick) stays within the Hann windows'
    // sum, 0.77.
    auto d = pitchDelay(0.8f, 0.5f, 1.0f);
    Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, 200.0, 20.0f));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 200; i < audio.frames(); ++i) {
        ASSERT_LE(std::fabs(audio.left[i]), 0.78f) << i;
        ASSERT_LE(std::fabs(audio.right[i]), 0.78f) << i;
    }
}

TEST(TQPitchDelay, NamesTextsAndTempo) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQPitchDelay", error)) << error;
    auto& fx = static_cast<TQPitchDelay&>(*d.effect());
    EXPECT_STREQ(fx.name, "Delay16");
    const char* const names[3] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float defaults[3] = {0.5f, 0.5f, 0.78f};
    char text[16];
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), defaults[i]);
        fx.getParameterValueString(i, 0.2f, text, sizeof text);
        EXPECT_STREQ(text, "todo");
    }
    EXPECT_NEAR(fx.speed, -0.05, 1e-7);
    EXPECT_NEAR(fx.feedbackGain, 0.7566f, 1e-6f);
    // At 60 BPM the line is an eighth beat of 44100 samples; the heads go back to N - 1 and N / 2.
    d.setTempo(60.0, 0);
    ASSERT_TRUE(d.prepare());
    EXPECT_EQ(fx.lineLength, 5512u);
    EXPECT_EQ(fx.headA, 5511.0f);
    EXPECT_EQ(fx.headB, 2756.0f);
}
