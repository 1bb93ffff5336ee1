/*
 * Checks point curves, which hold values together with the step to the next value, and the slope
 * table with its 128 curves. Generators append to a curve, so a curve can be built from several
 * calls; the tests follow the point count, the last usable index and the deltas across such a
 * junction. The formula tests then compare single points of fresh curves. The slope table is one
 * global table that must be initialised before use and is gone after deinitialisation.
 */
#include <gtest/gtest.h>

#include "foundation/TQInterPolPointCurve.h"
#include "foundation/TQSlopeTable.h"

// Expected values computed independently in python3 (float32 emulated through struct).

TEST(TQInterPolPointCurve, AppendingKeepsDeltasAndADoubledLastPoint) {
    TQInterPolPointCurve c;
    EXPECT_EQ(c.count, 0u);
    // An empty curve has no valid last index, and 0.5 is the value it starts with.
    EXPECT_EQ(c.lastIndex, 0.5f);
    initInterPolCurveLinear(&c, 3);
    // Three points are stored as four: the last one is doubled with delta 0, so reading index + 1
    // stays inside the array. lastIndex therefore is count - 2.
    ASSERT_EQ(c.count, 4u);
    EXPECT_EQ(c.lastIndex, 2.0f);
    const TQValueDelta expected[4] = {{0, 0.5f}, {0.5f, 0.5f}, {1, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.points[i].value, expected[i].value) << i;
        EXPECT_EQ(c.points[i].delta, expected[i].delta) << i;
    }
    // A second generator appends; the junction gets the difference as its delta.
    initInterPolCurveWeird(&c);
    // The new points start where the doubled point was: 3 real points, 11 new ones and one new
    // double make 15.
    ASSERT_EQ(c.count, 15u);
    EXPECT_EQ(c.lastIndex, 13.0f);
    EXPECT_EQ(c.points[2].value, 1.0f);
    EXPECT_EQ(c.points[2].delta, 0.0f);  // 1 then the first weird point 1
    EXPECT_EQ(c.points[6].delta, -0.5f);
    EXPECT_EQ(c.points[13].value, -1.0f);
    EXPECT_EQ(c.points[14].value, -1.0f);
    EXPECT_EQ(c.points[14].delta, 0.0f);
}

TEST(TQInterPolPointCurve, PointCounts) {
    TQInterPolPointCurve one;
    // A single point has no step to divide the range by; it must come out as 0 followed by its
    // double.
    initInterPolCurveLinear(&one, 1);
    ASSERT_EQ(one.count, 2u);
    EXPECT_EQ(one.lastIndex, 0.0f);
    EXPECT_EQ(one.points[0].value, 0.0f);
    EXPECT_EQ(one.points[1].delta, 0.0f);

    TQInterPolPointCurve none;
    // A count of zero or less adds nothing and allocates nothing.
    initInterPolCurveSine(&none, 0);
    initInterPolCurveSine(&none, -4);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.points, nullptr);

    TQInterPolPointCurve smooth;
    initInterPolCurveSquareSmooth(&smooth, 5);
    // The argument 5 does not set the length here: there are 100 points plus the doubled last one.
    ASSERT_EQ(smooth.count, 101u);
    EXPECT_EQ(smooth.points[1].value, 0.25f);
    EXPECT_EQ(smooth.points[3].value, 1.0f);
    EXPECT_EQ(smooth.points[96].value, 1.0f);
    EXPECT_EQ(smooth.points[97].value, 0.75f);
    EXPECT_EQ(smooth.points[99].value, 0.0f);
}

