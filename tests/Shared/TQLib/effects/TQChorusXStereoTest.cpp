// The four-voice stereo chorus, measured on its output: the impulse response (the input scaled by
// 1/sqrt(3) beside two taps of its pre-emphasised copy per channel), the taps' motion, the mix,
// the line lengths per sample rate and the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/TQChorusXStereo.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

std::unique_ptr<FxDriver> stereoChorus(float f, float depth, float mix, float rate = 44100.0f) {
    auto d = std::make_unique<FxDriver>(rate, 120.0);
    std::string error;
    EXPECT_TRUE(d->create("TQChorusXStereo", error)) << error;
    d->setParameter(0, f);
    d->setParameter(1, depth);
    d->setDryWet(mix);
    return d;
}

// An impulse of 1 after the pre-emphasis p = 1.53846 x - 0.35 p' of x = impulse / sqrt(3), read
// t samples after it with linear interpolation between whole samples.
double emphasised(double t) {
    auto at = [](long j) { return j < 0 ? 0.0 : 1.53846 * 0.57735 * std::pow(-0.35, (double)j); };
    const long j = (long)std::floor(t);
    const double fraction = t - (double)j;
    return at(j) * (1.0 - fraction) + at(j + 1) * fraction;
}

// Half the distance between the two taps of a channel after each impulse (0 when they meet), from
// impulses every `period` samples beginning at `first`.
std::vector<float> tapSpread(const std::vector<float>& out, std::size_t first, std::size_t period) {
    std::vector<float> spread;
    for (std::size_t at = first; at + period <= out.size(); at += period) {
        std::vector<float> echo(out.begin() + (long)at + 20, out.begin() + (long)(at + period));
        const std::vector<std::size_t> found = tqfx::arrivals(echo, 0.3f, 3);
        spread.push_back(found.size() >= 2 ? 0.5f * (float)(found.back() - found.front()) : 0.0f);
    }
    return spread;
}

}  // namespace

TEST(TQChorusXStereo, DepthZeroCentresTheTapsAtTwoTenthsOfAMillisecondAndABit) {
    // F 0, depth 0: centre delays 0.2 ms (8.82 samples) on the left and 0.238197 ms (10.5045) on
    // the right; after three ticks the LFOs have swung each pair by less than 0.1 sample, and two
    // taps about one centre inside the same whole sample sum to twice the tap at the centre.
    auto d = stereoChorus(0.0f, 0.0f, 1.0f);
    Stereo audio = Stereo::both(tqfx::impulse(1000, 400));
    ASSERT_TRUE(d->render(audio));
    EXPECT_FLOAT_EQ(audio.left[400], 0.57735f);
    EXPECT_FLOAT_EQ(audio.right[400], 0.57735f);
    for (std::size_t m = 1; m < 40; ++m) {
        EXPECT_NEAR(audio.left[400 + m], 2.0 * emphasised((double)m - 8.82), 1e-3) << m;
        EXPECT_NEAR(audio.right[400 + m], 2.0 * emphasised((double)m - 0.238197 * 44.1), 1e-3) << m;
    }
    // Before the impulse only the 1e-10 that keeps the pre-emphasis out of subnormal numbers.
    for (std::size_t n = 0; n < 400; ++n)
        ASSERT_LT(std::fabs(audio.left[n]), 1e-9f) << n;

    // The centres stay in milliseconds when a rate change brings 88.2 kHz. Depth 0.01: 4 x 0.06
    // and 4.76394 x 0.06 ms, 21.168 and 25.211 samples (each pair again inside one whole sample).
    auto faster = stereoChorus(0.0f, 0.01f, 1.0f);
    faster->setSampleRate(88200.0f, 1);
    Stereo twice = Stereo::both(tqfx::impulse(1000, 400));
    ASSERT_TRUE(faster->render(twice));
    for (std::size_t m = 1; m < 60; ++m) {
        EXPECT_NEAR(twice.left[400 + m], 2.0 * emphasised((double)m - 0.24 * 88.2), 1e-3) << m;
        EXPECT_NEAR(twice.right[400 + m], 2.0 * emphasised((double)m - 4.76394 * 0.06 * 88.2), 1e-3) << m;
    }
}

