// The phaser, measured on its output: the dips of a frozen sweep, the LFO's period through the
// level of a probe tone, the linear gliding mix, the bypass at dry/wet 0, and the texts and menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MixCheck.h"
#include "effects/TQPhaser.h"
#include "foundation/TQBPMChangeManager.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

constexpr double kPi = 3.141592653589793;

struct Settings {
    float rate = 0.0f;
    float feedback = 0.0f;
    float depth = 0.7f;
    float stages = 0.7f;
    float width = 0.0f;
    float drywet = 1.0f;
    int sync = 0;
    bool wetOnly = true;
};

std::unique_ptr<FxDriver> phaser(const Settings& s, double tempo = 120.0) {
    auto d = std::make_unique<FxDriver>(44100.0f, tempo);
    std::string error;
    EXPECT_TRUE(d->create("TQPhaser", error)) << error;
    d->setAttribute(0, s.sync);
    d->setParameter(0, s.rate);
    d->setParameter(1, s.feedback);
    d->setParameter(2, s.depth);
    d->setParameter(3, s.stages);
    d->setParameter(4, s.width);
    d->setDryWet(s.drywet);
    d->setWetOnly(s.wetOnly);
    return d;
}

// Magnitude in dB of the transform of x (no window; x has died away) at hz.
double levelDb(const std::vector<float>& x, double hz) {
    const double c = 2.0 * std::cos(2.0 * kPi * hz / 44100.0);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s0 = (double)v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 10.0 * std::log10(power + 1e-60);
}

// Bins (of n) that hold a local minimum at least 12 dB under the larger of the two maxima beside
// it, up to Nyquist.
std::vector<std::size_t> dips(const std::vector<double>& db) {
    std::vector<std::size_t> found;
    for (std::size_t k = 1; k + 1 < db.size(); ++k) {
        if (!(db[k] < db[k - 1] && db[k] <= db[k + 1]))
            continue;
        double left = db[k], right = db[k];
        for (std::size_t j = k; j-- > 0;)
            left = std::max(left, db[j]);
        for (std::size_t j = k; j < db.size(); ++j)
            right = std::max(right, db[j]);
        if (std::min(left, right) - db[k] >= 12.0)
            found.push_back(k);
    }
    return found;
}

// The dips of 0.75 + depth x H^stages with H the first-order allpass (-a + z^-1) / (1 - a z^-1),
// a = (1 - f) / (1 + f): the frequencies (Hz) where the chain's phase reaches an odd multiple of pi.
std::vector<double> expectedDips(int stages, double f, double rate) {
    const double a = (1.0 - f) / (1.0 + f);
    std::vector<double> found;
    double previous = 0.0;
    for (int i = 1; i <= 20000; ++i) {
        const double w = kPi * i / 20000.0;
        // The phase of one stage, unwrapped, falls from 0 to -pi.
        const double one = -w - 2.0 * std::atan2(a * std::sin(w), 1.0 - a * std::cos(w));
        const double total = -stages * one;  // grows from 0 to stages x pi
        for (int m = 1; m < stages; m += 2)
            if (previous < m * kPi && total >= m * kPi)
                found.push_back(w * rate / (2.0 * kPi));
        previous = total;
    }
    return found;
}

// The level of each run of 441 samples (ten cycles of a 1 kHz tone), less its middle.
std::vector<float> envelope(const std::vector<float>& x, std::size_t from) {
    std::vector<float> levels;
    for (std::size_t at = from; at + 441 <= x.size(); at += 441)
        levels.push_back((float)tqfx::rmsDb(std::span<const float>(x).subspan(at, 441)));
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    const float middle = 0.5f * (*lo + *hi);
    for (float& l : levels)
        l -= middle;
    return levels;
}

}  // namespace

