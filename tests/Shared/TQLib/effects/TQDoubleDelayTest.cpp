// The double delay, measured on its output through the effect harness (44.1 kHz, 120 BPM: 22050
// samples per beat, control interval 200).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQDoubleDelay.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

struct Settings {
    float timeLeft = 0.7697f;   // parameter 0: the right line
    float timeRight = 0.6498f;  // parameter 1: the left line
    float feedback = 0.0f;
    float width = 0.0f;
    float drywet = 1.0f;
    double tempo = 120.0;
};

std::unique_ptr<FxDriver> doubleDriver(const Settings& s) {
    auto d = std::make_unique<FxDriver>(44100.0f, s.tempo, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQDoubleDelay", error)) << error;
    d->setParameter(0, s.timeLeft);
    d->setParameter(1, s.timeRight);
    d->setParameter(3, s.feedback);
    d->setParameter(4, s.width);
    d->setDryWet(s.drywet);
    return d;
}

// Where an echo lies between two samples: the centroid of the samples around `near`.
double centroid(const std::vector<float>& x, std::size_t near) {
    double sum = 0.0, weighted = 0.0;
    for (std::size_t i = near - 4; i <= near + 4; ++i) {
        sum += x[i];
        weighted += x[i] * (double)i;
    }
    return weighted / sum;
}

double hz(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return tqfx::zeroCrossingHz(std::span<const float>(x).subspan(from, to - from), 44100.0);
}

constexpr std::size_t kAt = 4000;  // after the first glide from 0 and the fade-in

}  // namespace

TEST(TQDoubleDelay, TimeValuesPickSixteenDivisionsWithOneTheShortest) {
    // "Time_Left" times the right line; "Time_Right" plus Width x 32 samples the left line.
    // Times: 22050 / divisor in single precision (22050 / 42.666668 = 516.796875).
    const struct {
        float timeLeft, timeRight, width;
        double right, left;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 516.796875, 516.796875},  // 3/128 beat
        {0.0f, 0.0f, 0.0f, 88200.0, 88200.0},        // four beats
        {0.0f, 0.0f, 1.0f, 88200.0, 88232.0},        // Width 1: 32 samples, left line only
        {0.0f, 0.0f, 0.5f, 88200.0, 88216.0},
        {8.0f / 15, 0.2f, 0.0f, 5512.5, 33074.984},  // 1/4 beat; 3/2 beats (divisor 0.666667)
        {0.5f, 1.0f, 1.0f, 8268.749, 548.796875},    // 3/8 beat (divisor 2.666667); 3/128 + 32
    };
    for (const auto& c : cases) {
        Settings s;
        s.timeLeft = c.timeLeft;
        s.timeRight = c.timeRight;
        s.width = c.width;
        auto d = doubleDriver(s);
        Stereo audio = Stereo::both(tqfx::impulse(kAt + 90000, kAt));
        ASSERT_TRUE(d->render(audio));
        for (const auto& [out, expected] : {std::pair{&audio.left, c.left}, std::pair{&audio.right, c.right}}) {
            const auto echoes = tqfx::arrivals(*out, 0.2f);
            ASSERT_EQ(echoes.size(), 1u) << c.timeLeft << " " << c.timeRight << " " << c.width;
            EXPECT_NEAR(centroid(*out, echoes[0]) - (double)kAt, expected, 2e-3);
            double sum = 0.0;
            for (std::size_t i = echoes[0] - 4; i <= echoes[0] + 4; ++i)
                sum += (*out)[i];
            EXPECT_NEAR(sum, 0.9999, 1e-5);  // the mix of dry/wet 1
        }
    }
}

TEST(TQDoubleDelay, FeedbackRepeatsAtEightTenthsOfTheValue) {
    Settings s;
    s.timeLeft = s.timeRight = 8.0f / 15;  // 1/4 beat: 5512.5 samples
    s.feedback = 0.5f;                     // gain 0.4
    auto d = doubleDriver(s);
    Stereo audio = Stereo::both(tqfx::impulse(kAt + 20000, kAt));
    ASSERT_TRUE(d->render(audio));
    // The line takes the delayed sample of the sample before, so each pass adds one sample to
    // the time; each pass also spreads the echo over one more sample, keeping its sum.
    for (int k = 1; k <= 3; ++k) {
        const double time = 5512.5 * k + (k - 1);
        const std::size_t at = kAt + (std::size_t)time;
        double sum = 0.0;
        for (std::size_t i = at - 4; i <= at + 4; ++i)
            sum += audio.right[i];
        EXPECT_NEAR(sum, 0.9999 * std::pow(0.4, k - 1), 1e-5) << k;
        EXPECT_NEAR(centroid(audio.right, at) - (double)kAt, time, 1e-3) << k;
    }
}

