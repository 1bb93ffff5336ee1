// The scratch looper, measured on its output (44.1 kHz, 120 BPM: a history of 44100 samples).
// A falling ramp recorded before the trigger makes the output tell where the read is: the loop's
// middle (p = len / 2) reads the ramp's value len / 2 samples before the trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LoopRunner.h"
#include "Platform/notify/Notify.h"
#include "effects/TQScratchLooper.h"
#include "foundation/TQSync.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

constexpr float kBeat = 7.0f / 9;  // Size of "1/4" in the third default list: 22050 samples

struct Knobs {
    float size = kBeat;
    float fwdSpin = 0.5f, fwdSlope = 0.0f, bwdSpin = 0.5f, bwdSlope = 0.0f;
    float drywet = 1.0f;
};

std::unique_ptr<TQScratchLooper> scratcher(LoopRunner& r, const Knobs& k, TQPowerSyncList* list = nullptr) {
    auto fx = std::make_unique<TQScratchLooper>(0, r.context(), list);
    fx->setParameter(0, k.size);
    fx->setParameter(1, k.fwdSpin);
    fx->setParameter(2, k.fwdSlope);
    fx->setParameter(3, k.bwdSpin);
    fx->setParameter(4, k.bwdSlope);
    fx->setdrywet(k.drywet);
    return fx;
}

Action gate(TQScratchLooper& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(5, value); }};
}

std::vector<float> fallingRamp(std::size_t frames) {
    std::vector<float> x(frames);
    for (std::size_t n = 0; n < frames; ++n)
        x[n] = 1.0f - 1e-5f * (float)n;
    return x;
}

// The frame in [from, to) at which x crosses the level (the first frame on the other side), or 0.
std::size_t crossing(const std::vector<float>& x, float level, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i < to && i < x.size(); ++i)
        if ((x[i - 1] - level) * (x[i] - level) <= 0.0f && x[i - 1] != level)
            return i;
    return 0;
}

}  // namespace

TEST(TQScratchLooper, SpinsSetHowLongEachHalfOfTheBackAndForthLasts) {
    // From the trigger the read runs back into the past for a half turn of the phase and returns
    // in the other half; it passes the loop's middle halfway through each. A spin of 0.5 makes a
    // half turn last the loop length, 0 twice that, a value v above 0.5 len / (v k + 0.5) with
    // k = 3.75 after a trigger and 3.0 when taken over during playback. A loop length beyond the
    // history (a caller's list with a bar) is limited to the history. (The phase is summed in
    // single precision: over many turns the times drift by a few hundredths of a percent.)
    TQSyncEntry bar[1] = {{4.0, "bar"}};
    TQSyncList barList{bar, 1, 1.0f, 1.0f};
    TQPowerSyncList barPower;
    barPower.full = &barList;
    const struct {
        float fwd, bwd;
        float fwdLater;  // taken over during the first backward half; < 0: none
        TQPowerSyncList* list;
        double len, forward, backward;  // frames
    } cases[] = {
        {0.5f, 0.5f, -1.0f, nullptr, 22050, 22050, 22050},
        {0.0f, 0.5f, -1.0f, nullptr, 22050, 44100, 22050},
        {1.0f, 0.25f, -1.0f, nullptr, 22050, 22050 / 4.25, 22050 / 0.75},
        {0.5f, 0.5f, 1.0f, nullptr, 22050, 22050 / 3.5, 22050},
        {0.5f, 0.5f, -1.0f, &barPower, 44100, 44100, 44100},
    };
    constexpr std::size_t T = 50000;
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs k;
        k.size = c.list ? 1.0f : kBeat;
        k.fwdSpin = c.fwd;
        k.bwdSpin = c.bwd;
        auto fx = scratcher(r, k, c.list);
        const std::vector<float> in = fallingRamp(T + 200000);
        Stereo audio = Stereo::both(in);
        std::vector<Action> actions = {gate(*fx, T, 1.0f)};
        if (c.fwdLater >= 0.0f)
            actions.push_back({T + 2000, [&fx, &c] { fx->setParameter(1, c.fwdLater); }});
        r.run(*fx, audio, actions);

        const float middle = in[T - (std::size_t)(c.len / 2)];
        const double expected[] = {c.backward / 2, c.backward + c.forward / 2, c.backward + c.forward + c.backward / 2,
                                   2 * c.backward + c.forward + c.forward / 2};
        const double window = std::min(c.forward, c.backward) / 8;
        for (double e : expected) {
            const std::size_t at = T + (std::size_t)e;
            const std::size_t found = crossing(audio.left, middle, at - (std::size_t)window, at + (std::size_t)window);
            ASSERT_NE(found, 0u) << c.fwd << " " << c.bwd << " at " << e;
            EXPECT_NEAR((double)found, (double)at, 2.0 + 0.002 * e)
                << c.fwd << " " << c.bwd << " " << c.fwdLater << " at " << e;
        }
    }
}

