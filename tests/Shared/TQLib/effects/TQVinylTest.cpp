// The vinyl wobble: parameter mappings and glides, the gate, the one-sample delay at no depth, the
// channels kept apart at a depth, and the pitch of a sine wobbling once per bar at the slowest speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PitchMeasure.h"
#include "effects/TQVinyl.h"
#include "support/Levels.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

TQVinyl& make(FxDriver& d) {
    std::string error;
    EXPECT_TRUE(d.create("TQVinyl", error)) << error;
    return static_cast<TQVinyl&>(*d.effect());
}

}  // namespace

TEST(TQVinyl, MappingsGlidesAndTexts) {
    FxDriver d(44100.0f, 120.0, 200);
    TQVinyl& v = make(d);
    EXPECT_STREQ(v.name, "vinyl");
    const char* const names[4] = {"speed", "size", "slope", "g"};
    char text[16];
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(v.getParameterName(i), names[i]);
        v.getParameterValueString(i, 0.3f, text, sizeof text);
        EXPECT_STREQ(text, "todo");
    }
    v.setParameter(2, 0.0f);
    EXPECT_FLOAT_EQ(v.slopeTarget, 0.5f);
    v.setParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(v.slopeTarget, 4.0f);
    v.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(v.sizeTarget, 7717.5f);
    EXPECT_EQ(v.ringLength, 8000u);
    v.setdrywet(1.0f);
    EXPECT_FLOAT_EQ(v.wetGain, 0.99f);

    // 15 ms is 3.3 ticks of 200 samples: a new slope reaches its stage value at the third tick,
    // and the per-sample value follows it one tick later.
    v.setParameter(2, 0.2f);  // target 1.2
    for (int tick = 1; tick <= 2; ++tick) {
        v.clock();
        EXPECT_NE(v.slopeStage, v.slopeTarget) << tick;
    }
    v.clock();
    EXPECT_EQ(v.slopeStage, v.slopeTarget);
    EXPECT_EQ(v.slopeStageStep, 0.0f);
    EXPECT_GT(v.slopeOutStep, 0.0f);
}

TEST(TQVinyl, TheGateRestartsTheOscillatorAtItsPeak) {
    FxDriver d;
    TQVinyl& v = make(d);
    struct Step {
        float g;
        bool restarts;
    };
    // From the constructor's state ("g" 1): 0.5 arms, 0.7 restarts and stays armed, 0.8 restarts
    // again; 1.0 disarms, 0.95 does nothing.
    const Step steps[] = {{0.5f, false}, {0.7f, true}, {0.8f, true}, {1.0f, true}, {0.95f, false}};
    for (const Step& s : steps) {
        v.lfoPhase = 0.6f;
        v.setParameter(3, s.g);
        EXPECT_FLOAT_EQ(v.lfoPhase, s.restarts ? 0.25f : 0.6f) << s.g;
    }
}

TEST(TQVinyl, SizeZeroIsAOneSampleDelay) {
    FxDriver d;
    make(d);
    d.setParameter(1, 0.0f);
    d.setDryWet(1.0f);
    Stereo audio = Stereo::both(tqfx::impulse(3000, 1000));
    audio.right = tqfx::impulse(3000, 2000, -1.0f);
    ASSERT_TRUE(d.render(audio));
    for (std::size_t i = 0; i < 3000; ++i) {
        ASSERT_NEAR(audio.left[i], i == 1000 ? 0.01f : (i == 1001 ? 0.99f : 0.0f), 1e-5f) << i;
        ASSERT_NEAR(audio.right[i], i == 2000 ? -0.01f : (i == 2001 ? -0.99f : 0.0f), 1e-5f) << i;
    }
}

TEST(TQVinyl, AtADepthEachChannelKeepsItsOwnInput) {
    // A sine on one input and silence on the other, each way round: the silent side stays silent
    // (below -120 dBFS) while the other carries the wobbled sine.
    for (const bool sineLeft : {true, false}) {
        SCOPED_TRACE(sineLeft ? "sine left" : "sine right");
        FxDriver d;
        make(d);
        d.setParameter(1, 0.3f);
        d.setDryWet(1.0f);
        const std::vector<float> tone = tqfx::sine(44100, 44100.0, 440.0, 0.5f), silence(44100, 0.0f);
        Stereo audio(sineLeft ? tone : silence, sineLeft ? silence : tone);
        ASSERT_TRUE(d.render(audio));
        const std::vector<float>& loud = sineLeft ? audio.left : audio.right;
        const std::vector<float>& quiet = sineLeft ? audio.right : audio.left;
        EXPECT_GT(tqtest::dbfs(tqtest::rms(loud)), -12.0);
        EXPECT_LT(tqtest::dbfs(tqtest::rms(quiet)), -120.0);
    }
}

TEST(TQVinyl, TheSlowestSpeedWobblesThePitchOncePerBar) {
    // A 1 kHz sine through the wet path: its frequency, measured every 50 ms, repeats after a bar
    // (88200 samples at 120 BPM) and differs after half a bar.
    FxDriver d(44100.0f, 120.0, 200);
    make(d);
    d.setParameter(0, 0.0f);  // "bar"
    d.setParameter(1, 0.3f);
    d.setParameter(2, 0.5f);
    d.setDryWet(1.0f);
    const std::size_t bar = 88200, window = 2205;
    Stereo audio = Stereo::both(tqfx::sine(3 * bar, 44100.0, 1000.0, 0.5f));
    ASSERT_TRUE(d.render(audio));
    std::vector<double> track;
    for (std::size_t at = bar / 2; at + window <= audio.frames(); at += window)
        track.push_back(tqfx::zeroCrossingHz(std::span<const float>(audio.left).subspan(at, window), 44100.0));
    const std::size_t perBar = bar / window;  // 40
    double sameBar = 0.0, halfBar = 0.0, swing = 0.0;
    for (std::size_t i = 0; i + perBar < track.size(); ++i) {
        sameBar = std::max(sameBar, std::fabs(track[i] - track[i + perBar]));
        halfBar = std::max(halfBar, std::fabs(track[i] - track[i + perBar / 2]));
        swing = std::max(swing, std::fabs(track[i] - 1000.0));
    }
    EXPECT_GT(swing, 20.0);
    EXPECT_LT(sameBar, 2.0);
    EXPECT_GT(halfBar, 20.0);
}
