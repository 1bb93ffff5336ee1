// The bezier path: sampling, the display shift, the point edits and their refusals, the
// rotations, normalising, the hit tests and the chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/TQChunk.h"
#include "graphviews/TQBezierPath.h"

namespace {

std::vector<double> pointsOf(const TQBezierPath& path) {
    std::vector<double> xy;
    for (TQBezierPoint* p = path.firstPoint; p; p = p->next) {
        xy.push_back(p->x);
        xy.push_back(p->y);
    }
    return xy;
}

void setPoints(TQBezierPath& path, std::vector<double> xy) {
    ASSERT_TRUE(path.initWithPoints(xy.data(), int(xy.size() / 2)));
}

TQBezierPoint* pointAt(const TQBezierPath& path, int k) {
    TQBezierPoint* p = path.firstPoint;
    while (p && k-- > 0)
        p = p->next;
    return p;
}

// Every list link agrees in both directions, and anchors and controls alternate.
void expectWellFormed(const TQBezierPath& path) {
    int k = 0;
    for (TQBezierPoint* p = path.firstPoint; p; p = p->next, ++k) {
        EXPECT_EQ(p->isControl, k % 2 == 1) << k;
        if (p->next) {
            EXPECT_EQ(p->next->previous, p) << k;
        }
    }
    EXPECT_EQ(k % 2, 1);
    EXPECT_EQ(path.firstPoint->previous, nullptr);
}

void expectPoints(const TQBezierPath& path, const std::vector<double>& expected) {
    const std::vector<double> got = pointsOf(path);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12) << "coordinate " << k;
}

// Saves into a fresh memory chunk and rewinds it for reading.
void save(const TQBezierPath& path, TQChunk& chunk) {
    chunk.setCountOnly(true);
    chunk.setCursor(0);
    path.saveToChunk(chunk);
    chunk.allocate(chunk.getCursor());
    chunk.setCursor(0);
    path.saveToChunk(chunk);
    chunk.setCursor(0);
}

const std::vector<double> kFiveAnchors{0.0, 0.1,   0.1,  0.7,  0.25, 0.9,   0.4,  0.35, 0.5,
                                       0.2, 0.625, 0.05, 0.75, 0.6,  0.875, 0.95, 1.0,  0.3};

}  // namespace

TEST(TQBezierPath, NewPathSamplesTheDiagonal) {
    TQBezierPath path(101);
    EXPECT_EQ(path.numPoints(), 3u);
    EXPECT_EQ(path.gridColumns, 16);
    EXPECT_EQ(path.gridRows, 16);
    EXPECT_FALSE(path.snapToGrid);
    ASSERT_EQ(path.samples.size(), 101u);
    // The control at the middle of a straight line keeps the curve on it: y = x, and the entry
    // at i holds a y whose x truncates to i.
    for (int i = 0; i < 101; ++i)
        EXPECT_NEAR(path.samples[size_t(i)], i / 100.0, 0.0101) << i;
    EXPECT_EQ(path.samples[100], 1.0);  // the last step reaches t = 1
    EXPECT_EQ(path.getY(0.0), 0.0);
    EXPECT_EQ(path.getY(1.0), 1.0);
    EXPECT_NEAR(path.getY(0.505), 0.505, 0.011);
    for (double outside : {-0.1, 1.1, std::nan("")})
        EXPECT_EQ(path.getY(outside), 0.0);
    EXPECT_EQ(path.getY(-1), 0.0);
    EXPECT_EQ(path.getY(101), 0.0);
    EXPECT_EQ(TQBezierPath(0).resolution, 2);
}

TEST(TQBezierPath, SamplingFillsGapsWithRunningMeansAndClampsPointsIntoTheSquare) {
    // A flat segment at 0.4 then a steep one; 11 t steps over 100 samples leave gaps that the
    // running means fill, so no entry of the first half stays 0.
    TQBezierPath path(101);
    setPoints(path, {0.0, 0.4, 0.25, 0.4, 0.5, 0.4, 0.75, 0.4, 1.0, 0.4});
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(path.samples[size_t(i)], 0.4, 1e-12) << i;
    setPoints(path, {0.0, 0.0, 0.5, 0.5, 1.0, 1.0});
    // Entries between the written ones lie between their neighbours.
    for (int i = 1; i < 99; ++i)
        EXPECT_LE(path.samples[size_t(i - 1)], path.samples[size_t(i)] + 1e-12) << i;

    // Coordinates outside the square are clamped on the way in (no index outside the table).
    setPoints(path, {-3.0, 2.0, 0.5, -1.0, 7.0, 0.5});
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 1.0, 0.5, 0.0, 1.0, 0.5}));
}

