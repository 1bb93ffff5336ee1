// The reversers, measured on their output (44.1 kHz, 120 BPM: a ring of 88200). Size 7/15 picks
// "1/16" (5512 samples). Most cases start the effect once and stop it before the trigger that is
// measured, so that the dry/wet amount (which moves only while active) has reached 1.0.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LoopRunner.h"
#include "Platform/notify/Notify.h"
#include "effects/TQReverserX.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using looptest::Action;
using looptest::LoopRunner;
using tqfx::Stereo;

namespace {

constexpr float kSixteenth = 7.0f / 15;  // 5512
constexpr std::size_t kL = 5512;
constexpr std::size_t T = 100000;  // the measured trigger

struct Knobs {
    float size = kSixteenth;
    float xfade = 0.0f;
    float dec = 1.0f;
    float drywet = 1.0f;
};

std::unique_ptr<TQReverserX> reverser(bool second, LoopRunner& r, const Knobs& k) {
    std::unique_ptr<TQReverserX> fx;
    if (second)
        fx = std::make_unique<TQReverserX2>(0, r.context(), nullptr);
    else
        fx = std::make_unique<TQReverserX>(0, r.context(), nullptr);
    fx->setParameter(0, k.size);
    fx->setParameter(1, k.xfade);
    fx->setParameter(2, k.dec);
    fx->setdrywet(k.drywet);
    return fx;
}

Action trig(TQReverserX& fx, std::size_t at, float value) {
    return {at, [&fx, value] { fx.setParameter(3, value); }};
}

// A start and stop long before T, then the trigger at T.
std::vector<Action> warmedTrigger(TQReverserX& fx) {
    return {trig(fx, 20000, 1.0f), trig(fx, 21000, 0.0f), trig(fx, T, 1.0f)};
}

}  // namespace

TEST(TQReverser, EachSegmentPlaysThePreviousSegmentLengthBackwards) {
    // Frame i of segment m plays the input 2 + i frames before the segment's start (XFade 0,
    // dec 1.0: at full level). TQReverserX2 is silent for its first segment.
    for (bool second : {false, true}) {
        LoopRunner r;
        auto fx = reverser(second, r, Knobs{});
        const std::vector<float> in = tqfx::noise(T + 7 * kL, 21, 0.5f);
        Stereo audio = Stereo::both(in);
        r.run(*fx, audio, warmedTrigger(*fx));
        for (std::size_t m = 0; m < 6; ++m) {
            const std::size_t start = T + m * kL;
            for (std::size_t i = 0; i < kL; ++i) {
                const float expected = second && m == 0 ? 0.0f : in[start - 2 - i];
                ASSERT_EQ(audio.left[start + i], expected) << second << " segment " << m << " frame " << i;
            }
        }
    }
}

TEST(TQReverser, XFadeShapesEachSegmentAsATrapezoid) {
    // On a DC of 1.0 the output is the envelope: ramps of XFade x L / 2 at each end, rising from
    // 0 and falling towards 0. XFade 0 (with dec 1.0) is exactly 1.0 on every frame.
    for (float x : {0.0f, 0.5f, 1.0f}) {
        LoopRunner r;
        Knobs k;
        k.xfade = x;
        auto fx = reverser(false, r, k);
        Stereo audio = Stereo::both(std::vector<float>(T + 5 * kL, 1.0f));
        r.run(*fx, audio, warmedTrigger(*fx));
        const double fade = x * (double)kL;
        for (std::size_t m = 0; m < 4; ++m) {
            for (std::size_t c = 0; c < kL; ++c) {
                const float out = audio.left[T + m * kL + c];
                if (x == 0.0f) {
                    ASSERT_EQ(out, 1.0f) << m << " " << c;
                    continue;
                }
                double e = 1.0;
                if ((double)c < fade / 2)
                    e = c / (fade / 2);
                else if ((double)c > kL - fade / 2)
                    e = 1.0 - (c - (kL - fade / 2)) / (fade / 2);
                ASSERT_NEAR(out, e, 2e-3) << x << " segment " << m << " frame " << c;
            }
        }
    }
}

