// The repeater, measured on its output (44.1 kHz, 120 BPM: a bar of 88200). Size picks entry
// (int)(15 x Size + 0.5) of the default list: 1.0 the shortest, "1/128T" (459 samples).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LoopRunner.h"
#include "effects/TQRepeater.h"
#include "foundation/TQSync.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

struct Knobs {
    float size = 1.0f;
    float repeats = 1.0f;
    float feedback = 0.2f;
    float dry = 0.0f;  // < 0: never sent
};

std::unique_ptr<TQRepeater> repeater(LoopRunner& r, const Knobs& k, TQPowerSyncList* list = nullptr) {
    auto fx = std::make_unique<TQRepeater>(0, r.context(), list);
    fx->setParameter(0, k.size);
    fx->setParameter(1, k.repeats);
    fx->setParameter(2, k.feedback);
    if (k.dry >= 0.0f)
        fx->setParameter(3, k.dry);
    return fx;
}

Action gate(TQRepeater& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(4, value); }};
}

}  // namespace

TEST(TQRepeater, RepeatsFallByTheFeedbackWithoutGapsFromTheBlockAfterTheRecording) {
    // The 459-sample slice recorded from the trigger repeats 16 times at gains 1, 0.2, 0.04, ...,
    // back to back, from the first block that starts after the slice is complete.
    const struct {
        int control;
        std::size_t first;  // frames from the trigger to the first repeat
    } cases[] = {{200, 600}, {32, 480}, {1, 459}};
    constexpr std::size_t T = 6400, L = 459;
    for (const auto& c : cases) {
        LoopRunner r(44100.0f, 120.0, c.control);
        auto fx = repeater(r, Knobs{});
        const std::vector<float> in = tqfx::noise(T + c.first + 17 * L + 1000, 4, 0.5f);
        Stereo audio = Stereo::both(in);
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});
        for (std::size_t i = 0; i < T; ++i)
            ASSERT_EQ(audio.left[i], in[i]) << i;
        for (std::size_t i = T; i < T + c.first; ++i)
            ASSERT_EQ(audio.left[i], 0.0f) << c.control << " " << i;  // recording, dry level 0
        double gain = 1.0;
        for (std::size_t m = 0; m < 16; ++m, gain *= 0.2)
            for (std::size_t i = 0; i < L; ++i)
                ASSERT_NEAR(audio.right[T + c.first + m * L + i], gain * in[T + i], 4e-6 * gain)
                    << c.control << " repeat " << m << " frame " << i;
        for (std::size_t i = T + c.first + 16 * L; i < audio.frames(); ++i)
            ASSERT_EQ(audio.left[i], 0.0f) << i;
    }
}

TEST(TQRepeater, EachChannelRepeatsItsOwnSliceUntilARateChangeClearsIt) {
    // Other noise on each channel: each repeats the slice of its own input. A sample-rate change
    // zeroes the slice, so the repeats after it are silent (Dry 0: the output is the repeats alone).
    constexpr std::size_t T = 2000, L = 459, F = T + 600, X = 4600;
    LoopRunner r;
    Knobs k;
    k.feedback = 1.0f;
    auto fx = repeater(r, k);
    Stereo audio(tqfx::noise(F + 16 * L, 9, 0.5f), tqfx::noise(F + 16 * L, 10, 0.5f));
    const Stereo in = audio;
    r.run(*fx, audio, {gate(*fx, T, 1.0f), {X, [&] { fx->onSRATEChange(); }}});
    for (std::size_t t = F; t < X; ++t) {
        ASSERT_EQ(audio.left[t], in.left[T + (t - F) % L]) << t - F;
        ASSERT_EQ(audio.right[t], in.right[T + (t - F) % L]) << t - F;
    }
    for (std::size_t t = X; t < audio.frames(); ++t) {
        ASSERT_EQ(audio.left[t], 0.0f) << t;
        ASSERT_EQ(audio.right[t], 0.0f) << t;
    }
}