TEST(TQBezierPath, InitWithPointsRefusesEvenEmptyOrMissingData) {
    TQBezierPath path(101);
    setPoints(path, {0.0, 0.2, 0.3, 0.6, 1.0, 0.9});
    path.shiftOffset = 5;
    const std::vector<double> before = pointsOf(path);
    const std::vector<double> four{0.0, 0.0, 0.3, 0.3, 0.6, 0.6, 1.0, 1.0};
    EXPECT_FALSE(path.initWithPoints(four.data(), 4));
    EXPECT_FALSE(path.initWithPoints(four.data(), 0));
    EXPECT_FALSE(path.initWithPoints(four.data(), -3));
    EXPECT_FALSE(path.initWithPoints(nullptr, 3));
    EXPECT_EQ(pointsOf(path), before);
    EXPECT_EQ(path.shiftOffset, 5);
    EXPECT_TRUE(path.initWithPoints(four.data(), 3));
    EXPECT_EQ(path.shiftOffset, 0);
    // A control's ratios within its anchors, or 0.5 when a span is empty.
    setPoints(path, {0.0, 0.2, 0.3, 0.6, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    EXPECT_NEAR(pointAt(path, 1)->relX, 0.3, 1e-12);
    EXPECT_NEAR(pointAt(path, 1)->relY, 0.5, 1e-12);
    EXPECT_EQ(pointAt(path, 3)->relX, 0.5);
}

TEST(TQBezierPath, AddPointInsertsAnAnchorWithItsControlOrRefuses) {
    TQBezierPath path(101);
    EXPECT_EQ(path.addPoint(1.0, 0.3), nullptr);
    EXPECT_EQ(path.addPoint(0.5, 1.2), nullptr);
    EXPECT_EQ(path.addPoint(-0.1, 0.5), nullptr);
    EXPECT_EQ(path.numPoints(), 3u);

    // Beside an anchor (x = 0 lies on the first anchor): a control midway to the new anchor, and
    // the old control midway between the new anchor and the last.
    TQBezierPoint* n = path.addPoint(0.0, 0.6);
    ASSERT_NE(n, nullptr);
    expectWellFormed(path);
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 0.0, 0.0, 0.3, 0.0, 0.6, 0.5, 0.8, 1.0, 1.0}));

    // After a control (0.2 lies between the control at 0 and the anchor at 1... the old control 0.5,0.8
    // stays when inside the new span's y range, with its ratios refitted.
    TQBezierPath second(101);
    setPoints(second, {0.0, 0.0, 0.2, 0.3, 1.0, 1.0});
    TQBezierPoint* m = second.addPoint(0.6, 0.8);
    ASSERT_NE(m, nullptr);
    expectWellFormed(second);
    EXPECT_EQ(pointsOf(second), (std::vector<double>{0.0, 0.0, 0.2, 0.3, 0.6, 0.8, 0.8, 0.9, 1.0, 1.0}));
    EXPECT_NEAR(pointAt(second, 1)->relX, 0.2 / 0.6, 1e-12);
    EXPECT_NEAR(pointAt(second, 1)->relY, 0.3 / 0.8, 1e-12);
    // A control outside the new span's y range moves to the middle of the span.
    TQBezierPath third(101);
    setPoints(third, {0.0, 0.0, 0.2, 0.9, 1.0, 1.0});
    ASSERT_NE(third.addPoint(0.6, 0.4), nullptr);
    EXPECT_EQ(pointsOf(third), (std::vector<double>{0.0, 0.0, 0.3, 0.2, 0.6, 0.4, 0.8, 0.7, 1.0, 1.0}));
    EXPECT_NEAR(third.getY(0.6), 0.4, 0.02);
}

