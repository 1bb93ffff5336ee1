// Control movers, the pixel buffer's geometry, the engine's constant tables and its DSP helpers
// (conversions, glides, ramps, the tan series, the note table read, delay-line reads).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/effects/TQUniClientFilter.h"
#include "gui/TQControlMover.h"
#include "Plugin/state/TQUniClientTables.h"

TEST(ControlMover, StoresPositionAndVisibility) {
    TQControlMover m;
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.y, 0.0f);
    EXPECT_EQ(m.visibility, 1.0f);
    EXPECT_TRUE(m.controls.empty());
    EXPECT_EQ(m.offsetX, 0.0f);
    EXPECT_EQ(m.mode, 0);
    EXPECT_EQ(TQControlMover(1).mode, 1);

    m.setOffset(-3, 7);
    EXPECT_EQ(m.offsetX, -3.0f);
    EXPECT_EQ(m.offsetY, 7.0f);

    struct Step {
        float x, y, vis;
        float wantX, wantY, wantVis;
    } steps[] = {
        {10, 20, 0, 10, 20, 0},        // hide
        {10, 20, -1, 10, 20, 0},       // negative: visibility kept
        {-4, 20, NAN, -4, 20, 0},      // NaN: visibility kept
        {-4, 20, 0.5f, -4, 20, 0.5f},  // show
    };
    for (const auto& s : steps) {
        m.checkUpdate(s.x, s.y, s.vis);
        EXPECT_EQ(m.x, s.wantX);
        EXPECT_EQ(m.y, s.wantY);
        EXPECT_EQ(m.visibility, s.wantVis);
    }
    m.checkUpdateVisiblityOnly(-2.0f);  // stored unconditionally
    EXPECT_EQ(m.visibility, -2.0f);
    EXPECT_EQ(m.x, -4.0f);
}

TEST(EngineTables, GeneratedTablesHaveTheirShape) {
    EXPECT_EQ(sPolyvoice345table[0], 0.0f);
    EXPECT_EQ(sPolyvoice345table[332], 332.0f);
    for (int i = 333; i < 336; ++i)
        EXPECT_EQ(sPolyvoice345table[i], 0.0f);
    EXPECT_EQ(sPolyvoice18657table[629], 629.0f);
    EXPECT_EQ(sPolyvoice18657table[630], 0.0f);
    EXPECT_EQ(sPolyvoice18657table[631], 0.0f);
    // The 90 x 7 dot grid: x steps by 6 from -288 per column, y by 6 from -21 per row.
    EXPECT_EQ(sPolyvoice15929table[0], -288.0f);
    EXPECT_EQ(sPolyvoice15929table[89], 246.0f);
    EXPECT_EQ(sPolyvoice15929table[90], -288.0f);
    EXPECT_EQ(sPolyvoice17264table[89], -21.0f);
    EXPECT_EQ(sPolyvoice17264table[90], -15.0f);
    EXPECT_EQ(sPolyvoice17264table[629], 15.0f);
    EXPECT_EQ(sPolyvoice17264table[630], 0.0f);
    for (int i = 0; i < 630; ++i) {
        ASSERT_GE(sPolyvoice16600table[i], 0.0f);
        ASSERT_LE(sPolyvoice16600table[i], 255.7f);
        ASSERT_GE(sPolyvoice17904table[i], 0.0f);
        ASSERT_LE(sPolyvoice17904table[i], 63.96f);
    }
    for (int i = 0; i < 3780; ++i)
        ASSERT_TRUE(sdotmatrix17924table[i] == 0.0f || sdotmatrix17924table[i] == 1.0f) << i;
    const float head[16] = {96, 24, 76, 6, 52, 0, 28, 6, 10, 24, 2, 48, 0, 72, 2, 96};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sDataList18665table[i], head[i]) << i;
}

TEST(EngineTables, FixedTables) {
    EXPECT_EQ(sPolyvoice4522table[15], 1920.0f);
    EXPECT_EQ(sPolyvoice4211table[11], 550.0f);
    EXPECT_EQ(sPolyvoice6721table[14], 15.0f);
    EXPECT_EQ(sPolyvoice6721table[15], 0.0f);
    EXPECT_EQ(sPolyvoice6744table[0], 15.0f);
    EXPECT_EQ(sPolyvoice6744table[1], 0.0f);
    // Colour triples (entry k of the three tables).
    // clang-format off
    const float triples[12][3] = {{84, 118, 218},  {84, 118, 218},  {80, 174, 204},  {80, 174, 204},
                                  {80, 174, 204},  {80, 174, 204},  {80, 174, 204},  {192, 154, 94},
                                  {209, 94, 118},  {209, 94, 118},  {187, 100, 182}, {187, 100, 182}};
    // clang-format on
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(sPolyvoice4891table[k], triples[k][0]) << k;
        EXPECT_EQ(sPolyvoice_c4898table[k], triples[k][1]) << k;
        EXPECT_EQ(sPolyvoice_c4905table[k], triples[k][2]) << k;
    }
    EXPECT_EQ(sPolyvoice13469table[3], 124.115f);
    EXPECT_EQ(sPolyvoice2193table[3], 0.75f);
    EXPECT_EQ(sPolyvoice2193table[11], 0.5f);
}

