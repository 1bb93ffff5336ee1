// Flexible envelope: the default shape and its levels, the curve guards and the slope mapping,
// point edits with their refusals and markers, snapping to the grid, whole-envelope edits, the
// chunk and its refusals. Expected levels are worked by hand in double precision (python3);
// the slope and random values are single-precision values computed with python3 (struct).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/TQChunk.h"
#include "foundation/TQSync.h"
#include "foundation/TQSystemInfo.h"
#include "models/TQFlexEnvelope.h"

namespace {

struct Point {
    int64_t position;
    float value;
    float curve;
    bool operator==(const Point&) const = default;
};

std::vector<Point> pointsOf(const TQFlexEnvelope& e) {
    std::vector<Point> out;
    for (int i = 0; i < e.pointCount; ++i)
        out.push_back({e.points[i].position, e.points[i].value, e.points[i].curve});
    return out;
}

std::vector<int64_t> positionsOf(const TQFlexEnvelope& e) {
    std::vector<int64_t> out;
    for (const Point& p : pointsOf(e))
        out.push_back(p.position);
    return out;
}

std::vector<float> levelsOf(const TQFlexEnvelope& e) {
    std::vector<float> out;
    for (const Point& p : pointsOf(e))
        out.push_back(p.value);
    return out;
}

// Everything an edit may change, for "nothing changed" checks.
struct State {
    std::vector<Point> points;
    uint32_t flags;
    float sync;
    int32_t sustain, release;
    bool operator==(const State&) const = default;
};

State stateOf(const TQFlexEnvelope& e) { return {pointsOf(e), e.flags, e.syncFactor, e.sustainIndex, e.releaseIndex}; }

// A segment's level at a fraction t from its coefficients.
float fromCoefficients(const TQFlexPoint& p, float t) { return p.offset + p.scale * std::pow(p.curve, t); }

// A chunk holding the envelope as it saves itself (count, then write), its cursor at the start.
void saveInto(const TQFlexEnvelope& e, TQChunk& chunk) {
    e.savetochunk(chunk);
    chunk.allocate(chunk.getCursor());
    chunk.setCursor(0);
    e.savetochunk(chunk);
    chunk.setCursor(0);
}

class FlexEnvelope : public ::testing::Test {
protected:
    TQSystemInfo info{1, nullptr, nullptr, nullptr};
    TQFlexEnvelope env{info};
    float beat = 100.0f;  // a grid step of 400 position units at sync factor 1
};

// A fixed random source for randomize and randomizeSlope.
std::vector<int> g_draws;
std::size_t g_next = 0;
int fixedDraw() { return g_draws[g_next++ % g_draws.size()]; }

}  // namespace