TEST(TQPhaser, AFrozenSweepDipsOncePerTwoStages) {
    // Sync on, entry "Off": no motion. Feedback 0 leaves the chain an allpass: 0.75 + 0.7 x H dips
    // to 0.05 where H's phase is an odd multiple of pi. The left phase 0 (sine 0) sweeps to
    // f = (880 + 3200) / 2 Hz; the right, a quarter cycle on at Width 1 (sine 1), to 3200 Hz, an
    // eighth on at Width 0.5 (sine 0.7071) to 880 + 0.8536 x 2320 Hz.
    const struct {
        float stages;
        int count;
        float width;
    } cases[] = {{0.0f, 1, 1.0f}, {0.15f, 2, 1.0f}, {0.5f, 4, 1.0f}, {0.8f, 6, 1.0f},
                 {1.0f, 7, 1.0f}, {0.5f, 4, 0.5f},  {0.8f, 6, 0.5f}};
    constexpr std::size_t n = 4096;
    for (const auto& c : cases) {
        const double sine[2] = {0.0, c.width == 1.0f ? 1.0 : std::sqrt(0.5)};
        Settings s;
        s.sync = 1;
        s.stages = c.stages;
        s.width = c.width;
        auto d = phaser(s);
        Stereo audio = Stereo::both(tqfx::impulse(n));
        ASSERT_TRUE(d->render(audio));
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<float>& x = channel == 0 ? audio.left : audio.right;
            std::vector<double> db;
            for (std::size_t k = 0; k <= n / 2; k += 4)
                db.push_back(levelDb(x, (double)k * 44100.0 / n));
            const std::vector<std::size_t> measured = dips(db);
            const double hz = (0.5 * sine[channel] + 0.5) * 2320.0 + 880.0;
            const std::vector<double> expected = expectedDips(c.count, hz / 44100.0, 44100.0);
            ASSERT_EQ(measured.size(), (std::size_t)(c.count / 2))
                << c.count << " channel " << channel << " width " << c.width;
            for (std::size_t k = 0; k < measured.size(); ++k) {
                EXPECT_NEAR((double)measured[k] * 4.0 * 44100.0 / n, expected[k], 2.0 * 4.0 * 44100.0 / n)
                    << c.count << " channel " << channel;
                EXPECT_NEAR(levelDb(x, expected[k]), 20.0 * std::log10(0.05), 0.5);  // 0.75 - 0.7
            }
            EXPECT_NEAR(db[0], 20.0 * std::log10(1.45), 0.1);  // DC: 0.75 + 0.7
        }
    }
}

TEST(TQPhaser, TheLfoPeriodFollowsTheRateAndTheSyncList) {
    // A 1 kHz probe through one stage: its level follows the coefficient, so the level's period
    // is the LFO's.
    const struct {
        int sync;
        float rate;
        double period;  // samples
    } cases[] = {
        {0, 0.0f, 1.0001 * 44100.0},  // free 0: 1.0001 s
        {0, 0.5f, 0.5001 * 44100.0},
        {1, 0.6f, 22050.0},  // entry 9 of the default list, "1/4"
        {1, 0.5f, 33075.0},  // entry 8, "3//8": 1.5 beats
    };
    for (const auto& c : cases) {
        Settings s;
        s.sync = c.sync;
        s.rate = c.rate;
        s.stages = 0.0f;
        s.width = 0.5f;
        auto d = phaser(s);
        Stereo audio = Stereo::both(tqfx::sine(44100 * 5, 44100.0, 1000.0, 0.5f));
        ASSERT_TRUE(d->render(audio));
        const double hz = tqfx::zeroCrossingHz(envelope(audio.left, 441), 100.0);
        EXPECT_NEAR(44100.0 / hz, c.period, 0.01 * c.period) << c.rate;
    }
}

TEST(TQPhaser, FreeRateOneStepsHalfACyclePerTick) {
    // A step of pi per tick takes the left phase from 0 to -pi and back: the fast sine gives 0 at
    // both, so the left channel stays as if frozen at phase 0 (synced "Off"). The right one, a
    // quarter cycle on, swaps between two coefficients every tick.
    Settings s;
    s.rate = 1.0f;
    s.feedback = 0.5f;
    s.width = 0.5f;
    auto moving = phaser(s);
    s.sync = 1;
    s.rate = 0.0f;
    auto frozen = phaser(s);
    const std::vector<float> in = tqfx::noise(20000, 6, 0.5f);
    Stereo a = Stereo::both(in), b = Stereo::both(in);
    ASSERT_TRUE(moving->render(a));
    ASSERT_TRUE(frozen->render(b));
    double rightDifference = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(a.left[i], b.left[i], 1e-4) << i;
        rightDifference = std::max(rightDifference, (double)std::fabs(a.right[i] - b.right[i]));
    }
    EXPECT_GT(rightDifference, 0.05);
}

