// The tempo-synced looper, measured on its output (44.1 kHz, 120 BPM: 22050 samples per beat,
// a bar of 88200, unless a case says otherwise).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LoopRunner.h"
#include "effects/TQLooperX.h"
#include "foundation/TQSync.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

constexpr float kQuarter = 11.0f / 15;  // Size of the "1/4" entry: 22050 samples

struct Knobs {
    float size = kQuarter;
    float direction = 1.0f;
    float xfade = 0.0f;
    float decay = 1.0f;
    float drywet = 1.0f;
};

std::unique_ptr<TQLooperX> looper(LoopRunner& r, const Knobs& s, TQPowerSyncList* list = nullptr) {
    auto fx = std::make_unique<TQLooperX>(0, r.context(), list);
    fx->setParameter(0, s.size);
    fx->setParameter(1, s.direction);
    fx->setParameter(2, s.xfade);
    fx->setParameter(3, s.decay);
    fx->setParameter(4, 0.0f);
    fx->setdrywet(s.drywet);
    return fx;
}

Action gate(TQLooperX& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(4, value); }};
}

Action size(TQLooperX& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(0, value); }};
}

}  // namespace

TEST(TQLooperX, CapturedClicksComeBackEveryLoopAtTheirOffsets) {
    // Direction 1.0, XFade 0: each pass replays the capture at its own speed from the trigger on,
    // through the low-pass with coefficient 1.0: a click stays 1.0 and rings on with 0.27.
    const struct {
        float size;
        std::size_t length;
        std::vector<std::size_t> offsets;
    } cases[] = {
        {kQuarter, 22050, {100, 5100, 9999, 15100, 21000}},
        {1.0f, 88200, {7, 40000, 88000}},
        {0.0f, 459, {17, 200, 458}},
    };
    constexpr std::size_t T = 2000;
    for (const auto& c : cases) {
        LoopRunner r;
        Knobs s;
        s.size = c.size;
        auto fx = looper(r, s);
        const std::size_t frames = T + 4 * c.length;
        Stereo audio(frames);
        for (std::size_t off : c.offsets)
            audio.left[T + off] = audio.right[T + off] = 1.0f;
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});

        std::vector<std::size_t> expected;
        for (std::size_t m = 0; m < 4; ++m)
            for (std::size_t off : c.offsets)
                expected.push_back(T + m * c.length + off);
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.5f, 8), expected) << c.length;
        EXPECT_EQ(tqfx::arrivals(audio.right, 0.5f, 8), expected) << c.length;
        for (std::size_t m = 1; m < 4; ++m) {
            const std::size_t at = T + m * c.length + c.offsets[0];
            // (A click 17 frames after the last one still hears its ringing, about 1e-6.)
            EXPECT_NEAR(audio.left[at], 1.0f, 1e-5f) << c.length << " pass " << m;
            EXPECT_NEAR(audio.left[at + 1], 0.27f, 1e-5f) << c.length << " pass " << m;
        }
    }
}

TEST(TQLooperX, SizeChangesBelow33SamplesAreIgnoredAndOthersWaitForTheWrap) {
    // A list of one beat, one beat and 20 samples, one beat and 40 samples.
    TQSyncEntry entries[3] = {{1.0, "a"}, {1.0 + 20.5 / 22050, "b"}, {1.0 + 40.5 / 22050, "c"}};
    TQSyncList list{entries, 3, 3.0f, 1.0f / 3.0f};
    TQPowerSyncList power;
    power.full = &list;

    constexpr std::size_t T = 2000;
    LoopRunner r;
    Knobs s;
    s.size = 1.0f;  // "a": 22050
    auto fx = looper(r, s, &power);
    Stereo audio(T + 150000);
    audio.left[T + 10] = audio.right[T + 10] = 1.0f;
    r.run(*fx, audio,
          {gate(*fx, T, 1.0f), size(*fx, T + 30000, 0.5f),  // "b": 20 samples longer, ignored
           size(*fx, T + 50000, 0.0f)});                    // "c": 40 longer, from the next wrap on
    // clang-format off
    const std::vector<std::size_t> expected = {T + 10,          T + 10 + 22050,         T + 10 + 44100,
                                               T + 10 + 66150,  T + 10 + 66150 + 22090, T + 10 + 66150 + 44180,
                                               T + 10 + 66150 + 66270};
    // clang-format on
    EXPECT_EQ(tqfx::arrivals(audio.left, 0.5f, 8), expected);
    EXPECT_EQ(fx->loopLength, 22090);
}