TEST(TQDoubleDelay, TimeChangesGlideOverThirtyTwoMillisecondsThenOneInterval) {
    // A 1 kHz sine on the right line; the time falls from 3/8 beat (8268.75) to 3/16 beat
    // (4134.375) at 20000. The glide takes 7.056 ticks of 32 ms: seven whole steps of
    // 4134.375 / 7.056 samples per 200-sample interval, a last short one over the eighth interval
    // (20000 + 1400 to 20000 + 1600), then the pitch is the input's again.
    Settings s;
    s.timeLeft = 0.5f;
    auto d = doubleDriver(s);
    d->setParameter(0, 0.6f, 20000);
    Stereo audio = Stereo::both(tqfx::sine(30000, 44100.0, 1000.0, 0.5f));
    ASSERT_TRUE(d->render(audio));
    const double rate = 4134.375 / 7.056 / 200.0;  // samples of time lost per sample
    EXPECT_NEAR(hz(audio.right, 10000, 19900), 1000.0, 1.0);
    EXPECT_NEAR(hz(audio.right, 20050, 21350), 1000.0 * (1.0 + rate), 40.0);
    const double lastStep = hz(audio.right, 21420, 21580);
    EXPECT_GT(lastStep, 1050.0);
    EXPECT_LT(lastStep, 1300.0);
    EXPECT_NEAR(hz(audio.right, 21620, 29900), 1000.0, 1.0);
    // The left line kept its time.
    EXPECT_NEAR(hz(audio.left, 19000, 29900), 1000.0, 1.0);
}

TEST(TQDoubleDelay, DryWetZeroFadesTheLinesOutAndClearsThemWhileTheInputPasses) {
    // Ringing lines (feedback 0.8, one beat) long enough to fill the 250000-sample lines once
    // over, then dry/wet 0 from 300000 for 30000 samples (longer than the time), then dry/wet 1
    // on silence: the fade-in meets the positions just cleared, not the noise they held before.
    Settings s;
    s.timeLeft = s.timeRight = 4.0f / 15;  // divisor 1: one beat
    s.feedback = 1.0f;
    auto d = doubleDriver(s);
    d->setDryWet(0.0f, 300000);
    d->setDryWet(1.0f, 330000);
    std::vector<float> in = tqfx::noise(360000, 7, 0.5f);
    std::fill(in.begin() + 330000, in.end(), 0.0f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    // Fading out over the interval after 300000; the amount settles on 0 a few ticks later.
    for (std::size_t i = 301000; i < 330000; ++i) {
        ASSERT_EQ(audio.left[i], in[i]) << i;
        ASSERT_EQ(audio.right[i], in[i]) << i;
    }
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).subspan(290000, 10000)), -20.0);
    for (std::size_t i = 330000; i < 360000; ++i) {
        ASSERT_NEAR(audio.left[i], 0.0f, 1e-6f) << i;
        ASSERT_NEAR(audio.right[i], 0.0f, 1e-6f) << i;
    }

    // Dry/wet back on before the lines were cleared as far as the time reaches: the old ring
    // comes back.
    auto e = doubleDriver(s);
    e->setDryWet(0.0f, 40000);
    e->setDryWet(1.0f, 50000);
    std::vector<float> in2 = tqfx::noise(80000, 7, 0.5f);
    std::fill(in2.begin() + 40000, in2.end(), 0.0f);
    Stereo again = Stereo::both(in2);
    ASSERT_TRUE(e->render(again));
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(again.left).subspan(51000, 10000)), -20.0);
}

TEST(TQDoubleDelay, AFreshEffectFadesInTowardFortyEightPercent) {
    // No dry/wet call. A DC step at 400 meets lines that hold only silence there (the times still
    // glide up from 0 and read before 400 until 1778), so the output is 1 - 0.9999 x 0.48.
    auto d = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d->create("TQDoubleDelay", error)) << error;
    std::vector<float> in(1700, 1.0f);
    std::fill(in.begin(), in.begin() + 400, 0.0f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 400; i < 1700; ++i)
        ASSERT_NEAR(audio.left[i], 1.0f - 0.9999f * 0.48f, 2e-5f) << i;

    // Over the first interval the amount rises from 0: a DC input from 0 falls from 1 toward 0.52.
    auto f = std::make_unique<FxDriver>(44100.0f, 120.0, 200);
    ASSERT_TRUE(f->create("TQDoubleDelay", error)) << error;
    Stereo dc = Stereo::both(std::vector<float>(400, 1.0f));
    ASSERT_TRUE(f->render(dc));
    EXPECT_GT(dc.left[0], 0.99f);
    EXPECT_NEAR(dc.left[100], 1.0f - 0.9999f * 0.48f * 101 / 200, 0.01f);
    EXPECT_NEAR(dc.left[199], 0.52f, 0.02f);
}