// trunc(min(n v, n - 1)); NaN and values below the first entry give 0, so the result lies in
// 0..n-1. The switch is the choice of two.
TEST(EngineHelpers, SwitchesAndChoicesShareOneRuleForNaNAndNegatives) {
    const float nan = std::nanf("");
    // clang-format off
    struct Case {
        float v;
        int n;
        float want;
    } cases[] = {
        {0.0f, 2, 0},         {0.49999997f, 2, 0}, {0.5f, 2, 1},       {1.0f, 2, 1},      {7.0f, 2, 1},
        {INFINITY, 2, 1},     {-0.25f, 2, 0},      {-1.0f, 2, 0},      {-1e30f, 2, 0},    {-INFINITY, 2, 0},
        {nan, 2, 0},
        // A menu of three sends entry i as i x 0.33333334, the float nearest 1/3.
        {0.33333334f, 3, 1},  {0.6666667f, 3, 2},  {0.3333333f, 3, 0}, {1.0f, 3, 2},
        {0.84f, 6, 5},        {0.125f, 8, 1},      {0.99f, 8, 7},      {-0.125f, 8, 0},   {nan, 8, 0},
        {0.7f, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const float got = tqChoiceOf(c.v, c.n);
        EXPECT_EQ(got, c.want) << c.v << " of " << c.n;
        EXPECT_FALSE(std::signbit(got)) << c.v << " of " << c.n;  // never -0
        if (c.n == 2) {
            EXPECT_EQ(tqSwitchOf(c.v), c.want) << c.v;
        }
    }
    // A bias of 0.001 opens the switch from 0.4995.
    EXPECT_EQ(tqSwitchOf(0.4995f, 0.001f), 1.0f);
    EXPECT_EQ(tqSwitchOf(0.499f, 0.001f), 0.0f);
    EXPECT_EQ(tqSwitchOf(-3.0f, 0.001f), 0.0f);
    EXPECT_EQ(tqSwitchOf(nan, 0.001f), 0.0f);
}

TEST(EngineHelpers, TruncationSaturatesAndClampLetsNaNThrough) {
    const float nan = std::nanf("");
    struct Case {
        float v;
        int32_t want;
    } cases[] = {{2.7f, 2},
                 {-2.7f, -2},
                 {-0.5f, 0},
                 {3e9f, INT32_MAX},
                 {-3e9f, INT32_MIN},
                 {INFINITY, INT32_MAX},
                 {-INFINITY, INT32_MIN},
                 {nan, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(tqTruncInt(c.v), c.want) << c.v;
    EXPECT_EQ(tqFloorInt(-2.5f), -3);
    EXPECT_EQ(tqFloorInt(-3.0f), -3);
    EXPECT_EQ(tqFloorInt(2.5f), 2);

    EXPECT_EQ(clampf(-2.0f, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(clampf(2.0f, -1.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampf(0.25f, -1.0f, 1.0f), 0.25f);
    EXPECT_TRUE(std::isnan(clampf(nan, -1.0f, 1.0f)));  // callers that need a number test first
}

// A glide over 4 blocks from 0 to 1 moves by 0.25 a block and lands exactly; a repeated target does
// not restart it; a new target mid-way glides from where it stands.
TEST(EngineHelpers, GlideLandsOnItsTargetAndRampSnapsWhenClose) {
    TQControlGlide g;
    g.setTarget(1.0f, 4.0f);
    const float path[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float want : path) {
        g.setTarget(1.0f, 4.0f);
        EXPECT_TRUE(g.advance());
        EXPECT_EQ(g.current, want);
    }
    EXPECT_FALSE(g.advance());
    EXPECT_EQ(g.step, 0.0f);
    g.setTarget(0.0f, 4.0f);
    g.advance();
    g.advance();
    g.setTarget(2.0f, 2.0f);  // from 0.5: 1.25, then 2
    g.advance();
    EXPECT_EQ(g.current, 1.25f);
    g.advance();
    EXPECT_EQ(g.current, 2.0f);
    EXPECT_FALSE(g.advance());

    TQSampleRamp r;
    r.aim(32.0f);
    EXPECT_EQ(r.step, 1.0f);
    for (int i = 0; i < 32; ++i)
        r.advance();
    EXPECT_EQ(r.value, 32.0f);
    TQSampleRamp near;
    near.value = 1.0f;
    near.aim(1.000001f);  // a step below 1e-7 snaps to the target
    EXPECT_EQ(near.step, 0.0f);
    EXPECT_EQ(near.value, 1.000001f);
}

// Against tan(w) for the coefficient 2/15 of the true series; both groupings stay within float
// rounding of it.
TEST(EngineHelpers, TanSeriesFollowsTanForSmallAngles) {
    for (float w : {0.001f, 0.01f, 0.05f, 0.1f}) {
        const double t = std::tan((double)w);
        EXPECT_NEAR(tqTanSeries(w, 0.133333f), t, 4e-7 * t) << w;
        EXPECT_NEAR(tqTanSeriesNested(w, 0.133333f), t, 4e-7 * t) << w;
    }
    // The engine's one-poles use 1.333333 for the fifth power: w + w^3/3 + 1.333333 w^5.
    EXPECT_NEAR(tqTanSeries(0.5f, 1.333333f), 0.5 + 0.125 / 3 + 1.333333 * 0.03125, 1e-6);
}

TEST(EngineHelpers, NoteTableReadsBetweenEntriesAndHoldsItsEnds) {
    std::vector<TQValueDelta> notes(TQSystemInfo::kNoteFrequencyCount);
    for (int i = 0; i < (int)notes.size(); ++i)
        notes[i] = {100.0f + 10.0f * (float)i, 10.0f};
    const float top = 100.0f + 10.0f * (float)(notes.size() - 1);
    EXPECT_EQ(tqNoteTableAt(notes.data(), 2.5f), 125.0f);
    EXPECT_EQ(tqNoteTableAt(notes.data(), -4.0f), 100.0f);
    EXPECT_EQ(tqNoteTableAt(notes.data(), std::nanf("")), 100.0f);
    EXPECT_EQ(tqNoteTableAt(notes.data(), 1e9f), top);
}

// A ring of 8 with line[k] = 10 k and the newest sample at p = 2. Both linear reads give the same
// value wherever the arithmetic is exact; a delay that is negative or not a number reads the newest
// sample; the floor read rounds the position down, also across the wrap.
TEST(EngineHelpers, DelayLineReadsWrapAndInterpolate) {
    float line[8];
    for (int k = 0; k < 8; ++k)
        line[k] = 10.0f * (float)k;
    const int32_t p = 2;
    struct Case {
        float d, want;
    } linear[] = {{0.0f, 20.0f}, {1.0f, 10.0f}, {0.5f, 15.0f},  {2.0f, 0.0f},          {2.25f, 17.5f},
                  {3.5f, 65.0f}, {9.0f, 10.0f}, {-1.0f, 20.0f}, {std::nanf(""), 20.0f}};
    for (const Case& c : linear) {
        EXPECT_EQ(tqLineRead(line, 8, p, c.d), c.want) << c.d;
        EXPECT_EQ(tqLineReadFromOlder(line, 8, p, c.d), c.want) << c.d;
    }
    // clang-format off
    struct FloorCase {
        int32_t p;
        float d, want;
    } floors[] = {{2, 0.0f, 20.0f},  {2, 0.5f, 10.0f},  {2, 2.5f, 70.0f},          {2, 3.0f, 70.0f},
                  {0, 0.25f, 70.0f}, {5, 13.0f, 0.0f},  {2, std::nanf(""), 0.0f}, {2, -1e30f, 70.0f}};
    // clang-format on
    for (const FloorCase& c : floors)
        EXPECT_EQ(tqLineReadFloor(line, 8, c.p, c.d), c.want) << c.p << " " << c.d;

    const int32_t rings[][3] = {{-1, 8, 7}, {-9, 8, 7}, {17, 8, 1}, {8, 8, 0}, {INT32_MIN, 8, 0}, {INT32_MAX, 8, 7}};
    for (const auto& r : rings)
        EXPECT_EQ(tqRingIndex(r[0], r[1]), r[2]) << r[0];
}

// The 4x oversampled clipper against a float32 model of the same kernel computed apart (python3,
// every operation rounded to single precision), with the delay's soft clip and Enhance's
// polynomial: a history cell read from the wrong sample changes these values.
TEST(EngineHelpers, OversampledClipperMatchesAFloatModel) {
    const float in[10] = {0.899999976f, -1.70000005f, 2.5f,          0.300000012f, -3.0f,
                          1.20000005f,  0.0f,         -0.400000006f, 2.0f,         0.699999988f};
    struct Case {
        const char* name;
        float (*clip)(float);
        float out[10];
    };
    const Case cases[] = {
        {"soft",
         [](float x) { return x * (1.0f - std::fabs(x) * 0.25f); },
         {0.00193940336f, -0.0500431731f, 0.324483424f, 0.0334941f, -0.347928166f, 1.01159918f, -0.315011084f,
          -0.698530495f, 0.645237088f, -0.179636538f}},
        {"enhance",
         tqEnhanceClip,
         {0.00196741894f, -0.0528561398f, 0.3549034f, 0.0475461222f, -0.374469906f, 1.0577668f, -0.34776929f,
          -0.78976649f, 0.704046071f, -0.191551134f}},
    };
    for (const Case& c : cases) {
        TQOversampledClipper clipper;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(clipper.process(in[i], c.clip), c.out[i]) << c.name << " sample " << i;
    }
}
