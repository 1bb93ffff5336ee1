// The flanger, measured on its output: the comb's echoes, the LFO's sweep tracked through the echo
// delay of a pulse train, the width between the channels, the tempo steps and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/TQEffectContainer.h"
#include "effects/TQFlanger.h"
#include "effects/TQPhaser.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    float rate = 0.0f;
    float feedback = 0.0f;
    float depth = 0.0f;
    float offset = 0.0f;
    float width = 0.0f;
    float drywet = 1.0f;
    int sync = 0;
};

std::unique_ptr<FxDriver> flanger(const Settings& s, float sampleRate = 44100.0f, double tempo = 120.0) {
    auto d = std::make_unique<FxDriver>(sampleRate, tempo);
    std::string error;
    EXPECT_TRUE(d->create("TQFlanger", error)) << error;
    d->setAttribute(0, s.sync);
    d->setParameter(0, s.rate);
    d->setParameter(1, s.feedback);
    d->setParameter(2, s.depth);
    d->setParameter(3, s.offset);
    d->setParameter(4, s.width);
    d->setDryWet(s.drywet);
    return d;
}

// Offset values and the comb delay in samples they give: (int)(247 v + 8).
constexpr float kOffset8 = 0.0f;
constexpr float kOffset57 = 0.2f;  // 57.4
constexpr float kOffset255 = 1.0f;

constexpr std::size_t kPulsePeriod = 512;
constexpr std::size_t kPulseWidth = 4;

// Pulses of kPulseWidth samples every kPulsePeriod samples, the first one period in (after the
// first LFO updates).
std::vector<float> pulses(std::size_t frames) {
    std::vector<float> x(frames, 0.0f);
    for (std::size_t at = kPulsePeriod; at + kPulseWidth <= frames; at += kPulsePeriod)
        for (std::size_t k = 0; k < kPulseWidth; ++k)
            x[at + k] = 1.0f;
    return x;
}

// The comb delay that each pulse met, from the wet output at Feedback 0.3 (repeats of 0.297): the
// first echo arrives 255 samples after the pulse, the second a comb delay later. -1 where no second
// echo is found.
std::vector<double> combDelays(const std::vector<float>& wet) {
    std::vector<double> delays;
    for (std::size_t at = kPulsePeriod; at + kPulsePeriod + 255 <= wet.size(); at += kPulsePeriod) {
        const std::size_t from = at + 255 + kPulseWidth + 1;
        double found = -1.0;
        for (std::size_t i = from; i < at + 255 + 257 + kPulseWidth && i < wet.size(); ++i) {
            if (std::fabs(wet[i]) >= 0.1f) {
                found = (double)(i - at - 255);
                break;
            }
        }
        delays.push_back(found);
    }
    return delays;
}

// The frequency of the delay's sweep in Hz, from the crossings of its mid level.
double sweepHz(const std::vector<double>& delays, double sampleRate) {
    double lo = 1e9, hi = -1e9;
    for (double d : delays) {
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    std::vector<float> centred;
    for (double d : delays)
        centred.push_back((float)(d - 0.5 * (lo + hi)));
    return tqfx::zeroCrossingHz(centred, sampleRate / (double)kPulsePeriod);
}

struct Sweep {
    std::vector<double> left, right;
};

// Prepares the driver (unless `continuing`) and runs a pulse train through it.
Sweep trackSweep(FxDriver& d, std::size_t frames, bool continuing = false) {
    Stereo audio = Stereo::both(pulses(frames));
    if (continuing)
        d.process(audio.left.data(), audio.right.data(), frames);
    else
        EXPECT_TRUE(d.render(audio));
    return {combDelays(audio.left), combDelays(audio.right)};
}

bool allFound(const std::vector<double>& delays) {
    for (double d : delays)
        if (d < 0.0)
            return false;
    return !delays.empty();
}

}  // namespace

