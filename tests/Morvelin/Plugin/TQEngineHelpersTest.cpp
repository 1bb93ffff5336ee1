// Control movers, the pixel buffer's geometry and the engine's constant tables.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/TQControlMover.h"
#include "Plugin/TQUniClientTables.h"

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
        {10, 20, 0, 10, 20, 0},             // hide
        {10, 20, -1, 10, 20, 0},            // negative: visibility kept
        {-4, 20, NAN, -4, 20, 0},           // NaN: visibility kept
        {-4, 20, 0.5f, -4, 20, 0.5f},       // show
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
    const float triples[12][3] = {{84, 118, 218},  {84, 118, 218},  {80, 174, 204},  {80, 174, 204},
                                  {80, 174, 204},  {80, 174, 204},  {80, 174, 204},  {192, 154, 94},
                                  {209, 94, 118},  {209, 94, 118},  {187, 100, 182}, {187, 100, 182}};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(sPolyvoice4891table[k], triples[k][0]) << k;
        EXPECT_EQ(sPolyvoice_c4898table[k], triples[k][1]) << k;
        EXPECT_EQ(sPolyvoice_c4905table[k], triples[k][2]) << k;
    }
    EXPECT_EQ(sPolyvoice13469table[3], 124.115f);
    EXPECT_EQ(sPolyvoice2193table[3], 0.75f);
    EXPECT_EQ(sPolyvoice2193table[11], 0.5f);
}
