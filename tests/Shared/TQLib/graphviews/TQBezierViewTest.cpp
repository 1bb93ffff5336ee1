// The bezier view alone: the mode that only shows, the shared change counter and the conditions
// watching it, a graph buffer that follows the width, and drags over a curve drawn shifted.
#include <gtest/gtest.h>

#include <vector>

#include "graphviews/TQBezierPath.h"
#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQBezierView.h"
#include "graphviews/TQBufferAlphaView.h"
#include "gui/TQCondition.h"

using namespace VSTGUI;

TEST(TQValueChangedCondition, FiresOncePerChangeOfTheWatchedValue) {
    int watched = 0;
    TQValueChangedCondition<int> condition(&watched);
    EXPECT_EQ(condition.lastValue, -1);
    EXPECT_TRUE(condition.isTrue());
    EXPECT_FALSE(condition.isTrue());
    EXPECT_FALSE(condition.isNonZero());
    watched = 4;
    EXPECT_TRUE(condition.isTrue());
    EXPECT_TRUE(condition.isNonZero());
    EXPECT_FALSE(condition.isTrue());
    condition.forceUpdate();
    EXPECT_TRUE(condition.isTrue());
    watched = -1;
    condition.forceUpdate();
    EXPECT_FALSE(condition.isTrue());
    EXPECT_FALSE(TQValueChangedCondition<int>().isTrue());
}

TEST(TQBezierView, ShowOnlyModeAnswersNoMouseAndEditsChangeTheSharedCounter) {
    TQBezierPath path(128);
    TQBezierView view({0, 0, 200, 140}, nullptr, 1, nullptr, &path);
    EXPECT_EQ(view.alphaView->condition, &view.graphCondition);
    EXPECT_FALSE(view.alphaView->conditionOwned);
    EXPECT_TRUE(view.alphaView->noDirtyMarking);
    EXPECT_EQ(view.alphaView->renderer->fillStyle, 1u);
    ASSERT_EQ(view.graphBuffer.size(), 160u);
    EXPECT_FLOAT_EQ(view.graphBuffer[80], 0.5f);  // a ramp until the first refresh

    view.setMode(kBezierViewShowOnly);
    CPoint inside{60, 60};
    const long left = kMouseLeft;
    EXPECT_EQ(view.onMouseDown(inside, left, 0), kMouseNotHandled);
    EXPECT_EQ(view.onMouseMoved(inside, left, 0), kMouseNotHandled);
    EXPECT_EQ(view.onMouseUp(inside, left, 0), kMouseNotHandled);
    EXPECT_EQ(path.numPoints(), 3u);

    view.setMode(kBezierViewEdit);
    const int before = TQBezierView::changestate;
    EXPECT_EQ(view.onMouseDown(inside, left, 0), kMouseHandled);
    EXPECT_EQ(path.numPoints(), 5u);
    EXPECT_EQ(TQBezierView::changestate, before + 1);
    EXPECT_EQ(view.onMouseUp(inside, left, 0), kMouseHandled);
    EXPECT_EQ(view.onMouseUp(inside, left, 0), kMouseNotHandled);  // nothing selected
    view.curveChanged();
    EXPECT_EQ(TQBezierView::changestate, before + 2);
    CPoint outside{500, 60};
    EXPECT_EQ(view.onMouseDown(outside, left, 0), kMouseNotHandled);
}

TEST(TQBezierView, TheGraphBufferFollowsTheWidthAndANarrowViewDrawsNothing) {
    TQBezierPath path(64);
    TQBezierView narrow({0, 0, 30, 100}, nullptr, 1, nullptr, &path);
    EXPECT_TRUE(narrow.graphBuffer.empty());
    narrow.update(nullptr);  // an inner width below 1: no refill
    narrow.draw(nullptr);

    TQBezierView view({0, 0, 140, 100}, nullptr, 1, nullptr, &path);
    CRect wider{0, 0, 240, 100};
    view.setViewSize(wider);
    view.refreshCondition.forceUpdate();
    view.update(nullptr);
    ASSERT_EQ(view.graphBuffer.size(), 200u);
    EXPECT_EQ(view.alphaView->externCount, 200u);
    EXPECT_EQ(view.alphaView->externValues, view.graphBuffer.data());
    // Entry i is the nearest sample trunc(i * resolution / w).
    EXPECT_FLOAT_EQ(view.graphBuffer[100], float(path.getY(32)));
    EXPECT_FLOAT_EQ(view.graphBuffer[199], float(path.getY(63)));
}