TEST(TQLooperX, CrossfadeBlendsEachPassIntoTheStretchBeforeTheTrigger) {
    // XFade 0.5 of a loop of 22050: the last 11024.5 frames of each pass fade linearly from the
    // loop (silence here) into the half-length stretch before the trigger (a 20 Hz sine), reaching
    // the sample just before the trigger on the pass's last frame.
    constexpr std::size_t T = 44000, L = 22050;
    const double xfl = (L - 1) * 0.5;
    LoopRunner r;
    Knobs s;
    s.xfade = 0.5f;
    auto fx = looper(r, s);
    std::vector<float> in = tqfx::sine(T + 3 * L, 44100.0, 20.0, 0.5f);
    std::fill(in.begin() + T, in.end(), 0.0f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, T, 1.0f)});

    for (std::size_t m = 0; m < 3; ++m) {
        const std::size_t start = T + m * L;
        for (std::size_t i = 200; i < 11000; ++i)
            ASSERT_LT(std::fabs(audio.left[start + i]), 1e-3f) << m << " " << i;
        for (std::size_t i = 11026; i < L; ++i) {
            const double d = (double)(L - i);
            const double t = (xfl - d) / xfl;
            const double expected = t * in[T - (std::size_t)d];
            ASSERT_NEAR(audio.left[start + i], expected, 1e-3) << m << " " << i;
        }
        EXPECT_NEAR(audio.left[start + L - 1], in[T - 1], 2e-3) << m;
    }
}

