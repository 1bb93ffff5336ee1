// The comb filter, driven directly: a clock every 32 samples, as after construction.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "effects/TQCombFilterKez.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

namespace {

constexpr int kInterval = 32;

// 44.1 kHz with a 32-sample clock, tuned, every ramp on its target.
void tune(TQCombFilterKez& comb, float hz, float feedback) {
    comb.setSampleRate(44100.0f, (float)kInterval);
    comb.setParameter(0, hz);
    comb.setParameter(1, feedback);
    comb.reset();
}

// Runs the signal through both channels; the left output is returned.
std::vector<float> run(TQCombFilterKez& comb, std::vector<float> in) {
    std::vector<float> right = in;
    for (std::size_t at = 0; at < in.size(); at += kInterval) {
        const int n = (int)std::min<std::size_t>(kInterval, in.size() - at);
        comb.clock();
        comb.blockprocess(in.data() + at, right.data() + at, n);
    }
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(in[i], right[i]) << "the channels differ at " << i;
    return in;
}

// The echo's position with its fraction: the centroid of the samples around `near`.
double centroid(const std::vector<float>& x, std::size_t near) {
    double sum = 0.0, weighted = 0.0;
    for (std::size_t i = near - 6; i <= near + 6; ++i) {
        sum += x[i];
        weighted += x[i] * (double)i;
    }
    return weighted / sum;
}

}  // namespace

TEST(TQCombFilterKez, FourHundredFortyOneHertzRepeatsEveryHundredSamplesWithAlternatingSign) {
    // Feedback 0 gives a target of -0 (exp(-2 pi / 0.00001) lies below the cut); feedback 1 gives
    // -exp(-2 pi / 1000) = -0.99373651. The impulse stays below the limiter's knee.
    const struct {
        float feedback;
        float gain;
        std::vector<std::size_t> echoes;
    } cases[] = {
        {0.0f, 0.0f, {100}},
        {1.0f, -0.99373651f, {100, 200, 300, 400, 500}},
    };
    for (const auto& c : cases) {
        TQCombFilterKez comb;
        tune(comb, 441.0f, c.feedback);
        const auto out = run(comb, tqfx::impulse(560, 0, 0.4f));
        EXPECT_EQ(tqfx::arrivals(out, 0.1f), c.echoes) << c.feedback;
        EXPECT_NEAR(out[0], 0.0f, 1e-9f);  // no dry part
        EXPECT_NEAR(out[100], 0.4f, 1e-6f);
        float expected = 0.4f;
        for (std::size_t k = 2; k <= 5; ++k) {
            expected *= c.gain;
            EXPECT_NEAR(out[100 * k], expected, 1e-5f) << c.feedback << " " << k;
        }
    }
}

TEST(TQCombFilterKez, FeedbackPassesTheDelayedSampleThroughTheSoftKneeLimiter) {
    // The echo leaves unlimited; the next one carries gain x limit(echo). Limit values computed
    // independently: the knee at 0.501187, slope 0.2512 beyond 0.997626 above it.
    const struct {
        float amplitude;
        float limited;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.2512f}, {-2.0f, -1.2512f}, {0.8f, 0.7664906f}};
    for (const auto& c : cases) {
        TQCombFilterKez comb;
        tune(comb, 441.0f, 1.0f);
        const auto out = run(comb, tqfx::impulse(300, 0, c.amplitude));
        EXPECT_NEAR(out[100], c.amplitude, 1e-6f);
        EXPECT_NEAR(out[200] / -0.99373651f, c.limited, 1e-4f) << c.amplitude;
    }
}

