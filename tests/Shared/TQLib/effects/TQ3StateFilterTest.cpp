// The state-variable filter, measured on its output at 44.1 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "effects/TQ3StateFilter.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;
using tqfx::Stereo;

namespace {

// Gain in dB of a sine through the effect signal alone (the last half second).
double gainDb(float cutoff, float resonance, float type, double hz) {
    FxDriver d(44100.0f, 120.0, 200);
    std::string error;
    EXPECT_TRUE(d.create("TQ3StateFilter", error)) << error;
    d.setParameter(0, cutoff);
    d.setParameter(1, resonance);
    d.setParameter(2, type);
    // Without this the dry sine would fill the stop band and hide how far the filter attenuates.
    d.setWetOnly(true);
    Stereo audio = Stereo::both(tqfx::sine(44100, 44100.0, hz, 0.5f));
    EXPECT_TRUE(d.render(audio));
    // The first half second is dropped so that the filter's start-up does not count.
    const auto tail = std::span<const float>(audio.left).last(22050);
    // Taking off the level of the same sine, equally long and unfiltered, cancels its amplitude of
    // 0.5 and leaves the gain alone.
    return tqfx::goertzelDb(tail, 44100.0, hz) -
           tqfx::goertzelDb(std::span<const float>(tqfx::sine(22050, 44100.0, hz, 0.5f)), 44100.0, hz);
}

}  // namespace

// The weights follow low = 1 - 2v, band = 1 - 4|v - 0.5| and high = 2v - 1, each held at 0 or
// above. For v = 0.74 that gives 0, 0.04 and 0.48. The text changes at exactly 0.25 and 0.75,
// where the band weight is still 0.
TEST(TQ3StateFilter, FilterTypeMorphsLowBandHigh) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQ3StateFilter", error));
    TQ3StateFilter& f = *static_cast<TQ3StateFilter*>(d.effect());
    EXPECT_STREQ(f.name, "SVF Filter");
    // clang-format off
    const struct {
        float v;
        double low, band, high;
        const char* text;
    } cases[] = {
        {0.0f, 1, 0, 0, "LOW"},     {0.2f, 0.6, 0, 0, "LOW"},   {0.25f, 0.5, 0, 0, "BAND"},
        {0.5f, 0, 1, 0, "BAND"},    {0.74f, 0, 0.04, 0.48, "BAND"}, {0.75f, 0, 0, 0.5, "HIGH"},
        {1.0f, 0, 0, 1, "HIGH"},
    };
    // clang-format on
    for (const auto& c : cases) {
        f.setParameter(2, c.v);
        EXPECT_NEAR(f.lowMix, c.low, 1e-6) << c.v;
        EXPECT_NEAR(f.bandMix, c.band, 1e-6) << c.v;
        EXPECT_NEAR(f.highMix, c.high, 1e-6) << c.v;
        // Filled beforehand, so that a call that writes nothing fails the comparison.
        char out[16] = "untouched";
        f.getParameterValueString(2, c.v, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.v;
    }
    char out[16] = "untouched";
    f.getParameterValueString(0, 0.25f, out, sizeof out);
    EXPECT_STREQ(out, "25.00");
}

TEST(TQ3StateFilter, CutoffAndResonanceCoefficients) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQ3StateFilter", error));
    TQ3StateFilter& f = *static_cast<TQ3StateFilter*>(d.effect());
    const struct {
        float resonance;
        double damping;
    } damping[] = {{0.0f, 0.99}, {0.01f, 0.99}, {0.5f, 0.5}, {1.0f, 0.0}};
    // Damping is 1 - Resonance with Resonance held at 0.01 or above, which is why 0 and 0.01 both
    // give 0.99.
    for (const auto& c : damping) {
        f.setParameter(1, c.resonance);
        EXPECT_NEAR(f.damping, c.damping, 1e-7) << c.resonance;
    }
    f.setParameter(0, 1.0f);
    // Outside pitch mode freq is (0.98 v + 0.008)²: 0.988² at the top and 0.008² at the bottom, so
    // it does not reach 0.
    EXPECT_NEAR(f.freq, 0.976144, 1e-6);
    f.setParameter(0, 0.0f);
    EXPECT_NEAR(f.freq, 0.000064, 1e-9);

    // Pitch mode: 127 x (0.98 v + 0.008) = 57 is MIDI A3, 220 Hz; the mode waits for the next
    // "Cutoff".
    f.setAttribute(0, 2);
    EXPECT_NEAR(f.freq, 0.000064, 1e-9);
    // The cutoff mapping solved for v, about 0.4498 for note 57.
    const float v = (57.0f / 127.0f - 0.008f) / 0.98f;
    f.setParameter(0, v);
    EXPECT_NEAR(f.freq * 44100.0, 220.0, 0.05);
    f.setAttribute(0, 0);
    f.setParameter(0, 1.0f);
    EXPECT_NEAR(f.freq, 0.976144, 1e-6);
}