TEST(TQChorusXStereo, TheLfosSwingEachPairAboutItsCentre) {
    // Depth 1: centres of 4.2 ms (185.2 samples) and 5.002 ms (220.6), swung by half of that.
    // F 0: 0.16 Hz on the left and 0.12944 Hz on the right, so the spread of each pair (|sine|)
    // repeats at twice those rates.
    auto d = stereoChorus(0.0f, 1.0f, 1.0f);
    constexpr std::size_t period = 2000;
    Stereo audio = Stereo::both(tqfx::clickTrain(44100 * 12, period, 1.0f, 1000));
    ASSERT_TRUE(d->render(audio));
    const std::vector<float> left = tapSpread(audio.left, 1000, period);
    const std::vector<float> right = tapSpread(audio.right, 1000, period);
    const float widest[2] = {*std::max_element(left.begin(), left.end()),
                             *std::max_element(right.begin(), right.end())};
    EXPECT_NEAR(widest[0], 0.5 * 185.22, 1.5);
    EXPECT_NEAR(widest[1], 0.5 * 220.6, 1.5);
    auto centred = [](std::vector<float> x, float widest) {
        for (float& v : x)
            v -= 0.5f * widest;
        return x;
    };
    const double sampled = 44100.0 / (double)period;
    EXPECT_NEAR(tqfx::zeroCrossingHz(centred(left, widest[0]), sampled), 2.0 * 0.16, 0.01);
    EXPECT_NEAR(tqfx::zeroCrossingHz(centred(right, widest[1]), sampled), 2.0 * 0.12944, 0.01);

    // F 1: 4.16 Hz and 3.3655 Hz.
    auto fast = stereoChorus(1.0f, 1.0f, 1.0f);
    Stereo quick = Stereo::both(tqfx::clickTrain(44100 * 3, 500, 1.0f, 1000));
    ASSERT_TRUE(fast->render(quick));
    const std::vector<float> l = tapSpread(quick.left, 1000, 500);
    const std::vector<float> r = tapSpread(quick.right, 1000, 500);
    EXPECT_NEAR(tqfx::zeroCrossingHz(centred(l, *std::max_element(l.begin(), l.end())), 88.2), 2.0 * 4.16, 0.2);
    EXPECT_NEAR(tqfx::zeroCrossingHz(centred(r, *std::max_element(r.begin(), r.end())), 88.2), 2.0 * 3.236068 * 1.04,
                0.2);
}

TEST(TQChorusXStereo, MixZeroIsTheIdentityAndTheMixGlidesLinearly) {
    const std::vector<float> in = tqfx::noise(4000, 7, 0.5f);
    auto dry = stereoChorus(0.5f, 0.5f, 0.0f);
    Stereo untouched = Stereo::both(in);
    ASSERT_TRUE(dry->render(untouched));
    EXPECT_EQ(untouched.left, in);
    EXPECT_EQ(untouched.right, in);

    // From 0 to 1 at sample 2000: out = in + (chorus - in) x m, m rising by 1/200 a sample.
    auto full = stereoChorus(0.5f, 0.5f, 1.0f);
    Stereo wet = Stereo::both(in);
    ASSERT_TRUE(full->render(wet));
    auto gliding = stereoChorus(0.5f, 0.5f, 0.0f);
    gliding->setDryWet(1.0f, 2000);
    Stereo glide = Stereo::both(in);
    ASSERT_TRUE(gliding->render(glide));
    for (std::size_t n = 0; n < 4000; ++n) {
        const double m = n < 2000 ? 0.0 : std::min(1.0, (double)(n - 1999) / 200.0);
        ASSERT_NEAR(glide.left[n], in[n] + (wet.left[n] - in[n]) * m, 1e-5) << n;
        ASSERT_NEAR(glide.right[n], in[n] + (wet.right[n] - in[n]) * m, 1e-5) << n;
    }
}