TEST(TQFlanger, DepthZeroEchoesHalfAt255And256AndRepeatsEveryOffset) {
    // clang-format off
    const struct {
        float offset;
        int delay;
        float feedback;
        float drywet;
    } cases[] = {
        {kOffset8, 8, 0.5f, 1.0f},     {0.5f, 131, 1.0f, 1.0f}, {kOffset255, 255, 0.25f, 1.0f},
        {kOffset57, 57, 0.0f, 1.0f},   {kOffset57, 57, 0.5f, 0.5f},
    };
    // clang-format on
    for (const auto& c : cases) {
        Settings s;
        s.rate = 0.5f;  // sweeping, but depth 0 holds the delay at the offset
        s.offset = c.offset;
        s.feedback = c.feedback;
        s.drywet = c.drywet;
        auto d = flanger(s);
        Stereo audio(tqfx::impulse(4000), tqfx::impulse(4000, 1));
        ASSERT_TRUE(d->render(audio));
        const double wet = std::sqrt((double)c.drywet);
        const double dry = std::sqrt(1.0 - (double)c.drywet);
        const double repeat = 0.99 * (double)c.feedback;
        std::vector<double> expected(4000, 0.0);
        expected[0] = dry;
        for (int k = 0; 255 + k * c.delay + 1 < 4000; ++k) {
            const double level = 0.5 * wet * std::pow(repeat, k);
            expected[255 + k * c.delay] += level;
            expected[256 + k * c.delay] += level;
        }
        // The right impulse comes one sample later.
        EXPECT_EQ(audio.right[0], 0.0f);
        for (std::size_t i = 0; i < 4000; ++i) {
            ASSERT_NEAR(audio.left[i], expected[i], 2e-6) << "offset " << c.delay << " at " << i;
            if (i + 1 < 4000) {
                ASSERT_NEAR(audio.right[i + 1], expected[i], 2e-6) << "offset " << c.delay << " right at " << i + 1;
            }
        }
    }
}

TEST(TQFlanger, FreeRateSweepsTheCombAtSixteenTimesTheValueInHertz) {
    const struct {
        float rate;
        double hz;  // 0: frozen
    } cases[] = {{0.0f, 0.0}, {1.0f, 16.0}, {0.25f, 4.0}};
    for (const auto& c : cases) {
        Settings s;
        s.rate = c.rate;
        s.feedback = 0.3f;
        s.depth = 0.5f;
        s.offset = kOffset8;
        auto d = flanger(s);
        const Sweep sweep = trackSweep(*d, 88200);
        ASSERT_TRUE(allFound(sweep.left)) << c.rate;
        if (c.hz == 0.0) {
            // Phase 0: 8 + (int)(1 x 0.5 x 0.5 x 248) = 70, held.
            for (double delay : sweep.left)
                EXPECT_EQ(delay, 70.0);
            continue;
        }
        double lo = 1e9, hi = 0;
        for (double delay : sweep.left) {
            lo = std::min(lo, delay);
            hi = std::max(hi, delay);
        }
        // The sweep spans the offset to offset + 0.5 x 248.
        EXPECT_NEAR(lo, 8.0, 2.0) << c.rate;
        EXPECT_NEAR(hi, 132.0, 2.0) << c.rate;
        EXPECT_NEAR(sweepHz(sweep.left, 44100.0), c.hz, 0.05 * c.hz) << c.rate;
    }
}

TEST(TQFlanger, OffsetAt255HoldsTheDelayWhateverTheDepth) {
    for (float depth : {0.0f, 0.5f, 1.0f}) {
        Settings s;
        s.rate = 1.0f;
        s.feedback = 0.3f;
        s.depth = depth;
        s.offset = kOffset255;
        auto d = flanger(s);
        const Sweep sweep = trackSweep(*d, 44100);
        ASSERT_TRUE(allFound(sweep.left));
        for (double delay : sweep.left)
            EXPECT_EQ(delay, 255.0) << depth;
    }
}