TEST(TQBezierView, WithADisplayShiftADraggedAnchorFollowsItsSegmentAsDrawn) {
    // A 360 x 240 view: the graph spans x = 20 ... 340 (320 pixels) and y = 20 ... 220, so a unit
    // point (x, y) lies at (20 + o + 320 x, 220 - 200 y), wrapped into the graph; a shift of 48
    // of 256 samples gives o = 60 pixels, -48 gives -60.
    struct Move {
        CPoint to;
        double x, y;  // the dragged anchor afterwards
    };
    struct Case {
        const char* what;
        int shift;
        std::vector<double> points;
        CPoint press;
        std::vector<Move> moves;
    };
    const std::vector<double> diagonal{0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};
    const std::vector<Case> cases{
        {"shift right, neighbours first and last: over the drawn anchor, then over the wrapped part",
         48,
         diagonal,
         {240, 120},
         {{{250, 130}, 0.53125, 0.45}, {{30, 130}, 0.84375, 0.45}}},
        {"shift left, neighbours first and last", -48, diagonal, {120, 120}, {{{130, 130}, 0.53125, 0.45}}},
        {"shift right, the anchor at 0.9 drawn wrapped at x = 48, its segment drawn on both sides",
         48,
         {0, 0.2, 0.25, 0.3, 0.5, 0.4, 0.7, 0.5, 0.9, 0.6, 0.95, 0.4, 1, 0.2},
         {48, 100},
         {{{52, 100}, 0.9125, 0.6}, {{300, 100}, 0.6875, 0.6}}},
        {"shift left, the anchor at 0.1 drawn wrapped at x = 312, its segment drawn on both sides",
         -48,
         {0, 0.2, 0.05, 0.3, 0.1, 0.4, 0.3, 0.5, 0.5, 0.6, 0.75, 0.4, 1, 0.2},
         {312, 140},
         {{{316, 140}, 0.1125, 0.4}, {{60, 140}, 0.3125, 0.4}}},
        {"a segment that does not wrap: a pointer far left stops at the left neighbour",
         48,
         {0, 0, 0.125, 0.125, 0.25, 0.25, 0.375, 0.375, 0.5, 0.5, 0.625, 0.625, 0.75, 0.75, 0.875, 0.875, 1, 1},
         {240, 120},
         {{{25, 120}, 0.25, 0.5}}},
    };
    const long left = kMouseLeft;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQBezierPath path(256);
        std::vector<double> xy = c.points;
        ASSERT_TRUE(path.initWithPoints(xy.data(), int(xy.size() / 2)));
        path.shiftOffset = c.shift;
        TQBezierView view({0, 0, 360, 240}, nullptr, 1, nullptr, &path);
        CPoint press = c.press;
        ASSERT_EQ(view.onMouseDown(press, left, 0), kMouseHandled);
        const TQBezierPoint* dragged = view.selectedPoint;
        ASSERT_NE(dragged, nullptr);
        ASSERT_FALSE(dragged->isControl);
        const unsigned before = path.numPoints();
        for (const Move& m : c.moves) {
            CPoint to = m.to;
            view.onMouseMoved(to, left, 0);
            EXPECT_EQ(view.selectedPoint, dragged);
            EXPECT_NEAR(dragged->x, m.x, 1e-6) << "to " << m.to.x;
            EXPECT_NEAR(dragged->y, m.y, 1e-6) << "to " << m.to.x;
        }
        EXPECT_EQ(path.numPoints(), before);
    }
}