TEST(TQRepeater, RepeatsSetTheNumberOfRepeats) {
    // 1 + (int)(15 x Repeats + 0.5) repeats, counted at Feedback 1.0 on a DC slice.
    const struct {
        float repeats;
        std::size_t count;
    } cases[] = {{0.0f, 1}, {0.5f, 9}, {1.0f, 16}, {0.3f, 6}};
    constexpr std::size_t T = 2000, L = 459;
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs k;
        k.repeats = c.repeats;
        k.feedback = 1.0f;
        auto fx = repeater(r, k);
        Stereo audio = Stereo::both(std::vector<float>(T + 600 + 20 * L, 0.5f));
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});
        std::size_t sounding = 0;
        for (std::size_t i = T; i < audio.frames(); ++i)
            sounding += audio.left[i] == 0.5f;
        EXPECT_EQ(sounding, c.count * L) << c.repeats;
    }
}

TEST(TQRepeater, SizeSelectsFromTheFirstEntryUpAndASliceIsAtMostABar) {
    // Size 0 the first entry ("bar"), 1.0 the last; a caller's list with a two-bar entry gives a
    // one-bar slice. Clicks at the slice's start come back every slice length.
    TQSyncEntry twoBars[1] = {{8.0, "2 bars"}};
    TQSyncList longList{twoBars, 1, 1.0f, 1.0f};
    TQPowerSyncList longPower;
    longPower.full = &longList;
    const struct {
        float size;
        TQPowerSyncList* list;
        std::size_t length;
    } cases[] = {{1.0f, nullptr, 459}, {0.6f, nullptr, 3674}, {0.0f, nullptr, 88200}, {0.5f, &longPower, 88200}};
    constexpr std::size_t T = 2000;
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs k;
        k.size = c.size;
        k.feedback = 1.0f;
        auto fx = repeater(r, k, c.list);
        Stereo audio(T + 5 * c.length);
        audio.left[T] = audio.right[T] = 1.0f;
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});
        const auto clicks = tqfx::arrivals(audio.left, 0.5f, 8);
        ASSERT_GE(clicks.size(), 3u) << c.size;
        EXPECT_EQ(clicks[2] - clicks[1], c.length) << c.size;
        EXPECT_EQ(clicks[1] - clicks[0], c.length) << c.size;
    }
}

TEST(TQRepeater, TriggerWhileActiveRestoresTheGainWithoutRecording) {
    // Feedback 0.5: a trigger in the fourth repeat (gain 0.125) plays the rest of it at 1.0, the
    // next ones at 0.5, 0.25, ...: still the first slice, though the input has moved on.
    constexpr std::size_t T = 2000, L = 459, F = T + 600, X = T + 2200;
    LoopRunner r;
    Knobs k;
    k.feedback = 0.5f;
    auto fx = repeater(r, k);
    const std::vector<float> in = tqfx::noise(X + 4000, 5, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, T, 1.0f), gate(*fx, X, 0.5f)});
    for (std::size_t t = F; t < F + 12 * L; ++t) {
        const std::size_t m = (t - F) / L;
        double gain;
        if (t < X)
            gain = std::pow(0.5, (double)m);
        else
            gain = std::pow(0.5, (double)(m - 3));
        ASSERT_NEAR(audio.left[t], gain * in[T + (t - F) % L], 1e-6) << t - F;
    }
}

TEST(TQRepeater, TriggerFromIdleRecordsAgainAndRepeatsFromTheNewSliceStart) {
    // Gate 0 in the middle of a repeat, then a longer Size and Gate on: the new slice repeats
    // from its first sample, 16 times.
    constexpr std::size_t T = 2000, Y = T + 1000, Z = 20000, L2 = 3674;
    LoopRunner r;
    Knobs k;
    k.feedback = 1.0f;
    auto fx = repeater(r, k);
    const std::vector<float> in = tqfx::noise(Z + 18 * L2, 6, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio,
          {gate(*fx, T, 1.0f), gate(*fx, Y, 0.0f), {Y, [&] { fx->setParameter(0, 0.6f); }}, gate(*fx, Z, 1.0f)});
    for (std::size_t i = Y; i < Z; ++i)
        ASSERT_EQ(audio.left[i], in[i]) << i;  // inactive
    const std::size_t first = Z + 3800;        // the first block after 3674 frames
    for (std::size_t t = first; t < first + 16 * L2; ++t)
        ASSERT_EQ(audio.left[t], in[Z + (t - first) % L2]) << t - first;
    for (std::size_t t = first + 16 * L2; t < audio.frames(); ++t)
        ASSERT_EQ(audio.left[t], 0.0f) << t;
}