TEST_F(FlexEnvelope, NewEnvelopeIsTheFourPointDefault) {
    EXPECT_EQ(pointsOf(env), (std::vector<Point>{{0, 0.0f, 0.0f},  // the first curve is never used
                                                 {800, 1.0f, 1000.0f},
                                                 {1600, 0.8f, 0.9f},
                                                 {3000, 0.0f, 10.2f}}));
    EXPECT_EQ(env.flags, 0x1C4u);
    EXPECT_EQ(env.beatLength, nullptr);
    EXPECT_EQ(env.syncFactor, 1.0f);
    EXPECT_EQ(env.sustainIndex, 1);
    EXPECT_EQ(env.releaseIndex, 2);
    EXPECT_EQ(env.playPosition, 0);
    EXPECT_EQ(env.ready.load(), 1);
    EXPECT_EQ(env.getSize(), 3000);

    // clang-format off
    struct { long x; float level; float tolerance; } cases[] = {
        {0,    0.0f,     1e-6f},
        {400,  0.030653f, 5e-6f},  // curve 1000: slow start, steep end
        {800,  1.0f,     0.0f},
        {1200, 0.897367f, 5e-6f},  // curve 0.9
        {1600, 0.8f,     0.0f},
        {3000, 0.0f,     0.0f},    // at the last point
        {5000, 0.0f,     0.0f},    // after it
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR(env.getValueByPosition(c.x), c.level, c.tolerance) << c.x;

    // The stored coefficients describe the same segments.
    EXPECT_NEAR(fromCoefficients(env.points[1], 0.5f), 0.030653f, 5e-5f);
    EXPECT_NEAR(fromCoefficients(env.points[2], 0.5f), 0.897367f, 5e-5f);
    EXPECT_NEAR(env.points[1].multiplier, std::pow(1000.0f, 1.0f / 800.0f), 1e-6f);

    // Before the first point: its level.
    env.setValueRelativ(0, 0.3f);
    EXPECT_FLOAT_EQ(env.getValueByPosition(-5), 0.3f);
}

TEST_F(FlexEnvelope, CurvesAreKeptAwayFromOneAndZero) {
    env.setBreakPoint(1, 800, 1.0f, 1.0f);
    EXPECT_EQ(env.points[1].curve, 1.00001f);
    env.setBreakPoint(1, 800, 1.0f, 0.0f);
    EXPECT_EQ(env.points[1].curve, 0.00001f);
    env.setBreakPoint(1, 800, 1.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(env.points[1].curve, 0.00001f);
    env.setSlopeRelativ(1, 0.5f);
    EXPECT_EQ(env.points[1].curve, 1.00001f);
    EXPECT_TRUE(std::isfinite(env.getValueByPosition(400)));

    // Equal neighbours are parted so that no segment is flat.
    env.setBreakPoint(2, 1600, 1.0f, 0.9f);
    EXPECT_EQ(env.points[2].value, 0.999999f);
    env.setBreakPoint(1, 800, 0.5f, 1000.0f);
    env.setBreakPoint(2, 1600, 0.5f, 0.9f);
    EXPECT_EQ(env.points[2].value, 0.5f + 0.000001f);
}

TEST_F(FlexEnvelope, RelativeSlopeReadsBackWhatWasSet) {
    for (float s : {0.25f, 0.3f, 0.5f, 0.7f, 0.95f}) {
        env.setSlopeRelativ(2, s);
        EXPECT_NEAR(env.getSlopeRelativ(2), s, 1e-5f) << s;
    }
    EXPECT_EQ(TQFlexEnvelope::curveForSlope(0.75f), 4.0f);
    EXPECT_EQ(TQFlexEnvelope::curveForSlope(0.375f), 0.03167635202407837f);
    EXPECT_EQ(TQFlexEnvelope::curveForSlope(0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(TQFlexEnvelope::curveForSlope(1.0f)));
    // Below about 0.19 the curve is clamped to 0.00001, which reads back as 0.19156.
    for (float s : {0.1f, 0.0f}) {
        env.setSlopeRelativ(2, s);
        EXPECT_EQ(env.points[2].curve, 0.00001f);
        EXPECT_FLOAT_EQ(env.getSlopeRelativ(2), 0.1915593445301056f);
    }
}

TEST_F(FlexEnvelope, InsertionsBetweenPointsOnlyAndWithTheCurveBefore) {
    const State before = stateOf(env);
    for (long p : {-10L, 0L, 800L, 3000L, 3500L}) {
        env.insertpoint(p, 0.5f);
        EXPECT_EQ(stateOf(env), before) << p;
    }
    env.insertpoint(1200, 0.4f);
    EXPECT_EQ(pointsOf(env), (std::vector<Point>{{0, 0.0f, 0.0f},
                                                 {800, 1.0f, 1000.0f},
                                                 {1200, 0.4f, 1000.0f},  // point 1's curve
                                                 {1600, 0.8f, 0.9f},
                                                 {3000, 0.0f, 10.2f}}));
    EXPECT_EQ(env.sustainIndex, 1);
    EXPECT_EQ(env.releaseIndex, 3);  // moved with its point

    // At 63 points nothing more is inserted.
    for (int i = 0; env.pointCount < 63; ++i)
        env.insertpoint(1601 + i, 0.5f);
    const State full = stateOf(env);
    env.insertpoint(2900, 0.5f);
    EXPECT_EQ(stateOf(env), full);

    // A marker stays on the point it names (0, 800, 1600, 3000 before the insertion).
    // clang-format off
    struct { int32_t sustain, release; long position; int32_t sustainAfter, releaseAfter; } marks[] = {
        {1, 2, 400,  2, 3},  // just before the sustain point: both move
        {1, 2, 1200, 1, 3},  // just before the release point
        {1, 2, 2000, 1, 2},  // after both
        {2, 2, 1200, 3, 3},  // one point holds both
    };
    // clang-format on
    for (const auto& c : marks) {
        env.reset();
        env.sustainIndex = c.sustain;
        env.releaseIndex = c.release;
        env.insertpoint(c.position, 0.5f);
        ASSERT_EQ(env.pointCount, 5) << c.position;
        EXPECT_EQ(env.sustainIndex, c.sustainAfter) << c.position;
        EXPECT_EQ(env.releaseIndex, c.releaseAfter) << c.position;
    }
}

TEST_F(FlexEnvelope, RemovalsKeepTheMarkersAndTheEnd) {
    env.insertpoint(2000, 0.3f);  // 0, 800, 1600, 2000, 3000; sustain 1, release 2
    // The release point is not removed: its marker moves one point later.
    env.removepoint(2);
    EXPECT_EQ(env.pointCount, 5);
    EXPECT_EQ(env.releaseIndex, 3);
    // Now the point before the last is the release point: the last stays, and the release
    // point's marker goes no further.
    env.removepoint(4);
    env.removepoint(3);
    EXPECT_EQ(env.pointCount, 5);
    EXPECT_EQ(env.releaseIndex, 3);
    // The sustain point 1 stays; the first point stays.
    env.removepoint(1);
    env.removepoint(0);
    EXPECT_EQ(env.pointCount, 5);

    // Removing the last point gives the new last level 0, even with a centred end.
    env.releaseIndex = 2;
    env.flags |= kFlexCenterEnd;
    env.removepoint(4);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 2000}));
    EXPECT_EQ(env.points[3].value, 0.0f);

    // The sustain point from index 2 on goes, its marker one point earlier; later markers move down.
    env.sustainIndex = 2;
    env.releaseIndex = 3;
    env.removepoint(2);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 2000}));
    EXPECT_EQ(env.sustainIndex, 1);
    EXPECT_EQ(env.releaseIndex, 2);
    // Three points are the least.
    const State three = stateOf(env);
    env.removepoint(1);
    EXPECT_EQ(stateOf(env), three);
}