TEST(TQDoubleDelay, TimesBeyondTheLineAreHeldTwoSamplesShortOfIt) {
    // At 40 BPM four beats are 264600 samples, beyond the 250000 of the line: held at 249998
    // (a time that wrapped around the line would echo after 14600 samples).
    Settings s;
    s.timeLeft = s.timeRight = 0.0f;
    s.tempo = 40.0;
    auto d = doubleDriver(s);
    Stereo audio = Stereo::both(tqfx::impulse(kAt + 251000, kAt));
    ASSERT_TRUE(d->render(audio));
    // The right line's single-precision ramp lands within a sample of it at this length; the
    // left line's ramp is a double.
    for (const auto& [out, tolerance] : {std::pair{&audio.right, 1.0}, std::pair{&audio.left, 1e-3}}) {
        const auto echoes = tqfx::arrivals(*out, 0.2f);
        ASSERT_EQ(echoes.size(), 1u);
        EXPECT_NEAR(centroid(*out, echoes[0]) - (double)kAt, 249998.0, tolerance);
    }
}

TEST(TQDoubleDelay, BlocksLongerThanTheIntervalKeepTheFadeWithinZeroAndOne) {
    // One block of 600 samples on a 200-sample interval: a fade would run to 3 (fading in) or to
    // -2 (fading out). An impulse at 500 is stored at full level fading in, at none fading out.
    const struct {
        bool fadeIn;
        float stored;
    } cases[] = {{true, 1.0f}, {false, 0.0f}};
    for (const auto& c : cases) {
        FxDriver d(44100.0f, 120.0, 200);
        std::string error;
        ASSERT_TRUE(d.create("TQDoubleDelay", error)) << error;
        auto& fx = *static_cast<TQDoubleDelay*>(d.effect());
        fx.setParameter(3, 0.0f);
        fx.setdrywet(1.0f);
        if (!c.fadeIn) {
            fx.bruteForceReset();  // the amount on 1 at once
            fx.setdrywet(0.0f);
        }
        std::vector<float> left = tqfx::impulse(600, 500), right = left;
        fx.clock();
        fx.blockprocess(left.data(), right.data(), 600);
        for (const TQArray<float>* line : {&fx.lineLeft, &fx.lineRight}) {
            float lowest = 0.0f, highest = 0.0f;
            for (std::size_t i = 0; i < line->size; ++i) {
                lowest = std::min(lowest, line->data[i]);
                highest = std::max(highest, line->data[i]);
            }
            EXPECT_GE(lowest, 0.0f) << c.fadeIn;
            EXPECT_NEAR(highest, c.stored, 1e-6f) << c.fadeIn;
        }
    }
}

TEST(TQDoubleDelay, TempoAndRateChangesMoveTheTimes) {
    // 3/8 beat on the right line: 8268.75 samples at 120 BPM, 11025 at 90 BPM, and 9000 at
    // 48 kHz and 120 BPM.
    const struct {
        double tempo;
        float rate;
        double time;
    } cases[] = {{90.0, 44100.0f, 11024.999}, {120.0, 48000.0f, 8999.999}};
    for (const auto& c : cases) {
        Settings s;
        s.timeLeft = 0.5f;
        auto d = doubleDriver(s);
        if (c.tempo != 120.0)
            d->setTempo(c.tempo, 2000);
        if (c.rate != 44100.0f)
            d->setSampleRate(c.rate, 2000);
        Stereo audio = Stereo::both(tqfx::impulse(20000, 6000));
        ASSERT_TRUE(d->render(audio));
        const auto echoes = tqfx::arrivals(audio.right, 0.2f);
        ASSERT_EQ(echoes.size(), 1u) << c.tempo << " " << c.rate;
        EXPECT_NEAR(centroid(audio.right, echoes[0]) - 6000.0, c.time, 2e-3) << c.tempo << " " << c.rate;
    }
}