TEST(TQLooperX, RetriggerBlendsFromTheLastOutputOver64Samples) {
    // Both loops hold 0.5 on the left; on the right the new loop holds silence. The right side
    // blends from the held 0.5 into the filtered silence: z (1 - f) + 0.5 f, f = (63 - k) / 64.
    constexpr std::size_t T = 2000, R = 30000;
    LoopRunner r;
    auto fx = looper(r, Knobs{});
    Stereo audio(R + 2000);
    std::fill(audio.left.begin(), audio.left.end(), 0.5f);
    std::fill(audio.right.begin(), audio.right.begin() + R, 0.5f);
    r.run(*fx, audio, {gate(*fx, T, 1.0f), gate(*fx, R, 0.5f)});

    EXPECT_NEAR(audio.right[R - 1], 0.5f, 1e-6f);
    // The first frames carry the filter's step response (float32 reference values).
    const float first[] = {0.4921875f, 0.4801562f, 0.4748539f, 0.4704130f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(audio.right[R + k], first[k], 1e-6f) << k;
    for (int k = 20; k < 64; ++k)
        EXPECT_NEAR(audio.right[R + k], 0.5f * (63 - k) / 64.0f, 1e-5f) << k;
    for (int k = 64; k < 2000; ++k)
        ASSERT_LT(std::fabs(audio.right[R + k]), 1e-5f) << k;
    for (int k = -10; k < 200; ++k)
        ASSERT_NEAR(audio.left[R + k], 0.5f, 1e-6f) << k;
}

TEST(TQLooperX, RetriggerBringsTheDecayGainBackBy1Over64PerSample) {
    // Decay 0 has faded the loop out; a retrigger raises the gain by 1/64 per frame while the
    // decay step (1/1984.5 of the full gain) goes on.
    constexpr std::size_t T = 2000, R = 10000;
    LoopRunner r;
    Knobs s;
    s.decay = 0.0f;
    auto fx = looper(r, s);
    Stereo audio = Stereo::both(std::vector<float>(R + 400, 0.5f));
    r.run(*fx, audio, {gate(*fx, T, 1.0f), gate(*fx, R, 1.0f - 1e-3f)});

    EXPECT_EQ(audio.left[R - 1], 0.0f);
    const double step = -0.00066666666 / (0.03 * 44.1);
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR(audio.left[R + k], 0.5 * ((k + 1) / 64.0 + k * step), 2e-5) << k;
    // Then the decay alone again.
    for (int k = 64; k < 300; ++k)
        EXPECT_NEAR(audio.left[R + k] - audio.left[R + k - 1], 0.5 * step, 1e-6) << k;
}

TEST(TQLooperX, DecayFadesToSilenceInItsTime) {
    // The gain falls from 1 to 0 in (0.97 Decay + 0.03) x 1.5 s; Decay 1.0 never fades.
    const struct {
        float rate;
        float decay;
        double seconds;  // 0: never
    } cases[] = {
        {44100.0f, 0.0f, 0.045},  {96000.0f, 0.0f, 0.045}, {192000.0f, 0.0f, 0.045},
        {44100.0f, 0.5f, 0.7725}, {44100.0f, 1.0f, 0.0},
    };
    for (const auto& c : cases) {
        constexpr std::size_t T = 2000;
        LoopRunner r(c.rate);
        Knobs s;
        s.decay = c.decay;
        s.size = 1.0f;
        auto fx = looper(r, s);
        const std::size_t frames = T + (std::size_t)(c.rate * (c.seconds > 0 ? 2.0 * c.seconds : 3.0));
        Stereo audio = Stereo::both(std::vector<float>(frames, 0.5f));
        r.run(*fx, audio, {gate(*fx, T, 1.0f)});
        if (c.seconds == 0.0) {
            EXPECT_NEAR(audio.left.back(), 0.5f, 1e-5f);
            continue;
        }
        std::size_t silentFrom = frames;
        while (silentFrom > T && audio.left[silentFrom - 1] == 0.0f)
            --silentFrom;
        const double expected = c.seconds * c.rate;
        EXPECT_NEAR((double)(silentFrom - T), expected, 0.002 * expected + 2) << c.rate << " " << c.decay;
    }
}

TEST(TQLooperX, GateZeroReturnsThePlainInputFromTheNextBlock) {
    constexpr std::size_t T = 2000, B = 30000, B2 = 60000;
    LoopRunner r;
    Knobs s;
    s.drywet = 0.5f;
    auto fx = looper(r, s);
    const std::vector<float> in = tqfx::noise(90000, 7, 0.5f);
    Stereo audio = Stereo::both(in);
    r.run(*fx, audio, {gate(*fx, T, 1.0f), gate(*fx, B, 0.0f), gate(*fx, B2, 1.0f)});
    std::size_t differing = 0;
    for (std::size_t k = T; k < B; ++k)
        differing += audio.left[k] != in[k];
    EXPECT_GT(differing, (B - T) / 2);
    for (std::size_t k = B; k < B2; ++k)
        ASSERT_EQ(audio.left[k], in[k]) << k;
    for (std::size_t k = 0; k < T; ++k)
        ASSERT_EQ(audio.right[k], in[k]) << k;      // idle before the first trigger
    EXPECT_NE(audio.left[B2 + 300], in[B2 + 300]);  // looping again
}

TEST(TQLooperX, ResetClearsTheHeldOutputOfBothChannels) {
    // A reset followed at once by a retrigger blends from a held output of 0 on both sides. The
    // reset also sends the amount back to 0, so the first frame is mostly dry (200/201 of it).
    constexpr std::size_t T = 2000, R = 30000;
    LoopRunner r;
    auto fx = looper(r, Knobs{});
    Stereo audio = Stereo::both(std::vector<float>(R + 400, 0.5f));
    r.run(*fx, audio, {gate(*fx, T, 1.0f), {R, [&] { fx->reset(); }}, gate(*fx, R, 0.5f)});
    for (std::size_t k = R; k < R + 400; ++k)
        ASSERT_EQ(audio.left[k], audio.right[k]) << k;
    EXPECT_NEAR(audio.left[R], 0.5f * 200.0f / 201.0f, 1e-4f);
}

TEST(TQLooperX, TempoRiseWhileLoopingKeepsTheLoopWithinTheBar) {
    // A bar-long loop; the tempo rises mid-pass and the bar halves. The loop is held to the new
    // bar: with XFade 1.0 every frame reads the pre-roll one bar back at most, and with XFade 0 a
    // play position left at or beyond the end of the shortened loop gives no 0/0.
    const struct {
        float xfade;
        double tempo;
        std::size_t change;  // frames after the trigger
        int bar;
    } cases[] = {
        {1.0f, 240.0, 30000, 44100},   {1.0f, 240.0, 60000, 44100},
        {0.0f, 240.0, 60000, 44100},   {0.0f, 239.457, 44200, 44200},  // the position lands on the new bar's last index
        {1.0f, 239.457, 44200, 44200},
    };
    for (const auto& c : cases) {
        constexpr std::size_t T = 2000;
        LoopRunner r;
        Knobs s;
        s.size = 1.0f;
        s.xfade = c.xfade;
        auto fx = looper(r, s);
        Stereo audio = Stereo::both(tqfx::noise(T + 300000, 3, 0.5f));
        r.run(*fx, audio, {gate(*fx, T, 1.0f), {T + c.change, [&] { r.setTempo(c.tempo); }}});
        EXPECT_EQ(fx->barSize, c.bar);
        EXPECT_EQ(fx->loopLength, c.bar);  // the pending bar, limited to the new bar
        EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << c.xfade << " " << c.change;
        EXPECT_TRUE(tqfx::checkFinite(audio.right).ok()) << c.xfade << " " << c.change;
        EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).last(44100)), -30.0);
    }
}