TEST_F(FlexEnvelope, MovesStayBetweenTheNeighboursOrSlideTheRest) {
    env.setPosition(2, 900);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 900, 3000}));
    for (long refused : {801L, 2999L, 5000L}) {
        env.setPosition(2, refused);
        EXPECT_EQ(env.points[2].position, 900) << refused;
    }
    env.setPosition(3, 4000);  // the last point has no right neighbour
    env.setPosition(0, 50);    // the first never moves
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 900, 4000}));

    env.flags |= kFlexSlide;
    env.setPosition(2, 1000);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1000, 4100}));
    EXPECT_EQ(env.getSize(), 4100);
    env.setPosition(2, 801);  // not past the previous point + 1
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1000, 4100}));
}

TEST_F(FlexEnvelope, SnappingFollowsTheGrid) {
    env.setBreakPoint(1, 1000, 1.0f, 1000.0f);
    env.setBreakPoint(2, 2000, 0.8f, 0.9f);
    env.beatLength = &beat;
    env.flags |= kFlexSnap;
    env.setPosition(1, 950);
    EXPECT_EQ(env.points[1].position, 800);
    env.setPosition(1, 1200);
    EXPECT_EQ(env.points[1].position, 1200);
    // Snapped down to 1600 before the search; every segment is recomputed, so 3000 snaps too.
    env.insertpoint(1900, 0.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 1200, 1600, 2000, 2800}));

    // A snap below the previous point's position leaves a segment of length 0.
    env.points[1].position = 1610;
    env.points[2].position = 1650;
    env.calcSlope(2);
    EXPECT_EQ(env.points[2].position, 1610);
    EXPECT_EQ(env.points[2].multiplier, 1.0f);
}

