// The tape finger, measured on its output: a sine slowing to a stop along progress^exponent, the
// level falling over the last third, the hold modes, triggers and the re-trigger crossfade; the
// slope and time mappings with their texts and menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "effects/TQTapeFingerX.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

// "Time" value of entry k of the 16-entry default list (value 1 is entry 0).
float timeValue(int entry) { return 1.0f - (float)entry / 15.0f; }

std::unique_ptr<FxDriver> finger(float time, float slope, int hold = 0, float drywet = 1.0f) {
    auto d = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQTapeFingerX", error)) << error;
    d->setAttribute(0, hold);
    d->setParameter(0, time);
    d->setParameter(1, slope);
    d->setParameter(2, 0.0f);  // no trigger at the start
    d->setDryWet(drywet);
    return d;
}

std::span<const float> part(const std::vector<float>& x, std::size_t at, std::size_t n) {
    return std::span<const float>(x).subspan(at, n);
}

}  // namespace

TEST(TQTapeFingerX, SlopeTimeTextsAndMenu) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQTapeFingerX", error)) << error;
    auto& fx = static_cast<TQTapeFingerX&>(*d.effect());
    EXPECT_STREQ(fx.name, "Tapefinger");
    EXPECT_STREQ(fx.getParameterName(0u), "Time");
    EXPECT_STREQ(fx.getParameterName(1u), "Slope");
    EXPECT_STREQ(fx.getParameterName(2u), "no name set");
    struct Slope {
        float value;
        float exponent;
        const char* text;
    };
    const Slope slopes[] = {{0.5f, 0.9996f, "0.0 %"},
                            {1.0f, 2.5f, "100 %"},
                            {0.0f, 0.3f, "-100 %"},
                            {0.75f, 2.1249f, "50.0 %"},
                            {0.25f, 0.6498f, "-50.0 %"}};
    char text[32];
    for (const Slope& s : slopes) {
        fx.setParameter(1, s.value);
        EXPECT_NEAR(fx.exponent, s.exponent, 1e-5f) << s.value;
        fx.getParameterValueString(1, s.value, text, sizeof text);
        EXPECT_STREQ(text, s.text) << s.value;
    }
    // Time 1 is the first entry ("bar", 4 beats = 88200 samples = 441 ticks), 0 the last ("1/128T").
    fx.setParameter(0, 1.0f);
    EXPECT_NEAR(fx.ticks, 441.0f, 1e-2f);
    fx.getParameterValueString(0, 1.0f, text, sizeof text);
    EXPECT_STREQ(text, "bar");
    fx.getParameterValueString(0, 0.0f, text, sizeof text);
    EXPECT_STREQ(text, "1/128T");
    fx.setParameter(0, timeValue(4));  // "1/4": one beat
    EXPECT_NEAR(fx.ticks, 110.25f, 1e-2f);
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(fx.getNumSteps(0, 0), 16.0f);
    for (int j = 0; j < 16; ++j) {
        fx.getParameterValueString(0, (float)j / 15.0f, text, sizeof text);
        EXPECT_EQ(menu[(std::size_t)j], text) << j;
    }
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_FALSE(fx.getBipolarDisplay(0));
    fx.setAttribute(0, 3);
    EXPECT_EQ(fx.getAttribute(0), 1);
    EXPECT_EQ(fx.getAttribute(1), -1);
}

TEST(TQTapeFingerX, TheStopComesAtTheLastTick) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQTapeFingerX", error)) << error;
    auto& fx = static_cast<TQTapeFingerX&>(*d.effect());
    fx.setParameter(1, 1.0f);  // exponent 2.5
    fx.setParameter(2, 0.4f);
    fx.ticks = 10.0f;
    for (int tick = 1; tick <= 9; ++tick) {
        fx.clock();
        ASSERT_FALSE(fx.done) << tick;
        ASSERT_NEAR(fx.curve, std::pow(tick / 10.0, 2.5), 1e-6) << tick;
    }
    fx.clock();
    EXPECT_TRUE(fx.done);
    EXPECT_NEAR(fx.curve, std::pow(0.9, 2.5), 1e-6);
    // The same value again starts nothing; another one starts anew.
    fx.setParameter(2, 0.4f);
    EXPECT_TRUE(fx.done);
    fx.setParameter(2, 0.6f);
    EXPECT_FALSE(fx.done);
    EXPECT_EQ(fx.tickCount, 0u);
}

