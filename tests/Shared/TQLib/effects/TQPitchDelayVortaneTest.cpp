// The synced pitch delay, measured on its output: the plain delay at Pitch 0.5, the pitch and
// feedback of the repeats, the fade on a time change, the input filter, blocks longer than the
// control interval; the time lists and texts, the attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PitchMeasure.h"
#include "effects/TQPitchDelayVortane.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    float left = 0.0f;  // "Free": 64 samples
    float right = 0.0f;
    float feedback = 0.0f;
    float pitch = 0.5f;
    int modeLeft = 2;
    int modeRight = 2;
    int filter = 0;
};

std::unique_ptr<FxDriver> vortane(const Settings& s, float rate = 44100.0f, int control = 200) {
    auto d = std::make_unique<FxDriver>(rate, 120.0, control);
    std::string error;
    EXPECT_TRUE(d->create("TQPitchDelayVortane", error)) << error;
    d->setAttribute(0, s.modeLeft);
    d->setAttribute(1, s.modeRight);
    d->setAttribute(3, s.filter);
    d->setParameter(0, s.left);
    d->setParameter(1, s.right);
    d->setParameter(2, s.feedback);
    d->setParameter(3, s.pitch);
    d->setDryWet(1.0f);
    return d;
}

// The triangle window (i / 128 up to point 127, mirrored) at the heads' centre, 1024 of 2048.
constexpr double kMiddle = 127.0 / 128.0;

}  // namespace

TEST(TQPitchDelayVortane, TimesAndTheirTexts) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQPitchDelayVortane", error)) << error;
    auto& fx = static_cast<TQPitchDelayVortane&>(*d.effect());
    struct Case {
        unsigned mode;
        float value;
        unsigned samples;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1.0f, 44100, "1/2"},   {0, 0.0f, 689, "1/128"},    {0, 0.75f, 11025, "1/8"},
        {1, 1.0f, 66150, "1/2P"},  {1, 0.0f, 459, "1/128T"},   {2, 0.0f, 64, "1.00 ms"},
        {2, 1.0f, 22114, "501 ms"}, {2, 0.1f, 2269, "51.00 ms"}, {3, 0.5f, 0, "."},
    };
    // clang-format on
    for (const Case& c : cases) {
        const float u = 1.0f - c.value;
        EXPECT_EQ(TQPitchDelayVortane::getSamplesForSyncMode(c.mode, d.context(), u), c.samples)
            << c.mode << " " << c.value;
        EXPECT_STREQ(fx.getTextForSyncMode(c.mode, u), c.text) << c.mode << " " << c.value;
    }
    char text[32];
    fx.setAttribute(1, 1);
    fx.getParameterValueString(1, 1.0f, text, sizeof text);
    EXPECT_STREQ(text, "1/2P");
    fx.getParameterValueString(0, 1.0f, text, sizeof text);
    EXPECT_STREQ(text, "1/2");
    fx.getParameterValueString(2, 0.25f, text, sizeof text);
    EXPECT_STREQ(text, "25.00");
    fx.getParameterValueString(3, 0.25f, text, sizeof text);
    EXPECT_STREQ(text, "-50.00");
    // At 60 BPM the longest free time passes a second.
    d.setTempo(60.0, 0);
    ASSERT_TRUE(d.prepare());
    EXPECT_STREQ(fx.getTextForSyncMode(2, 0.0f), "1.00 s");
}

