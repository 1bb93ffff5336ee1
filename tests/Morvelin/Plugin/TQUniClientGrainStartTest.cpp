// Grain start positions: the scan that "Speed" drives, the base position of each "Position"
// mode, the start candidates with jitter and their limits, and the scan's restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "TQEngineRender.h"
#include "support/TestEnv.h"

using rendertest::Render;

namespace {

// One beat of recording at 120 BPM (22050 samples), the shortest grains (551.25 samples), the
// scheduler standing still, no slicing: R = W = 21498.75.
void setUp(Render& r) {
    TQUniClient& e = *r.engine;
    e.setParameter(kParamBufferSize, 0.4f);
    e.setParameter(kParamDensity, 0.0f);
    e.setParameter(kParamDMode, 0.0f);
    e.setParameter(kParamGrainSize, 0.0f);
    e.setParameter(kParamJitter, 0.0f);
    e.setParameter(kParamSpeed, 0.5f);
    e.setParameter(kParamSlicePosition, 0.0f);
    e.setParameter(kParamMidiSlice, 0.0f);
    e.setParameter(kParamQuantPosition, 0.0f);
    e.setParameter(kParamQuantSpeed, 0.0f);
    r.run(32, 32);
}

}  // namespace

TEST(UniClientGrainStart, BasePositionOfEachMode) {
    Render r;
    TQUniClient& e = *r.engine;
    setUp(r);
    ASSERT_EQ(e.start.range, 21498.75f);
    ASSERT_EQ(e.start.wrap, 21498.75f);
    ASSERT_EQ(e.start.scan, 0.0f);

    // Expected bases worked out with python (float32): trunc(min(R, max(P - 1, 0))) mod 21498.
    struct Case {
        float quant, position, base;
    };
    const Case cases[] = {{0.0f, 0.5f, 10748.0f}, {0.0f, 1.0f, 21497.0f},
                          {0.0f, 0.0f, 0.0f},     {1.0f, 1.0f, 20154.0f},  // 15R/16, not R
                          {1.0f, 0.5f, 10748.0f}, {1.0f, 0.49f, 9404.0f}};
    for (const Case& c : cases) {
        e.setParameter(kParamQuantPosition, c.quant);
        e.setParameter(kParamPosition, c.position);
        r.run(32, 32);
        EXPECT_EQ(e.start.base, c.base) << c.quant << " " << c.position;
        const float expected = std::max(c.base, 64.0f);  // never before sample 64
        for (int v = 0; v < 64; ++v)
            ASSERT_EQ(e.grains.startCandidate[v], expected) << v;
    }

    // "Slice Position": the slice table at trunc(count x "Position"); with no transient since
    // the restart, entry 0.
    e.setParameter(kParamQuantPosition, 0.0f);
    e.setParameter(kParamSlicePosition, 1.0f);
    const float table[5] = {1000.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f};
    std::copy(table, table + 5, e.rec.slices);
    e.rec.sliceCount = 0.0f;
    e.setParameter(kParamPosition, 0.7f);
    r.run(32, 32);
    EXPECT_EQ(e.start.base, 999.0f);
    e.rec.sliceCount = 4.0f;
    for (auto [position, base] : {std::pair{0.7f, 2999.0f}, std::pair{1.0f, 4999.0f}, std::pair{0.1f, 999.0f}}) {
        e.setParameter(kParamPosition, position);
        r.run(32, 32);
        EXPECT_EQ(e.start.base, base) << position;
    }

    // "MIDI Slice": the latest note picks the entry, 36 the first, the slice count the last.
    e.setParameter(kParamMidiSlice, 1.0f);
    for (auto [key, base] :
         {std::pair{36, 999.0f}, std::pair{37, 1999.0f}, std::pair{45, 4999.0f}, std::pair{20, 999.0f}}) {
        e.sendmiditovst(0x90, 0, (char)key, 100, 0);
        r.run(32, 32);
        EXPECT_EQ(e.start.base, base) << key;
        e.sendmiditovst(0x80, 0, (char)key, 0, 0);
        r.run(32, 32);
    }
}

TEST(UniClientGrainStart, ScanSpeedDirectionAndJitter) {
    Render r;
    TQUniClient& e = *r.engine;
    setUp(r);
    e.setParameter(kParamPosition, 0.5f);
    const float W = e.start.wrap;

    // "Speed" 0.5 stands still, 1 moves forward by 31 samples per block, 0 backwards (wrapping).
    struct Case {
        float quant, speed, step;
        bool reverse;
    };
    // clang-format off
    const Case cases[] = {{0.0f, 0.5f, 0.0f, false},  {0.0f, 1.0f, 31.0f, false}, {0.0f, 0.0f, -31.0f, true},
                          {0.0f, 0.75f, 15.5f, false}, {1.0f, 0.49f, 0.0f, true},  // quantised: index 7
                          {1.0f, 1.0f, 31.0f, false},  {1.0f, 0.7f, 0.333f * 31.0f, false}};
    // clang-format on
    int voice = 0;
    for (const Case& c : cases) {
        e.setParameter(kParamQuantSpeed, c.quant);
        e.setParameter(kParamSpeed, c.speed);
        r.run(32, 32);
        const float before = e.start.scan;
        e.grains.accumulator = (float)++voice;
        r.run(32, 32);
        float moved = e.start.scan - before;
        if (moved > W / 2.0f)
            moved -= W;
        EXPECT_NEAR(moved, c.step, 2e-3f) << c.quant << " " << c.speed;
        EXPECT_GE(e.start.scan, 0.0f);
        EXPECT_LT(e.start.scan, W);
        EXPECT_EQ(e.grains.reverse[voice], c.reverse ? 1.0f : 0.0f) << c.quant << " " << c.speed;
    }

    // "Jitter" 1: each voice starts up to a quarter of the grain length after the base.
    e.setParameter(kParamQuantSpeed, 0.0f);
    e.setParameter(kParamSpeed, 0.5f);
    e.setParameter(kParamJitter, 1.0f);
    r.run(32, 32);
    const float base = e.start.base;
    const float reach = 0.25f * 551.25f;
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < 64; ++v) {
        const float s = e.grains.startCandidate[v];
        EXPECT_GE(s, base);
        EXPECT_LE(s, base + reach);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_GT(hi - lo, 0.5f * reach);
}

