// The tonal delay, measured on its output through the effect harness (control interval 200).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQTonalDelay.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    float rate = 44100.0f;
    int smooth = 1;
    float delay = 0.5f;
    float feedback = 0.0f;
    float width = 0.0f;
    float cutoff = 0.0f;  // no high-pass
    float level = 0.0f;   // no dry signal
    float wet = 1.0f;
};

std::unique_ptr<FxDriver> tonal(const Settings& s) {
    auto d = std::make_unique<FxDriver>(s.rate, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQTonalDelay", error)) << error;
    d->setAttribute(-1, s.smooth);
    d->setParameter(0, s.delay);
    d->setParameter(1, s.feedback);
    d->setParameter(2, s.width);
    d->setParameter(3, s.cutoff);
    d->setParameter(4, s.level);
    d->setDryWet(s.wet);
    return d;
}

TQTonalDelay& of(FxDriver& d) { return *static_cast<TQTonalDelay*>(d.effect()); }

// x (1 - |x| / 4): the output limiter.
float limited(float x) { return x * (1.0f - 0.25f * std::fabs(x)); }

constexpr std::size_t kAt = 1000;  // after the wet and level ramps

}  // namespace

TEST(TQTonalDelay, TheDelayIsOnePeriodOfTheNote) {
    // Period = (int)(rate / frequency of note (int)(value x 126 + 0.5)), the note table read
    // without interpolation; at 192 kHz note 0 (23483 samples) is held at the line less one.
    // The wet amount scales the line input and the output: 0.1 at wet 0.5 comes out as 0.025.
    const struct {
        float rate, value, wet;
        std::size_t period;
    } cases[] = {
        {44100.0f, 0.0f, 1.0f, 5393},         // note 0, 8.18 Hz
        {44100.0f, 1.0f, 1.0f, 3},            // note 126, 11840 Hz
        {44100.0f, 0.5f, 1.0f, 141},          // note 63
        {44100.0f, 0.45f / 126, 1.0f, 5393},  // 0.95 of a note above 0: still note 0
        {48000.0f, 0.0f, 1.0f, 5870},        {192000.0f, 0.5f, 1.0f, 617},
        {192000.0f, 0.0f, 1.0f, 21575},      {44100.0f, 0.5f, 0.5f, 141},
    };
    for (const auto& c : cases) {
        Settings s;
        s.rate = c.rate;
        s.delay = c.value;
        s.wet = c.wet;
        auto d = tonal(s);
        Stereo audio = Stereo::both(tqfx::impulse(kAt + c.period + 500, kAt, 0.1f));
        ASSERT_TRUE(d->render(audio));
        const float echo = limited(0.1f * c.wet * c.wet);
        for (const auto* out : {&audio.left, &audio.right}) {
            EXPECT_EQ(tqfx::arrivals(*out, echo / 2), std::vector<std::size_t>{kAt + c.period})
                << c.rate << " " << c.value;
            EXPECT_NEAR((*out)[kAt + c.period], echo, 1e-6f) << c.rate << " " << c.value;
        }
    }
}

