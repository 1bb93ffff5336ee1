// Delay16, measured on its output through the effect harness (44.1 kHz, 120 BPM: 22050 samples
// per beat, control interval 200).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQDelay16.h"
#include "foundation/TQAligned.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

std::unique_ptr<FxDriver> delay16(float left, float right, float feedback, double tempo = 120.0) {
    auto d = std::make_unique<FxDriver>(44100.0f, tempo, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQDelay16", error)) << error;
    d->setParameter(0, left);
    d->setParameter(1, right);
    d->setParameter(2, feedback);
    return d;
}

TQDelay16& of(FxDriver& d) { return *static_cast<TQDelay16*>(d.effect()); }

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

constexpr std::size_t kAt = 1000;  // after the times' first ramp from 0

}  // namespace

TEST(TQDelay16, ValuesPickSixteenQuarterBeats) {
    // (k + 1) / 4 beats with k = (int)(value x 15 + 0.5). The line input passes the soft clip:
    // 0.1 enters as 0.1 x (1 - 0.025) = 0.0975.
    const struct {
        float left, right;
        double leftTime, rightTime;
    } cases[] = {
        {0.0f, 1.0f, 5512.5, 88200.0}, {1.0f, 0.0f, 88200.0, 5512.5}, {0.5f, 0.2f, 49612.5, 22050.0},  // k = 8 and 3
    };
    for (const auto& c : cases) {
        auto d = delay16(c.left, c.right, 0.0f);
        d->setDryWet(1.0f);
        Stereo audio = Stereo::both(tqfx::impulse(kAt + 89000, kAt, 0.1f));
        ASSERT_TRUE(d->render(audio));
        EXPECT_EQ(of(*d).lineLength, 88204u);  // four beats and 4 samples
        for (const auto& [out, time] : {std::pair{&audio.left, c.leftTime}, std::pair{&audio.right, c.rightTime}}) {
            EXPECT_EQ((*out)[kAt], 0.0f);
            const auto echoes = tqfx::arrivals(*out, 0.02f);
            ASSERT_EQ(echoes.size(), 1u) << c.left << " " << c.right;
            double sum = 0.0;
            EXPECT_NEAR(centroid(*out, echoes[0], &sum) - (double)kAt, time, 1e-3) << c.left << " " << c.right;
            EXPECT_NEAR(sum, 0.0975, 1e-6);
        }
    }
}

TEST(TQDelay16, DryWetZeroAsConstructedPassesTheInputWhileTheLinesRun) {
    // No dry/wet call until 3000: the output is the input, bit for bit; the lines record all the
    // while, so the echo of an impulse at 1000 comes out once the amount is 1.
    auto d = delay16(0.0f, 0.0f, 0.5f);
    d->setDryWet(1.0f, 3000);
    std::vector<float> in(9000, 0.0f);
    const auto noise = tqfx::noise(1500, 11, 0.3f);
    std::copy(noise.begin(), noise.end(), in.begin() + 1500);
    in[1000] = 0.5f;
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_EQ(audio.left[i], in[i]) << i;
    double sum = 0.0;
    EXPECT_NEAR(centroid(audio.left, 6512, &sum), 1000.0 + 5512.5, 1e-3);
    EXPECT_NEAR(sum, 0.4375, 1e-6);  // 0.5 clipped
    EXPECT_GT(tqfx::rmsDb(std::span<const float>(audio.left).subspan(7100, 1300)), -20.0);
}

TEST(TQDelay16, FeedbackOfNinetyNinePercentStaysBounded) {
    // Feedback 0.99 on full-scale noise and on noise eight times hotter: the clip holds every
    // line input within -1..1 (beyond |x| = 2 it is held at 1, where the parabola would turn
    // back and run away).
    for (float amplitude : {1.0f, 8.0f}) {
        auto d = delay16(0.2f, 0.4f, 1.0f);
        d->setDryWet(1.0f);
        Stereo audio = Stereo::both(tqfx::noise(200000, 3, amplitude));
        ASSERT_TRUE(d->render(audio));
        float peak = 0.0f;
        for (std::size_t i = 400; i < audio.frames(); ++i)
            peak = std::max({peak, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
        EXPECT_LE(peak, 1.0f) << amplitude;
        EXPECT_GT(peak, 0.5f) << amplitude;
        EXPECT_TRUE(tqfx::checkFinite(audio.left).ok()) << amplitude;
    }
}

TEST(TQDelay16, ATempoChangeThatShortensTheLineSnapsLongTimesToTheirTargets) {
    // Four beats on the left (88200), a quarter beat on the right (5512.5); 150 BPM at 4000: the
    // line becomes 70564 samples. The left time is beyond it and lands on 70560 at once; the right
    // one ramps toward 4410 over the next interval.
    auto d = delay16(1.0f, 0.0f, 0.0f);
    d->setDryWet(1.0f);
    d->setTempo(150.0, 4000);
    ASSERT_TRUE(d->prepare());
    std::vector<float> l = tqfx::noise(4001, 2, 0.5f), r = l;
    d->process(l.data(), r.data(), 4000);
    EXPECT_EQ(of(*d).current[TQDelay16::kTimeLeft], 88200.0f);
    d->process(l.data() + 4000, r.data() + 4000, 1);
    TQDelay16& fx = of(*d);
    EXPECT_EQ(fx.lineLength, 70564u);
    EXPECT_LT(fx.writeIndex, 70564u);
    EXPECT_EQ(fx.current[TQDelay16::kTimeLeft], 70560.0f);
    EXPECT_EQ(fx.step[TQDelay16::kTimeLeft], 0.0f);
    EXPECT_NEAR(fx.current[TQDelay16::kTimeRight], 5512.5f - (5512.5f - 4410.0f) / 200.0f, 1e-3f);

    // And the echo follows the new bar: a quarter beat is 4410 samples (the single-precision ramp
    // lands within a few hundredths of it).
    Stereo audio = Stereo::both(tqfx::impulse(12000, 6000, 0.1f));
    d->process(audio.left.data(), audio.right.data(), audio.frames());
    EXPECT_NEAR(centroid(audio.right, 6000 + 4410) - 6000.0, 4410.0, 0.05);
}

TEST(TQDelay16, WithoutRampVectorsTheBlockCallsLeaveTheAudioUntouched) {
    // As after a failed allocation of the vectors: state 1 once the effect looks at itself again.
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQDelay16", error)) << error;
    TQDelay16& fx = of(d);
    TQDeAlocAligned(fx.current);
    TQDeAlocAligned(fx.step);
    fx.current = fx.step = nullptr;
    d.setDryWet(1.0f);
    d.setTempo(100.0, 0);
    const auto in = tqfx::noise(1000, 4, 0.5f);
    Stereo audio = Stereo::both(in);
    d.render(audio);
    EXPECT_EQ(fx.state, 1);
    EXPECT_EQ(audio.left, in);
    EXPECT_EQ(audio.right, in);
}