TEST(TQFlanger, SyncedRateFollowsTheTempoStepsAndTheSwitchWaitsForARateChange) {
    // Step 8 "1/2 T" holds 1.5 beats: 33075 samples at 120 BPM (1.3333 Hz), not 4/3 beat.
    Settings s;
    s.sync = 1;
    s.rate = 0.5f;
    s.feedback = 0.3f;
    s.depth = 0.5f;
    s.offset = kOffset8;
    {
        auto d = flanger(s);
        const Sweep sweep = trackSweep(*d, 44100 * 6);
        ASSERT_TRUE(allFound(sweep.left));
        EXPECT_NEAR(44100.0 / sweepHz(sweep.left, 44100.0), 33075.0, 150.0);
    }
    // Step 9 "1/4" at 60 BPM: one beat of 44100 samples.
    {
        s.rate = 9.0f / 15.0f;
        auto d = flanger(s, 44100.0f, 60.0);
        const Sweep sweep = trackSweep(*d, 44100 * 6);
        EXPECT_NEAR(44100.0 / sweepHz(sweep.left, 44100.0), 44100.0, 200.0);
    }
    // Step 0 "OFF" stops the LFO.
    {
        s.rate = 0.0f;
        auto d = flanger(s);
        for (double delay : trackSweep(*d, 44100).left)
            EXPECT_EQ(delay, 70.0);
    }
    // Free 0.5 (8 Hz); the switch to synced alone keeps 8 Hz; the next Rate sent applies step 8.
    {
        s.sync = 0;
        s.rate = 0.5f;
        auto d = flanger(s);
        d->setAttribute(0, 1, 44100 * 2);
        d->setParameter(0, 0.5f, 44100 * 4);
        const Sweep sweep = trackSweep(*d, 44100 * 10);
        const std::size_t perSecond = 44100 / kPulsePeriod;
        // Entry k measures the pulse at (k + 1) x 512.
        const std::vector<double> first(sweep.left.begin(), sweep.left.begin() + 2 * perSecond - 2);
        const std::vector<double> second(sweep.left.begin() + 2 * perSecond + 1,
                                         sweep.left.begin() + 4 * perSecond - 2);
        const std::vector<double> third(sweep.left.begin() + 4 * perSecond + 2, sweep.left.end());
        EXPECT_NEAR(sweepHz(first, 44100.0), 8.0, 0.3);
        EXPECT_NEAR(sweepHz(second, 44100.0), 8.0, 0.3);
        EXPECT_NEAR(sweepHz(third, 44100.0), 44100.0 / 33075.0, 0.05);
    }
}

TEST(TQFlanger, RateAndTempoChangesKeepTheSweepInHertzAndBeats) {
    // 16 Hz stays 16 Hz after the sample rate doubles.
    Settings s;
    s.rate = 1.0f;
    s.feedback = 0.3f;
    s.depth = 0.25f;
    s.offset = kOffset8;
    {
        auto d = flanger(s);
        d->setSampleRate(88200.0f, 1);
        const Sweep sweep = trackSweep(*d, 88200 * 2);
        ASSERT_TRUE(allFound(sweep.left));
        EXPECT_NEAR(sweepHz(sweep.left, 88200.0), 16.0, 0.5);
    }
    // "1/2 T" follows a tempo change from 120 to 90 BPM: 1.5 x 29400 = 44100 samples.
    {
        s.sync = 1;
        s.rate = 0.5f;
        s.depth = 0.5f;
        auto d = flanger(s);
        d->setTempo(90.0, 1);
        const Sweep sweep = trackSweep(*d, 44100 * 6);
        EXPECT_NEAR(44100.0 / sweepHz(sweep.left, 44100.0), 44100.0, 200.0);
    }
}

TEST(TQFlanger, WidthPutsTheRightSweepHalfACycleBehind) {
    // Width 1: the right delay mirrors the left about the sweep's centre (8 + 62): their sum holds
    // at 139 or 140 while each moves over 8..132. Width 0: the channels sweep together. The width
    // survives prepare() and reset().
    for (float width : {0.0f, 1.0f}) {
        Settings s;
        s.rate = 0.125f;  // 2 Hz
        s.feedback = 0.3f;
        s.depth = 0.5f;
        s.offset = kOffset8;
        s.width = width;
        auto d = flanger(s);
        const Sweep sweep = trackSweep(*d, 44100);
        ASSERT_TRUE(allFound(sweep.left));
        ASSERT_TRUE(allFound(sweep.right));
        double spread = 0.0;
        for (std::size_t k = 0; k < sweep.left.size(); ++k) {
            spread = std::max(spread, std::fabs(sweep.left[k] - 70.0));
            if (width == 1.0f) {
                EXPECT_NEAR(sweep.left[k] + sweep.right[k], 139.5, 4.0) << k;
            } else {
                EXPECT_NEAR(sweep.left[k], sweep.right[k], 0.5) << k;
            }
        }
        EXPECT_GT(spread, 50.0);

        d->effect()->reset();
        const Sweep again = trackSweep(*d, 22050, true);
        for (std::size_t k = 0; width == 1.0f && k < again.left.size(); ++k)
            EXPECT_NEAR(again.left[k] + again.right[k], 139.5, 4.0) << "after reset " << k;
    }
}

