// Moon motion: recording a drag loop, the step cap, playback rates of "Moon Speed", "delete",
// and loop lengths that would read past the recordings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TQOrbiterRig.h"

using orbitertest::Rig;

namespace {

constexpr float kBlocksPerSixteenth = 5512.5f / 32.0f;  // at 120 BPM and 44.1 kHz

// Moon 0 at (400, 300), the others parked far away, no motion.
void oneMoon(TQUniClient& e) {
    for (int i = 0; i < 12; ++i) {
        e.state.orbit.x.data[i] = 1300.0f;
        e.state.orbit.y.data[i] = 800.0f;
        e.state.orbit.orbons.data[i] = 1.0f;
        e.state.orbit.maxx.data[i] = 0.0f;
    }
    e.state.orbit.x.data[0] = 400.0f;
    e.state.orbit.y.data[0] = 300.0f;
}

// Control blocks between the first two wraps of moon 0's progress display.
int loopBlocks(TQUniClient& e, int limit) {
    std::vector<int> wraps;
    float previous = e.moons.progress[0];
    for (int b = 0; b < limit && wraps.size() < 2; ++b) {
        e.orbiterControl();
        if (e.moons.progress[0] < previous)
            wraps.push_back(b);
        previous = e.moons.progress[0];
    }
    return wraps.size() == 2 ? wraps[1] - wraps[0] : -1;
}

}  // namespace

TEST(UniClientMoon, RecordsTwoSecondsOfDragAndPlaysItBack) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    oneMoon(e);
    e.setParameter(kParamMoonSpeed, 0.75f);
    e.setParameter(kParamRecon, 1.0f);

    // Press on moon 0, then drag 10 px right and 5 px down per sixteenth for 2 seconds.
    r.field(1.0f, 450.0f, 350.0f);
    r.blocks(1);
    const int blocks = 2 * 44100 / 32;
    for (int b = 1; b <= blocks; ++b) {
        const float s = (float)b / kBlocksPerSixteenth;
        r.field(1.0f, 450.0f + 10.0f * s, 350.0f - 5.0f * s);
        r.blocks(1);
    }
    r.field(0.0f, 450.0f, 350.0f);
    r.blocks(1);

    const float length = e.state.orbit.maxx.data[0];
    EXPECT_TRUE(length == 15.0f || length == 16.0f) << length;
    EXPECT_EQ(e.state.orbit.x.data[0], 400.0f);
    EXPECT_EQ(e.state.orbit.y.data[0], 300.0f);
    for (int s = 0; s < 15; ++s) {
        EXPECT_NEAR(e.moons.recordX[s], 10.0f * (float)(s + 1), 0.5f) << s;
        EXPECT_NEAR(e.moons.recordY[s], -5.0f * (float)(s + 1), 0.25f) << s;
    }

    // Playback at one step per sixteenth, gliding from step to step: mid-loop the offset moves by
    // 40 px over four sixteenths.
    std::vector<float> offsets;
    for (int b = 0; b < (int)(40.0f * kBlocksPerSixteenth); ++b) {
        e.orbiterControl();
        offsets.push_back(e.moons.offsetX[0]);
    }
    int start = -1;
    for (size_t b = 1; b < offsets.size() && start < 0; ++b)
        if (offsets[b] < offsets[b - 1] - 0.1f)  // the glide back to the loop's start
            start = (int)b;
    ASSERT_GE(start, 0);
    const int four = (int)std::lround(4.0f * kBlocksPerSixteenth);
    const float moved = offsets[(size_t)(start + 3 * four)] - offsets[(size_t)(start + 2 * four)];
    EXPECT_NEAR(moved, 40.0f, 2.0f);
    // The proximity follows the moving moon.
    EXPECT_NE(e.moons.offsetX[0], 0.0f);
}

TEST(UniClientMoon, RecordingStopsAtStep127) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    oneMoon(e);
    e.setParameter(kParamRecon, 1.0f);
    r.field(1.0f, 450.0f, 350.0f);
    const int blocks = (int)(131.0f * kBlocksPerSixteenth);
    for (int b = 0; b < blocks; ++b) {
        r.field(1.0f, 450.0f + (float)(b % 50), 350.0f);
        e.orbiterControl();
    }
    r.field(1.0f, 527.0f, 350.0f);
    e.orbiterControl();
    r.field(0.0f, 527.0f, 350.0f);
    e.orbiterControl();
    EXPECT_EQ(e.moons.recordX[127], 77.0f);
    EXPECT_EQ(e.moons.recordX[128], 0.0f);
    EXPECT_EQ(e.state.orbit.maxx.data[0], 127.0f);
}

