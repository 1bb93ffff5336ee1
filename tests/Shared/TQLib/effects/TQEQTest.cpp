// The equaliser, measured on its output (44.1 kHz unless said).
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "effects/TQEQ.h"
#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxMeasure.h"
#include "tools/tq-fx/FxSignals.h"

using tqfx::FxDriver;

namespace {

// Runs one equaliser inside an FxDriver. The driver creates the effect by name and keeps hold of
// it; fx is only a typed view of the driver's effect, so it must not be deleted here or used once
// the driver has let the effect go.
struct Eq {
    FxDriver driver;
    TQEQ* fx = nullptr;
    explicit Eq(float rate = 44100.0f) : driver(rate, 120.0, 200) {
        std::string error;
        EXPECT_TRUE(driver.create("TQEQ", error)) << error;
        fx = static_cast<TQEQ*>(driver.effect());
    }
    // Feeds the same signal to both channels and hands back the left one. Both arguments are
    // private copies because blockprocessWet works in place, so the caller's input stays intact
    // for comparison.
    std::vector<float> wet(std::vector<float> x) {
        std::vector<float> r = x;
        fx->blockprocessWet(x.data(), r.data(), (int)x.size());
        return x;
    }
};

}  // namespace

TEST(TQEQ, NeutralGainsReturnTheInput) {
    Eq eq;
    for (unsigned i = 0; i < 3; ++i)
        eq.fx->setParameter(i, 0.5f);
    // Without this the gains would still be gliding up at the first samples, as
    // AFreshEffectFadesIn shows, and the comparison from sample 0 would fail.
    eq.fx->hardprepare();
    const std::vector<float> in = tqfx::noise(20000, 2, 0.5f);
    const std::vector<float> out = eq.wet(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 2e-6) << i;
}

// The dc column follows from squaring gain0, since the signal passes two stages: 0.125 at
// parameter 0 gives 0.015625, 1 at 0.5 gives 1, and 1.875 at 1 gives 3.515625.
TEST(TQEQ, EachGainLiftsOrCutsItsBand) {
    // DC is carried by the low part only, through both stages: gain0². Near the top (18 kHz) the
    // high part dominates: parameter 2 lifts or cuts it by about gain2² (+10.9 / -36 dB).
    const struct {
        float p0, p1, p2;
        double dc, highMinDb, highMaxDb;
    } cases[] = {
        {0.5f, 0.0f, 0.5f, 1.0, -3.0, 3.0},      {0.0f, 0.5f, 0.5f, 0.015625, -3.0, 3.0},
        {1.0f, 0.5f, 0.5f, 3.515625, -3.0, 3.0}, {0.5f, 0.5f, 1.0f, 1.0, 8.0, 14.0},
        {0.5f, 0.5f, 0.0f, 1.0, -60.0, -25.0},
    };
    for (const auto& c : cases) {
        Eq eq;
        eq.fx->setParameter(0, c.p0);
        eq.fx->setParameter(1, c.p1);
        eq.fx->setParameter(2, c.p2);
        eq.fx->hardprepare();
        const std::vector<float> dc = eq.wet(tqfx::dc(20000, 0.5f));
        // Dividing by the input level 0.5 turns the settled last sample into a gain. The tolerance
        // scales with the expected gain, so the cut case is held as tightly as the lift.
        EXPECT_NEAR(dc.back() / 0.5, c.dc, 1e-4 * c.dc) << c.p0 << " " << c.p1 << " " << c.p2;
        eq.fx->reset();
        const std::vector<float> high = eq.wet(tqfx::sine(20000, 44100.0, 18000.0, 0.1f));
        // Only the second half counts, which leaves out the settling of the filters. Subtracting
        // the level of the input sine, 0.1 / sqrt(2) or about -23 dB, leaves the gain in dB.
        const double db = tqfx::rmsDb(std::span<const float>(high).last(10000)) - 20 * std::log10(0.1 / std::sqrt(2.0));
        EXPECT_GT(db, c.highMinDb) << c.p0 << " " << c.p1 << " " << c.p2;
        EXPECT_LT(db, c.highMaxDb) << c.p0 << " " << c.p1 << " " << c.p2;
    }
    // The band parameter at its ends moves the middle (around 1 kHz) by several dB.
    for (float p1 : {0.0f, 1.0f}) {
        Eq eq;
        eq.fx->setParameter(1, p1);
        eq.fx->hardprepare();
        const std::vector<float> mid = eq.wet(tqfx::sine(20000, 44100.0, 800.0, 0.1f));
        const double db = tqfx::rmsDb(std::span<const float>(mid).last(10000)) - 20 * std::log10(0.1 / std::sqrt(2.0));
        if (p1 == 0.0f)
            EXPECT_LT(db, -6.0);
        else
            EXPECT_GT(db, 4.0);
    }
}

