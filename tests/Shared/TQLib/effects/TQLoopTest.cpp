// The older looper, fed and played block by block like its owner does (44.1 kHz, 120 BPM: a bar
// of N = 88200 unless a case says otherwise).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LoopRunner.h"
#include "effects/TQLoop.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

struct Knobs {
    int mode = 0;
    float size = 0.5f;  // free: 22050
    float direction = 1.0f;
    float xfade = 0.0f;
    float drywet = 1.0f;
};

std::unique_ptr<TQLoop> makeLoop(LoopRunner& r, const Knobs& s, float* noteTable = nullptr) {
    auto fx =
        noteTable ? std::make_unique<TQLoop>(0, noteTable, r.context()) : std::make_unique<TQLoop>(0, r.context());
    fx->setAttribute(0, s.mode);
    fx->setParameter(0, s.size);
    fx->setParameter(1, s.direction);
    fx->setParameter(2, s.xfade);
    fx->setdrywet(s.drywet);
    return fx;
}

Action trigger(TQLoop& fx, std::size_t at) {
    return {at, [&fx] { EXPECT_EQ(fx.prepare(), 1); }};
}

// The owner's block call: the continuation step, then the block.
std::function<void(float*, float*, int)> blocks(TQLoop& fx) {
    return [&fx](float* l, float* rr, int n) {
        fx.blockcontinuescall(l, rr, n);
        fx.blockprocess(l, rr, n);
    };
}

void run(LoopRunner& r, TQLoop& fx, Stereo& audio, std::vector<Action> actions) {
    r.run(fx, audio, std::move(actions), blocks(fx));
}

// x[k] = k / 100000: every frame tells where it came from.
std::vector<float> ramp(std::size_t frames) {
    std::vector<float> x(frames);
    for (std::size_t k = 0; k < frames; ++k)
        x[k] = (float)((double)k * 1e-5);
    return x;
}

std::string text(TQLoop& fx, unsigned index, float value) {
    char out[64] = "untouched";
    fx.getParameterValueString(index, value, out, sizeof out);
    return out;
}

}  // namespace

TEST(TQLoop, FreeSizeRunsFrom128SamplesToTheBarLessOne) {
    // Direction 1.0 from a trigger: the clicks that follow it come back every loop length.
    const struct {
        float size;
        std::size_t length;
        std::vector<std::size_t> offsets;
    } cases[] = {
        {0.0f, 128, {5, 100}}, {1.0f, 88199, {7, 50000}}, {0.5f, 22050, {300, 22049}},  // (int)(88198 x 0.25) + 1
    };
    for (const auto& c : cases) {
        constexpr std::size_t T = 2000;
        LoopRunner r;
        Knobs s;
        s.size = c.size;
        auto fx = makeLoop(r, s);
        EXPECT_EQ(fx->loopLength, (int)c.length);
        Stereo audio(T + 3 * c.length);
        for (std::size_t off : c.offsets)
            audio.left[T + off] = audio.right[T + off] = 1.0f;
        run(r, *fx, audio, {trigger(*fx, T)});
        std::vector<std::size_t> expected;
        for (std::size_t m = 0; m < 3; ++m)
            for (std::size_t off : c.offsets) {
                expected.push_back(T + m * c.length + off);
                EXPECT_EQ(audio.right[T + m * c.length + off], 1.0f);
            }
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.5f, 1), expected) << c.length;
    }
}

TEST(TQLoop, SizeChangesUnder33SamplesCountOnlyInNoteMode) {
    // Note table: every note 440 Hz but note 69, whose period is 22060.5 samples.
    std::vector<float> notes(129, 440.0f);
    notes[69] = 44100.0f / 22060.5f;
    const float note69 = 68.5f / 127;  // (int)(v x 127 + 1) = 69
    const struct {
        const char* what;
        bool table;
        std::vector<std::pair<int, float>> steps;  // attribute 0 (-1: none), then Size
        int length;
        float fade;
    } cases[] = {
        {"free: 20 more ignored", false, {{-1, 0.5f}, {-1, 0.5002267360687256f}}, 22050, 0.0f},
        {"free: 40 more taken", false, {{-1, 0.5f}, {-1, 0.5004532933235168f}}, 22090, 0.0f},
        {"tempo step 1/4 beside a free 22040: ignored",
         false,
         {{-1, 0.4998866021633148f}, {1, 10.0f / 14}},
         22040,
         0.0f},
        {"tempo step 1/4 T: taken, with a declick", false, {{-1, 0.5f}, {1, 9.0f / 14}}, 16537, 1.0f},
        {"tempo step 2/1 limited to N - 1", false, {{-1, 0.5f}, {1, 1.0f}}, 88199, 1.0f},
        {"note: 10 more taken", true, {{-1, 0.5f}, {2, note69}}, 22060, 0.0f},
        {"note without a table: stays free", false, {{-1, 0.5f}, {2, 0.5002267360687256f}}, 22050, 0.0f},
    };
    for (const auto& c : cases) {
        LoopRunner r;
        auto fx =
            c.table ? std::make_unique<TQLoop>(0, notes.data(), r.context()) : std::make_unique<TQLoop>(0, r.context());
        for (auto [mode, size] : c.steps) {
            if (mode >= 0)
                fx->setAttribute(0, mode);
            fx->setParameter(0, size);
        }
        EXPECT_EQ(fx->loopLength, c.length) << c.what;
        EXPECT_EQ(fx->fade, c.fade) << c.what;
    }
    LoopRunner r;
    TQLoop plain(0, r.context());
    plain.setAttribute(0, 2);
    EXPECT_EQ(plain.sizeMode, 0);
}