TEST(UniClientMoon, MoonSpeedSetsTheStepRate) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    oneMoon(e);
    e.state.orbit.maxx.data[0] = 4.0f;
    struct Case {
        float value;
        float sixteenthsPerStep;
    } cases[] = {{0.75f, 1.0f}, {1.0f, 0.5f}, {0.5f, 2.0f}, {0.25f, 4.0f}, {0.0f, 8.0f}};
    for (const Case& c : cases) {
        e.setParameter(kParamMoonSpeed, c.value);
        const float expected = 4.0f * c.sixteenthsPerStep * kBlocksPerSixteenth;
        const int measured = loopBlocks(e, 20000);
        EXPECT_NEAR((float)measured, expected, 1.0f) << c.value;
    }
    // Out of range: the moon sits at the first step of its loop, without a glide.
    e.moons.recordX[0] = 33.0f;
    e.moons.recordX[1] = 66.0f;
    e.setParameter(kParamMoonSpeed, 1.3f);
    for (int b = 0; b < 200; ++b) {
        e.orbiterControl();
        ASSERT_EQ(e.moons.phase[0], 0.0f);
    }
    EXPECT_EQ(e.moons.offsetX[0], 33.0f);
}

// A loop of 4 steps at exactly a quarter step per block starts again every 16 blocks: the phase
// wraps on the block it reaches the loop's length.
TEST(UniClientMoon, LoopWrapsWhenThePhaseReachesItsLength) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    oneMoon(e);
    e.state.orbit.maxx.data[0] = 4.0f;
    e.rate.orbitStepsInv = 0.25f;
    EXPECT_EQ(loopBlocks(e, 100), 16);
}

TEST(UniClientMoon, DeleteErasesOnlyWhenOnAndLoopsStayInsideTheRecordings) {
    Rig r(120.0);
    TQUniClient& e = r.e();
    oneMoon(e);
    for (int i = 0; i < 2048; ++i) {
        e.moons.recordX[i] = 1.0f;
        e.moons.recordY[i] = 2.0f;
    }
    for (int i = 0; i < 12; ++i)
        e.state.orbit.maxx.data[i] = 8.0f;
    e.setParameter(kParamDelete, 0.0f);
    EXPECT_EQ(e.moons.recordX[2047], 1.0f);
    EXPECT_EQ(e.state.orbit.maxx.data[3], 8.0f);
    e.setParameter(kParamDelete, 1.0f);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(e.moons.recordX[i], 0.0f);
        ASSERT_EQ(e.moons.recordY[i], 0.0f);
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e.state.orbit.maxx.data[i], 0.0f);
    e.setParameter(kParamDelete, 0.0f);

    // Damaged loop lengths: the phase of moon 11 never reads past the 2048 entries.
    e.state.orbit.maxx.data[11] = 1e9f;
    e.state.orbit.maxx.data[10] = NAN;
    e.setParameter(kParamMoonSpeed, 1.0f);
    for (int b = 0; b < (int)(700.0f * kBlocksPerSixteenth / 2.0f); ++b) {
        e.orbiterControl();
        ASSERT_LT(11 * 128 + (int)e.moons.phase[11], 2048);
        ASSERT_EQ(e.moons.phase[10], 0.0f);
    }
}

// A moon glides from one recorded step to the next over the length of a step: at 120 BPM and
// 44.1 kHz a sixteenth (125 ms) at "Moon Speed" 0.75, 62.5 ms at 1.0, 250 ms at 0.5; that is
// 172.27, 86.13 and 344.53 control blocks, linearly.
TEST(UniClientMoon, OffsetsGlideOverOneStepLength) {
    struct Case {
        float speed, blocks;
    } cases[] = {{0.75f, 172.265625f}, {1.0f, 86.1328125f}, {0.5f, 344.53125f}};
    for (const Case& c : cases) {
        Rig r(120.0);
        TQUniClient& e = r.e();
        oneMoon(e);
        e.setParameter(kParamMoonSpeed, c.speed);
        for (int s = 0; s < 4; ++s)
            e.moons.recordX[s] = s == 0 ? 0.0f : 100.0f;
        e.state.orbit.maxx.data[0] = 4.0f;
        e.moons.phase[0] = 0.0f;
        int changed = -1, reached = -1;
        float half = -1.0f;
        for (int b = 0; b < 3000 && reached < 0; ++b) {
            e.orbiterControl();
            if (changed < 0 && e.moons.offsetX[0] > 0.0f)
                changed = b;
            if (changed >= 0 && b == changed + (int)(c.blocks / 2.0f) - 1)
                half = e.moons.offsetX[0];
            if (changed >= 0 && e.moons.offsetX[0] == 100.0f)
                reached = b;
        }
        ASSERT_GE(changed, 0) << c.speed;
        EXPECT_EQ(reached - changed + 1, (int)std::ceil(c.blocks)) << c.speed;
        EXPECT_NEAR(half, 100.0f * std::floor(c.blocks / 2.0f) / c.blocks, 0.01f) << c.speed;
    }
}
