// LFO shape kernels and the small state-variable filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/TQBsmallfilter.h"
#include "effects/TQShapes.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"

namespace {
constexpr double kPi = 3.141592653589793;
}

// The expected cubic values are the cubes of the triangle's: at pi / 4 the triangle gives 0.5 and
// the cubic 0.5 x 0.5 x 0.5 = 0.125, and at 5 pi / 4 both are negative.
TEST(TQShapes, KernelValuesAtTheQuarterPhases) {
    const struct {
        const char* kernel;
        float (*fn)(float);
        double x;
        float expected;
    } cases[] = {
        {"tri", tqbtri, 0.0, 0.0f},
        {"tri", tqbtri, kPi / 2, 1.0f},
        {"tri", tqbtri, kPi, 0.0f},
        {"tri", tqbtri, 3 * kPi / 2, -1.0f},
        {"tri", tqbtri, kPi / 4, 0.5f},
        {"tri", tqbtri, 3 * kPi / 4, 0.5f},
        {"tri", tqbtri, 7 * kPi / 4, -0.5f},
        {"cubic", tqbcubic, kPi / 4, 0.125f},
        {"cubic", tqbcubic, 5 * kPi / 4, -0.125f},
        {"cubic", tqbcubic, 3 * kPi / 2, -1.0f},
        {"cubic2", tqbcubic2, 0.0, -0.75f},
        {"cubic2", tqbcubic2, kPi / 2, 1.0f},
        {"cubic2", tqbcubic2, kPi, -0.75f},
        {"cubic2", tqbcubic2, 3 * kPi / 2, -1.0f},
        {"cubic2", tqbcubic2, 2 * kPi, -0.75f},
        {"sine", tqbsine, kPi / 6, 0.5f},
        {"sine", tqbsine, 3 * kPi / 2, -1.0f},
    };
    // The phase is narrowed to float, so 2 pi arrives slightly above a full period; the tolerance
    // covers that rounding.
    for (const auto& c : cases)
        EXPECT_NEAR(c.fn((float)c.x), c.expected, 2e-6f) << c.kernel << " at " << c.x;

    // Just below 2 pi the triangle is just below 0; over a whole period it stays in -1..1.
    const float nearEnd = tqbtri(6.28f);
    // 6.28 lies about 0.0032 before 2 pi, and the triangle's slope is 2 / pi there, so the value
    // is near -0.002.
    EXPECT_LT(nearEnd, 0.0f);
    EXPECT_GT(nearEnd, -0.003f);
    for (int i = 0; i < 1000; ++i) {
        const float x = (float)(2 * kPi * i / 1000);
        for (float v : {tqbtri(x), tqbcubic(x), tqbcubic2(x), tqbsine(x)}) {
            EXPECT_GE(v, -1.0f - 1e-6f) << x;
            EXPECT_LE(v, 1.0f + 1e-6f) << x;
        }
    }
}

TEST(TQBsmallfilter, ZeroFrequencyPassesTheInputToHigh) {
    TQMemoryManager memory;
    TQSystemInfo info(1, &memory, nullptr, nullptr);
    TQBsmallfilter f(info, 1.0, &TQBsmallfilter::high);
    // With a zero coefficient, band and low never leave 0, so nothing is subtracted from the input
    // and exact comparison holds.
    f.freq = 0.0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(f.step(1.0), 1.0);
        EXPECT_EQ(f.low, 0.0);
        EXPECT_EQ(f.band, 0.0);
    }
}

TEST(TQBsmallfilter, OutputsFollowTheStateVariableRecursion) {
    TQMemoryManager memory;
    TQSystemInfo info(1, &memory, nullptr, nullptr);
    // The float literal widened to double differs from 0.89 by about 1.4e-8, so the expected
    // values below repeat the cast to stay within 1e-15.
    TQBsmallfilter hp(info, (double)0.89f, &TQBsmallfilter::high);
    TQBsmallfilter lp(info, (double)0.89f, &TQBsmallfilter::low);
    hp.freq = lp.freq = 0.1;
    // Hand-computed first steps of a unit step: high 1, band 0.1, low 0.01; then
    // high = 1 - (0.89 * 0.1 + 0.01) = 0.901, band = 0.1901, low = 0.02901.
    EXPECT_DOUBLE_EQ(hp.step(1.0), 1.0);
    // Low is updated from the band of the same step: 0.1 x 0.1 = 0.01. With the previous band it
    // would still be 0 here.
    EXPECT_DOUBLE_EQ(lp.step(1.0), 0.01);
    EXPECT_NEAR(hp.step(1.0), 1.0 - ((double)0.89f * 0.1 + 0.01), 1e-15);
    EXPECT_NEAR(lp.step(1.0), 0.01 + 0.1 * (0.1 + 0.1 * (1.0 - ((double)0.89f * 0.1 + 0.01))), 1e-15);
    // Settled on a constant input, the low-pass passes it and the high-pass removes it.
    for (int i = 0; i < 5000; ++i) {
        hp.step(1.0);
        lp.step(1.0);
    }
    // Low rests only when band is 0, and band only when high is 0, which forces low to equal the
    // input.
    EXPECT_NEAR(lp.low, 1.0, 1e-9);
    EXPECT_NEAR(hp.high, 0.0, 1e-9);
}

TEST(TQBsmallfilter, RegistersItsThreeStatesAndTakesThemOut) {
    TQMemoryManager memory;
    TQSystemInfo info(1, &memory, nullptr, nullptr);
    int other = 0;
    // Registered first, this entry holds index 0 and must survive the filter's removal of its own
    // entries.
    memory.addResetMemory(&other, sizeof other);
    {
        // The inner scope destroys the filter while the manager still lives, so the removal can be
        // observed.
        TQBsmallfilter f(info, 0.89, &TQBsmallfilter::band);
        ASSERT_EQ(memory.entries.size(), 4u);
        EXPECT_EQ(memory.entries[1].buffer, &f.low);
        EXPECT_EQ(memory.entries[2].buffer, &f.high);
        EXPECT_EQ(memory.entries[3].buffer, &f.band);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(memory.entries[k].bytes, 8u);
        f.freq = 0.3;
        // Two steps leave all three states non-zero (high 0.143, band 0.3429, low about 0.193), so
        // the reset has something to clear.
        f.step(1.0);
        EXPECT_EQ(f.step(0.5), f.band);
        memory.reset();  // a memory reset clears the states, not the coefficients
        EXPECT_EQ(f.low, 0.0);
        EXPECT_EQ(f.high, 0.0);
        EXPECT_EQ(f.band, 0.0);
        EXPECT_EQ(f.freq, 0.3);
    }
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].buffer, &other);

    // Without a manager, both construction and destruction must cope with the null pointer.
    TQSystemInfo bare(1, nullptr, nullptr, nullptr);
    TQBsmallfilter loose(bare, 1.0, &TQBsmallfilter::low);
    EXPECT_EQ(loose.memoryManager, nullptr);
}