TEST(TQBezierPath, DeletePointRefusesEndsControlsAndThreePointPaths) {
    TQBezierPath path(101);
    EXPECT_FALSE(path.deletePoint(path.firstPoint));
    EXPECT_FALSE(path.deletePoint(path.lastPoint()));
    EXPECT_FALSE(path.deletePoint(nullptr));
    setPoints(path, {0.0, 0.2, 0.2, 0.5, 0.4, 0.9, 0.7, 0.5, 1.0, 0.1});
    EXPECT_FALSE(path.deletePoint(path.firstPoint));
    EXPECT_FALSE(path.deletePoint(path.lastPoint()));
    EXPECT_FALSE(path.deletePoint(pointAt(path, 1)));
    EXPECT_EQ(path.numPoints(), 5u);
    // The control before the deleted anchor takes its x and its y clamped into the anchors' range.
    ASSERT_TRUE(path.deletePoint(pointAt(path, 2)));
    expectWellFormed(path);
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 0.2, 0.4, 0.2, 1.0, 0.1}));
    EXPECT_NEAR(pointAt(path, 1)->relX, 0.4, 1e-12);
    EXPECT_NEAR(pointAt(path, 1)->relY, (0.9 - 0.2) / (0.1 - 0.2), 1e-12);
    EXPECT_FALSE(path.deletePoint(path.firstPoint));
}

TEST(TQBezierPath, DisplayShiftMovesByGridColumnsAndWraps) {
    TQBezierPath path(160);
    for (int i = 0; i < 160; ++i)
        path.samples[size_t(i)] = i * 0.001;
    path.shift(kTQBezierShiftRight);
    EXPECT_EQ(path.shiftOffset, 10);
    EXPECT_EQ(path.getY(5), path.samples[155]);
    EXPECT_EQ(path.getY(15), path.samples[5]);
    // Indexes outside the table read 0 whatever the shift.
    EXPECT_EQ(path.getY(160), 0.0);
    EXPECT_EQ(path.getY(-1), 0.0);
    for (int k = 1; k < 16; ++k)
        path.shift(kTQBezierShiftRight);
    EXPECT_EQ(path.shiftOffset, 0);
    path.shift(kTQBezierShiftLeft);
    EXPECT_EQ(path.shiftOffset, -10);
    // A negative shift wraps with a period of resolution - 1.
    EXPECT_EQ(path.getY(150), path.samples[1]);
    EXPECT_EQ(path.getY(148), path.samples[158]);
    EXPECT_EQ(path.getY(0.5), path.samples[89] + (path.samples[90] - path.samples[89]) * 0.5);
    // The samples themselves stay.
    EXPECT_EQ(path.samples[7], 7 * 0.001);
    path.gridColumns = 0;
    path.shift(kTQBezierShiftLeft);
    EXPECT_EQ(path.shiftOffset, -10);
}

TEST(TQBezierPath, GetPointPrefersAnchorsAndFindsNothingFarAway) {
    TQBezierPath path(101);
    setPoints(path, {0.0, 0.0, 0.5, 0.5, 0.51, 0.5, 0.7, 0.7, 1.0, 1.0});
    // The anchor at 0.51 is 0.01 away, the control at 0.5 only 0.001.
    EXPECT_EQ(path.getPoint(0.501, 0.5, 0.0125), pointAt(path, 2));
    EXPECT_EQ(path.getPoint(0.7, 0.7005, 0.0125), pointAt(path, 3));
    EXPECT_EQ(path.getPoint(0.3, 0.1, 0.0125), nullptr);
    EXPECT_EQ(path.getPoint(0.51, 0.485, 0.0125), nullptr);  // 0.015 away
    EXPECT_EQ(path.getPoint(0.0, 0.0, 5.0), path.firstPoint);
    EXPECT_EQ(path.getPoint(3.0, 3.0, 5.0), nullptr);  // the best distance starts at 1
    EXPECT_EQ(path.getPoint(0.51), pointAt(path, 2));
    EXPECT_EQ(path.getPoint(0.5), nullptr);  // a control
    EXPECT_TRUE(path.onCurve(0.7, 0.7, 0.0125));
    EXPECT_FALSE(path.onCurve(0.7, 0.3, 0.0125));
    path.shiftOffset = 50;  // not applied
    EXPECT_TRUE(path.onCurve(0.7, 0.7, 0.0125));
    EXPECT_FALSE(path.onCurve(-5.0, 0.0, 0.0125));
}

