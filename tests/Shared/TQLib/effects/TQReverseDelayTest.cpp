// The reverse delay, measured on its output through the effect harness (44.1 kHz, 120 BPM:
// 22050 samples per beat). Parameter 0 at 0.5 is two beats: segments of L = 44100 samples,
// whose boundaries (the samples where the counter returns to 0) fall at 44099, 88199, 132299.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/notify/Notify.h"
#include "effects/TQReverseDelay.h"
#include "foundation/TQSystemInfo.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

std::unique_ptr<FxDriver> reverse(float value, float drywet = 1.0f, double tempo = 120.0) {
    auto d = std::make_unique<FxDriver>(44100.0f, tempo, 200);
    std::string error;
    EXPECT_TRUE(d->create("TQReverseDelay", error)) << error;
    d->setParameter(0, value);
    d->setDryWet(drywet);
    return d;
}

TQReverseDelay& of(FxDriver& d) { return *static_cast<TQReverseDelay*>(d.effect()); }

// Samples where |out - expected| exceeds the tolerance, over [from, to).
std::size_t mismatches(const std::vector<float>& out, std::size_t from, std::size_t to, const std::vector<float>& in,
                       std::size_t mirror, float tolerance) {
    std::size_t bad = 0;
    for (std::size_t n = from; n < to; ++n)
        if (std::fabs(out[n] - in[2 * mirror - n]) > tolerance)
            ++bad;
    return bad;
}

constexpr std::size_t kL = 44100;
constexpr std::size_t kBoundary[] = {44099, 88199, 132299};

}  // namespace

TEST(TQReverseDelay, EachSegmentPlaysThePreviousOneBackwards) {
    // Click trains (left every 1000 samples, right every 700): sample c of a segment that starts
    // at b is the input of b - c. The first few thousand samples of a segment carry the 24 Hz
    // crossfade and the last 32 the dip; the rest is the reversed input.
    auto d = reverse(0.5f);
    Stereo audio(tqfx::clickTrain(140000, 1000, 0.5f, 500), tqfx::clickTrain(140000, 700, -0.4f, 300));
    const Stereo in = audio;
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(of(*d).segmentWhole, 44100.0f);
    for (std::size_t b : {kBoundary[0], kBoundary[1]}) {
        EXPECT_EQ(mismatches(audio.left, b + 3000, b + kL - 40, in.left, b, 1e-3f), 0u) << b;
        EXPECT_EQ(mismatches(audio.right, b + 3000, b + kL - 40, in.right, b, 1e-3f), 0u) << b;
    }
    // The clicks really are there: the reversed train of the second segment.
    std::vector<std::size_t> expected;
    for (std::size_t t = 500; t < kBoundary[1]; t += 1000)
        if (t > kBoundary[1] - kL + 40 && t < kBoundary[1] - 3000)
            expected.push_back(2 * kBoundary[1] - t);
    std::sort(expected.begin(), expected.end());
    const std::span<const float> seg = std::span<const float>(audio.left).subspan(kBoundary[1] + 3000, kL - 3040);
    auto found = tqfx::arrivals(seg, 0.25f, 2);
    for (auto& i : found)
        i += kBoundary[1] + 3000;
    EXPECT_EQ(found, expected);
    // The first segment has nothing recorded to play.
    EXPECT_LT(tqfx::peakDb(std::span<const float>(audio.left).subspan(3000, 40000)), -60.0);
}

TEST(TQReverseDelay, TheLevelDipsToOneHalfOverTheThirtyTwoSamplesBeforeEachBoundary) {
    // A constant 0.5 reversed stays 0.5; the gain 1 - shape / 32 follows the triangle
    // 1, 2, ..., 16, ..., 1 over the samples b - 32 .. b - 2 and is back at 1 on b - 1; after the
    // boundary the new segment fades in from 0.
    auto d = reverse(0.5f);
    Stereo audio = Stereo::both(std::vector<float>(140000, 0.5f));
    ASSERT_TRUE(d->render(audio));
    for (std::size_t b : {kBoundary[1], kBoundary[2]}) {
        EXPECT_NEAR(audio.left[b - 33], 0.5f, 1e-4f);
        EXPECT_NEAR(audio.left[b - 3000], 0.5f, 1e-4f);
        for (int m = 0; m < 32; ++m) {
            const int j = m + 1;
            const float shape = (float)(j <= 16 ? j : 32 - j);
            EXPECT_NEAR(audio.left[b - 32 + m], 0.5f * (1.0f - shape / 32.0f), 1e-4f) << b << " " << m;
            EXPECT_EQ(audio.right[b - 32 + m], audio.left[b - 32 + m]);
        }
        EXPECT_NEAR(audio.left[b], 0.0f, 1e-3f);
        EXPECT_NEAR(audio.left[b + 300], 0.5f * (1.0f - std::exp(-1.0f)), 0.05f);
    }
}

TEST(TQReverseDelay, AFractionalSegmentReadsBetweenCells) {
    // At 121 BPM two beats are len = 2 x 44100 x 60 / 121 = 43735.54 samples: the tables are read
    // back from len, between two cells. An impulse recorded mid-segment comes back, fully wet, as
    // two neighbouring samples of 1 - f and f, with f the fraction of len.
    auto d = reverse(0.5f, 1.0f, 121.0);
    const double len = 2.0 * 44100.0 * 60.0 / 121.0;
    const double f = len - std::floor(len);
    Stereo audio = Stereo::both(tqfx::impulse(140000, 65000));
    ASSERT_TRUE(d->render(audio));
    std::vector<std::size_t> heard;
    for (std::size_t n = 0; n < audio.frames(); ++n)
        if (std::fabs(audio.left[n]) > 0.01f)
            heard.push_back(n);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], heard[0] + 1);
    EXPECT_NEAR(audio.left[heard[0]], 1.0 - f, 0.01);
    EXPECT_NEAR(audio.left[heard[1]], f, 0.01);
    EXPECT_EQ(audio.left, audio.right);
}