TEST_F(FlexEnvelope, WithoutABeatLengthNothingSnaps) {
    env.flags |= kFlexSnap;
    env.setPosition(2, 950);
    env.insertpoint(1210, 0.5f);
    env.quantize();
    env.quantizeposition(2, 5000);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 950, 1210, 3000}));
    EXPECT_EQ(env.checkposition(2, 5000.0f), 0.0f);
    // A grid step below one position unit counts as none.
    beat = 0.0f;
    env.beatLength = &beat;
    env.quantize();
    env.setPosition(2, 960);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 960, 1210, 3000}));
}

TEST_F(FlexEnvelope, QuantizeAndGridChecks) {
    env.beatLength = &beat;
    env.setBreakPoint(1, 790, 1.0f, 1000.0f);
    env.setBreakPoint(2, 830, 0.8f, 0.9f);
    env.setBreakPoint(3, 2999, 0.0f, 10.2f);
    env.quantize();
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 400, 800, 2800}));

    // clang-format off
    struct { int index; float position; float expected; } checks[] = {
        {2, 1001.0f, 400.0f}, {2, 1000.0f, 0.0f}, {2, 600.0f, 0.0f}, {2, 599.0f, -400.0f},
    };
    // clang-format on
    for (const auto& c : checks)
        EXPECT_EQ(env.checkposition(c.index, c.position), c.expected) << c.position;

    env.points[3].position = 2950;
    env.quantizeposition(3, 3200);  // the reference reached the next line
    EXPECT_EQ(env.points[3].position, 3200);
    env.points[3].position = 2950;
    env.quantizeposition(3, 3199);
    EXPECT_EQ(env.points[3].position, 2800);
    env.points[2].position = 2900;
    env.points[3].position = 2950;
    env.quantizeposition(3, 0);  // never below the previous point
    EXPECT_EQ(env.points[3].position, 2900);

    // A position on a line that the division puts into the cell below keeps its line.
    env.syncFactor = 0.33333333f;  // a grid step of 133.33334
    env.setBreakPoint(1, 133, 1.0f, 1000.0f);
    env.quantize();
    EXPECT_EQ(env.points[1].position, 133);
}

TEST_F(FlexEnvelope, HitTestsOfPointsAndSegments) {
    // clang-format off
    struct { long low, high; float value; long point; } points[] = {
        {-1,   10,   0.5f, 0},
        {0,    10,   0.5f, -1},  // strictly inside
        {700,  1700, 0.9f, 2},   // 0.8 is nearer than 1.0
        {-1,   3001, 0.0f, 3},   // points 0 and 3 tie: the later one
        {700,  1700, 0.96f, 1},
        {3001, 9000, 0.0f, -1},
    };
    struct { long low, high; long segment; } segments[] = {
        {400, 400, 1}, {1200, 1300, 2}, {0, 5000, 1}, {2301, 2299, -1}, {2300, 2300, 3}, {3000, 4000, -1},
    };
    // clang-format on
    for (const auto& c : points)
        EXPECT_EQ(env.hitBP(c.low, c.high, c.value), c.point) << c.low << ".." << c.high << " " << c.value;
    for (const auto& c : segments)
        EXPECT_EQ(env.hitSlope(c.low, c.high), c.segment) << c.low << ".." << c.high;
}

TEST_F(FlexEnvelope, OneLevelEditsForceTheEnd) {
    env.setValueRelativ(3, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.0f);
    env.flags |= kFlexCenterEnd;
    env.setValueRelativ(3, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.5f);
    env.setValueRelativ(2, 0.25f);
    EXPECT_EQ(env.points[2].value, 0.25f);
    EXPECT_NEAR(fromCoefficients(env.points[2], 0.5f), env.getValueByPosition(1200), 1e-5f);
    // setBreakPoint does not force it.
    env.setBreakPoint(3, 3000, 0.7f, 10.2f);
    EXPECT_EQ(env.points[3].value, 0.7f);
}