TEST(TQScratchLooper, SlopeOneSlowsTheMiddleOfTheMotion) {
    // Slope 0 moves the read sinusoidally; slope 1 follows 2t - s, whose speed through the middle
    // is 4 / pi - 1 of the sine's: the read takes about 3.5 times as long (3.66 with an exact
    // sine) to cross a band around the middle.
    constexpr std::size_t T = 50000;
    double frames[2];
    for (int slope : {0, 1}) {
        LoopRunner r;
        Knobs k;
        k.bwdSlope = (float)slope;
        auto fx = scratcher(r, k);
        const std::vector<float> in = fallingRamp(T + 30000);
        Stereo audio = Stereo::both(in);
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});
        // The band: 1000 samples either side of the middle, entered from the newer side.
        const float newer = in[T - 11025 + 1000], older = in[T - 11025 - 1000];
        const std::size_t enter = crossing(audio.left, newer, T + 2000, T + 22000);
        const std::size_t leave = crossing(audio.left, older, T + 2000, T + 22000);
        ASSERT_NE(enter, 0u);
        ASSERT_GT(leave, enter);
        frames[slope] = (double)(leave - enter);
    }
    EXPECT_GT(frames[1] / frames[0], 3.2);
    EXPECT_LT(frames[1] / frames[0], 3.8);
}

TEST(TQScratchLooper, TriggerStartsSilentAndGrowsAsTheReadMovesIntoThePast) {
    // The newest 800 samples of the frozen history fade to 0 towards the trigger point, where the
    // read starts: the output begins silent and grows until the read is 800 samples back. (A
    // first trigger and stop let the amount glide to 1.0, which it moves only while looping.)
    constexpr std::size_t T0 = 10000, S = 12000, T = 60000;
    LoopRunner r;
    auto fx = scratcher(r, Knobs{});
    Stereo audio = Stereo::both(std::vector<float>(T + 5000, 1.0f));
    r.run(*fx, audio, {gate(*fx, T0, 1.0f), gate(*fx, S, 0.0f), gate(*fx, T, 1.0f)});
    EXPECT_LT(audio.left[T], 1e-3f);
    for (std::size_t i = 1; i < 2500; ++i)
        ASSERT_GE(audio.left[T + i], audio.left[T + i - 1] - 1e-4f) << i;  // (a read jitter of ulps)
    EXPECT_LT(audio.left[T + 300], 0.2f);
    EXPECT_NEAR(audio.left[T + 3000], 1.0f, 1e-3f);
    for (std::size_t i = 0; i < T0; ++i)
        ASSERT_EQ(audio.left[i], 1.0f) << i;  // idle: the input untouched
    for (std::size_t i = S; i < T; ++i)
        ASSERT_EQ(audio.left[i], 1.0f) << i;
}