TEST(TQ3StateFilter, LowPassesLowsHighPassesHighsBandPeaksAtTheCorner) {
    // Cutoff 0.3: freq 0.302², a corner near 640 Hz; Resonance 0.3.
    EXPECT_NEAR(gainDb(0.3f, 0.3f, 0.0f, 100.0), 0.0, 0.5);
    EXPECT_LT(gainDb(0.3f, 0.3f, 0.0f, 10000.0), -20.0);
    EXPECT_NEAR(gainDb(0.3f, 0.3f, 1.0f, 10000.0), 0.0, 0.5);
    EXPECT_LT(gainDb(0.3f, 0.3f, 1.0f, 100.0), -12.0);
    double best = -1e9, bestHz = 0.0;
    // The 20 Hz grid includes 640, and the tolerance below accepts two steps to either side. The
    // expected corner is 0.302² x 44100 / 2π, about 640 Hz.
    for (double hz = 300.0; hz <= 1300.0; hz += 20.0) {
        const double g = gainDb(0.3f, 0.3f, 0.5f, hz);
        if (g > best) {
            best = g;
            bestHz = hz;
        }
    }
    EXPECT_NEAR(bestHz, 640.0, 40.0);
    EXPECT_GT(best, gainDb(0.3f, 0.3f, 0.5f, 100.0) + 12.0);
    EXPECT_GT(best, gainDb(0.3f, 0.3f, 0.5f, 8000.0) + 12.0);
}

TEST(TQ3StateFilter, SilentUntilSetAndAfterResetsOfItselfOrTheMemory) {
    FxDriver d;
    std::string error;
    ASSERT_TRUE(d.create("TQ3StateFilter", error));
    TQ3StateFilter& f = *static_cast<TQ3StateFilter*>(d.effect());
    const std::vector<float> in = tqfx::noise(2000, 9, 0.5f);
    // Calls the effect directly on new copies of the same noise, since it writes in place.
    // Coefficients and filter states carry over from one call to the next.
    auto wet = [&] {
        std::vector<float> l = in, r = in;
        f.blockprocessWet(l.data(), r.data(), (int)l.size());
        return tqfx::peakDb(l);
    };
    EXPECT_LT(wet(), -150.0);  // constructed: every coefficient 0
    f.setParameter(0, 0.5f);
    f.setParameter(1, 0.5f);
    f.setParameter(2, 0.0f);
    EXPECT_GT(wet(), -20.0);
    d.memory().reset();  // clears the mix weights and the states
    EXPECT_LT(wet(), -150.0);
    // Sending the type alone brings the sound back; Cutoff and Resonance are not sent again.
    f.setParameter(2, 0.0f);
    EXPECT_GT(wet(), -20.0);
    // Unlike the memory reset, this is also checked to set the cutoff coefficient to 0.
    f.reset();
    EXPECT_LT(wet(), -150.0);
    EXPECT_EQ(f.freq, 0.0);
    // Read while the effect still exists; destroying it must take exactly its nine entries out of
    // the driver's memory.
    const std::size_t entries = d.memory().entries.size();
    d.destroyEffect();
    EXPECT_EQ(d.memory().entries.size(), entries - 9);
}