TEST(TQLoop, DirectionSetsTheSpeedAndBackwardsTheStartBlends) {
    // A loop of 128 frames with XFade 0.2 (25.4 frames). Direction 0.75 before the trigger plays
    // forwards at half speed, its end blending into the bar before the trigger; 0.25 afterwards
    // plays backwards at -0.5, its start blending into the audio that follows the loop.
    constexpr std::size_t T = 2000, B = T + 400;
    LoopRunner r;
    Knobs s;
    s.size = 0.0f;
    s.direction = 0.75f;
    s.xfade = 0.2f;
    auto fx = makeLoop(r, s);
    const std::vector<float> x = ramp(B + 800);
    Stereo audio = Stereo::both(x);
    run(r, *fx, audio, {trigger(*fx, T), {B, [&] { fx->setParameter(1, 0.25f); }}});
    EXPECT_EQ(fx->speed, -0.5f);

    const double L = 128.0, xf = 127.0 * 0.2;
    double pos = 0.0;
    for (std::size_t k = T; k < B + 800; ++k) {
        const double speed = k < B ? 0.5 : -0.5;
        const std::size_t i = (std::size_t)pos;
        double y;
        if (speed > 0 && i >= L - xf) {
            const double d = L - (double)i;
            const double t = (xf - d) / xf;
            y = x[T + i] * (1 - t) + x[T - (std::size_t)d] * t;
        } else if (speed < 0 && pos < xf) {
            const double t = (xf - pos) / xf;
            y = x[T + i] * (1 - t) + x[T + i + 128] * t;
        } else {
            y = x[T + i];
        }
        ASSERT_NEAR(audio.left[k], y, 2e-7) << k - T;
        pos += speed;
        if (pos >= L)
            pos -= L;
        if (pos < 0)
            pos += L;
    }
}

TEST(TQLoop, BackwardLoopsPlayThePastAndDirectionHalfHoldsItsFirstSample) {
    // At 480 BPM the bar is 22050 and the reverse ring holds 44100 frames. Play position j >= 1
    // is the frame j before the trigger; position 0 the oldest frame of the ring.
    constexpr std::size_t T = 50000;
    for (float direction : {0.25f, 0.5f}) {
        LoopRunner r(44100.0f, 480.0);
        Knobs s;
        s.direction = direction;
        auto fx = makeLoop(r, s);
        ASSERT_EQ(fx->barSize, 22050);
        const std::vector<float> x = ramp(T + 8000);
        Stereo audio = Stereo::both(x);
        run(r, *fx, audio, {trigger(*fx, T)});
        for (std::size_t k = 0; k < 8000; ++k) {
            const std::size_t j = direction == 0.5f ? 0 : k / 2;
            const float expected = j == 0 ? x[T - 44100] : x[T - j];
            ASSERT_EQ(audio.left[T + k], expected) << direction << " " << k;
        }
    }
}

TEST(TQLoop, TempoStepChangeStartsA101FrameDeclick) {
    // Two loops of 44100, one in tempo-step mode, one free; both change to 22050 at C. The
    // tempo-step one fades from its last output over 101 frames; afterwards both agree again.
    constexpr std::size_t T = 2000, C = T + 30000;
    auto render = [&](int mode) {
        LoopRunner r;
        Knobs s;
        s.mode = mode;
        s.size = mode == 1 ? 12.0f / 14 : 0.7071107625961304f;
        auto fx = makeLoop(r, s);
        EXPECT_EQ(fx->loopLength, 44100);
        Stereo audio = Stereo::both(ramp(C + 2000));
        const float next = mode == 1 ? 10.0f / 14 : 0.5f;
        run(r, *fx, audio, {trigger(*fx, T), {C, [&fx, next] { fx->setParameter(0, next); }}});
        EXPECT_EQ(fx->loopLength, 22050);
        return audio.left;
    };
    const std::vector<float> stepped = render(1), free = render(0);
    for (std::size_t k = 0; k < C; ++k)
        ASSERT_EQ(stepped[k], free[k]) << k;
    for (std::size_t k = C; k < C + 101; ++k)
        EXPECT_NE(stepped[k], free[k]) << k - C;
    for (std::size_t k = C + 101; k < C + 2000; ++k)
        ASSERT_EQ(stepped[k], free[k]) << k - C;
    // First and last faded frames (float32 reference): from 0.31999 (the frame before) towards
    // the loop's start 0.02.
    EXPECT_FLOAT_EQ(stepped[C], 0.31699010729789734f);
    EXPECT_FLOAT_EQ(stepped[C + 1], 0.31105050444602966f);
    EXPECT_FLOAT_EQ(stepped[C + 100], 0.021000098437070847f);
}