TEST(TQBezierPath, NormalizeScalesToOneAndLeavesFlatZeroPathsAlone) {
    TQBezierPath path(101);
    setPoints(path, {0.0, 0.1, 0.3, 0.5, 0.6, 0.2, 0.8, 0.2, 1.0, 0.2});
    pointAt(path, 3)->relY = 0.9;
    path.normalize();
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 0.2, 0.3, 1.0, 0.6, 0.4, 0.8, 0.4, 1.0, 0.4}));
    // A control between anchors of equal y gets the middle ratio.
    EXPECT_EQ(pointAt(path, 3)->relY, 0.5);
    EXPECT_NEAR(pointAt(path, 1)->relY, (1.0 - 0.2) / (0.4 - 0.2), 1e-12);
    const std::vector<double> once = pointsOf(path);
    path.normalize();
    EXPECT_EQ(pointsOf(path), once);
    setPoints(path, {0.0, 0.0, 0.5, 0.0, 1.0, 0.0});
    path.normalize();
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 0.0, 0.5, 0.0, 1.0, 0.0}));
}

TEST(TQBezierPath, FlipMirrorsAndTwiceGivesBackThePath) {
    TQBezierPath path(101);
    setPoints(path, kFiveAnchors);
    const std::vector<double> before = pointsOf(path);
    const std::vector<double> samples = path.samples;
    path.flip(kTQBezierFlipY);
    const std::vector<double> flipped = pointsOf(path);
    for (size_t k = 1; k < before.size(); k += 2)
        EXPECT_EQ(flipped[k], 1.0 - before[k]);
    path.flip(kTQBezierFlipY);

    path.flip(kTQBezierFlipX);
    expectWellFormed(path);
    EXPECT_EQ(path.firstPoint->x, 0.0);
    EXPECT_NEAR(path.firstPoint->y, 0.3, 1e-15);
    EXPECT_NEAR(path.lastPoint()->y, 0.1, 1e-15);
    path.flip(kTQBezierFlipX);
    expectWellFormed(path);
    const std::vector<double> back = pointsOf(path);
    ASSERT_EQ(back.size(), before.size());
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_NEAR(back[k], before[k], 1e-15) << k;
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(path.samples[i], samples[i], 1e-12) << i;
}

TEST(TQBezierPath, RotationsMoveASegmentToTheOtherEnd) {
    TQBezierPath path(101);
    // First and last anchors at the same y: the first segment joins the last anchor directly.
    setPoints(path, {0.0, 0.3, 0.125, 0.8, 0.25, 0.6, 0.6, 0.1, 1.0, 0.3});
    path.shift(kTQBezierShiftFirstToEnd);
    expectWellFormed(path);
    EXPECT_EQ(path.numPoints(), 5u);
    EXPECT_EQ(path.firstPoint->x, 0.0);
    EXPECT_EQ(path.lastPoint()->x, 1.0);
    expectPoints(path, {0.0, 0.6, 0.35, 0.1, 0.75, 0.3, 0.875, 0.8, 1.0, 0.6});
    path.shift(kTQBezierShiftLastToFront);
    expectWellFormed(path);
    expectPoints(path, {0.0, 0.3, 0.125, 0.8, 0.25, 0.6, 0.6, 0.1, 1.0, 0.3});

    // Different levels: a vertical edge with a control midway between the two levels.
    setPoints(path, {0.0, 0.2, 0.25, 0.5, 0.5, 0.6, 0.75, 0.9, 1.0, 0.8});
    path.shift(kTQBezierShiftFirstToEnd);
    expectWellFormed(path);
    expectPoints(path, {0.0, 0.6, 0.25, 0.9, 0.5, 0.8, 0.5, 0.5, 0.5, 0.2, 0.75, 0.5, 1.0, 0.6});
    setPoints(path, {0.0, 0.2, 0.25, 0.5, 0.5, 0.6, 0.75, 0.9, 1.0, 0.8});
    path.shift(kTQBezierShiftLastToFront);
    expectWellFormed(path);
    expectPoints(path, {0.0, 0.6, 0.25, 0.9, 0.5, 0.8, 0.5, 0.5, 0.5, 0.2, 0.75, 0.5, 1.0, 0.6});

    // A single segment does not rotate.
    setPoints(path, {0.0, 0.2, 0.3, 0.5, 1.0, 0.8});
    path.shift(kTQBezierShiftFirstToEnd);
    path.shift(kTQBezierShiftLastToFront);
    EXPECT_EQ(pointsOf(path), (std::vector<double>{0.0, 0.2, 0.3, 0.5, 1.0, 0.8}));
}