TEST_F(FlexEnvelope, IndicesThatNameNoPointAreIgnored) {
    const State before = stateOf(env);
    const std::vector<std::function<void()>> edits = {
        [&] { env.setPosition(-1, 10); },
        [&] { env.setPosition(4, 5000); },
        [&] { env.setValueRelativ(-1, 0.5f); },
        [&] { env.setValueRelativ(64, 0.5f); },
        [&] { env.setSlopeRelativ(-1, 0.5f); },
        [&] { env.setSlopeRelativ(4, 0.5f); },
        [&] { env.removepoint(-1); },
        [&] { env.removepoint(4); },
        [&] { env.quantizeposition(-1, 0); },
        [&] { env.setBreakPoint(4, 1, 0.5f, 2.0f); },
        [&] { env.calcSlope(-3); },
        [&] { env.calcSlope(40); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]();
        EXPECT_EQ(stateOf(env), before) << "edit " << i;
    }
    EXPECT_EQ(env.getValueRelativ(-1), 0.0f);
    EXPECT_EQ(env.getSlopeRelativ(9), 0.0f);
    EXPECT_EQ(env.checkposition(-1, 0.0f), 0.0f);
}

TEST_F(FlexEnvelope, WholeEnvelopeEdits) {
    env.resyncTo(0.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 400, 800, 1500}));
    EXPECT_EQ(env.syncFactor, 0.5f);
    env.resyncTo(0.0f);  // no factor to divide by later
    env.resyncTo(-1.0f);
    EXPECT_EQ(env.syncFactor, 0.5f);
    env.resyncTo(1.0f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 3000}));
    EXPECT_EQ(env.ready.load(), 1);

    env.scaleposition(1.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 1200, 2400, 4500}));

    env.setBreakPoint(1, 1200, 1.3f, 1000.0f);
    env.setBreakPoint(3, 4500, -0.2f, 10.2f);
    env.scalevalue(3.0f);  // no change of level, but clamped
    EXPECT_EQ(levelsOf(env), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.0f}));
    env.scalevalue(2.0f);
    EXPECT_EQ(levelsOf(env), (std::vector<float>{0.01f, 1.0f, 0.8f + 0.01f, 0.01f}));
    env.scalevalue(0.5f);
    EXPECT_EQ(levelsOf(env)[2], 0.8f + 0.01f - 0.01f);

    const std::vector<float> levels = levelsOf(env);
    env.mirror();
    EXPECT_EQ(levelsOf(env), (std::vector<float>{1.0f - levels[0], 1.0f - levels[1], 1.0f - levels[2], levels[3]}));
    EXPECT_EQ(env.ready.load(), 1);
}

TEST_F(FlexEnvelope, BackwardReversesTheInnerLevels) {
    env.insertpoint(2000, 0.3f);
    ASSERT_EQ(levelsOf(env), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.3f, 0.0f}));
    env.backward();
    EXPECT_EQ(levelsOf(env), (std::vector<float>{0.0f, 0.3f, 0.8f, 1.0f, 0.0f}));
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 2000, 3000}));
    EXPECT_EQ(env.ready.load(), 1);
}

TEST_F(FlexEnvelope, RandomLevelsAndSlopesFromTheSource) {
    env.randomSource = fixedDraw;
    g_draws = {1 << 30, 1 << 29, 3 << 28};
    g_next = 0;
    const TQFlexPoint oldSegment = env.points[1];
    env.randomize();
    EXPECT_EQ(levelsOf(env), (std::vector<float>{0.5f, 0.25f, 0.375f, 0.0f}));
    // The segments are not recomputed.
    EXPECT_EQ(env.points[1].offset, oldSegment.offset);
    EXPECT_EQ(env.points[1].scale, oldSegment.scale);

    g_draws = {805306368, 1610612736};  // 0.375 and 0.75 of 2^31
    g_next = 0;
    env.randomizeSlope();
    EXPECT_EQ(env.points[1].curve, 0.03167635202407837f);
    EXPECT_EQ(env.points[2].curve, 4.0f);
    EXPECT_EQ(env.points[3].curve, 10.2f);  // the last segment keeps its curve
    EXPECT_NEAR(fromCoefficients(env.points[2], 0.5f), env.getValueByPosition(1200), 1e-5f);
}