TEST(TQPhaser, DryWetIsALinearGlidingMixAndZeroBypasses) {
    // A fresh phaser at dry/wet 0 (as built) leaves noise untouched and its states empty: switched
    // to 1 over silence, nothing rings out.
    {
        Settings s;
        s.rate = 0.5f;
        s.feedback = 1.0f;
        s.wetOnly = false;
        auto d = phaser(s);
        d->setDryWet(0.0f);
        d->setDryWet(1.0f, 10000);
        std::vector<float> in = tqfx::noise(10000, 2, 0.5f);
        in.resize(14000, 0.0f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        for (std::size_t i = 0; i < 10000; ++i)
            ASSERT_EQ(audio.left[i], in[i]) << i;
        for (std::size_t i = 10000; i < 14000; ++i)
            ASSERT_LT(std::fabs(audio.left[i]), 1e-7f) << i;
    }
    // Dry/wet 0.5 mixes half and half (no square root); from 1200 the mix rises linearly to 1 over
    // one control interval. The effect signal is the wet path's.
    Settings s;
    s.rate = 0.3f;
    s.feedback = 0.6f;
    s.stages = 0.4f;
    s.width = 0.8f;
    s.drywet = 0.5f;
    s.wetOnly = false;
    auto mixed = phaser(s);
    mixed->setDryWet(1.0f, 1200);
    s.wetOnly = true;
    auto wet = phaser(s);
    const auto mix = [](std::size_t i) {
        return i < 1200 ? 0.5 : (i < 1400 ? 0.5 + 0.5 * (double)(i - 1199) / 200.0 : 1.0);
    };
    ASSERT_NO_FATAL_FAILURE(mixcheck::expectMixOfWetPath(*mixed, *wet, tqfx::noise(2000, 8, 0.5f), 200, mix));
    // The dry gain is left as it was.
    TQEffect& fx = *mixed->effect();
    fx.setdrywet(0.3f);
    EXPECT_EQ(fx.wetGain, 0.3f);
    EXPECT_EQ(fx.dryGain, 0.70710677f);
}

TEST(TQPhaser, TheSweepRestsWhileTheMixIsZero) {
    // At dry/wet 0 the tick neither moves the LFO nor sets the coefficients, so each stage of the
    // wet path stays a plain one-sample delay: an impulse comes back as 0.75 at once and the depth
    // `stages` samples later.
    Settings s;
    s.rate = 0.8f;
    s.depth = 0.6f;
    s.stages = 0.5f;  // 4 stages
    s.drywet = 0.0f;
    auto d = phaser(s);
    Stereo audio = Stereo::both(tqfx::impulse(600, 0));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 0; i < 600; ++i) {
        const double expected = i == 0 ? 0.75 : (i == 4 ? 0.6 : 0.0);
        ASSERT_NEAR(audio.left[i], expected, 1e-6) << i;
        ASSERT_NEAR(audio.right[i], expected, 1e-6) << i;
    }
}