TEST(TQTapeFingerX, ASineSlowsAlongTheCurveAndFadesOverTheLastThird) {
    // "1/2" (two beats = 220.5 ticks); exponents 1 and 2.5. Measured every 20 ticks over three
    // ticks: the frequency is 1 kHz x (1 - curve) of the middle tick while the level holds; past
    // curve 2/3 the level falls, and from the stop the output is silent.
    for (float slope : {0.5f, 1.0f}) {
        auto d = finger(timeValue(2), slope);
        d->setParameter(2, 0.5f, 2000);  // the trigger, at tick 10
        const double exponent = slope == 1.0f ? 2.5 : 0.9996;
        std::vector<float> in = tqfx::sine(2000 + 50000, 44100.0, 1000.0, 0.5f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        const double ticks = 220.5;
        // The curve of the block starting at a tick (its clock counted tick + 1 since the trigger).
        auto curveAt = [&](int tick) { return std::pow((tick + 1) / ticks, exponent); };
        for (int tick = 20; tick < 215; tick += 5) {
            const std::size_t at = 2000 + (std::size_t)tick * 200;
            const double curve = curveAt(tick + 1);
            if (curve > 0.85)
                break;
            if (curve < 0.6) {
                const double hz = tqfx::zeroCrossingHz(part(audio.left, at, 600), 44100.0);
                EXPECT_NEAR(hz, 1000.0 * (1.0 - curve), 1000.0 * (1.0 - curve) * 0.04) << slope << " " << tick;
            }
            // The level: the input's (-9.03 dB) times 3 - 3 curve where that is below 1, as the
            // mean power over the five blocks measured.
            double power = 0.0;
            for (int b = 0; b < 5; ++b) {
                const double g = std::min(1.0, 3.0 - 3.0 * curveAt(tick + b));
                power += g * g / 5.0;
            }
            const double expected = -9.03 + 10.0 * std::log10(power);
            EXPECT_NEAR(tqfx::rmsDb(part(audio.left, at, 1000)), expected, 1.0) << slope << " " << tick;
        }
        // The stop: the 221st tick after the trigger, at the block from sample 2000 + 220 x 200.
        const std::size_t stop = 2000 + 220 * 200;
        EXPECT_LT(tqfx::rmsDb(part(audio.left, stop - 1000, 1000)), -24.0) << slope;
        for (std::size_t k = stop; k < audio.frames(); ++k)
            ASSERT_EQ(audio.left[k], 0.0f) << k;
    }
}

TEST(TQTapeFingerX, AfterTheStopTheHoldModeMutesOrPasses) {
    for (int hold : {0, 1}) {
        auto d = finger(timeValue(9), 0.5f, hold);  // "1/16T": 18.375 ticks
        d->setParameter(2, 0.5f, 200);
        const std::vector<float> in = tqfx::noise(20000, 7, 0.5f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        for (std::size_t k = 10000; k < 20000; ++k)
            ASSERT_EQ(audio.left[k], hold ? in[k] : 0.0f) << hold << " " << k;
    }
    // Dry/wet 0.5 without hold: half the input remains.
    auto d = finger(timeValue(9), 0.5f, 0, 0.5f);
    d->setParameter(2, 0.5f, 200);
    const std::vector<float> in = tqfx::noise(20000, 7, 0.5f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    for (std::size_t k = 10000; k < 20000; ++k)
        ASSERT_FLOAT_EQ(audio.left[k], 0.5f * in[k]) << k;
}

TEST(TQTapeFingerX, ARetriggerWhileRunningFadesFromTheHeldOutput) {
    // DC +0.5 until sample 4000, then -0.5; the effect triggered at 200 and again at 4000. After
    // the trigger value went to 0 in between, the new start plays the new signal z at once. While
    // running, the re-trigger blends: y = z (1 - fade) + y' fade, y' the previous output and the
    // fade falling from 1 by 1/800 per sample.
    std::vector<float> z;
    for (bool viaZero : {true, false}) {
        auto d = finger(timeValue(0), 0.5f);  // a bar: far from its stop
        d->setParameter(2, 0.5f, 200);
        if (viaZero)
            d->setParameter(2, 0.0f, 3800);
        d->setParameter(2, 0.7f, 4000);
        std::vector<float> in(6000, 0.5f);
        for (std::size_t k = 4000; k < 6000; ++k)
            in[k] = -0.5f;
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        EXPECT_NEAR(audio.left[3999], 0.5f, 0.01f);
        if (viaZero) {
            EXPECT_LT(audio.left[4001], -0.4f);
            z = audio.left;
            continue;
        }
        double previous = audio.left[3999];
        for (std::size_t k = 4000; k < 4800; ++k) {
            const double fade = 1.0 - (double)(k - 3999) / 800.0;
            const double expected = z[k] * (1.0 - fade) + previous * fade;
            ASSERT_NEAR(audio.left[k], expected, 1e-4) << k;
            previous = audio.left[k];
        }
        EXPECT_GT(audio.left[4010], 0.4f);
        for (std::size_t k = 4800; k < 6000; ++k)
            ASSERT_EQ(audio.left[k], z[k]) << k;
    }
}

TEST(TQTapeFingerX, BothIndicesWrapAtTheEndOfTheRing) {
    // The ring holds 16 beats at 45 BPM (940801 samples at 44.1 kHz); a slow-down that outlasts it
    // reads on from the ring's start. Placed just before the end, reader and writer cross it.
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQTapeFingerX", error)) << error;
    auto& fx = static_cast<TQTapeFingerX&>(*d.effect());
    const unsigned n = fx.ringLength();
    ASSERT_EQ(n, 940801u);
    d.setParameter(0, timeValue(0));
    d.setDryWet(1.0f);
    ASSERT_TRUE(d.prepare());
    fx.readPos = (float)n - 1.5f;
    fx.writePos = n - 3;
    Stereo audio = Stereo::both(tqfx::dc(400, 0.25f));
    d.process(audio.left.data(), audio.right.data(), 400);
    EXPECT_LT(fx.writePos, 400u);
    EXPECT_LT(fx.readPos, 400.0f);
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok());
}

TEST(TQTapeFingerX, TheLowPassClosesWithTheSpeed) {
    // An 8 kHz sine read at 1 - curve comes out through the state-variable low-pass (damping 0.73)
    // with f = 0.1 + 0.9 (1 - curve)^2: its level follows the filter's response
    // |f^2 / ((1 - z^-1)^2 + f^2 z^-1 + 0.73 f z^-1 (1 - z^-1))| at the read frequency.
    auto d = finger(timeValue(2), 0.5f);
    d->setParameter(2, 0.5f, 2000);
    Stereo audio = Stereo::both(tqfx::sine(2000 + 40000, 44100.0, 8000.0, 0.5f));
    ASSERT_TRUE(d->render(audio));
    for (int tick : {40, 80, 120, 150}) {
        const double curve = std::pow((tick + 2) / 220.5, 0.9996);
        const double f = 0.1 + 0.9 * (1.0 - curve) * (1.0 - curve);
        const double w = 2.0 * 3.141592653589793 * 8000.0 * (1.0 - curve) / 44100.0;
        const std::complex<double> z1 = std::polar(1.0, -w);
        const double response = std::abs(f * f / ((1.0 - z1) * (1.0 - z1) + f * f * z1 + 0.73 * f * z1 * (1.0 - z1)));
        const std::size_t at = 2000 + (std::size_t)tick * 200;
        const double gain = std::min(1.0, 3.0 - 3.0 * curve);  // the last third's fall
        EXPECT_NEAR(tqfx::rmsDb(part(audio.left, at, 600)), -9.03 + 20.0 * std::log10(response * gain), 1.0) << tick;
    }
}
