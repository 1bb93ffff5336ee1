/*
 * Checks the wave, filter and prime tables against written-out values, formulas and each other.
 * Most comparisons use exact float equality, so a table rebuilt with different rounding fails even
 * when it sounds the same. A wave row has 1024 points plus a repeat of the first at index 1024,
 * and a step row holds the differences between neighbours. The two helpers give the references: a
 * value rounded to six printed decimals, and a prime test independent of the tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/TQFilterTables.h"
#include "foundation/TQPrimeTables.h"
#include "foundation/TQWaveTables.h"

namespace {
float sixDecimals(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return std::strtof(text, nullptr);
}

bool isPrime(int n) {
    if (n < 2)
        return false;
    // A composite n has a divisor no larger than its square root, so for 44101, the largest n used
    // here, d stops at 210.
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}
}  // namespace

TEST(TQWaveTables, FormulaRows) {
    EXPECT_EQ(getSineTable()[256], 1.0f);
    EXPECT_EQ(getSineTable()[768], -1.0f);
    EXPECT_EQ(getSineTable()[128], 0.707107f);
    EXPECT_EQ(getSawTableRM()[512], 0.0f);
    EXPECT_EQ(getSawTableRM()[1], 0.998047f);
    EXPECT_EQ(getSawTableRM()[1023], -0.998047f);
    EXPECT_EQ(getTriTableRM()[1], 0.003906f);
    EXPECT_EQ(getTriTableRM()[256], 1.0f);
    EXPECT_EQ(getTriTableRM()[512], 0.0f);
    EXPECT_EQ(getTriTableRM()[768], -1.0f);
    EXPECT_EQ(getPureSquare()[511], 1.0f);
    EXPECT_EQ(getPureSquare()[512], -1.0f);
    for (int k = 0; k < 1025; ++k) {
        // The square falls from 1 to -1 between 511 and 512, a step of -2. From 1023 it returns to
        // the repeated start, a step of 2.
        const float expected = k == 511 ? -2.0f : (k == 1023 ? 2.0f : 0.0f);
        EXPECT_EQ(getSquareStepRM()[k], expected) << k;
    }
}

TEST(TQWaveTables, CapturedRowsFollowTheirShapesIn16BitSteps) {
    // clang-format off
    struct Point {
        const float* row;
        int k;
        float value;
    } points[] = {
        {getSawTable(), 0, 0.981445f},          {getSawTable(), 5, 0.999969f},
        {getSawTable(), 256, 0.43338f},         {getSawTable(), 512, -0.055786f},
        {getSawTable(), 1022, -0.80069f},       {getSawTable(), 1023, -0.48764f},
        {getSquareTable(), 0, 0.997955f},       {getSquareTable(), 511, 0.615448f},
        {getSquareTable(), 512, -0.998138f},    {getSquareTable(), 1023, -0.693634f},
        {getTriTable(), 0, 0.003143f},          {getTriTable(), 278, 0.919312f},
        {getTriTable(), 511, 0.001434f},        {getTriTable(), 791, -0.919373f},
        {getTriTable(), 1023, -0.00238f},       {getSquareAliasTable(), 0, 0.127258f},
        {getSquareAliasTable(), 19, 0.99765f},  {getSquareAliasTable(), 511, 0.138f},
        {getSquareAliasTable(), 513, -0.306213f}, {getSquareAliasTable(), 531, -0.99762f},
        {getSquareAliasTable(), 1023, -0.181244f}, {getSawAliasTable(), 2, 0.775238f},
        {getSawAliasTable(), 5, 0.996643f},     {getSawAliasTable(), 953, -0.762512f},
        {getSawAliasTable(), 1023, -0.282715f},
    };
    // clang-format on
    for (const Point& p : points)
        EXPECT_EQ(p.row[p.k], p.value) << p.k;

    for (int r : {0, 2, 3, 4, 5}) {
        const float* row = getTable(r);
        for (int k = 0; k < 1025; ++k) {
            // Six decimals are off by at most 0.0000005, about 0.016 of a 16-bit step, so rounding
            // recovers the whole step: 0.999969 * 32768 = 32766.98 gives 32767.
            const double steps = std::nearbyint(row[k] * 32768.0);
            EXPECT_EQ(row[k], sixDecimals(steps / 32768.0)) << r << " " << k;
            EXPECT_LE(std::fabs(row[k]), 1.0f);
        }
    }
    // The triangle's peak and the saw's fall are where the shapes put them.
    const float* tri = getTriTable();
    for (int k = 0; k < 1024; ++k) {
        EXPECT_LE(tri[k], 0.919312f);
        EXPECT_GE(tri[k], -0.919373f);
    }
    const float* saw = getSawTable();
    // The ends are left out because the saw rises there: from 0.981445 at 0 to 0.999969 at 5, and
    // from -0.80069 at 1022 to -0.48764 at 1023.
    for (int k = 9; k < 1022; ++k)
        EXPECT_LE(saw[k + 1], saw[k]) << k;
}

// Every value the tables write with six decimals is what printing and reading back gives.
TEST(TQWaveTables, SixDecimalValuesAreThePrintedOnes) {
    for (int k = 0; k < 1024; ++k) {
        EXPECT_EQ(getSineTable()[k], sixDecimals(std::sin(2.0 * 3.141592653589793 * k / 1024.0))) << k;
        EXPECT_EQ(getSawTableRM()[k], sixDecimals(1.0 - 2.0 * k / 1024.0)) << k;
    }
    for (unsigned r = 0; r < 9; ++r) {
        const float* row = getTable(r);
        const float* step = getTableStep(r);
        // The subtraction happens in float and is widened only for printing. Index 1023 reads the
        // repeated point at 1024.
        for (int k = 0; k < 1024; ++k)
            ASSERT_EQ(step[k], sixDecimals((double)(row[k + 1] - row[k]))) << r << " " << k;
    }
}

TEST(TQWaveTables, EveryRowRepeatsItsStartAndHasItsDifferences) {
    for (unsigned r = 0; r < 9; ++r) {
        const float* row = getTable(r);
        const float* step = getTableStep(r);
        EXPECT_EQ(row[1024], row[0]) << r;
        for (int k = 0; k < 1024; ++k)
            EXPECT_NEAR(row[k] + step[k], row[k + 1], 1.5e-6) << r << " " << k;
        // The extra step at 1024 differs by row: rows 0 to 5 repeat their first step, rows 6 to 8
        // hold 0.
        if (r <= 5) {
            EXPECT_EQ(step[1024], step[0]) << r;
        } else {
            EXPECT_EQ(step[1024], 0.0f) << r;
        }
    }
    EXPECT_EQ(getTable(9), nullptr);
    // These compare addresses: both getters must return the same array, not just equal values.
    EXPECT_EQ(getSineTableRM(), getSineTable());
    EXPECT_EQ(getPureSquareStep(), getSquareStepRM());
    EXPECT_STREQ(getTableName(0), "saw");
    EXPECT_STREQ(getTableName(3), "tri");
    EXPECT_STREQ(getTableName(4), "empty");
    EXPECT_EQ(getWaveIntegral(eSine), 0.63661778f);
    EXPECT_EQ(getWaveIntegral(eSquare), 0.83637053f);
}

// Point i keeps its value at 2 * i and the difference to the next point at 2 * i + 1. The 121
// points form 11 curves of 11.
TEST(TQFilterTables, CurvesAsValueDeltaPairs) {
    const float* f1 = get121Filter1();
    const float* f2 = get121Filter2();
    EXPECT_EQ(f1[240], 1.0f);
    EXPECT_EQ(f1[241], 0.0f);
    EXPECT_EQ(f1[20], 1.0f);
    // The difference runs on across curves: point 10 ends the first curve at 1 and point 11 starts
    // the next at 0.
    EXPECT_EQ(f1[21], -1.0f);
    EXPECT_EQ(f1[2 * 37], 0.81531f);
    EXPECT_EQ(f2[2 * 33], 1.45825f);
    EXPECT_EQ(f2[2 * 53], 0.99199f);
    for (int p = 0; p < 11; ++p) {
        EXPECT_NEAR(f2[2 * p], 2.0f - f1[2 * p], 1e-5) << p;
        // The sine would reach 2 at p = 10, but the last curve ends at 1 like the others.
        if (p < 10) {
            EXPECT_NEAR(f1[2 * (110 + p)], 2.0 * std::sin(M_PI * p / 20.0), 5e-6) << p;
        }
    }
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(f1[2 * i + 1], f1[2 * i + 2] - f1[2 * i]) << i;
        EXPECT_EQ(f2[2 * i + 1], f2[2 * i + 2] - f2[2 * i]) << i;
    }
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(f1[2 * (11 * c + 10)], 1.0f);
        EXPECT_EQ(f2[2 * (11 * c + 10)], 1.0f);
    }
}

TEST(TQPrimeTables, PrimeListAndRoundingIndex) {
    const float* primes = getPrime4590();
    const float* index = getPrime44100();
    EXPECT_EQ(primes[0], 2.0f);
    EXPECT_EQ(primes[1], 3.0f);
    EXPECT_EQ(primes[4588], 44089.0f);
    EXPECT_EQ(primes[4589], 44101.0f);
    EXPECT_EQ(primes[4590], 0.0f);
    EXPECT_EQ(primes[4591], 0.0f);
    struct Case {
        int n;
        float prime;
    } cases[] = {{44099, 44089}, {100, 97}, {2, 2}, {1, 2}, {0, 2}, {97, 97}, {98, 97}};
    // The index holds positions in the prime list, stored as floats, hence the cast. Inputs 0 and
    // 1 have no prime at or below them and give 2.
    for (const Case& c : cases)
        EXPECT_EQ(primes[(int)index[c.n]], c.prime) << c.n;

    int count = 0;
    for (int n = 2; n <= 44101; ++n) {
        if (isPrime(n)) {
            ASSERT_EQ(primes[count], (float)n);
            ++count;
        }
        if (n < 44100) {
            const int p = (int)primes[(int)index[n]];
            ASSERT_TRUE(isPrime(p) && p <= n) << n;
            // With p prime and no prime between p and n, p is the largest prime up to n: for 98 it
            // is 97.
            for (int m = p + 1; m <= n; ++m)
                ASSERT_FALSE(isPrime(m)) << n;
        }
    }
    EXPECT_EQ(count, 4590);
}