TEST(TQPhaser, OnlyANewStageCountClearsTheStates) {
    const std::vector<float> in = tqfx::noise(8000, 1, 0.5f);
    auto run = [&](std::vector<std::pair<float, std::size_t>> changes) {
        Settings s;
        s.rate = 0.4f;
        s.feedback = 0.8f;
        s.wetOnly = false;
        auto d = phaser(s);
        for (const auto& [value, at] : changes)
            d->setParameter(3, value, at);
        Stereo audio = Stereo::both(in);
        EXPECT_TRUE(d->render(audio));
        return audio.left;
    };
    const std::vector<float> plain = run({});
    // 0.72 keeps five stages: nothing changes.
    EXPECT_EQ(run({{0.72f, 4000}}), plain);
    // Six stages and back to five at the same boundary: the states start again from zero.
    const std::vector<float> cleared = run({{0.9f, 4000}, {0.7f, 4000}});
    for (std::size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(cleared[i], plain[i]) << i;
    double difference = 0.0;
    for (std::size_t i = 4000; i < 4100; ++i)
        difference = std::max(difference, (double)std::fabs(cleared[i] - plain[i]));
    EXPECT_GT(difference, 1e-3);
}

TEST(TQPhaser, NamesTextsAndMenus) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQPhaser", error));
    TQEffect& fx = *d.effect();
    EXPECT_STREQ(fx.name, "Phaser");
    EXPECT_TRUE(fx.needsClock());
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Stages", "Width"};
    const float start[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
        EXPECT_EQ(fx.values[i], start[i]) << i;
    }
    EXPECT_EQ(fx.wetGain, 0.0f);  // built at dry/wet 0

    const struct {
        unsigned index;
        float value;
        const char* text;
    } texts[] = {
        {3, 0.0f, "1 Stages"}, {3, 1.0f, "7 Stages"}, {3, 0.7f, "5 Stages"}, {3, 0.15f, "2 Stages"},
        {0, 0.2f, "20.00"},    {1, 0.5f, "50.00 %"},  {2, 0.25f, "25.00 %"}, {4, 1.0f, "100.00 %"},
    };
    char text[32];
    for (const auto& t : texts) {
        fx.getParameterValueString(t.index, t.value, text, sizeof text);
        EXPECT_STREQ(text, t.text) << t.index << " " << t.value;
    }
    std::vector<std::string> menu;
    fx.fillParamMenu(3, menu);
    EXPECT_EQ(menu, (std::vector<std::string>{"1 Stage", "2 Stage", "3 Stage", "4 Stage", "5 Stage", "6 Stage",
                                              "7 Stage", "8 Stage"}));
    EXPECT_EQ(fx.getNumSteps(3, 0), 8.0f);
    EXPECT_EQ(fx.getNumSteps(1, 0), 0.0f);
    // The rate's steps and menu come from the library's first default list, synced or not.
    EXPECT_EQ(fx.getNumSteps(0, 0), 16.0f);
    menu.clear();
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu[0], "Off");
    EXPECT_EQ(menu[1], "4 bars");
    EXPECT_EQ(menu[15], "1//32");
    fx.setAttribute(0, 1);
    for (const auto& [value, label] : {std::pair{0.0f, "Off"}, {0.6f, "1/4"}, {0.5f, "3//8"}, {1.0f, "1//32"}}) {
        fx.getParameterValueString(0, value, text, sizeof text);
        EXPECT_STREQ(text, label);
    }

    // A list given at construction is the one used.
    TQMemoryManager memory;
    TQBPMChangeManager tempo;
    TQSystemInfo info(1, &memory, &tempo, nullptr);
    TQPhaser own(0, info, getDefaultPowerSyncListOneBeatNoP());
    menu.clear();
    own.fillParamMenu(0, menu);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0], "bar");
}

TEST(TQPhaser, ASyncedPeriodShorterThanATickKeepsTheSweepInItsRange) {
    // "1//32" at 6000 BPM: 55 samples, a step of 200 x 2 pi / 55 (about 23 radians) per tick. The
    // phase is kept inside -pi..pi by whole turns, so every tick's stage lies between 880 and
    // 3200 Hz (a from 0.96 to 0.86) and turns a 5 kHz tone by 2.7 to 3.0 radians: 0.75 + H stays
    // between 0.25 and 0.45. (A phase running away gives the fast sine huge values and a near -1:
    // a stage that passes the tone unturned, 1.75 times as loud.)
    Settings s;
    s.sync = 1;
    s.rate = 1.0f;
    s.depth = 1.0f;
    s.stages = 0.0f;
    auto d = phaser(s, 6000.0);
    Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, 5000.0, 0.5f));
    ASSERT_TRUE(d->render(audio));
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok());
    EXPECT_TRUE(tqfx::checkFinite(audio.right).ok());
    const double tone = 20.0 * std::log10(0.5 / std::sqrt(2.0));
    const std::span<const float> late = std::span<const float>(audio.left).subspan(22050);
    EXPECT_LT(tqfx::rmsDb(late) - tone, 20.0 * std::log10(0.5));
}