TEST(TQChorusXStereo, LinesHoldAThousandSamplesPer44100Hz) {
    // Four lines registered with the memory manager: 1000 floats at 44.1 kHz, 2000 at 88.2 kHz,
    // grown by a rate change and kept when the rate falls again.
    const struct {
        float rate;
        unsigned long long bytes;
    } cases[] = {{44100.0f, 4000}, {88200.0f, 8000}, {48000.0f, 4352}, {192000.0f, 17412}};
    for (const auto& c : cases) {
        FxDriver d(c.rate);
        const std::size_t before = d.memory().entries.size();
        std::string error;
        ASSERT_TRUE(d.create("TQChorusXStereo", error));
        ASSERT_EQ(d.memory().entries.size(), before + 4);
        for (std::size_t k = before; k < before + 4; ++k)
            EXPECT_EQ(d.memory().entries[k].bytes, c.bytes) << c.rate;
    }
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQChorusXStereo", error));
    d.setSampleRate(88200.0f, 200);
    d.setSampleRate(44100.0f, 400);
    Stereo audio = Stereo::both(tqfx::noise(600, 1, 0.5f));
    ASSERT_TRUE(d.render(audio));
    ASSERT_GE(d.memory().entries.size(), 4u);
    for (std::size_t k = d.memory().entries.size() - 4; k < d.memory().entries.size(); ++k)
        EXPECT_EQ(d.memory().entries[k].bytes, 8000u);
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok());
}

TEST(TQChorusXStereo, NamesTextsAndPlacement) {
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info(1, &memory, &tempo, nullptr);
    for (int k = 0; k < 4; ++k) {
        auto fx = std::make_unique<TQChorusXStereo>(7, info, nullptr);
        EXPECT_EQ((std::uintptr_t)fx.get() % 32, 0u);
    }
    TQChorusXStereo fx(7, info, nullptr);
    EXPECT_STREQ(fx.name, "TQChorusXStereo");
    EXPECT_EQ(fx.id, 7);
    EXPECT_TRUE(fx.needsClock());
    EXPECT_STREQ(fx.getParameterName(0u), "F");
    EXPECT_STREQ(fx.getParameterName(1u), "depth");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fx.getDefaultValue(i), 1.0f);
        EXPECT_EQ(fx.values[i], 1.0f);
    }
    char text[16];
    for (unsigned i = 0; i < 3; ++i) {
        for (float v : {0.0f, 0.5f, 1.0f}) {
            text[0] = 'x';
            fx.getParameterValueString(i, v, text, sizeof text);
            EXPECT_STREQ(text, "todo");
        }
    }
}

TEST(TQChorusXStereo, ABlockLongerThanTheIntervalHoldsTheTapsInsideTheLines) {
    // The taps glide by the step of one control interval per sample: a caller that gives a whole
    // 4096-sample block to an interval of 32 after a jump of depth from 0 to 1 carries them far
    // past their targets (about 5.5 samples more each sample). They stop at the line's last
    // sample, 999 back: each channel then gives its scaled input plus twice its pre-emphasised
    // input of 999 samples before.
    FxDriver d(44100.0f, 120.0, 32);
    std::string error;
    ASSERT_TRUE(d.create("TQChorusXStereo", error));
    TQEffect& fx = *d.effect();
    fx.setParameter(1, 0.0f);
    ASSERT_EQ(fx.prepare(), 1);
    std::vector<float> silence(32, 0.0f), quiet(32, 0.0f);
    fx.clock();
    fx.blockprocess(silence.data(), quiet.data(), 32);
    const std::vector<float> inL = tqfx::noise(4096, 2, 0.5f), inR = tqfx::noise(4096, 3, 0.5f);
    std::vector<float> left = inL, right = inR;
    fx.setParameter(1, 1.0f);
    fx.clock();
    fx.blockprocess(left.data(), right.data(), 4096);
    double pL = 0.0, pR = 0.0;
    std::vector<double> emphasisL, emphasisR;
    for (std::size_t n = 0; n < 4096; ++n) {
        pL = 1.53846 * 0.57735 * inL[n] - 0.35 * pL;
        pR = 1.53846 * 0.57735 * inR[n] - 0.35 * pR;
        emphasisL.push_back(pL);
        emphasisR.push_back(pR);
    }
    for (std::size_t n = 200; n < 4096; ++n) {
        const double tapL = n >= 999 ? 2.0 * emphasisL[n - 999] : 0.0;
        const double tapR = n >= 999 ? 2.0 * emphasisR[n - 999] : 0.0;
        ASSERT_NEAR(left[n], 0.57735 * inL[n] + tapL, 1e-5) << n;
        ASSERT_NEAR(right[n], 0.57735 * inR[n] + tapR, 1e-5) << n;
    }
}