TEST(TQLooperX, HalfSpeedPlaysEachFrameTwiceThroughADarkerFilter) {
    // Direction 0.5: a captured click comes back as two frames, through the low-pass with
    // coefficient 0.9 x 0.25 + 0.1 = 0.325 (float32 reference values); a pass lasts twice the
    // loop length. Direction 0 freezes the loop on its first frame.
    constexpr std::size_t T = 2000, L = 22050;
    LoopRunner r;
    Knobs s;
    s.direction = 0.5f;
    auto fx = looper(r, s);
    Stereo audio(T + 5 * L);
    audio.left[T + 1000] = 1.0f;
    audio.right[T] = 0.25f;  // the first captured frame
    r.run(*fx, audio, {gate(*fx, T, 1.0f), {T + 4 * L, [&] { fx->setParameter(1, 0.0f); }}});
    const float response[] = {0.10562499f, 0.28065881f, 0.38452128f, 0.42312732f};
    for (std::size_t pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(audio.left[T + pass * 2 * L + 2000 + k], response[k], 1e-6f) << pass << " " << k;
    for (std::size_t pass = 0; pass < 2; ++pass)
        EXPECT_LT(std::fabs(audio.left[T + pass * 2 * L + 1999]), 1e-6f) << pass;
    // Frozen on the first frame: the filter settles on it.
    EXPECT_NEAR(audio.right.back(), 0.25f, 1e-5f);
    EXPECT_NEAR(audio.left.back(), 0.0f, 1e-6f);
}

TEST(TQLooperX, BypassedOwnerKeepsTheHistoryFilled) {
    // The recording step alone fills the ring, so a trigger after it blends into that history.
    constexpr std::size_t T = 44000, L = 22050;
    LoopRunner r;
    Knobs s;
    s.xfade = 1.0f;
    auto fx = looper(r, s);
    Stereo history = Stereo::both(tqfx::sine(T, 44100.0, 20.0, 0.5f));
    fx->blockcontinuescall(history.left.data(), history.right.data(), (int)T);
    EXPECT_EQ(history.left, tqfx::sine(T, 44100.0, 20.0, 0.5f));  // untouched
    Stereo audio(2 * L);
    r.run(*fx, audio, {gate(*fx, 0, 1.0f)});
    // The last frame of the first pass reads the frame just before the trigger.
    EXPECT_NEAR(audio.left[L - 1], history.left[T - 1], 2e-3f);
    EXPECT_GT(tqfx::peakDb(std::span<const float>(audio.left).subspan(L / 2, L / 2)), -10.0);
}

TEST(TQLooperX, TempoNoticeThatKeepsTheBarChangesNothing) {
    auto render = [](bool notice) {
        LoopRunner r;
        Knobs s;
        s.xfade = 0.3f;
        s.decay = 0.7f;
        s.drywet = 0.6f;
        auto fx = looper(r, s);
        Stereo audio = Stereo::both(tqfx::noise(80000, 5, 0.5f));
        std::vector<Action> actions = {gate(*fx, 2000, 1.0f), size(*fx, 20000, 0.5f)};
        if (notice)
            actions.push_back({30000, [&r] { r.setTempo(119.9999); }});
        r.run(*fx, audio, actions);
        return audio.left;
    };
    EXPECT_EQ(render(true), render(false));
}

TEST(TQLooperX, StaysFiniteAndAllocatesNothingWhileLooping) {
    // Noise with triggers, retriggers, stops, Size, Direction and XFade changes, and tempo changes
    // that shrink and grow the bar while looping (growing past the first capacity reallocates;
    // tempo notices are left out of the count).
    for (float rate : looptest::stressRates) {
        LoopRunner r(rate);
        Knobs s;
        s.xfade = 0.4f;
        s.decay = 0.8f;
        s.drywet = 0.7f;
        s.size = 1.0f;
        auto fx = looper(r, s);
        const std::size_t second = (std::size_t)rate;
        Stereo audio = Stereo::both(tqfx::noise(6 * second, 11, 0.5f));
        looptest::CountedRun counted;
        std::vector<Action> actions = {
            gate(*fx, second / 4, 1.0f),
            {second / 2, [&] { fx->setParameter(1, 0.3f); }},
            gate(*fx, second * 3 / 4, 0.6f),
            {second, counted.uncounted([&] { r.setTempo(170.0); })},
            size(*fx, second + 1000, 0.2f),
            {2 * second, counted.uncounted([&] { r.setTempo(55.0); })},
            {2 * second + 10,
             [&] {
                 fx->setParameter(1, 1.0f);
                 fx->setParameter(2, 1.0f);
             }},
            size(*fx, 2 * second + 20, 1.0f),
            gate(*fx, 2 * second + 400, 0.0f),
            gate(*fx, 2 * second + 800, 1.0f),
            {3 * second, counted.uncounted([&] { r.setTempo(200.0); })},
            {3 * second + 10, [&] { fx->setParameter(2, 0.0f); }},
            {4 * second, counted.uncounted([&] { r.setTempo(90.0); })},
            gate(*fx, 4 * second + 333, 0.5f),
            {5 * second, [&] { fx->setParameter(1, 0.0f); }},
        };
        const long made = counted.run(r, *fx, audio, actions);
        looptest::expectSteady(made, audio, second / 2, std::to_string(rate));
    }
}
