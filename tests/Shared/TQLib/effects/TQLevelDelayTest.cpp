// The level delay, measured on its output through the effect harness (44.1 kHz, 120 BPM: 22050
// samples per beat, control interval 200).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQLevelDelay.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    float time = 4.0f / 15;  // divisor 1: one beat
    float diff = 0.0f;
    float feedback = 0.0f;
    float width = 0.0f;
    float dry = 0.0f;
    float wet = 1.0f;
};

std::unique_ptr<FxDriver> level(const Settings& s) {
    auto d = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQLevelDelay", error)) << error;
    d->setParameter(0, s.time);
    d->setParameter(1, s.diff);
    d->setParameter(2, s.feedback);
    d->setParameter(3, s.width);
    d->setParameter(4, s.dry);
    d->setDryWet(s.wet);
    return d;
}

double centroid(const std::vector<float>& x, std::size_t near, double* sum = nullptr) {
    double total = 0.0, weighted = 0.0;
    for (std::size_t i = near - 4; i <= near + 4; ++i) {
        total += x[i];
        weighted += x[i] * (double)i;
    }
    if (sum)
        *sum = total;
    return weighted / total;
}

float peakOf(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

double hz(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return tqfx::zeroCrossingHz(std::span<const float>(x).subspan(from, to - from), 44100.0);
}

constexpr std::size_t kAt = 4000;  // after the glide from the default time

}  // namespace

TEST(TQLevelDelay, TheRightLineRunsLongerByAWidthOffsetThatShrinksWithTheTime) {
    // Offset = width x 64 x (1 - 0.9 x time value): 64 samples at time 0 (four beats), 6.4 at
    // time 1 (22050 / 42.666668 = 516.796875). The impulse enters clipped: 0.1 -> 0.0975.
    const struct {
        float time, width;
        double left, right;
    } cases[] = {
        {0.0f, 1.0f, 88200.0, 88264.0},
        {1.0f, 1.0f, 516.796875, 523.196899},
        {1.0f, 0.5f, 516.796875, 519.996887},
        {0.4f, 0.0f, 11025.0, 11025.0},
    };
    for (const auto& c : cases) {
        Settings s;
        s.time = c.time;
        s.width = c.width;
        auto d = level(s);
        Stereo audio = Stereo::both(tqfx::impulse(kAt + 88400, kAt, 0.1f));
        ASSERT_TRUE(d->render(audio));
        for (const auto& [out, time] : {std::pair{&audio.left, c.left}, std::pair{&audio.right, c.right}}) {
            const auto echoes = tqfx::arrivals(*out, 0.02f);
            ASSERT_EQ(echoes.size(), 1u) << c.time << " " << c.width;
            double sum = 0.0;
            // The single-precision ramps land within a few thousandths of a sample.
            EXPECT_NEAR(centroid(*out, echoes[0], &sum) - (double)kAt, time, 5e-3) << c.time << " " << c.width;
            EXPECT_NEAR(sum, 0.0975, 1e-6) << c.time << " " << c.width;
        }
    }
}

TEST(TQLevelDelay, CrossFeedPassesALeftImpulseBetweenTheLines) {
    // Half a beat (11025) on both lines, a left-only impulse of 1 (entering as 0.75). The feeds
    // take the delayed sample of the sample before, so each pass through a feed adds one sample.
    const struct {
        float feedback, diff;
        std::vector<std::size_t> left, right;
    } cases[] = {
        // Feedback 0.79 only: the left line repeats itself; the right one stays silent.
        {1.0f, 0.0f, {11025, 22051, 33077, 44103}, {}},
        // Cross-feed 0.19 only: left, right, left, right.
        {0.0f, 1.0f, {11025, 33076}, {22051, 44102}},
    };
    for (const auto& c : cases) {
        Settings s;
        s.time = 0.4f;
        s.feedback = c.feedback;
        s.diff = c.diff;
        auto d = level(s);
        Stereo audio(tqfx::impulse(kAt + 46000, kAt), std::vector<float>(kAt + 46000, 0.0f));
        ASSERT_TRUE(d->render(audio));
        auto shifted = [](std::vector<std::size_t> v) {
            for (auto& i : v)
                i += kAt;
            return v;
        };
        EXPECT_EQ(tqfx::arrivals(audio.left, 0.003f), shifted(c.left)) << c.feedback;
        EXPECT_EQ(tqfx::arrivals(audio.right, 0.003f), shifted(c.right)) << c.feedback;
    }
    // The first cross-fed echo: 0.19 x 0.75, clipped.
    Settings s;
    s.time = 0.4f;
    s.diff = 1.0f;
    auto d = level(s);
    Stereo audio(tqfx::impulse(kAt + 23000, kAt), std::vector<float>(kAt + 23000, 0.0f));
    ASSERT_TRUE(d->render(audio));
    const float x = 0.19f * 0.75f;
    EXPECT_NEAR(audio.right[kAt + 22051], x * (1.0f - 0.25f * x), 1e-6f);
}

