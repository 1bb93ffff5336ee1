// The amplifier, tone control, maximiser and test effect, measured on their output at 44.1 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQAmp.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

double tailDb(const std::vector<float>& x, std::size_t n = 10000) {
    return tqfx::rmsDb(std::span<const float>(x).last(n));
}

}  // namespace

TEST(TQAmp, ValueTexts) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQAmp", error));
    TQEffect& fx = *d.effect();
    EXPECT_STREQ(fx.name, "Amp");
    const struct {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.5f, "0.00 db"},  {0, 1.0f, "6.00 db"}, {0, 0.0f, "-96.00 db"}, {0, 0.25f, "-48.00 db"},
        {1, 0.5f, "Center"},   {1, 0.3f, "L40"},     {1, 0.8f, "R60"},       {1, 0.0f, "L100"},
        {1, 0.495f, "Center"}, {2, 0.25f, "25.00"},
    };
    for (const auto& c : cases) {
        char out[16] = "untouched";
        fx.getParameterValueString(c.index, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
    }
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_FALSE(fx.getBipolarDisplay(0));
}

TEST(TQAmp, AmpAndPanSetTheChannelGains) {
    // Dry/wet 1 and a centred pan: "Amp" 0.5 is 0 dB and 1 is +6.02 dB, steady once the
    // amplitude has glided there in one control interval. Pan 0 (sent often enough to get there)
    // silences the left and gives the right +3 dB.
    const struct {
        float amp, pan;
        double left, right;  // dB
    } cases[] = {{0.5f, 0.5f, 0.0, 0.0}, {1.0f, 0.5f, 6.0206, 6.0206}, {0.5f, 0.0f, -200.0, 3.0103}};
    for (const auto& c : cases) {
        FxDriver d;
        std::string error;
        ASSERT_TRUE(d.create("TQAmp", error));
        d.setParameter(0, c.amp);
        d.setDryWet(1.0f);
        for (std::size_t at = 0; at < 8000; at += 200)
            d.setParameter(1, c.pan, at);
        const std::vector<float> in = tqfx::sine(40000, 44100.0, 440.0, 0.25f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d.render(audio));
        const double ref = tailDb(in);
        if (c.left < -100.0)
            EXPECT_LT(tailDb(audio.left), -100.0);
        else
            EXPECT_NEAR(tailDb(audio.left) - ref, c.left, 0.01) << c.amp << " " << c.pan;
        EXPECT_NEAR(tailDb(audio.right) - ref, c.right, 0.01) << c.amp << " " << c.pan;
        // Sample for sample: a steady gain, no wobble from the gate.
        const double g = std::pow(10.0, c.right / 20.0);
        for (std::size_t i = 30000; i < 30100; ++i)
            ASSERT_NEAR(audio.right[i], in[i] * g, 1e-5) << i;
    }
}

TEST(TQAmp, AmpStaysOnItsValueWhenSentOnce) {
    // Sent once, the amplitude glides for one control interval and then holds.
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQAmp", error));
    d.setParameter(0, 0.5f);
    d.setDryWet(1.0f);
    Stereo audio = Stereo::both(tqfx::dc(100000, 0.25f));
    ASSERT_TRUE(d.render(audio));
    EXPECT_NEAR(audio.left[100], 0.25f * (100.0f / 200.0f), 1e-3f);
    EXPECT_NEAR(audio.left[199], 0.25f, 2e-3f);
    EXPECT_NEAR(audio.left.back(), 0.25f, 1e-6f);
}

TEST(TQAmp, GateClosesBySquaringWhenTheLevelStaysLow) {
    // The gate runs once per tick. With level 0 the envelope falls by 0.811516 per tick from 1
    // and drops below the threshold 0.8 x 0.5² = 0.2 at the eighth call: the gate gain becomes
    // 0.999999 and squares every sample. A level of 50 keeps the envelope at 0.53 and the gate
    // open.
    for (float levelValue : {0.0f, 50.0f}) {
        FxDriver d;
        float level = levelValue;
        TQAmp& amp = static_cast<TQAmp&>(d.adopt(std::make_unique<TQAmp>(0, level, d.context())));
        amp.setdrywet(1.0f);
        amp.setParameter(0, 0.5f);
        std::vector<float> out;
        for (int tick = 0; tick < 12; ++tick) {
            amp.setParameter(2, 0.5f);
            amp.clock();
            std::vector<float> l(200, 1.0f), r(200, 1.0f);
            amp.blockprocess(l.data(), r.data(), 200);
            out.insert(out.end(), l.begin(), l.end());
        }
        if (levelValue > 0.0f) {
            for (std::size_t i = 200; i < out.size(); ++i)
                ASSERT_NEAR(out[i], 1.0f, 1e-6) << i;
            continue;
        }
        for (std::size_t i = 200; i < 1400; ++i)
            ASSERT_NEAR(out[i], 1.0f, 1e-6) << i;
        float g = 0.999999f;  // squared in float, as the effect does
        for (std::size_t i = 1400; i < 1440; ++i) {
            ASSERT_NEAR(out[i], g, 1e-5) << i;
            g = g * g + 1e-10f;
        }
        for (std::size_t i = 1440; i < out.size(); ++i)
            ASSERT_LT(out[i], 1e-4f) << i;
    }
}