TEST(TQLoop, WetGainZeroPassesTheBlockWhileRecordingGoesOn) {
    constexpr std::size_t T = 2000, W = 30000, L = 22050;
    LoopRunner r;
    Knobs s;
    s.drywet = 0.0f;
    auto fx = makeLoop(r, s);
    const std::vector<float> x = ramp(W + 3000);
    Stereo audio = Stereo::both(x);
    run(r, *fx, audio, {trigger(*fx, T), {W, [&] { fx->setdrywet(1.0f); }}});
    for (std::size_t k = 0; k < W; ++k)
        ASSERT_EQ(audio.left[k], x[k]) << k;
    // Then the loop captured meanwhile, from its start: the play position does not move while the
    // wet gain is 0.
    for (std::size_t k = W; k < W + 3000; ++k)
        ASSERT_EQ(audio.left[k], x[T + (k - W) % L]) << k;
}

TEST(TQLoop, TextsFollowTheSizeMode) {
    std::vector<float> notes(129, 440.0f);
    LoopRunner r;
    TQLoop fx(0, notes.data(), r.context());
    // clang-format off
    const struct {
        int mode;
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0, 0.5f, "50.00"},       {0, 0, 0.0f, "0.00"},        {1, 0, 10.0f / 14, "1/4"},
        {1, 0, 9.0f / 14, "1/4 T"},  {1, 0, 0.0f, "1/128"},       {1, 0, 1.0f, "1/1"},
        {2, 0, 0.0f, "C#-2"},        {2, 0, 68.5f / 127, "A3"},   {2, 0, 1.0f, "G#8"},
        {0, 1, 0.25f, "  -50.00"},   {0, 1, 1.0f, "  100.00"},    {0, 2, 0.5f, "50.00"},
    };
    // clang-format on
    for (const auto& c : cases) {
        fx.setAttribute(0, c.mode);
        EXPECT_EQ(text(fx, c.index, c.value), c.text) << c.mode << " " << c.value;
    }
    EXPECT_EQ(text(fx, 3, 0.5f), "untouched");
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_FALSE(fx.getBipolarDisplay(0));
    EXPECT_FALSE(fx.getBipolarDisplay(2));
    EXPECT_STREQ(fx.name, "Looper");
    EXPECT_FALSE(fx.needsClock());
}

TEST(TQLoop, NoBarMeansNoRecordingUntilTheTempoGivesOneAgain) {
    // A tempo whose bar is shorter than a sample (state 3): the input passes, nothing is written,
    // no loop starts; back at 120 BPM the effect loops again.
    constexpr std::size_t F = 4000, B = 20000, T = 22000;
    LoopRunner r;
    auto fx = makeLoop(r, Knobs{});
    const std::vector<float> in = tqfx::noise(T + 50000, 9, 0.5f);
    Stereo audio = Stereo::both(in);
    run(r, *fx, audio,
        {{F,
          [&] {
              r.setTempo(1e8);
              EXPECT_EQ(fx->state, 3);
              EXPECT_EQ(fx->prepare(), 0);
          }},
         {B,
          [&] {
              r.setTempo(120.0);
              fx->setParameter(0, 0.5f);
              EXPECT_EQ(fx->state, 0);
          }},
         trigger(*fx, T)});
    for (std::size_t k = F; k < B; ++k)
        ASSERT_EQ(audio.left[k], in[k]) << k;
    for (std::size_t k = T; k < T + 22050; ++k)
        ASSERT_EQ(audio.left[k + 22050], in[k]) << k;
}

TEST(TQLoop, SilentUntilSizeIsSent) {
    // XFade sent before any Size: the crossfade length is negative and the loop has no length.
    LoopRunner r;
    TQLoop fx(0, r.context());
    fx.setParameter(1, 1.0f);
    fx.setParameter(2, 0.5f);
    fx.setdrywet(0.5f);
    const std::vector<float> in = tqfx::noise(20000, 2, 0.5f);
    Stereo audio = Stereo::both(in);
    run(r, fx, audio, {trigger(fx, 100)});
    for (std::size_t k = 0; k < in.size(); ++k)
        ASSERT_EQ(audio.left[k], in[k] * fx.dryGain) << k;
}