TEST(TQLevelDelay, ATempoChangeKeepsTheAudioAndGlidesTheTimes) {
    // One beat, a 1 kHz sine; 115 BPM at 40000: the time grows from 22050 to 23008.7 over
    // 7.056 ticks of 32 ms, lowering the pitch by 958.7 / 7.056 / 200 meanwhile; the stored
    // sine goes on sounding (the lines keep their audio).
    auto d = level(Settings{});
    d->setTempo(115.0, 40000);
    Stereo audio = Stereo::both(tqfx::sine(44000, 44100.0, 1000.0, 0.1f));
    ASSERT_TRUE(d->render(audio));
    const double rate = (23008.695 - 22050.0) / 7.056 / 200.0;
    for (const auto* out : {&audio.left, &audio.right}) {
        EXPECT_NEAR(hz(*out, 30000, 39900), 1000.0, 1.0);
        EXPECT_NEAR(hz(*out, 40050, 41350), 1000.0 * (1.0 - rate), 10.0);
        EXPECT_NEAR(hz(*out, 41700, 43900), 1000.0, 1.0);
        EXPECT_NEAR(tqfx::rmsDb(std::span<const float>(*out).subspan(41700, 2200)),
                    20 * std::log10(0.1 / std::sqrt(2.0)), 0.5);
    }
}

TEST(TQLevelDelay, TheOffStateClearsOnePositionPerSample) {
    // Noise into the lines (88265 samples, filled once over) until 100000, then wet 0 and dry 1
    // (off from 100200: line position 11935 on), then wet 1 and dry 0 again on silence. Read one
    // beat back, the positions cleared by then are silent; the ones before still hold the noise.
    const struct {
        std::size_t off;
        std::size_t noiseUntil;  // after the wet returns: reads of positions not yet cleared
    } cases[] = {{30000, 0}, {10000, 11500}};
    constexpr std::size_t kStart = 100000;
    for (const auto& c : cases) {
        auto d = level(Settings{});
        d->setDryWet(0.0f, kStart);
        d->setParameter(4, 1.0f, kStart);
        const std::size_t back = kStart + c.off;
        d->setDryWet(1.0f, back);
        d->setParameter(4, 0.0f, back);
        std::vector<float> in = tqfx::noise(kStart, 6, 0.5f);
        in.resize(back + 22050, 0.0f);
        Stereo audio = Stereo::both(in);
        ASSERT_TRUE(d->render(audio));
        EXPECT_EQ(peakOf(audio.left, kStart + 400, back), 0.0f);  // the input passes: silence here
        if (c.noiseUntil) {
            EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).subspan(back + 400, c.noiseUntil - 400)), -20.0);
        }
        EXPECT_LT(peakOf(audio.left, back + std::max<std::size_t>(c.noiseUntil + 1000, 400), back + 22050), 1e-6f)
            << c.off;
    }
}

TEST(TQLevelDelay, HotInputWithFullFeedbackAndCrossFeedStaysBounded) {
    // Feedback 0.79 and cross-feed 0.19: the clip holds each line input within -1..1, also for
    // input far beyond the clip's peak at 2.
    for (float amplitude : {1.0f, 8.0f}) {
        Settings s;
        s.feedback = 1.0f;
        s.diff = 1.0f;
        auto d = level(s);
        Stereo audio = Stereo::both(tqfx::noise(150000, 12, amplitude));
        ASSERT_TRUE(d->render(audio));
        const float peak = std::max(peakOf(audio.left, 400, audio.frames()), peakOf(audio.right, 400, audio.frames()));
        EXPECT_LE(peak, 1.0f) << amplitude;
        EXPECT_GT(peak, 0.5f) << amplitude;
    }
}

TEST(TQLevelDelay, NamesAsGiven) {
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQLevelDelay fx(0, info, nullptr);
    EXPECT_STREQ(fx.name, "Tavodelay");
    const char* names[] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(fx.getParameterName(i), names[i]);
    char text[16] = "";
    fx.getParameterValueString(2, 0.3f, text, sizeof text);
    EXPECT_STREQ(text, "todo");
}