TEST_F(FlexEnvelope, ChunkRoundTrip) {
    env.insertpoint(2000, 0.3f);
    env.setSlopeRelativ(3, 0.7f);
    env.flags = 0x1C4 | kFlexSlide | kFlexCenterEnd;
    env.syncFactor = 0.75f;
    env.sustainIndex = 2;
    env.releaseIndex = 3;
    beat = 22050.0f;
    env.beatLength = &beat;

    TQChunk chunk;
    env.savetochunk(chunk);
    const uint32_t cells = chunk.getCursor();
    EXPECT_EQ(cells, 6u + 3u * 5u);
    chunk.allocate(cells);
    chunk.setCursor(0);
    env.savetochunk(chunk);
    chunk.setCursor(0);
    EXPECT_EQ(chunk.getInt(), int(0x1C4 | kFlexSlide | kFlexCenterEnd));
    EXPECT_EQ(chunk.getFloat(), 22050.0f);

    TQFlexEnvelope other(info);
    float otherBeat = 96.0f;
    other.beatLength = &otherBeat;
    other.playPosition = 77;
    chunk.setCursor(0);
    ASSERT_TRUE(other.loadfromchunk(chunk));
    EXPECT_EQ(stateOf(other), stateOf(env));
    EXPECT_EQ(other.beatLength, &otherBeat);  // the beat-length cell is ignored
    EXPECT_EQ(other.playPosition, 77);
    EXPECT_EQ(other.points[3].offset, env.points[3].offset);

    // Without a beat length the cell holds 0.0.
    TQChunk plain;
    other.beatLength = nullptr;
    saveInto(other, plain);
    plain.setCursor(1);
    EXPECT_EQ(plain.getFloat(), 0.0f);
}

TEST_F(FlexEnvelope, ChunksThatDescribeNoEnvelopeAreRefused) {
    // flags, beat, sync, sustain, release, count, then value, curve, position per point.
    auto f = [](float v) {
        int32_t i;
        std::memcpy(&i, &v, 4);
        return i;
    };
    const std::vector<int32_t> head = {0x1C4, f(0.0f), f(1.0f), 1, 2, 3};
    const std::vector<int32_t> three = {f(0.0f), f(1.0f), 0, f(1.0f), f(2.0f), 100, f(0.0f), f(3.0f), 200};
    auto build = [&](std::vector<int32_t> h, std::vector<int32_t> p) {
        h.insert(h.end(), p.begin(), p.end());
        return h;
    };
    auto with = [&](std::vector<int32_t> v, std::size_t at, int32_t cell) {
        v[at] = cell;
        return v;
    };
    const std::vector<int32_t> good = build(head, three);
    // clang-format off
    struct { const char* why; std::vector<int32_t> cells; } cases[] = {
        {"two points",              with(good, 5, 2)},
        {"65 points",               with(good, 5, 65)},
        {"negative count",          with(good, 5, -1)},
        {"cells missing",           std::vector<int32_t>(good.begin(), good.end() - 1)},
        {"header cut",              std::vector<int32_t>(good.begin(), good.begin() + 4)},
        {"first position not 0",    with(good, 8, 5)},
        {"positions falling",       with(good, 14, 50)},
        {"sustain names no point",  with(good, 3, 3)},
        {"release below -1",        with(good, 4, -2)},
        {"sync factor 0",           with(good, 2, f(0.0f))},
        {"sync factor negative",    with(good, 2, f(-0.5f))},
        {"sync factor not a number", with(good, 2, f(std::numeric_limits<float>::quiet_NaN()))},
        {"sync factor 1e30",        with(good, 2, f(1e30f))},
        {"sync factor 1e-30",       with(good, 2, f(1e-30f))},
        {"sync factor below 1/128T", with(good, 2, f(std::nextafter(0.00520833333f, 0.0f)))},
        {"sync factor above 1/1P",  with(good, 2, f(std::nextafter(1.5f, 2.0f)))},
        {"level not finite",        with(good, 9, f(std::numeric_limits<float>::infinity()))},
        {"level not a number",      with(good, 9, f(std::numeric_limits<float>::quiet_NaN()))},
        {"level 1e30",              with(good, 9, f(1e30f))},
        {"level -1e30",             with(good, 12, f(-1e30f))},
        {"level 1.001",             with(good, 9, f(1.001f))},
        {"level -0.001",            with(good, 6, f(-0.001f))},
        {"curve infinite",          with(good, 10, f(std::numeric_limits<float>::infinity()))},
        {"curve not a number",      with(good, 13, f(std::numeric_limits<float>::quiet_NaN()))},
        {"first curve negative",    with(good, 7, f(-1.0f))},  // the slope display shows it
        {"curve beyond slope 1",    with(good, 10, f(std::nextafter(2.2536010838630442e30f, 3e30f)))},
    };
    // clang-format on
    const State before = stateOf(env);
    for (const auto& c : cases) {
        TQChunk chunk;
        chunk.setData(c.cells.data(), c.cells.size() * 4);
        EXPECT_FALSE(env.loadfromchunk(chunk)) << c.why;
        EXPECT_EQ(stateOf(env), before) << c.why;
    }
    TQChunk chunk;
    chunk.setData(good.data(), good.size() * 4);
    ASSERT_TRUE(env.loadfromchunk(chunk));
    EXPECT_EQ(pointsOf(env), (std::vector<Point>{{0, 0.0f, 1.0f}, {100, 1.0f, 2.0f}, {200, 0.0f, 3.0f}}));
    EXPECT_EQ(env.getSize(), 200);
}