TEST(TQFlanger, WidthSetLateKeepsTheRightDelayInsideItsRange) {
    // At 16 Hz the left phase reaches about 0.87 pi after 1200 samples; Width 1 then asks for a
    // right phase past pi, which the fast sine cannot take.
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info(1, &memory, &tempo, nullptr);
    TQFlanger fx(0, info);
    const float params[5] = {1.0f, 0.5f, 1.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i)
        fx.setParameter(i, params[i]);
    ASSERT_EQ(fx.prepare(), 1);
    std::vector<float> l(1, 0.25f), r(1, 0.25f);
    for (int n = 0; n < 3000; ++n) {
        if (n == 1200) {
            fx.setParameter(0, 0.0f);  // freeze the LFO where it is
            fx.setParameter(4, 1.0f);
        }
        fx.blockprocess(l.data(), r.data(), 1);
        ASSERT_GE(fx.delayRight, 8) << n;
        ASSERT_LE(fx.delayRight, 256) << n;
        ASSERT_GE(fx.delayLeft, 8) << n;
        ASSERT_LE(fx.delayLeft, 256) << n;
        ASSERT_TRUE(std::isfinite(l[0]) && std::isfinite(r[0]));
    }
    // Frozen: the right delay mirrors the left about 8 + 124.
    EXPECT_NEAR(fx.delayLeft + fx.delayRight, 8 + 8 + 248, 1);
    EXPECT_GT(fx.delayLeft, 150);
}

TEST(TQFlanger, SilenceAfterResetStaysAtTheGuardLevel) {
    // The ring's entries from before the reset are cleared: the first 255 outputs are 0, then every
    // output carries the 1e-10 guard added to each input (accumulated by the feedback), never 0 and
    // never subnormal.
    Settings s;
    s.rate = 0.5f;
    s.feedback = 1.0f;
    s.depth = 1.0f;
    s.offset = kOffset57;
    auto d = flanger(s);
    d->setWetOnly(true);
    Stereo noise = Stereo::both(tqfx::noise(20000, 3, 0.5f));
    ASSERT_TRUE(d->render(noise));
    d->effect()->reset();
    Stereo silence(50000);
    d->process(silence.left.data(), silence.right.data(), silence.frames());
    for (std::size_t i = 0; i < silence.frames(); ++i) {
        if (i < 255) {
            ASSERT_EQ(silence.left[i], 0.0f) << i;
            continue;
        }
        ASSERT_NE(silence.left[i], 0.0f) << i;
        ASSERT_NE(silence.right[i], 0.0f) << i;
        ASSERT_LT(std::fabs(silence.left[i]), 1e-7f) << i;
        ASSERT_GE(std::fabs(silence.left[i]), 3e-11f) << i;
    }
    EXPECT_TRUE(tqfx::checkFinite(silence.left).ok());
}

TEST(TQFlanger, NamesTextsAndTempoStepLabels) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQFlanger", error));
    TQEffect& fx = *d.effect();
    EXPECT_STREQ(fx.name, "Flanger");
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
    const float start[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
        EXPECT_EQ(fx.values[i], start[i]) << i;
    }
    EXPECT_FALSE(fx.needsClock());
    char text[32];
    fx.getParameterValueString(0, 0.2f, text, sizeof text);
    EXPECT_STREQ(text, "20.00");
    fx.getParameterValueString(3, 1.0f, text, sizeof text);
    EXPECT_STREQ(text, "100.00");
    fx.setAttribute(0, 1);
    const char* const labels[16] = {"OFF",   "4/1", "3/1",   "2/1", "3/2",   "1/1",  "1/1 T",  "1/2",
                                    "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32"};
    for (int step = 0; step < 16; ++step) {
        fx.getParameterValueString(0, (float)step / 15.0f, text, sizeof text);
        EXPECT_STREQ(text, labels[step]) << step;
    }
    fx.getParameterValueString(0, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "1/2 T");
    fx.getParameterValueString(1, 0.5f, text, sizeof text);  // only the rate follows the switch
    EXPECT_STREQ(text, "50.00");
}

TEST(TQFlanger, AContainerListsTheFlangerAndThePhaser) {
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info(1, &memory, &tempo, nullptr);
    {
        TQEffectContainer box(0, 5, info, nullptr);
        box.addFX(new TQFlanger(1, info));
        box.addFX(new TQPhaser(2, info, nullptr));
        std::vector<std::string> names;
        box.getFXNames(names);
        EXPECT_EQ(names, (std::vector<std::string>{"Flanger", "Phaser"}));
    }
    EXPECT_TRUE(memory.entries.empty());
    EXPECT_TRUE(tempo.clients.empty());
}