TEST(TQPitchDelayVortane, NamesAttributesAndOptions) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQPitchDelayVortane", error)) << error;
    TQEffect& fx = *d.effect();
    EXPECT_STREQ(fx.name, "PitchDelay");
    const char* const names[4] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
    }
    EXPECT_EQ(fx.values[0], 0.75f);
    EXPECT_EQ(fx.values[3], 0.75f);
    EXPECT_TRUE(fx.needsClock());
    fx.setAttribute(3, 18);
    EXPECT_EQ(fx.getAttribute(3), 18);
    fx.setAttribute(3, 19);
    EXPECT_EQ(fx.getAttribute(3), 0);
    fx.setAttribute(2, 5);
    EXPECT_EQ(fx.getAttribute(2), 0);
    fx.setAttribute(0, 2);
    EXPECT_EQ(fx.getAttribute(0), 2);
    std::vector<std::string> modes, filters, none;
    fx.getAttributeOptions(1, modes);
    fx.getAttributeOptions(3, filters);
    fx.getAttributeOptions(2, none);
    EXPECT_EQ(modes, (std::vector<std::string>{"Sync", "SyncTP", "Free"}));
    ASSERT_EQ(filters.size(), 19u);
    EXPECT_EQ(filters[0], "Pitch");
    EXPECT_EQ(filters[4], "+Comb Q");
    EXPECT_EQ(filters[18], "HP Q");
    EXPECT_TRUE(none.empty());
}

TEST(TQPitchDelayVortane, PitchHalfIsAPlainDelayWithFeedback) {
    // Free times of 64 (left) and 408 samples (right); the head at the window's middle reads them,
    // the other head sits at the window's zero. Feedback 0.5 repeats each echo at half its level.
    Settings s;
    s.right = 0.015625f;
    s.feedback = 0.5f;
    auto d = vortane(s);
    Stereo audio = Stereo::both(tqfx::impulse(3000, 0));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 0; i < 3000; ++i) {
        const double left =
            i > 0 && i % 64 == 0 ? std::pow(0.5, (double)(i / 64 - 1)) * std::pow(kMiddle, (double)(i / 64)) : 0.0;
        const double right =
            i > 0 && i % 408 == 0 ? std::pow(0.5, (double)(i / 408 - 1)) * std::pow(kMiddle, (double)(i / 408)) : 0.0;
        ASSERT_NEAR(audio.left[i], left, 1e-5) << i;
        ASSERT_NEAR(audio.right[i], right, 1e-5) << i;
    }
}

TEST(TQPitchDelayVortane, RepeatsChangePitchUnlessTheFilterTypeForbids) {
    // Twelve cycles in the heads' distance (1024 samples), so that both heads read in phase.
    const double f = 12.0 * 44100.0 / 1024.0;
    struct Case {
        float pitch;
        int filter;
        double ratio;
    };
    const Case cases[] = {{1.0f, 0, 2.0}, {0.0f, 0, 0.5}, {0.75f, 0, 1.125}, {1.0f, 12, 2.0}, {1.0f, 13, 1.0}};
    for (const Case& c : cases) {
        Settings s;
        s.left = 0.05f;
        s.pitch = c.pitch;
        s.filter = c.filter;
        auto d = vortane(s);
        Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, f, 0.25f));
        ASSERT_TRUE(d->render(audio));
        const double hz = pitchtest::strongestHz(pitchtest::tail(audio.left, 8192), 44100.0, 200.0, 1200.0);
        EXPECT_NEAR(hz, f * c.ratio, 1.5) << c.pitch << " " << c.filter;
    }
}

TEST(TQPitchDelayVortane, AnOctaveUpLowersTheFeedback) {
    // DC 0.2 through a loop of gain g and feedback f settles at 0.2 g / (1 - f g); g is the
    // window's middle for standing heads, the two windows' sum (255/256) for moving ones. Time
    // 1166 samples, so that the heads never read past the writer. Feedback 0.5; Pitch 1 takes
    // 0.225 off it, Pitch 0 does not.
    struct Case {
        float pitch;
        double level;
    };
    const double still = 0.2 * kMiddle / (1.0 - 0.5 * kMiddle);
    const double g = 255.0 / 256.0;
    const Case cases[] = {{0.5f, still}, {1.0f, 0.2 * g / (1.0 - 0.275 * g)}, {0.0f, 0.2 * g / (1.0 - 0.5 * g)}};
    for (const Case& c : cases) {
        Settings s;
        s.left = 0.05f;
        s.feedback = 0.5f;
        s.pitch = c.pitch;
        auto d = vortane(s);
        Stereo audio = Stereo::both(tqfx::dc(40000, 0.2f));
        ASSERT_TRUE(d->render(audio));
        double mean = 0.0;
        for (std::size_t i = 30000; i < 40000; ++i)
            mean += audio.left[i];
        mean /= 10000.0;
        EXPECT_NEAR(mean, c.level, c.level * 0.005) << c.pitch;
    }
}