TEST(UniClientGrainStart, ShortRecordingsWrapAtNinetySixSamples) {
    Render r;
    TQUniClient& e = *r.engine;
    setUp(r);
    e.setParameter(kParamBufferSize, 0.0f);  // a quarter beat
    e.setParameter(kParamGrainSize, 1.0f);   // the longest grain
    e.setParameter(kParamJitter, 1.0f);
    e.setParameter(kParamSpeed, 1.0f);
    e.setParameter(kParamPosition, 1.0f);
    r.run(32, 32);
    ASSERT_LT(e.rate.bufferSamples - e.grains.boundedLength, 96.0f);
    EXPECT_EQ(e.start.wrap, 96.0f);
    for (int block = 0; block < 40; ++block) {
        r.run(32, 32);
        ASSERT_LT(e.start.scan, 96.0f);
        for (int v = 0; v < 64; ++v) {
            ASSERT_GE(e.grains.startCandidate[v], 64.0f);
            ASSERT_LE(e.grains.startCandidate[v], 96.0f);
        }
    }
}

// The scan restarts two control blocks after each rise of the recorder's restart value. The
// run is written as a CSV (block, restart, scan, base) for plotting.
TEST(UniClientGrainStart, ScanRestartsTwoBlocksAfterTheRecorder) {
    Render r;
    TQUniClient& e = *r.engine;
    setUp(r);
    e.setParameter(kParamSpeed, 1.0f);
    e.setParameter(kParamPosition, 0.25f);
    e.setParameter(kParamRecTriggerMode, 0.0f);  // the recorder restarts at host boundaries
    e.state.recorder.recB.data[0] = 1.0f;
    r.play(0.0, 120.0);

    const int blocks = 3000;  // 2.18 s: four one-beat recordings
    std::vector<float> restart, scan, base;
    for (int b = 0; b < blocks; ++b) {
        r.run(32, 32);
        restart.push_back(e.rec.restart);
        scan.push_back(e.start.scan);
        base.push_back(e.start.base);
    }
    int resets = 0;
    for (int b = 1; b + 2 < blocks; ++b) {
        if (restart[b] != restart[b - 1] && restart[b] > 0.0f) {
            ++resets;
            EXPECT_NE(scan[b + 1], 0.0f) << b;
            EXPECT_EQ(scan[b + 2], 0.0f) << b;
            EXPECT_EQ(scan[b + 3], 31.0f) << b;
        } else if (b > 3 && !(restart[b - 2] != restart[b - 3] && restart[b - 2] > 0.0f)) {
            // Elsewhere the scan moves on by 31 samples, wrapping at W.
            const float moved = scan[b] - scan[b - 1];
            ASSERT_TRUE(moved == 31.0f || moved < 0.0f) << b << " " << moved;
        }
    }
    EXPECT_GE(resets, 4);

    const std::string dir = tqtest::makeTempDir("figure").string();
    std::string csv = "block,restart,scan,base\n";
    for (int b = 0; b < blocks; ++b) {
        char line[96];
        std::snprintf(line, sizeof line, "%d,%g,%g,%g\n", b, restart[b], scan[b], base[b]);
        csv += line;
    }
    tqtest::writeFile(dir + "/grain_scan.csv", csv);
    if (const char* out = std::getenv("MORVELIN_FIGURE_DIR"))
        tqtest::writeFile(std::string(out) + "/grain_scan.csv", csv);
}

// "Slice Position" with a "Position" that is no number or infinite (count x position is then
// not a number when no slice was found) takes the first entry, not one outside the table.
TEST(UniClientGrainStart, SlicePositionOfAnUnboundedPositionTakesTheFirstEntry) {
    Render r;
    TQUniClient& e = *r.engine;
    setUp(r);
    e.setParameter(kParamSlicePosition, 1.0f);
    const float table[5] = {1000.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f};
    std::copy(table, table + 5, e.rec.slices);
    for (float position : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        e.rec.sliceCount = 0.0f;
        e.setParameter(kParamPosition, position);
        r.run(32, 32);
        EXPECT_EQ(e.start.base, 999.0f) << position;
    }
}