TEST(TQTone, CornerAndBlend) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQTone", error));
    TQTone& tone = *static_cast<TQTone*>(d.effect());
    EXPECT_NEAR(tone.c, 0.84798, 1e-4);
    EXPECT_STREQ(tone.name, "TQTone");
    char text[8] = "";
    tone.getParameterValueString(0, 0.3f, text, sizeof text);
    EXPECT_STREQ(text, "todo");

    // One-pole low-pass and its complement, times 1.6; figures from the transfer function.
    const struct {
        float tone;
        double hz, db;
    } cases[] = {
        {0.0f, 100.0, 4.0502},
        {0.0f, 15000.0, -16.4776},
        {1.0f, 100.0, -17.9453},
        {1.0f, 15000.0, 3.3279},
    };
    for (const auto& c : cases) {
        FxDriver t;
        ASSERT_TRUE(t.create("TQTone", error));
        t.setParameter(0, c.tone);
        const std::vector<float> in = tqfx::sine(44100, 44100.0, c.hz, 0.25f);
        // The right input is not used: both outputs carry the left one's result.
        Stereo audio(in, tqfx::noise(in.size(), 3, 0.5f));
        ASSERT_TRUE(t.render(audio));
        EXPECT_NEAR(tailDb(audio.left) - tailDb(in), c.db, 0.05) << c.tone << " " << c.hz;
        EXPECT_EQ(audio.right, audio.left);
    }
    // 0.5: half of each, which add up to 0.8 x the input.
    FxDriver half;
    ASSERT_TRUE(half.create("TQTone", error));
    half.setParameter(0, 0.5f);
    const std::vector<float> in = tqfx::noise(5000, 8, 0.5f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(half.render(audio));
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(audio.left[i], 0.8f * in[i], 1e-6) << i;
}

TEST(TQMaxim, GainFollowsThePeakOfTheLeftChannel) {
    // A steady peak A on the left: gain 1 at 0 dB, 7.5 at -20 dB, 31.6 at -40 dB and below, 0.5 at
    // +6 dB; "max" blends from 1 (no change) to that gain.
    // clang-format off
    const struct {
        float peak, max;
        double gain;
    } cases[] = {
        {1.0f, 1.0f, 1.0},        {0.1f, 1.0f, 7.49894},  {0.01f, 1.0f, 31.6228}, {0.001f, 1.0f, 31.6228},
        {2.0f, 1.0f, 0.5},        {0.1f, 0.0f, 1.0},      {0.1f, 0.5f, 4.24947},  {0.5f, 1.0f, 1.94851},
    };
    // clang-format on
    for (const auto& c : cases) {
        FxDriver d;
        std::string error;
        ASSERT_TRUE(d.create("TQMaxim", error));
        d.setParameter(1, c.max);
        Stereo audio(tqfx::dc(2000, c.peak), tqfx::dc(2000, 0.01f));
        ASSERT_TRUE(d.render(audio));
        EXPECT_NEAR(audio.left.back() / c.peak, c.gain, 1e-3 * c.gain) << c.peak << " " << c.max;
        EXPECT_NEAR(audio.right.back() / 0.01f, c.gain, 1e-3 * c.gain) << c.peak << " " << c.max;
    }
}

TEST(TQMaxim, PeakFallsLinearlyOverTheRelease) {
    // One sample at 1.0, then a quiet 0.001: half-way through the release the peak is 0.5 and
    // the gain that of a steady 0.5 peak (1.94851). The release is an eighth of a beat at "rel" 0
    // (2756 samples at 120 BPM) and a whole beat at 1.
    for (float rel : {0.0f, 1.0f}) {
        FxDriver d;
        std::string error;
        ASSERT_TRUE(d.create("TQMaxim", error));
        d.setParameter(0, rel);
        d.setParameter(1, 1.0f);
        const double release = 22050.0 * (7 * rel + 1) / 8;
        std::vector<float> in((std::size_t)release * 2, 0.001f);
        in[0] = 1.0f;
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d.render(audio));
        EXPECT_NEAR(audio.left[(std::size_t)(release / 2)] / 0.001f, 1.94851, 0.01) << rel;
        EXPECT_NEAR(audio.left.back() / 0.001f, 31.6228, 0.05) << rel;
        EXPECT_GT(audio.left[(std::size_t)(release * 0.98)] / 0.001f, 20.0) << rel;
    }
}

TEST(TQBtest, LeavesEveryBlockUnchanged) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQBtest", error));
    EXPECT_STREQ(d.effect()->name, "TQEffect unspecified");
    d.setParameter(0, 0.9f);
    d.setDryWet(1.0f);
    const std::vector<float> in = tqfx::noise(3000, 6, 0.5f);
    Stereo audio(in, tqfx::sine(3000, 44100.0, 300.0));
    const Stereo before = audio;
    ASSERT_TRUE(d.render(audio));
    EXPECT_EQ(audio.left, before.left);
    EXPECT_EQ(audio.right, before.right);
    EXPECT_EQ(d.effect()->values[0], 0.9f);
}