TEST(TQBezierPath, ChunkRoundTripRestoresPointsBitForBitAndTheShift) {
    TQBezierPath path(128);
    std::vector<double> xy = kFiveAnchors;
    xy[3] = 0.1 + 1e-16;  // bits a float would lose
    xy[4] = 1.0 / 3.0;
    setPoints(path, xy);
    path.gridColumns = 8;
    path.gridRows = 4;
    path.snapToGrid = true;
    path.shiftOffset = -24;
    TQChunk chunk;
    save(path, chunk);
    EXPECT_EQ(chunk.getCursor(), 0u);

    TQBezierPath loaded(128);
    loaded.snapToGrid = true;
    loaded.loadFromChunk(chunk);
    EXPECT_FALSE(chunk.readError());
    const std::vector<double> got = pointsOf(loaded);
    ASSERT_EQ(got.size(), xy.size());
    EXPECT_EQ(std::memcmp(got.data(), xy.data(), xy.size() * sizeof(double)), 0);
    EXPECT_FALSE(loaded.snapToGrid);
    EXPECT_EQ(loaded.gridColumns, 16);
    EXPECT_EQ(loaded.gridRows, 16);
    EXPECT_EQ(loaded.shiftOffset, -24);
    EXPECT_EQ(loaded.samples, path.samples);

    // The layout: version, count, then each double as two little-endian cells.
    const auto* cells = reinterpret_cast<const uint32_t*>(chunk.getCells());
    EXPECT_EQ(cells[0], 2u);
    EXPECT_EQ(cells[1], 9u);
    uint64_t bits;
    std::memcpy(&bits, &xy[3], 8);
    EXPECT_EQ(cells[2 + 3 * 2], uint32_t(bits));
    EXPECT_EQ(cells[2 + 3 * 2 + 1], uint32_t(bits >> 32));
    EXPECT_EQ(cells[2 + 36], 8u);
    EXPECT_EQ(cells[2 + 37], 4u);
    EXPECT_EQ(cells[2 + 38], 1u);
    EXPECT_EQ(int32_t(cells[2 + 39]), -24);

    // Version 1 has no shift cell: the shift stays 0.
    reinterpret_cast<uint32_t*>(chunk.getCells())[0] = 1;
    chunk.setCursor(0);
    loaded.shiftOffset = 7;
    loaded.loadFromChunk(chunk);
    EXPECT_EQ(loaded.shiftOffset, 0);
    EXPECT_EQ(pointsOf(loaded), xy);
}

TEST(TQBezierPath, MalformedChunksLeaveThePathUnchanged) {
    TQBezierPath source(101);
    setPoints(source, kFiveAnchors);
    struct Case {
        const char* what;
        int cell;       // cell to overwrite
        int32_t value;  // its new content
        bool cut;       // cut the chunk after the pairs' first cells
    };
    // clang-format off
    const Case cases[] = {
        {"version 3",                        0, 3,          false},
        {"negative count",                   1, -9,         false},
        {"more pairs than the chunk holds",  1, 1000001,    false},
        {"pairs cut short",                  1, 9,          true},
        {"an even count consumes the pairs", 1, 8,          false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQChunk chunk;
        save(source, chunk);
        reinterpret_cast<uint32_t*>(chunk.getCells())[c.cell] = uint32_t(c.value);
        if (c.cut) {
            TQChunk cut;
            cut.setData(chunk.getCells(), 4 * 10);
            chunk = std::move(cut);
        }
        chunk.setCursor(0);
        TQBezierPath path(101);
        path.shiftOffset = 3;
        const std::vector<double> before = pointsOf(path);
        path.loadFromChunk(chunk);
        EXPECT_EQ(pointsOf(path), before);
        if (c.value != 8) {
            EXPECT_EQ(path.shiftOffset, 3);
        }
    }
    // A shift outside the table is dropped.
    TQChunk chunk;
    source.shiftOffset = 0;
    save(source, chunk);
    reinterpret_cast<uint32_t*>(chunk.getCells())[2 + 36 + 3] = 5000;
    chunk.setCursor(0);
    TQBezierPath path(101);
    path.loadFromChunk(chunk);
    EXPECT_EQ(path.shiftOffset, 0);
    EXPECT_EQ(pointsOf(path), kFiveAnchors);
}