namespace {

// Cells of an envelope chunk: flags, beat, sync, sustain, release, count, then level, curve,
// position per point.
struct Cells {
    std::vector<int32_t> cells;
    Cells(uint32_t flags, float sync, int32_t sustain, int32_t release) {
        cells = {int32_t(flags), cell(0.0f), cell(sync), sustain, release, 0};
    }
    Cells& point(float level, float curve, int32_t position) {
        cells.insert(cells.end(), {cell(level), cell(curve), position});
        ++cells[5];
        return *this;
    }
    static int32_t cell(float v) {
        int32_t i;
        std::memcpy(&i, &v, 4);
        return i;
    }
};

}  // namespace

TEST_F(FlexEnvelope, ExtremeButValidChunksLoadAndReadFinite) {
    const float steepest = 2.2536010838630442e30f;  // the curve of slope 1 (python3, single precision)
    const float tiny = std::numeric_limits<float>::denorm_min();
    const int32_t far = std::numeric_limits<int32_t>::max();
    Cells many(0x1C4 | kFlexCenterEnd, 1.0f, 1, 2);
    for (int i = 0; i < 64; ++i)
        many.point(i % 2 ? 1.0f : 0.0f, i % 3 ? steepest : 1.0f, i * (far / 63));
    // clang-format off
    struct { const char* why; std::vector<int32_t> cells; } cases[] = {
        {"curves at and near their limits, sync 1/128T",
         Cells(0x1C4, 0.00520833333f, 1, 2).point(0.0f, 0.0f, 0).point(1.0f, steepest, 10).point(0.0f, tiny, 20)
             .point(1.0f, 0.99999994f, 30).point(0.0f, 1.0f, 40).point(1.0f, 1.000005f, 50).point(0.0f, 0.0f, 60).cells},
        {"positions shared and as far as files reach, sync 1/1P, snapping on",
         Cells(0x1E4, 1.5f, -1, -1).point(1.0f, 0.0f, 0).point(1.0f, 1000.0f, 0).point(0.0f, steepest, far)
             .point(0.0f, tiny, far).cells},
        {"levels the parting of equal neighbours leaves past the ends",
         Cells(0x1C4, 1.0f, 1, 2).point(-0.000001f, 0.0f, 0).point(1.000001f, 0.5f, 1).point(1.000001f, 2.0f, 2).cells},
        {"64 points", many.cells},
    };
    // clang-format on
    std::vector<float> syncs;
    for (int i = kSync1_1; i <= kSync1_128P; ++i)
        syncs.push_back(float(getSyncValue(TQSyncTypes(i))));
    for (const float beatLength : {0.0f, 100.0f, 1e30f}) {
        beat = beatLength;
        env.beatLength = beatLength > 0.0f ? &beat : nullptr;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + ", beat " + std::to_string(beatLength));
            TQChunk chunk;
            chunk.setData(c.cells.data(), c.cells.size() * 4);
            ASSERT_TRUE(env.loadfromchunk(chunk));
            auto everyLevelFinite = [&](const char* after) {
                std::vector<long> xs = {
                    -1, 0, 1, far, std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
                for (int i = 0; i < env.pointCount; ++i) {
                    const long p = long(env.points[i].position);
                    xs.insert(xs.end(), {p - 1, p, p + 1});
                    if (i > 0) {
                        const long q = long(env.points[i - 1].position);
                        xs.insert(xs.end(), {q + (p - q) / 4, q + (p - q) / 2, q + 3 * ((p - q) / 4)});
                    }
                    ASSERT_TRUE(std::isfinite(env.getSlopeRelativ(i))) << after << " point " << i;
                }
                for (long x : xs)
                    ASSERT_TRUE(std::isfinite(env.getValueByPosition(x))) << after << " at " << x;
            };
            everyLevelFinite("loaded");
            for (float s : syncs) {
                env.resyncTo(s);
                everyLevelFinite("resynced");
            }
            env.quantize();
            everyLevelFinite("quantized");
        }
    }
}