TEST(TQCombFilterKez, FrequencyChangesGlideOverTwentyTwoMilliseconds) {
    // 441 Hz to 882 Hz (100 to 50 samples) at the tick at 320: 30.31875 ticks of 32 samples,
    // so the delay lands on 50 by the 31st tick (sample 320 + 31 x 32 = 1312).
    TQCombFilterKez comb;
    tune(comb, 441.0f, 0.0f);
    std::vector<float> in(4000, 0.0f);
    for (std::size_t at : {100u, 800u, 1150u, 1400u, 3000u})
        in[at] = 0.5f;
    std::vector<float> right = in;
    for (std::size_t at = 0; at < in.size(); at += kInterval) {
        if (at == 320)
            comb.setParameter(0, 882.0f);
        comb.clock();
        comb.blockprocess(in.data() + at, right.data() + at, kInterval);
    }
    const auto& out = in;
    // Each impulse's echo: its delay (centroid minus the impulse) and its level (a moving delay
    // scales it by the rate at which the read position moves: 1 / 1.05 here).
    auto echoAfter = [&](std::size_t at) {
        const auto found = tqfx::arrivals(std::span<const float>(out).subspan(at + 1, 150), 0.1f);
        EXPECT_EQ(found.size(), 1u) << at;
        const std::size_t near = at + 1 + (found.empty() ? 0 : found[0]);
        double sum = 0.0;
        for (std::size_t i = near - 6; i <= near + 6; ++i)
            sum += out[i];
        EXPECT_NEAR(sum, 0.5, 0.03) << at;
        return centroid(out, near) - (double)at;
    };
    EXPECT_NEAR(echoAfter(100), 100.0, 1e-3);
    const double mid = echoAfter(800);  // about halfway
    EXPECT_GT(mid, 60.0);
    EXPECT_LT(mid, 78.0);
    const double late = echoAfter(1150);  // tick 27 of 31
    EXPECT_GT(late, 50.5);
    EXPECT_LT(late, mid);
    EXPECT_NEAR(echoAfter(1400), 50.0, 1e-3);
    EXPECT_NEAR(echoAfter(3000), 50.0, 1e-3);
}

TEST(TQCombFilterKez, LongPeriodsGrowTheLinesAndLowFrequenciesAreIgnored) {
    // 1.3 Hz at 44.1 kHz: 33923.078 samples, beyond the 23520 of a new comb. The echo keeps its
    // fraction and nothing leaks out right after the input.
    TQCombFilterKez comb;
    tune(comb, 1.3f, 0.0f);
    EXPECT_GE(comb.lineLength, 33924u);
    const auto out = run(comb, tqfx::impulse(34000, 10, 0.5f));
    EXPECT_EQ(tqfx::arrivals(out, 0.01f).size(), 1u);
    EXPECT_NEAR(centroid(out, 33933) - 10.0, 33923.078, 1e-2);
    for (std::size_t i = 0; i < 33000; ++i)
        ASSERT_NEAR(out[i], 0.0f, 1e-8f) << i;

    // Below 1 Hz (and not a number) the frequency stays.
    TQCombFilterKez other;
    tune(other, 441.0f, 0.0f);
    for (float hz : {0.5f, 0.0f, -20.0f, NAN})
        other.setParameter(0, hz);
    EXPECT_EQ(tqfx::arrivals(run(other, tqfx::impulse(300, 0, 0.5f)), 0.1f), std::vector<std::size_t>{100});
}

TEST(TQCombFilterKez, ResetStartsWritingAtThirtyThreeMilliseconds) {
    const struct {
        float rate;
        uint32_t index;
    } cases[] = {{44100.0f, 1471}, {48000.0f, 1601}, {96000.0f, 3202}};
    // A new comb is set up for a 32-sample clock at 44.1 kHz.
    const TQCombFilterKez fresh;
    EXPECT_EQ(fresh.glideLength, 30.31875f);
    EXPECT_EQ(fresh.rampFactor, 0.03125f);
    for (const auto& c : cases) {
        TQCombFilterKez comb;
        comb.setSampleRate(c.rate, 32.0f);
        EXPECT_NEAR(comb.glideLength, c.rate * 0.022f / 32.0f, 1e-3f);
        comb.reset();
        EXPECT_EQ(comb.writeIndex, c.index) << c.rate;
    }
}
