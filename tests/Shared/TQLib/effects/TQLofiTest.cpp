// Lo-fi and bit crusher, measured on their output (44.1 kHz unless said).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "effects/TQLofi.h"
#include "foundation/TQLIB.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct LofiKnobs {
    float bit = 0.0f, rate = 0.0f, noise = 0.0f, dist = 0.0f, drywet = 1.0f;
};

std::unique_ptr<FxDriver> lofi(const LofiKnobs& k, float rate = 44100.0f) {
    auto d = std::make_unique<FxDriver>(rate, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQLofi", error)) << error;
    d->setParameter(0, k.bit);
    d->setParameter(1, k.rate);
    d->setParameter(2, k.noise);
    d->setParameter(3, k.dist);
    d->setDryWet(k.drywet);
    return d;
}

std::vector<float> ramp(std::size_t frames, float from, float to) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = from + (to - from) * (float)i / (float)frames;
    return x;
}

double mean(std::span<const float> x) { return std::accumulate(x.begin(), x.end(), 0.0) / (double)x.size(); }

// Lengths of the runs of equal samples, the first and last (cut) runs left out.
std::vector<std::size_t> runs(const std::vector<float>& x, std::size_t from) {
    std::vector<std::size_t> out;
    std::size_t start = from;
    for (std::size_t i = from + 1; i < x.size(); ++i)
        if (x[i] != x[i - 1]) {
            out.push_back(i - start);
            start = i;
        }
    if (!out.empty())
        out.erase(out.begin());
    return out;
}

}  // namespace