TEST(TQScratchLooper, TheTriggerPointStartsTheBackwardHalf) {
    // The phase starts at pi / 2, where the backward half begins: the first frame moves it by the
    // Bwd Spin's step. Loop 22050: h = (pi / 2) / 11025; Bwd Spin 0 steps h / 2 (Fwd Spin 1 would
    // step 4.25 h).
    LoopRunner r;
    Knobs k;
    k.fwdSpin = 1.0f;
    k.bwdSpin = 0.0f;
    auto fx = scratcher(r, k);
    Stereo audio = Stereo::both(tqfx::noise(50000, 3, 0.5f));
    r.run(*fx, audio, {});
    fx->setParameter(5, 1.0f);
    float left = 0.5f, right = 0.5f;
    fx->blockprocess(&left, &right, 1);
    const double h = (M_PI / 2) / 11025;
    EXPECT_NEAR(fx->phase, M_PI / 2 + h / 2, 1e-6);
}

TEST(TQScratchLooper, TheReadFadesOutAndInAtTheOldestEndOfTheLoop) {
    // Spins 0.5: the read reaches the oldest end of the 22050-frame loop half a turn after the
    // trigger. Within 512 samples of that end its level falls with the distance, to silence at
    // the end itself; further away a DC history plays at its full level. (A first trigger and
    // stop let the amount glide to 1.0.)
    constexpr std::size_t T0 = 10000, S = 12000, T = 60000, E = T + 22050;
    LoopRunner r;
    auto fx = scratcher(r, Knobs{});
    Stereo audio = Stereo::both(std::vector<float>(E + 6000, 1.0f));
    r.run(*fx, audio, {gate(*fx, T0, 1.0f), gate(*fx, S, 0.0f), gate(*fx, T, 1.0f)});
    float lowest = 1.0f;
    for (std::size_t t = E - 5; t <= E + 5; ++t)
        lowest = std::min(lowest, audio.left[t]);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(audio.left[E - 1500], 0.1f);
    EXPECT_LT(audio.left[E - 1500], 0.9f);
    for (std::size_t t : {E - 4000, E + 4000})
        EXPECT_NEAR(audio.left[t], 1.0f, 1e-4f) << t;
}

TEST(TQScratchLooper, RetriggerFreezesTheNewHistoryWithACrossfadeFromTheLastOutput) {
    // A DC of 1.0 before the first trigger, 0.5 after it. The retrigger blends over 1024 frames
    // from the held output into the new loop, which starts silent at its trigger point and then
    // plays the newer history.
    constexpr std::size_t T = 50000, R = T + 50000;
    LoopRunner r;
    auto fx = scratcher(r, Knobs{});
    std::vector<float> in(R + 6000, 1.0f);
    std::fill(in.begin() + T, in.end(), 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, T, 1.0f), gate(*fx, R, 0.5f)});
    const float held = audio.left[R - 1];
    EXPECT_GT(held, 0.5f);
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_NEAR(audio.left[R + i], held * (1023.0f - (float)i) / 1024.0f, 3e-3f) << i;
    EXPECT_NEAR(audio.left[R + 5000], 0.5f, 1e-3f);
}

TEST(TQScratchLooper, ChangesDuringTheCrossfadeWaitForItsEnd) {
    // A change starts a 1024-frame crossfade; another change meanwhile is taken over at the first
    // block after it (blocks of 200: 1200 frames after the first change).
    constexpr std::size_t T = 50000, A = T + 4000;
    auto render = [](long second) {
        LoopRunner r;
        auto fx = scratcher(r, Knobs{});
        Stereo audio = Stereo::both(tqfx::noise(A + 30000, 8, 0.5f));
        std::vector<Action> actions = {gate(*fx, T, 1.0f), {A, [&] { fx->setParameter(1, 0.8f); }}};
        if (second >= 0)
            actions.push_back({A + (std::size_t)second, [&] { fx->setParameter(3, 0.2f); }});
        r.run(*fx, audio, actions);
        return audio.left;
    };
    const std::vector<float> during = render(400);
    EXPECT_EQ(during, render(1200));
    EXPECT_NE(during, render(1400));
    EXPECT_NE(during, render(-1));
}