TEST_F(FlexEnvelope, FilesTheModelWritesLoadBack) {
    // Equal neighbours below 1 are parted upwards, past 1; mirrored, the level falls below 0.
    env.setBreakPoint(1, 800, 0.9999995f, 1000.0f);
    env.setBreakPoint(2, 1600, 0.9999995f, 0.9f);
    ASSERT_GT(env.points[2].value, 1.0f);
    for (const char* stage : {"parted", "mirrored"}) {
        TQChunk chunk;
        saveInto(env, chunk);
        TQFlexEnvelope other(info);
        ASSERT_TRUE(other.loadfromchunk(chunk)) << stage;
        EXPECT_EQ(stateOf(other), stateOf(env)) << stage;
        env.mirror();
    }
}

TEST_F(FlexEnvelope, PositionsComputedInFloatStayWithinTheFileRange) {
    const int64_t far = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
    // A factor the owner set far below the menus' values: the rescaled positions stop where
    // files end, and the envelope then saves and loads.
    env.syncFactor = 1e-30f;
    env.resyncTo(1.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, far, far, far}));
    TQChunk chunk;
    saveInto(env, chunk);
    TQFlexEnvelope other(info);
    ASSERT_TRUE(other.loadfromchunk(chunk));
    EXPECT_EQ(positionsOf(other), positionsOf(env));

    // clang-format off
    struct { float factor; std::vector<int64_t> positions; } scales[] = {
        {1e30f,  {0, far, far, far}},
        {-1e30f, {0, least, least, least}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 800, 1600, 3000}},  // refused
        {std::numeric_limits<float>::infinity(),  {0, 800, 1600, 3000}},  // refused
    };
    // clang-format on
    for (const auto& c : scales) {
        env.reset();
        env.scaleposition(c.factor);
        EXPECT_EQ(positionsOf(env), c.positions) << c.factor;
    }

    // Snapped, a position far beyond the last point is still beyond it.
    env.reset();
    beat = 100.0f;
    env.beatLength = &beat;
    env.flags |= kFlexSnap;
    env.insertpoint(std::numeric_limits<long>::max(), 0.5f);
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 800, 1600, 3000}));

    // A grid step far beyond the positions: every line but 0 lies out of reach.
    env.flags &= ~uint32_t(kFlexSnap);
    env.reset();
    beat = 1e30f;
    env.beatLength = &beat;
    env.quantizeposition(2, far);
    EXPECT_EQ(env.points[2].position, 800);  // raised to the point before it
    env.flags |= kFlexSnap;
    env.insertpoint(2000, 0.5f);
    EXPECT_EQ(env.pointCount, 4);
    env.calcinc();
    EXPECT_EQ(positionsOf(env), (std::vector<int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(TQFlexEnvelope::snapDown(std::numeric_limits<int64_t>::max(), 1.0f), far);
}