TEST(TQInterPolPointCurve, GeneratorsFollowTheirFormulasWithARunningX) {
    // Values are compared exactly. x grows by repeated float addition, so rounding errors add up
    // and the quadratic curve ends slightly above 1. Computing x as i / (n - 1) instead would
    // change these results.
    struct Case {
        void (*generate)(TQInterPolPointCurve*, int);
        int n;
        int index;
        float value;
    } cases[] = {
        {initInterPolCurveQuadratic, 100, 50, 0.25507622957229614f},  // not (50/99)^2
        {initInterPolCurveQuadratic, 100, 99, 1.0000014305114746f},
        {initInterPolCurveSqrt, 128, 1, 0.08873564749956131f},
        {initInterPolCurveSqrt, 128, 64, 0.7098851799964905f},
        {initInterPolCurveSqrt, 128, 127, 1.0f},
        {initInterPolCurveSine, 100, 33, 0.2499999850988388f},
        {initInterPolCurveSine, 100, 99, 1.0f},
        {initInterPolCurveSigmoid, 100, 0, 9.999989742937032e-07f},
        {initInterPolCurveSigmoid, 100, 50, 0.534831166267395f},
        {initInterPolCurveSigmoid, 100, 99, 0.9999989867210388f},
        {initInterPolCurveAntiSigmoid, 100, 0, 0.0f},
        {initInterPolCurveAntiSigmoid, 100, 25, 0.4990682601928711f},
        {initInterPolCurveAntiSigmoid, 100, 99, 1.0f},
    };
    for (const Case& c : cases) {
        TQInterPolPointCurve curve;
        c.generate(&curve, c.n);
        // The extra point is the doubled last one.
        ASSERT_EQ(curve.count, (uint32_t)c.n + 1);
        EXPECT_EQ(curve.points[c.index].value, c.value) << c.n << " " << c.index;
    }
    // Three points put x at 0, 0.5 and 1, which makes the shapes easy to check by hand: the
    // inverted quadratic gives 1 - 0.5 * 0.5 = 0.75 in the middle. The literals are rounded, hence
    // the tolerance.
    struct Shape {
        void (*generate)(TQInterPolPointCurve*, int);
        float first, middle, last;
    } shapes[] = {
        {initInterPolCurveSineUpDown, 0.0f, 1.0f, 0.0f},
        {initInterPolCurveSineUp, 0.0f, 0.70710677f, 1.0f},
        {initInterPolCurveQuadraticInv, 0.0f, 0.75f, 1.0f},
        {initInterPolCurveSigmoidSoft, 0.0099009901f, 0.5f, 0.99009901f},
        {initInterPolCurveAntiSine, 0.0f, 0.5f, 1.0f},
        {initInterPolCurveLinear35Percent, 0.0f, 0.5f, 1.0f},
    };
    for (const Shape& s : shapes) {
        TQInterPolPointCurve curve;
        s.generate(&curve, 3);
        ASSERT_EQ(curve.count, 4u);
        EXPECT_NEAR(curve.points[0].value, s.first, 1e-6);
        EXPECT_NEAR(curve.points[1].value, s.middle, 1e-6);
        EXPECT_NEAR(curve.points[2].value, s.last, 1e-6);
    }
}

TEST(TQSlopeTable, CurvesBendAndMirror) {
    initSlopeTable();
    float** table = getStandartSlopeTable();
    ASSERT_NE(table, nullptr);
    initSlopeTable();  // builds once
    // The second call must keep the same table, since callers may still hold the pointer.
    EXPECT_EQ(getStandartSlopeTable(), table);
    struct Case {
        int curve, k;
        float value;
    } cases[] = {
        {0, 0, 0.0f},
        {0, 100, 0.10748451948165894f},
        {0, 120, 0.22375136613845825f},
        {0, 127, 0.2743513584136963f},
        {10, 127, 0.17126423120498657f},
        {127, 64, 1.0f},
        {100, 128, 0.9921875f},
    };
    // The tolerance is about one float step at 1.0.
    for (const Case& c : cases)
        EXPECT_NEAR(table[c.curve][c.k], c.value, 1.2e-7) << c.curve << " " << c.k;
    for (int j = 0; j < 128; ++j) {
        // Each curve has 129 entries, one more than its 128 steps, and the last is 127/128 in all
        // curves.
        for (int k = 0; k < 129; ++k) {
            EXPECT_GE(table[j][k], 0.0f);
            EXPECT_LE(table[j][k], 1.0f);
        }
        EXPECT_EQ(table[j][128], 0.9921875f);
    }
    // The mirror holds for the first 128 entries only; entry 128 is the same in both curves, so
    // the loop stops before it.
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(table[127][k], 1.0f - table[0][k]);
    deInitSlopeTable();
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
    // A second call with the table already gone must do no harm.
    deInitSlopeTable();
}