TEST(TQScratchLooper, TempoAskingForLessThan1024SamplesKeepsTheHistory) {
    auto render = [](double tempo) {
        LoopRunner r;
        auto fx = scratcher(r, Knobs{});
        Stereo audio = Stereo::both(tqfx::noise(100000, 6, 0.5f));
        std::vector<Action> actions = {gate(*fx, 50000, 1.0f)};
        if (tempo > 0.0)
            actions.push_back({60000, [&r, tempo] { r.setTempo(tempo); }});
        r.run(*fx, audio, actions);
        EXPECT_EQ(fx->historyLength, 44100);
        return audio.left;
    };
    EXPECT_EQ(render(6000.0), render(0.0));  // two beats of 882 samples
}

TEST(TQScratchLooper, TextsMenusAndUnknownParameters) {
    LoopRunner r;
    TQScratchLooper fx(0, r.context(), nullptr);
    EXPECT_STREQ(fx.name, "ScratchLooper");
    const char* names[] = {"Size", "Fwd Spin", "Fwd Slope", "Bwd Spin", "Bwd Slope", "Gate"};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
    const struct {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 1.0f, "1/2"},    {0, 0.0f, "1/32T"},   {0, kBeat, "1/4"}, {1, 0.5f, "0.0 %"}, {3, 1.0f, "100 %"},
        {2, 0.5f, "50.0 %"}, {4, 0.05f, "5.00 %"}, {5, 0.0f, "TODO"}, {5, 1.0f, "TODO"},
    };
    for (const auto& c : cases) {
        char out[32] = "untouched";
        fx.getParameterValueString(c.index, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
    }
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(fx.getBipolarDisplay(i), i == 1 || i == 3) << i;
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 10u);
    EXPECT_EQ(menu.front(), "1/32T");
    EXPECT_EQ(menu.back(), "1/2");
    EXPECT_EQ(fx.loopSyncLength(1.0f), 44100);

    fx.setdrywet(0.3f);
    EXPECT_FLOAT_EQ(fx.dryGain, 0.7f);

    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    fx.setParameter(6, 0.25f);  // past the table: a notice, nothing stored
    platform::notify::setBackend(nullptr);
    const auto calls = notices.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "unknown parameter called in TQScratchLooper::setParameter");
}

TEST(TQScratchLooper, StaysFiniteAndAllocatesNothingWhileScratching) {
    for (float rate : looptest::stressRates) {
        LoopRunner r(rate);
        Knobs k;
        k.size = 1.0f;
        k.fwdSlope = 1.0f;
        k.drywet = 0.7f;
        auto fx = scratcher(r, k);
        const std::size_t second = (std::size_t)rate;
        Stereo audio = Stereo::both(tqfx::noise(5 * second, 12, 0.5f));
        looptest::CountedRun counted;
        std::vector<Action> actions = {
            gate(*fx, second / 2, 1.0f),
            {second / 2 + 3000,
             [&] {
                 fx->setParameter(1, 1.0f);
                 fx->setParameter(0, 0.0f);
             }},
            gate(*fx, second, 0.6f),
            {second + 1000, counted.uncounted([&] { r.setTempo(200.0); })},
            {second + 1500,
             [&] {
                 fx->setParameter(3, 0.0f);
                 fx->setParameter(4, 1.0f);
             }},
            {2 * second, counted.uncounted([&] { r.setTempo(50.0); })},
            {2 * second + 10,
             [&] {
                 fx->setParameter(0, 1.0f);
                 fx->setParameter(3, 1.0f);
             }},
            gate(*fx, 2 * second + 400, 0.0f),
            gate(*fx, 2 * second + 800, 1.0f),
            {3 * second, counted.uncounted([&] { r.setTempo(300.0); })},
            {4 * second, [&] { fx->setParameter(1, 0.0f); }},
        };
        const long made = counted.run(r, *fx, audio, actions);
        looptest::expectSteady(made, audio, second / 2, std::to_string(rate));
    }
}