TEST(TQReverseDelay, WetGainZeroLeavesTheBlockUntouchedAndAdvancesNothing) {
    auto d = reverse(0.5f, 0.0f);
    const auto in = tqfx::noise(5000, 3, 0.8f);
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(audio.left, in);
    EXPECT_EQ(audio.right, in);
    TQReverseDelay& fx = of(*d);
    EXPECT_EQ(fx.counter, 0.0f);
    EXPECT_EQ(fx.toggle, 0.0f);
    EXPECT_EQ(fx.mix.out, 0.0f);
    EXPECT_EQ(fx.channelLeft.table2.getValue(100ul), 0.0f);  // nothing recorded
}

TEST(TQReverseDelay, SegmentValueZeroFlipsTheToggleEverySample) {
    // A fresh effect holds four beats (reset's 1.0); a tempo notice applies the stored value,
    // 0 until one is set. L = 0: the counter stays at 0 and the toggle flips every sample.
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    ASSERT_TRUE(d.create("TQReverseDelay", error)) << error;
    TQReverseDelay& fx = of(d);
    EXPECT_EQ(fx.segmentWhole, 88200.0f);
    d.context().applyTempo(100.0);
    d.tempoManager().informClientsBPM();
    EXPECT_EQ(fx.segmentWhole, 0.0f);
    fx.setdrywet(1.0f);
    const auto in = tqfx::noise(64, 5, 0.5f);
    float expectedToggle = 0.0f;
    for (float x : in) {
        float l = x, r = -x;
        fx.blockprocess(&l, &r, 1);
        expectedToggle = 1.0f - expectedToggle;
        ASSERT_EQ(fx.counter, 0.0f);
        ASSERT_EQ(fx.toggle, expectedToggle);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        ASSERT_LE(std::fabs(l), 0.5f);
    }
}

TEST(TQReverseDelay, TablesFollowTheRate) {
    // (int)(rate x 4.3537416) cells: 192000 at 44.1 kHz, 208979 at 48 kHz; interpolated reading
    // in a range of -1..1; the segment keeps the last value given.
    auto d = reverse(0.5f);
    d->setSampleRate(48000.0f, 400);
    Stereo audio = Stereo::both(tqfx::noise(1000, 1, 0.5f));
    ASSERT_TRUE(d->prepare());
    const TQReverseDelay& fx = of(*d);
    for (const TQTable* t :
         {&fx.channelLeft.table1, &fx.channelLeft.table2, &fx.channelRight.table1, &fx.channelRight.table2}) {
        EXPECT_EQ(t->size, 192000u);
        EXPECT_EQ(t->flags.load(), 0x60088u);
        EXPECT_EQ(t->min, -1.0f);
        EXPECT_EQ(t->max, 1.0f);
    }
    d->process(audio.left.data(), audio.right.data(), audio.frames());
    for (const TQTable* t : {&fx.channelLeft.table1, &fx.channelRight.table2})
        EXPECT_EQ(t->size, 208979u);
    EXPECT_EQ(fx.segmentWhole, 48000.0f);  // two beats at 48 kHz
    EXPECT_EQ(fx.cutoff, 24.0f);
}

TEST(TQReverseDelay, SegmentsLongerThanTheTablesAreHeldInside) {
    // At 40 BPM four beats are 264600 samples, beyond the 192000 cells: L = 191999, the first
    // boundary at 191998, and the whole segment comes back reversed.
    auto d = reverse(1.0f, 1.0f, 40.0);
    const std::size_t b = 191998;
    std::vector<float> in(b + 150100, 0.0f);
    in[b - 5000] = 0.5f;
    in[b - 150000] = -0.5f;
    Stereo audio = Stereo::both(in);
    ASSERT_TRUE(d->render(audio));
    EXPECT_EQ(of(*d).segmentWhole, 191999.0f);
    const std::span<const float> after = std::span<const float>(audio.left).subspan(b, 150100);
    EXPECT_EQ(tqfx::arrivals(after, 0.25f, 2), (std::vector<std::size_t>{5000, 150000}));
    EXPECT_NEAR(audio.left[b + 5000], 0.5f, 1e-3f);
    EXPECT_NEAR(audio.left[b + 150000], -0.5f, 1e-3f);
}

TEST(TQReverseDelay, OnlyItsOneParameterIsKnown) {
    platform::notify::Recorder recorder;
    platform::notify::setBackend(&recorder);
    TQSystemInfo info(1, nullptr, nullptr, nullptr);
    TQReverseDelay fx(0, info);
    fx.setParameter(0, 0.25f);
    for (unsigned i = 1; i <= 4; ++i)
        fx.setParameter(i, 0.9f);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(fx.segmentWhole, 22050.0f);
    fx.setParameter(5, 0.9f);
    platform::notify::setBackend(nullptr);
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "unknown parameter called in TQEffect unspecified");
    EXPECT_EQ(fx.segmentWhole, 22050.0f);
}