TEST(TQReverser, SizeChangeTakesEffectAtTheSegmentEndWithTheBlocksEnvelope) {
    // Segments of 459 with XFade 1.0; Size moves to "1/4" (22050) during the second segment. At
    // its end, mid-block, the read re-anchors at the live input, and the rest of that block keeps
    // the block's starting envelope (rising by 2 / 459 per frame); the next block rises by
    // 2 / 22050. Left: noise; right: a DC of 1.0, which traces the envelope.
    constexpr std::size_t E = T + 918;  // the first frame after the second segment
    LoopRunner r;
    Knobs k;
    k.size = 0.0f;
    k.xfade = 1.0f;
    auto fx = reverser(false, r, k);
    const std::vector<float> in = tqfx::noise(T + 30000, 22, 0.5f);
    Stereo audio(in, std::vector<float>(in.size(), 1.0f));
    std::vector<Action> actions = warmedTrigger(*fx);
    actions.push_back({T + 800, [&] { fx->setParameter(0, 11.0f / 15); }});
    r.run(*fx, audio, actions);
    for (std::size_t c = 0; c < 11000; ++c) {
        const double slope = c < 82 ? 2.0 / 459 : 2.0 / 22050;
        ASSERT_NEAR(audio.right[E + c], c * slope, 1e-5) << c;
        ASSERT_NEAR(audio.left[E + c], in[E - 2 - c] * audio.right[E + c], 1e-6) << c;
    }
}

TEST(TQReverser, TrigRetriggersStopsAndRestartsTheDecay) {
    // dec 0: the decay gain falls from 1.0 to 0 in 45 ms (1984.5 frames). TQReverserX restarts
    // it at the first segment end after trig moves to another non-zero value; the same value
    // again does nothing; 0 stops at once. TQReverserX2 restarts it at every segment end.
    const double step = -0.00066666666 / (0.03 * 44.1);
    constexpr std::size_t R1 = T + 3000, R2 = T + 9000, S = T + 14000;
    for (bool second : {false, true}) {
        LoopRunner r;
        Knobs k;
        k.dec = 0.0f;
        auto fx = reverser(second, r, k);
        const std::vector<float> in(T + 4 * kL, 1.0f);
        Stereo audio = Stereo::both(in);
        std::vector<Action> actions = warmedTrigger(*fx);
        actions.push_back(trig(*fx, R1, 0.5f));
        actions.push_back(trig(*fx, R2, 0.5f));
        actions.push_back(trig(*fx, S, 0.0f));
        r.run(*fx, audio, actions);
        for (std::size_t c = 0; c < 2100; ++c) {
            const double fromStart = std::max(0.0, 1.0 + c * step);
            const double fromEnd = std::max(0.0, 1.0 + (c + 1) * step);
            ASSERT_NEAR(audio.left[T + c], second ? 0.0 : fromStart, 2e-4) << second << " " << c;
            ASSERT_NEAR(audio.left[T + kL + c], fromEnd, 2e-4) << second << " " << c;
            ASSERT_NEAR(audio.left[T + 2 * kL + c], second ? fromEnd : 0.0, 2e-4) << second << " " << c;
        }
        for (std::size_t i = S; i < audio.frames(); ++i)
            ASSERT_EQ(audio.left[i], in[i]) << second << " " << i;
    }
}

TEST(TQReverser, SegmentsAreAtMostTheRing) {
    // At 251 BPM the ring holds 4 x 10541 = 42164 samples, while "bar" asks for 42167: segments
    // of the ring's length, each starting from silence under XFade 1.0.
    constexpr std::size_t N = 42164;
    LoopRunner r(44100.0f, 251.0);
    Knobs k;
    k.size = 1.0f;
    k.xfade = 1.0f;
    auto fx = reverser(false, r, k);
    Stereo audio = Stereo::both(std::vector<float>(T + 3 * N + 10, 1.0f));
    r.run(*fx, audio, warmedTrigger(*fx));
    std::vector<std::size_t> silent;
    for (std::size_t i = T; i < audio.frames(); ++i)
        if (audio.left[i] == 0.0f)
            silent.push_back(i);
    EXPECT_EQ(silent, (std::vector<std::size_t>{T, T + N, T + 2 * N, T + 3 * N}));
}