TEST(TQEQ, EachChannelKeepsItsOwnStates) {
    // Different signals on the two channels, on both block paths: each channel comes out as the
    // other channel does when the two signals are swapped, so neither reads the other's states.
    const std::vector<float> a = tqfx::noise(6000, 7, 0.5f);
    const std::vector<float> b = tqfx::sine(6000, 44100.0, 3000.0, 0.4f);
    for (bool wetOnly : {false, true}) {
        // Each run builds a new effect, so both orders start from the same states and glide alike.
        // The gains are off neutral on purpose: at 0.5 each the output would just repeat the input
        // and could hide a mixed-up state.
        auto run = [wetOnly](std::vector<float> l, std::vector<float> r) {
            Eq eq;
            eq.fx->setParameter(0, 0.9f);
            eq.fx->setParameter(1, 0.2f);
            eq.fx->setParameter(2, 0.7f);
            eq.fx->setdrywet(0.6f);
            if (wetOnly)
                eq.fx->blockprocessWet(l.data(), r.data(), (int)l.size());
            else
                eq.fx->blockprocess(l.data(), r.data(), (int)l.size());
            return tqfx::Stereo(l, r);
        };
        const tqfx::Stereo ab = run(a, b), ba = run(b, a);
        EXPECT_EQ(ab.left, ba.right) << (wetOnly ? "wet" : "mixed");
        EXPECT_EQ(ab.right, ba.left) << (wetOnly ? "wet" : "mixed");
        // Guards the two checks above: they would prove little if both channels came out the same.
        EXPECT_NE(ab.left, ab.right);
    }
}

TEST(TQEQ, AFreshEffectFadesIn) {
    Eq eq;
    const std::vector<float> out = eq.wet(tqfx::dc(4000, 1.0f));
    EXPECT_LT(out[0], 0.01f);
    EXPECT_GT(out[100], out[10]);
    EXPECT_NEAR(out.back(), 1.0f, 1e-4);
}

TEST(TQEQ, CoefficientsFollowTheSampleRate) {
    Eq eq;
    // The coefficients are a constant divided by the rate: 3298.575 / 44100 = 0.0747976, and coef2
    // is twice that. The glide factor is exp(-3141.5925 / 44100) = 0.931240.
    EXPECT_NEAR(eq.fx->coef1, 0.0747976, 1e-6);
    EXPECT_NEAR(eq.fx->coef2, 0.1495952, 1e-6);
    for (float g : {eq.fx->glide0, eq.fx->glide1, eq.fx->glide2})
        EXPECT_NEAR(g, 0.931240, 1e-6);
    // Noise leaves the filter states non-zero, so that the zero expected of low1L after the rate
    // change shows a real clearing.
    eq.wet(tqfx::noise(100, 1, 0.5f));
    eq.driver.setSampleRate(96000.0f, 0);
    float l = 0.0f, r = 0.0f;
    ASSERT_TRUE(eq.driver.prepare());
    EXPECT_NEAR(eq.fx->coef1, 3298.575 / 96000, 1e-7);
    EXPECT_NEAR(eq.fx->coef2, 6597.15 / 96000, 1e-7);
    EXPECT_NEAR(eq.fx->glide1, std::exp(-3141.5925 / 96000), 1e-6);
    EXPECT_EQ(eq.fx->low1L, 0.0f);
    eq.fx->blockprocess(&l, &r, 1);

    // The base's names, no texts, bipolar displays.
    EXPECT_STREQ(eq.fx->name, "TQEffect unspecified");
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(eq.fx->getParameterName(i), "no name set");
        EXPECT_TRUE(eq.fx->getBipolarDisplay(i));
        // The x must survive the call: the getter leaves the buffer untouched rather than writing
        // an empty text.
        char out[8] = "x";
        eq.fx->getParameterValueString(i, 0.5f, out, sizeof out);
        EXPECT_STREQ(out, "x");
    }
}
