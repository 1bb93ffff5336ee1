// The bezier view alone: the mode that only shows, the shared change counter and the conditions
// watching it, and a graph buffer that follows the width.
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