TEST(TQLoop, ShortenedLoopReadsItsBlendInsideTheBuffers) {
    // A bar-long loop with XFade 0.5 at position 44099 when the tempo doubles: the loop becomes
    // 44099 long and the position lies on its end (distance 0).
    constexpr std::size_t T = 2000, C = T + 44099;
    LoopRunner r;
    Knobs s;
    s.size = 1.0f;
    s.xfade = 0.5f;
    auto fx = makeLoop(r, s);
    Stereo audio = Stereo::both(tqfx::noise(C + 100000, 4, 0.5f));
    run(r, *fx, audio, {trigger(*fx, T), {C, [&] { r.setTempo(240.0); }}});
    EXPECT_EQ(fx->barSize, 44100);
    EXPECT_EQ(fx->loopLength, 44099);
    EXPECT_TRUE(tqfx::checkFinite(audio.left).ok());
}

TEST(TQLoop, TempoRiseDuringACaptureEndsItInsideTheNewBuffers) {
    // The tempo doubles while a capture runs on past the new, shorter buffers: backwards from
    // N - 1 = 88199 (now beyond a blend buffer of 44100), forwards at 88200 (the end of the new
    // play buffers).
    const struct {
        float direction;
        std::size_t change;
    } cases[] = {{0.25f, 1000}, {1.0f, 88200}};
    for (const auto& c : cases) {
        constexpr std::size_t T = 2000;
        LoopRunner r;
        Knobs s;
        s.direction = c.direction;
        s.xfade = 0.5f;
        auto fx = makeLoop(r, s);
        Stereo audio = Stereo::both(tqfx::noise(T + c.change + 100000, 6, 0.5f));
        run(r, *fx, audio, {trigger(*fx, T), {T + c.change, [&] { r.setTempo(240.0); }}});
        EXPECT_EQ(fx->barSize, 44100);
        EXPECT_EQ(fx->capturing, 0) << c.direction;
        EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << c.direction;
    }
}

TEST(TQLoop, TempoNoticeThatKeepsTheBarChangesNothing) {
    auto render = [](bool notice) {
        LoopRunner r;
        Knobs s;
        s.xfade = 0.3f;
        auto fx = makeLoop(r, s);
        Stereo audio = Stereo::both(tqfx::noise(80000, 5, 0.5f));
        std::vector<Action> actions = {trigger(*fx, 2000)};
        if (notice)
            actions.push_back({30000, [&r] { r.setTempo(119.9999); }});
        run(r, *fx, audio, actions);
        return audio.left;
    };
    EXPECT_EQ(render(true), render(false));
}

TEST(TQLoop, StaysFiniteAndAllocatesNothingWhilePlaying) {
    // Noise with triggers in both directions, size-mode and Size changes, and tempo changes that
    // shrink and grow the bar while looping (those reallocate; they are left out of the count).
    for (float rate : looptest::stressRates) {
        LoopRunner r(rate);
        Knobs s;
        s.xfade = 0.4f;
        s.drywet = 0.7f;
        auto fx = makeLoop(r, s);
        const std::size_t second = (std::size_t)rate;
        Stereo audio = Stereo::both(tqfx::noise(6 * second, 11, 0.5f));
        looptest::CountedRun counted;
        std::vector<Action> actions = {
            {second / 4, [&] { fx->prepare(); }},
            {second / 2, [&] { fx->setParameter(1, 0.2f); }},
            {second * 3 / 4,
             [&] {
                 fx->setAttribute(0, 1);
                 fx->setParameter(0, 0.3f);
             }},
            {second, [&] { fx->prepare(); }},
            {second + 1000, counted.uncounted([&] { r.setTempo(170.0); })},
            {2 * second, [&] { fx->setParameter(1, 0.9f); }},
            {2 * second + 500, [&] { fx->prepare(); }},
            {3 * second, counted.uncounted([&] { r.setTempo(55.0); })},
            {3 * second + 10,
             [&] {
                 fx->setParameter(0, 1.0f);
                 fx->setParameter(2, 1.0f);
             }},
            {4 * second, counted.uncounted([&] { r.setTempo(200.0); })},
            {4 * second + 333, [&] { fx->prepare(); }},
            {5 * second, [&] { fx->setParameter(1, 0.0f); }},
        };
        const long made = counted.run(r, *fx, audio, actions, blocks(*fx));
        looptest::expectSteady(made, audio, second / 2, std::to_string(rate));
    }
}