TEST(TQReverser, ConstructedWithTheShortestSizeAndTriggeredOnlyByTrig) {
    // The constructor applies only the stored Size (0): segments of "1/128T", 459 samples.
    // prepare() answers 1 and starts nothing.
    LoopRunner r;
    TQReverserX fx(0, r.context(), nullptr);
    fx.setParameter(1, 1.0f);
    fx.setParameter(2, 1.0f);
    fx.setdrywet(1.0f);
    EXPECT_EQ(fx.prepare(), 1);
    Stereo audio = Stereo::both(std::vector<float>(T + 2000, 1.0f));
    r.run(fx, audio, {trig(fx, 20000, 1.0f), trig(fx, 21000, 0.0f), trig(fx, T, 1.0f)});
    for (std::size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(audio.left[i], 1.0f) << i;
    std::vector<std::size_t> silent;
    for (std::size_t i = T; i < audio.frames(); ++i)
        if (audio.left[i] == 0.0f)
            silent.push_back(i);
    EXPECT_EQ(silent, (std::vector<std::size_t>{T, T + 459, T + 918, T + 1377, T + 1836}));
}

TEST(TQReverser, TextsMenusAndUnknownParameters) {
    LoopRunner r;
    for (bool second : {false, true}) {
        auto fx = reverser(second, r, Knobs{});
        EXPECT_STREQ(fx->name, "Reverser");
        const char* names[] = {"Size", "XFade", "dec", "trig"};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_STREQ(fx->getParameterName(i), names[i]);
            EXPECT_FALSE(fx->getBipolarDisplay(i));
        }
        const struct {
            unsigned index;
            float value;
            const char* text;
        } cases[] = {
            {0, kSixteenth, "1/16"}, {0, 0.0f, "1/128T"},    {1, 0.5f, "50.00 %"},   {1, 1.0f, "100.00 %"},
            {1, 0.0f, "0.00 %"},     {2, 0.5f, "untouched"}, {3, 1.0f, "untouched"},
        };
        for (const auto& c : cases) {
            char out[32] = "untouched";
            fx->getParameterValueString(c.index, c.value, out, sizeof out);
            EXPECT_STREQ(out, c.text) << c.index << " " << c.value;
        }
        std::vector<std::string> menu;
        fx->fillParamMenu(0, menu);
        ASSERT_EQ(menu.size(), 16u);
        EXPECT_EQ(menu.back(), "bar");

        platform::notify::Recorder notices;
        platform::notify::setBackend(&notices);
        fx->setParameter(4, 0.25f);  // past the table: a notice, nothing stored
        platform::notify::setBackend(nullptr);
        const auto calls = notices.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, "unknown parameter called in TQReverserX");
    }
}

TEST(TQReverser, StayFiniteAndAllocateNothingWhileReversing) {
    for (bool second : {false, true}) {
        for (float rate : looptest::stressRates) {
            LoopRunner r(rate);
            Knobs k;
            k.size = 1.0f;
            k.xfade = 0.3f;
            k.dec = 0.4f;
            k.drywet = 0.7f;
            auto fx = reverser(second, r, k);
            const std::size_t sec = (std::size_t)rate;
            Stereo audio = Stereo::both(tqfx::noise(5 * sec, 14, 0.5f));
            looptest::CountedRun counted;
            std::vector<Action> actions = {
                trig(*fx, sec / 4, 1.0f),
                {sec / 2,
                 [&] {
                     fx->setParameter(0, 0.3f);
                     fx->setParameter(1, 1.0f);
                 }},
                trig(*fx, sec * 3 / 4, 0.6f),
                {sec, counted.uncounted([&] { r.setTempo(170.0); })},
                {sec + 1000,
                 [&] {
                     fx->setParameter(0, 1.0f);
                     fx->setParameter(2, 0.0f);
                 }},
                {2 * sec, counted.uncounted([&] { r.setTempo(45.0); })},
                trig(*fx, 2 * sec + 400, 0.0f),
                {2 * sec + 500,
                 [&] {
                     fx->setParameter(2, 1.0f);
                     fx->setParameter(1, 0.0f);
                 }},
                trig(*fx, 2 * sec + 800, 1.0f),
                {3 * sec, counted.uncounted([&] { r.setTempo(251.0); })},
                {4 * sec, counted.uncounted([&] { r.setTempo(90.0); })},
                {4 * sec + 20, [&] { fx->setParameter(0, 0.0f); }},
            };
            const long made = counted.run(r, *fx, audio, actions);
            looptest::expectSteady(made, audio, sec / 2, std::to_string(second) + " " + std::to_string(rate));
        }
    }
}