TEST(TQTonalDelay, NoiseWithFeedbackRingsAtThePeriod) {
    // Note 63 (311.13 Hz) at 44.1 kHz: a 141-sample period rings at 44100 / 141 = 312.77 Hz.
    Settings s;
    s.feedback = 1.0f;
    auto d = tonal(s);
    std::vector<float> in = tqfx::noise(2000, 9, 0.5f);
    in.resize(24000, 0.0f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    const std::span<const float> tail = std::span<const float>(audio.left).subspan(4000, 16000);
    EXPECT_NEAR(tqfx::autocorrelationHz(tail, 44100.0, 200.0, 2000.0), 44100.0 / 141, 1.0);
    EXPECT_GT(tqfx::rmsDb(tail), -40.0);
}

TEST(TQTonalDelay, WetZeroWithLevelOneLeavesTheBlockAloneAndDoesNotAdvance) {
    Settings s;
    s.wet = 0.0f;
    s.level = 1.0f;
    s.feedback = 0.5f;
    auto d = tonal(s);
    const auto in = tqfx::noise(5000, 4, 0.9f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(audio.left, in);
    EXPECT_EQ(audio.right, in);
    EXPECT_EQ(of(*d).writePosition, 141u);  // where prepare put it
    EXPECT_EQ(of(*d).readPosition, 0.0);

    // A wet amount fades in over one interval; the lines start from silence.
    d->setDryWet(1.0f, 5000);
    Stereo more = Stereo::both(std::vector<float>(400, 0.0f));
    d->process(more.left.data(), more.right.data(), more.frames());
    for (float x : more.left)
        ASSERT_NEAR(x, 0.0f, 1e-6f);
}

TEST(TQTonalDelay, AGlidingHeadReadsBetweenTheSamples) {
    // A ramp (1e-6 per sample) with the period glided longer: while the head slows, each output
    // sample rises by less than a whole sample's step and never by nothing.
    const std::size_t change = 4000;
    Settings s;
    s.delay = 1.0f;
    auto d = tonal(s);
    d->setParameter(0, 0.5f, change);
    std::vector<float> ramp(change + 400);
    for (std::size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = (float)((double)n * 1e-6);
    Stereo audio = Stereo::both(ramp);
    ASSERT_TRUE(d->render(audio));
    for (std::size_t n = change + 1; n < change + 400; ++n) {
        const double step = (double)audio.left[n] - (double)audio.left[n - 1];
        ASSERT_GT(step, 0.3e-6) << n;
        ASSERT_LT(step, 0.9e-6) << n;
    }
}

TEST(TQTonalDelay, FullFeedbackStaysWithinTheLimiter) {
    // Feedback 1 is a loop gain of 0.97; the limiter holds the output within -1..1 for
    // full-scale and four-times-hotter input, with the dry level at 1.
    for (float amplitude : {1.0f, 4.0f}) {
        Settings s;
        s.feedback = 1.0f;
        s.level = 1.0f;
        s.width = 0.5f;
        s.cutoff = 0.5f;
        auto d = tonal(s);
        Stereo audio = Stereo::both(tqfx::noise(100000, 8, amplitude));
        ASSERT_TRUE(d->render(audio));
        float peak = 0.0f;
        for (std::size_t i = 0; i < audio.frames(); ++i)
            peak = std::max({peak, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
        EXPECT_LE(peak, 1.0f) << amplitude;
        EXPECT_GT(peak, 0.9f) << amplitude;
    }
}

TEST(TQTonalDelay, WidthCrossesTheChannels) {
    // A left-only impulse: the echo's left and right parts.
    const struct {
        float width, left, right;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        Settings s;
        s.width = c.width;
        auto d = tonal(s);
        Stereo audio(tqfx::impulse(2000, kAt, 0.1f), std::vector<float>(2000, 0.0f));
        ASSERT_TRUE(d->render(audio));
        EXPECT_NEAR(audio.left[kAt + 141], limited(0.1f * c.left), 1e-7f) << c.width;
        EXPECT_NEAR(audio.right[kAt + 141], limited(0.1f * c.right), 1e-7f) << c.width;
    }
}

TEST(TQTonalDelay, SampleRateChangeKeepsTheStoredValues) {
    // 48 kHz from 20000 on: note 0 is 5870 samples there; feedback 0 still holds.
    Settings s;
    s.smooth = 0;
    s.delay = 0.0f;
    auto d = tonal(s);
    d->setSampleRate(48000.0f, 20000);
    Stereo audio = Stereo::both(tqfx::impulse(50000, 30000, 0.1f));
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(tqfx::arrivals(audio.left, 0.05f), std::vector<std::size_t>{30000 + 5870});
    EXPECT_EQ(of(*d).delayLength, 5870u);
}

TEST(TQTonalDelay, ValueTextsAndSteps) {
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQTonalDelay fx(0, info);
    EXPECT_STREQ(fx.name, "Delay");
    const struct {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.0f, "C-2"},     {0, 69.0f / 126, "A3"}, {0, 61.0f / 126, "C#3"}, {0, 1.0f, "F#8"},
        {1, 0.5f, "50.00 %"}, {2, 0.25f, "25.00 %"},  {3, 1.0f, "100.00 %"},   {4, 0.5f, "keep"},
    };
    for (const auto& c : cases) {
        char text[32] = "keep";
        fx.getParameterValueString(c.index, c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
    EXPECT_EQ(fx.getNumSteps(0, 0), 127.0f);
    EXPECT_EQ(fx.getNumSteps(1, 0), 0.0f);
}