TEST(TQPitchDelayVortane, ATimeChangeFadesOnlyItsChannel) {
    // DC 0.2 without feedback; the left time goes from 64 to 284 samples at sample 2000: the left
    // wet gain falls to 0 over that tick, the head jumps, and it rises over the next. The right
    // channel is that of an unchanged effect.
    Settings s;
    auto changed = vortane(s);
    changed->setParameter(0, 0.01f, 2000);
    auto same = vortane(s);
    Stereo a = Stereo::both(tqfx::dc(3000, 0.2f)), b = Stereo::both(tqfx::dc(3000, 0.2f));
    ASSERT_TRUE(changed->render(a));
    ASSERT_TRUE(same->render(b));
    EXPECT_EQ(a.right, b.right);
    const double steady = 0.2 * kMiddle;
    for (std::size_t k = 1000; k < 3000; ++k) {
        double gain = 1.0;
        if (k >= 2000 && k < 2200)
            gain = 1.0 - (double)(k - 1999) / 200.0;
        else if (k >= 2200 && k < 2400)
            gain = (double)(k - 2199) / 200.0;
        ASSERT_NEAR(a.left[k], steady * gain, 1e-5) << k;
    }
}

TEST(TQPitchDelayVortane, TheInputFilterDarkensByItsCutoff) {
    // Noise at Pitch 0.75: "+LP" (type 1) filters at the Pitch value, "-LP" (type 7) at 1 - the
    // value, "LP" (type 13) at the value too; "Pitch" (type 0) runs no filter.
    auto level = [](int type) {
        Settings s;
        s.pitch = 0.75f;
        s.filter = type;
        auto d = vortane(s);
        Stereo audio = Stereo::both(tqfx::noise(20000, 4, 0.5f));
        EXPECT_TRUE(d->render(audio));
        return tqfx::goertzelDb(pitchtest::tail(audio.left, 4000), 44100.0, 4000.0);
    };
    const double none = level(0), bright = level(1), dark = level(7);
    EXPECT_LT(bright, none + 3.0);
    EXPECT_GT(bright, none - 6.0);
    EXPECT_LT(dark, bright - 20.0);
}

TEST(TQPitchDelayVortane, ABlockLongerThanTheIntervalRunsInPieces) {
    Settings s;
    s.pitch = 0.8f;
    s.feedback = 0.7f;
    s.filter = 3;
    std::vector<float> in = tqfx::noise(1000, 6, 0.5f);
    std::vector<float> outputs[2];
    for (int whole = 0; whole < 2; ++whole) {
        auto d = vortane(s);
        ASSERT_TRUE(d->prepare());
        TQEffect& fx = *d->effect();
        fx.clock();
        std::vector<float> left = in, right = in;
        if (whole) {
            fx.blockprocess(left.data(), right.data(), 1000);
        } else {
            for (int at = 0; at < 1000; at += 200)
                fx.blockprocess(left.data() + at, right.data() + at, 200);
        }
        outputs[whole] = left;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(TQPitchDelayVortane, TheLimiterFollowsTheSampleRate) {
    // The envelope falls to 1 % in 5 ms: c = 0.01^(1 / (0.005 rate + 0.001)).
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQPitchDelayVortane", error)) << error;
    auto& fx = static_cast<TQPitchDelayVortane&>(*d.effect());
    EXPECT_NEAR(fx.releaseLeft, 0.9793315510198588, 1e-12);
    d.setSampleRate(96000.0f, 0);
    ASSERT_TRUE(d.prepare());
    EXPECT_NEAR(fx.releaseLeft, 0.9904517918316305, 1e-12);
    EXPECT_NEAR(fx.attackRight, 0.9904517918316305, 1e-12);
}