TEST(TQLofi, SampleRateHoldsEachTakenSampleForWholeSamples) {
    const struct {
        float value;
        std::size_t hold;
    } cases[] = {{0.0f, 1}, {0.0125f, 1}, {0.05f, 4}, {0.1f, 8}, {1.0f, 80}};
    for (const auto& c : cases) {
        LofiKnobs k;
        k.rate = c.value;
        auto d = lofi(k);
        const std::vector<float> in = ramp(4000, -0.9f, 0.9f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(audio.left[i], in[i - i % c.hold], 1e-7) << c.value << " " << i;
        EXPECT_EQ(audio.right, audio.left);
    }
}

TEST(TQLofi, BitTruncatesTowardsZeroInStepsOfItsValue) {
    for (float bit : {0.0f, 1.0f, 0.5f}) {
        LofiKnobs k;
        k.bit = bit;
        auto d = lofi(k);
        const std::vector<float> in = ramp(2000, -1.0f, 1.0f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        const float step = 0.35f * bit;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float expected = bit == 0.0f ? in[i] : std::trunc(in[i] / step) * step;
            ASSERT_NEAR(audio.left[i], expected, 1e-6) << bit << " " << i;
        }
    }
}

TEST(TQLofi, ValueTexts) {
    TQMemoryManager memory;
    TQSystemInfo info(1, &memory, nullptr, nullptr);
    TQLofi fx(0, info);
    EXPECT_STREQ(fx.name, "Lofi");
    const struct {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.0f, "  0"},   {0, 1.0f, " 32"},       {0, 0.5f, " 16"},       {1, 0.05f, "5.00"},
        {2, 0.5f, "50.00"}, {3, 0.5f, "untouched"}, {4, 0.5f, "untouched"},
    };
    for (const auto& c : cases) {
        char out[16] = "untouched";
        fx.getParameterValueString(c.index, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
    }
}

TEST(TQLofi, ShapeClipsBeyondTwoAndAHalf) {
    const struct {
        float in, out;
    } cases[] = {{2.5f, 1.71875f}, {2.6f, 2.5f}, {-3.0f, -2.5f}, {1.0f, 0.875f}, {-2.0f, -1.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(tqlofi::shape(c.in), c.out) << c.in;
}

TEST(TQLofi, NoiseStepsTheSharedSeedLeftTowardsRRightTowardsOneMinusR) {
    // Noise 1 on silence: the left output is r and the right 1 - r, with r = seed x 2^-31 after
    // each step of the shared generator; the seed is stored back after the block.
    TQLIB::randStart.store(1);
    LofiKnobs k;
    k.noise = 1.0f;
    auto d = lofi(k);
    ASSERT_TRUE(d->prepare());
    float l[3] = {}, r[3] = {};
    d->process(l, r, 3);
    const int32_t seeds[] = {2218524, -1365771079, 2087874084};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(l[i], (float)((double)seeds[i] * 0x1p-31)) << i;
        EXPECT_FLOAT_EQ(r[i], 1.0f - l[i]) << i;  // r as the left channel took it (in float)
    }
    EXPECT_EQ(TQLIB::randStart.load(), 2087874084);

    // Uniform noise: on the left in (-1, 1), mean 0 and RMS sqrt(1/3); on the right in (0, 2),
    // mean 1 and RMS sqrt(4/3).
    Stereo audio(200000);
    d->process(audio.left.data(), audio.right.data(), audio.frames());
    EXPECT_NEAR(mean(audio.left), 0.0, 0.01);
    EXPECT_NEAR(tqfx::rmsDb(audio.left), 20 * std::log10(std::sqrt(1.0 / 3.0)), 0.2);
    EXPECT_NEAR(mean(audio.right), 1.0, 0.01);
    EXPECT_NEAR(tqfx::rmsDb(audio.right), 20 * std::log10(std::sqrt(4.0 / 3.0)), 0.2);
}

TEST(TQLofi, WetOnlyNoiseMirrorsAboutOneHalfAndRepeatsForTheSameSeed) {
    // Both runs take the same seed; without it the seed is the clock's second, which may tick
    // between the two runs.
    ::setenv("TQ_RANDOM_SEED", "4242", 1);
    struct Unset {
        ~Unset() { ::unsetenv("TQ_RANDOM_SEED"); }
    } unset;
    std::vector<float> first;
    for (int run = 0; run < 2; ++run) {
        LofiKnobs k;
        k.noise = 1.0f;
        auto d = lofi(k);
        d->setWetOnly(true);
        Stereo audio(200000);
        ASSERT_TRUE(d->render(audio));
        // q in 0..2: the left towards q - 1 (mean 0), the right towards 2 - q (mean 1).
        EXPECT_NEAR(mean(audio.left), 0.0, 0.01);
        EXPECT_NEAR(tqfx::rmsDb(audio.left), 20 * std::log10(std::sqrt(1.0 / 3.0)), 0.2);
        EXPECT_NEAR(mean(audio.right), 1.0, 0.01);
        EXPECT_NEAR(tqfx::rmsDb(audio.right), 20 * std::log10(std::sqrt(4.0 / 3.0)), 0.2);
        for (std::size_t i = 0; i < audio.frames(); i += 997)
            EXPECT_NEAR(audio.left[i] + audio.right[i], 1.0f, 1e-6f) << i;
        if (run == 0)
            first = audio.left;
        else
            EXPECT_EQ(audio.left, first);
    }
}

TEST(TQLofi, DistortionBlendsATenthOfTheClippedBand) {
    // Distortion 1: the output is 0.1 x the tone chain. DC is removed by the high-pass; a 1 kHz
    // sine, 50 times louder after it, is clipped to 2.5 and comes out near 0.25 (a little above,
    // where the low-pass rings on the clipped edges).
    LofiKnobs k;
    k.dist = 1.0f;
    auto d = lofi(k);
    Stereo audio(tqfx::dc(20000, 0.5f), tqfx::sine(20000, 44100.0, 1000.0, 0.5f));
    ASSERT_TRUE(d->render(audio));
    const auto tail = [](const std::vector<float>& x) { return std::span<const float>(x).last(5000); };
    EXPECT_LT(tqfx::peakDb(tail(audio.left)), -60.0);
    EXPECT_NEAR(std::pow(10.0, tqfx::peakDb(tail(audio.right)) / 20), 0.3, 0.1);

    // Dry/wet 0 leaves the buffers as they were.
    k.noise = 1.0f;
    k.drywet = 0.0f;
    auto dry = lofi(k);
    const std::vector<float> in = tqfx::noise(4000, 3, 0.5f);
    Stereo untouched = Stereo::both(in);
    ASSERT_TRUE(dry->render(untouched));
    EXPECT_EQ(untouched.left, in);
    EXPECT_EQ(untouched.right, in);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<FxDriver> crusher(float bit, float srate, float dist, float rate = 44100.0f) {
    auto d = std::make_unique<FxDriver>(rate, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQBitCrushTavo2", error)) << error;
    d->setParameter(0, bit);
    d->setParameter(1, srate);
    d->setParameter(2, dist);
    d->setDryWet(1.0f);
    return d;
}

}  // namespace

TEST(TQBitCrushTavo2, SrateCountsPeriodsOf44100HzWhateverTheRate) {
    const struct {
        float srate, rate;
        std::size_t hold;
    } cases[] = {{0.5f, 44100, 2}, {0.5f, 88200, 4},  {1.0f, 44100, 1},
                 {1.0f, 96000, 0}, {0.0f, 44100, 80}, {0.25f, 44100, 4}};
    for (const auto& c : cases) {
        auto d = crusher(0.0f, c.srate, 0.0f, c.rate);
        Stereo audio = Stereo::both(ramp(6000, -0.5f, 0.5f));
        ASSERT_TRUE(d->render(audio));
        const std::vector<std::size_t> lengths = runs(audio.left, 400);  // the wet ramp is done
        ASSERT_GT(lengths.size(), 10u);
        if (c.hold == 0) {
            // A new sample every 96000 / 44100 = 2.18 samples: runs of two or three.
            for (std::size_t n : lengths)
                ASSERT_TRUE(n == 2 || n == 3) << n;
            continue;
        }
        // Steps of 0.0125 are not exact in float: at the minimum, runs of 79 to 81 average 80.
        const std::size_t slack = c.hold == 80 ? 1 : 0;
        std::size_t total = 0;
        for (std::size_t n : lengths) {
            ASSERT_LE(n, c.hold + slack) << c.srate << " " << c.rate;
            ASSERT_GE(n, c.hold - slack) << c.srate << " " << c.rate;
            total += n;
        }
        EXPECT_NEAR((double)total / (double)lengths.size(), (double)c.hold, 0.1);
    }
}

TEST(TQBitCrushTavo2, BitTruncatesInEighthsAndRequantisesTheHeldSampleAtOnce) {
    auto d = crusher(1.0f, 1.0f, 0.0f);
    Stereo audio = Stereo::both(tqfx::dc(1000, 0.3f));
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(audio.left.back(), 0.25f);
    EXPECT_EQ(audio.right.back(), 0.25f);

    // A slow ramp from -1 to 1 shows every step of 0.125, truncated towards zero.
    auto slow = crusher(1.0f, 1.0f, 0.0f);
    const std::vector<float> in = ramp(20000, -1.0f, 1.0f);
    Stereo stairs = Stereo::both(in);
    ASSERT_TRUE(slow->render(stairs));
    std::set<float> levels;
    for (std::size_t i = 400; i < in.size(); ++i) {
        ASSERT_EQ(stairs.left[i], std::trunc(in[i] / 0.125f) * 0.125f) << i;
        levels.insert(stairs.left[i]);
    }
    EXPECT_EQ(levels.size(), 15u);  // -0.875 .. 0.875

    // "bit" moved from 0 to 1 in the middle of an 80-sample hold: the held 0.3 becomes 0.25 at
    // once.
    auto held = crusher(0.0f, 0.0f, 0.0f);
    held->setParameter(0, 1.0f, 1000);
    Stereo step = Stereo::both(tqfx::dc(1100, 0.3f));
    ASSERT_TRUE(held->render(step));
    EXPECT_NEAR(step.left[999], 0.3f, 1e-6);
    for (std::size_t i = 1000; i < 1039; ++i)
        ASSERT_EQ(step.left[i], 0.25f) << i;
}

TEST(TQBitCrushTavo2, RestsWhileTheWetAmountIsSettledAtZero) {
    // Fresh and never made wet: the buffers are untouched. Made wet and then dry again, the ramp
    // settles within a control interval and the buffers are again untouched.
    auto d = crusher(1.0f, 0.1f, 1.0f);
    d->setDryWet(0.0f);
    const std::vector<float> in = tqfx::noise(3000, 4, 0.5f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(audio.left, in);

    auto back = crusher(1.0f, 0.1f, 1.0f);
    back->setDryWet(0.0f, 1000);
    Stereo later = Stereo::both(in);
    ASSERT_TRUE(back->render(later));
    EXPECT_NE(std::vector<float>(later.left.begin(), later.left.begin() + 1000),
              std::vector<float>(in.begin(), in.begin() + 1000));
    EXPECT_EQ(std::vector<float>(later.left.begin() + 1200, later.left.end()),
              std::vector<float>(in.begin() + 1200, in.end()));
}

TEST(TQBitCrushTavo2, WetAndDistortionRampOverOneControlInterval) {
    // From dry to wet over 200 samples: a held 0.3 truncated to 0.25 is blended in linearly,
    // 0.3 - 0.05 x (i + 1) / 200.
    auto d = crusher(1.0f, 1.0f, 0.0f);
    Stereo audio = Stereo::both(tqfx::dc(600, 0.3f));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 0; i < 600; ++i)
        ASSERT_NEAR(audio.left[i], 0.3 - 0.05 * std::min(1.0, (i + 1) / 200.0), 1e-6) << i;

    // dist 1 reaches the toned copy alone (0.1 x the chain: DC is filtered out) after the ramp.
    auto dist = crusher(0.0f, 1.0f, 1.0f);
    Stereo toned = Stereo::both(tqfx::dc(20000, 0.5f));
    ASSERT_TRUE(dist->render(toned));
    EXPECT_LT(std::fabs(toned.left.back()), 1e-3f);
    TQBitCrushTavo2& fx = *static_cast<TQBitCrushTavo2*>(dist->effect());
    EXPECT_EQ(fx.curWet, 1.0f);
    EXPECT_EQ(fx.curDist, 1.0f);
    EXPECT_STREQ(fx.name, "bitchcrush_c");
}