TEST(TQRepeater, DryLevelScalesTheInputWhileActive) {
    // The Dry value last sent when the slice is recorded scales the input until Gate 0; before
    // Dry is first sent the level is 1.0.
    const struct {
        float dry;  // < 0: never sent
        float level;
    } cases[] = {{-1.0f, 1.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
    constexpr std::size_t T = 2000, S = 8000;
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs k;
        k.dry = c.dry;
        k.repeats = 0.0f;
        auto fx = repeater(r, k);
        const std::vector<float> in = tqfx::noise(S + 1000, 7, 0.5f);
        Stereo audio = Stereo::both(in);
        r.run(*fx, audio, {gate(*fx, T, 1.0f), {T + 200, [&] { fx->setParameter(3, 0.75f); }}, gate(*fx, S, 0.0f)});
        for (std::size_t i = 0; i < T; ++i)
            ASSERT_EQ(audio.left[i], in[i]) << i;
        for (std::size_t i = T; i < T + 600; ++i)
            ASSERT_EQ(audio.left[i], in[i] * c.level) << c.dry << " " << i;
        for (std::size_t i = T + 600 + 459; i < S; ++i)
            ASSERT_EQ(audio.left[i], in[i] * c.level) << c.dry << " " << i;
        for (std::size_t i = S; i < audio.frames(); ++i)
            ASSERT_EQ(audio.left[i], in[i]) << i;
    }
}

TEST(TQRepeater, NoTextsMenusOrSteps) {
    LoopRunner r;
    TQRepeater fx(0, r.context(), nullptr);
    EXPECT_STREQ(fx.name, "TQRepeater");
    const char* names[] = {"Size", "Repeats", "Feedback", "Dry", "Gate"};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
        char out[16] = "untouched";
        fx.getParameterValueString(i, 0.5f, out, sizeof out);
        EXPECT_STREQ(out, "untouched") << i;
        std::vector<std::string> menu;
        fx.fillParamMenu(i, menu);
        EXPECT_TRUE(menu.empty()) << i;
        EXPECT_EQ(fx.getNumSteps(i, 0), 0.0f) << i;
        EXPECT_EQ(fx.getBipolarDisplay(i), i == 1) << i;
    }
    EXPECT_TRUE(fx.needsClock());
}

TEST(TQRepeater, StaysFiniteAndAllocatesNothingWhileRepeating) {
    for (float rate : looptest::stressRates) {
        LoopRunner r(rate);
        Knobs k;
        k.size = 0.0f;
        k.feedback = 0.9f;
        k.dry = 0.6f;
        auto fx = repeater(r, k);
        const std::size_t second = (std::size_t)rate;
        Stereo audio = Stereo::both(tqfx::noise(5 * second, 13, 0.5f));
        looptest::CountedRun counted;
        std::vector<Action> actions = {
            gate(*fx, second / 4, 1.0f),
            {second, counted.uncounted([&] { r.setTempo(200.0); })},
            gate(*fx, second + 300, 0.5f),
            {2 * second, counted.uncounted([&] { r.setTempo(40.0); })},
            gate(*fx, 2 * second + 400, 0.0f),
            {2 * second + 500,
             [&] {
                 fx->setParameter(0, 0.3f);
                 fx->setParameter(2, 1.0f);
             }},
            gate(*fx, 2 * second + 800, 1.0f),
            {3 * second, counted.uncounted([&] { r.setTempo(300.0); })},
            gate(*fx, 3 * second + 100, 0.0f),
            {3 * second + 200, [&] { fx->setParameter(0, 0.0f); }},
            gate(*fx, 3 * second + 300, 1.0f),
        };
        const long made = counted.run(r, *fx, audio, actions);
        looptest::expectSteady(made, audio, 0, std::to_string(rate));
    }
}
