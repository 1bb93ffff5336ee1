// The bezier view alone: the mode that only shows, the shared change counter and the conditions
// watching it, a graph buffer that follows the width, drags over a curve drawn shifted, and grid
// drags of points that lie off the grid.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "graphviews/TQBezierPath.h"
#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQBezierView.h"
#include "graphviews/TQBufferAlphaView.h"
#include "gui/TQCondition.h"
#include "support/ChildProcess.h"

using namespace VSTGUI;

// The condition keeps the last value it reported, and isTrue stores the new one as it answers, so
// a second call without a change is false. That stored value starts at -1, which is why a watched
// 0 already counts as a change on the first call.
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
    // Forcing puts the stored value back to -1, so the unchanged 4 is reported once more.
    condition.forceUpdate();
    EXPECT_TRUE(condition.isTrue());
    // The reset value is itself -1, so a watched -1 looks unchanged even after a forced update. A
    // counter watched this way has to stay clear of -1.
    watched = -1;
    condition.forceUpdate();
    EXPECT_FALSE(condition.isTrue());
    // A condition built without a pointer watches nothing and has to answer false rather than read
    // through null.
    EXPECT_FALSE(TQValueChangedCondition<int>().isTrue());
}

TEST(TQBezierView, ShowOnlyModeAnswersNoMouseAndEditsChangeTheSharedCounter) {
    TQBezierPath path(128);
    TQBezierView view({0, 0, 200, 140}, nullptr, 1, nullptr, &path);
    // The condition is a member of the view and the alpha view only borrows it. If conditionOwned
    // were true, the alpha view would claim an object that dies with the view.
    EXPECT_EQ(view.alphaView->condition, &view.graphCondition);
    EXPECT_FALSE(view.alphaView->conditionOwned);
    EXPECT_TRUE(view.alphaView->noDirtyMarking);
    // A renderer on its own starts with fill style 2, which fills toward the middle row. The view
    // needs style 1, which fills from row 0 up to the curve.
    EXPECT_EQ(view.alphaView->renderer->fillStyle, 1u);
    // The graph is inset by 20 pixels on each side, so a width of 200 leaves 160 entries, one per
    // pixel column. Entry 80 of the starting ramp is then 80 / 160 = 0.5.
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
    // The counter is static and shared by all views, so other tests in the same process may have
    // moved it. Only differences from this reading mean anything.
    const int before = TQBezierView::changestate;
    EXPECT_EQ(view.onMouseDown(inside, left, 0), kMouseHandled);
    // A press away from the existing points inserts an anchor together with a control, which takes
    // the path from 3 points to 5.
    EXPECT_EQ(path.numPoints(), 5u);
    EXPECT_EQ(TQBezierView::changestate, before + 1);
    EXPECT_EQ(view.onMouseUp(inside, left, 0), kMouseHandled);
    EXPECT_EQ(view.onMouseUp(inside, left, 0), kMouseNotHandled);  // nothing selected
    view.curveChanged();
    // The count is 2 above the start, one for the press and one for this call, so neither mouse
    // release raised it.
    EXPECT_EQ(TQBezierView::changestate, before + 2);
    CPoint outside{500, 60};
    EXPECT_EQ(view.onMouseDown(outside, left, 0), kMouseNotHandled);
}

TEST(TQBezierView, TheGraphBufferFollowsTheWidthAndANarrowViewDrawsNothing) {
    TQBezierPath path(64);
    // The inner width is 30 - 40 = -10, which must not become a buffer size.
    TQBezierView narrow({0, 0, 30, 100}, nullptr, 1, nullptr, &path);
    EXPECT_TRUE(narrow.graphBuffer.empty());
    narrow.update(nullptr);  // an inner width below 1: no refill
    // With an empty buffer, draw has to return before it uses the null context.
    narrow.draw(nullptr);

    TQBezierView view({0, 0, 140, 100}, nullptr, 1, nullptr, &path);
    CRect wider{0, 0, 240, 100};
    view.setViewSize(wider);
    // Only the size changed, not the curve, so the refresh is forced to make update refill the
    // buffer.
    view.refreshCondition.forceUpdate();
    view.update(nullptr);
    ASSERT_EQ(view.graphBuffer.size(), 200u);
    EXPECT_EQ(view.alphaView->externCount, 200u);
    // Growing the vector from 100 to 200 entries may move its storage. The alpha view holds a raw
    // pointer into it, so update has to hand over the new address along with the new count.
    EXPECT_EQ(view.alphaView->externValues, view.graphBuffer.data());
    // Entry i is the nearest sample trunc(i * resolution / w).
    EXPECT_FLOAT_EQ(view.graphBuffer[100], float(path.getY(32)));
    // 199 * 64 / 200 = 63.68 truncates to 63, the last of the 64 samples, so the final column does
    // not read past the curve.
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
        // Flat x, y pairs in which anchors and controls alternate, starting and ending with an
        // anchor. The diagonal's five points are therefore anchors at 0, 0.5 and 1 with controls
        // at 0.25 and 0.75.
        std::vector<double> points;
        CPoint press;
        std::vector<Move> moves;
    };
    const std::vector<double> diagonal{0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};
    // The expected x is (pointer - 20 - o) / 320, plus or minus 1 when that leaves the anchor's
    // segment. In the first case o = 60: a pointer at 250 gives 170 / 320 = 0.53125, while 30
    // gives -50 / 320 = -0.15625, which wraps to 0.84375.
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
        // Counted after the press, so the check at the end shows that the moves alone neither add
        // nor remove points.
        const unsigned before = path.numPoints();
        for (const Move& m : c.moves) {
            CPoint to = m.to;
            view.onMouseMoved(to, left, 0);
            // The same point object must stay selected through each move. The checks below read
            // through the pointer taken at the press.
            EXPECT_EQ(view.selectedPoint, dragged);
            EXPECT_NEAR(dragged->x, m.x, 1e-6) << "to " << m.to.x;
            EXPECT_NEAR(dragged->y, m.y, 1e-6) << "to " << m.to.x;
        }
        EXPECT_EQ(path.numPoints(), before);
    }
}

TEST(TQBezierView, AnOptionDragOfAPointOffTheGridEndsOnTheColumnsItCrosses) {
    // A 360 x 240 view: a unit point (x, y) lies at (20 + 320 x, 220 - 200 y); with 16 columns
    // column k lies at 20 + 20 k. The anchor at (0.5, 0.5) is pressed at (180, 120) and dragged
    // freely (no modifier) off the grid, to 8.25 columns (185) or 8.75 (195), then with option.
    // Expected: the grid lines strictly between the point and g toward g, and g, get anchors at
    // the pointer's y with their controls midway; anchors less than a column from each of them go.
    struct Move {
        CPoint to;
        long modifiers;
    };
    struct Case {
        const char* what;
        int columns;
        std::vector<double> points;
        CPoint press;
        std::vector<Move> moves;
        std::vector<double> anchors;  // x, y pairs afterwards; the selected one is at selected
        double selectedX, selectedY;
    };
    const std::vector<double> ramp{0,   0.2,   0.125, 0.25, 0.25, 0.3,   0.375, 0.4, 0.5,
                                   0.5, 0.625, 0.6,   0.75, 0.7,  0.875, 0.8,   1,   0.9};
    const long alt = kKeyOption;
    // With 16 columns each position k / 16 is exact in binary. The cases with 12 and 10 columns
    // bring in rounding: the distance between neighbouring columns may come out slightly under a
    // column, and 0.1 * 3 lies just above 0.3, yet neither may cost an anchor or count as a
    // crossing.
    const std::vector<Case> cases{
        {"8.25 onto its own nearest column 8 (the pointer at 8.3)",
         16,
         ramp,
         {180, 120},
         {{{185, 120}, 0}, {{186, 121}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5, 0.495, 0.75, 0.7, 1, 0.9},
         0.5,
         0.495},
        {"8.25 right to 9: only 9, and the anchor at 8.25 goes",
         16,
         ramp,
         {180, 120},
         {{{185, 120}, 0}, {{200, 100}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5625, 0.6, 0.75, 0.7, 1, 0.9},
         0.5625,
         0.6},
        {"8.25 left to 5: 8, 7, 6, 5, each a column from the next",
         16,
         ramp,
         {180, 120},
         {{{185, 120}, 0}, {{120, 80}, alt}},
         {0, 0.2, 0.25, 0.3, 0.3125, 0.7, 0.375, 0.7, 0.4375, 0.7, 0.5, 0.7, 0.75, 0.7, 1, 0.9},
         0.3125,
         0.7},
        {"8.25 right to 12, where an anchor is: 9, 10, 11 added, 12 takes y",
         16,
         ramp,
         {180, 120},
         {{{185, 120}, 0}, {{260, 60}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5625, 0.8, 0.625, 0.8, 0.6875, 0.8, 0.75, 0.8, 1, 0.9},
         0.75,
         0.8},
        {"8.75 onto its own nearest column 9 (the pointer at 8.8)",
         16,
         ramp,
         {180, 120},
         {{{195, 120}, 0}, {{196, 121}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5625, 0.495, 0.75, 0.7, 1, 0.9},
         0.5625,
         0.495},
        {"8.75 left to 8: only 8",
         16,
         ramp,
         {180, 120},
         {{{195, 120}, 0}, {{178, 100}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5, 0.6, 0.75, 0.7, 1, 0.9},
         0.5,
         0.6},
        {"8.75 right to 11: 9, 10, 11",
         16,
         ramp,
         {180, 120},
         {{{195, 120}, 0}, {{240, 50}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5625, 0.85, 0.625, 0.85, 0.6875, 0.85, 0.75, 0.7, 1, 0.9},
         0.6875,
         0.85},
        {"on column 8 and dragged within it: nothing crossed, only y",
         16,
         ramp,
         {180, 120},
         {{{180, 100}, 0}, {{182, 90}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5, 0.65, 0.75, 0.7, 1, 0.9},
         0.5,
         0.65},
        {"12 columns: 9.1875 left to 6, where an anchor is: 9, 8, 7 added, 6 takes y, 8 stays beside 7",
         12,
         ramp,
         {260, 80},
         {{{265, 80}, 0}, {{180, 60}, alt}},
         {0, 0.2, 0.25, 0.3, 0.5, 0.8, 7.0 / 12, 0.8, 8.0 / 12, 0.8, 0.75, 0.8, 1, 0.9},
         0.5,
         0.8},
        {"10 columns: an anchor a rounding error off column 3 (0.1 * 3) dragged onto it takes y only",
         10,
         {0, 0.2, 0.15, 0.5, 0.1 * 3, 0.7, 0.65, 0.8, 1, 0.9},
         {116, 80},
         {{{117, 60}, alt}},
         {0, 0.2, 0.3, 0.8, 1, 0.9},
         0.3,
         0.8},
    };

    // The view keeps a pointer to the path, so the path is declared first: it is built before the
    // view and destroyed after it.
    struct Editor {
        TQBezierPath path{256};
        TQBezierView view{{0, 0, 360, 240}, nullptr, 1, nullptr, &path};
    };
    // Returns false when the points are refused or the press does not pick an anchor, so a badly
    // set up case is not mistaken for a wrong drag. The editor comes by reference because the
    // caller inspects it afterwards.
    auto play = [](Editor& e, const Case& c) {
        std::vector<double> xy = c.points;
        if (!e.path.initWithPoints(xy.data(), int(xy.size() / 2)))
            return false;
        e.path.gridColumns = c.columns;
        CPoint press = c.press;
        const long left = kMouseLeft;
        e.view.onMouseDown(press, left, 0);
        if (!e.view.selectedPoint || e.view.selectedPoint->isControl)
            return false;
        for (const Move& m : c.moves) {
            CPoint to = m.to;
            const long buttons = kMouseLeft | m.modifiers;
            e.view.onMouseMoved(to, buttons, 0);
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First in a child process, so that a drag that never returns fails here within seconds.
        const tqtest::ChildEnd end = tqtest::runInChild(5, [&] {
            Editor e;
            return play(e, c) ? 0 : 1;
        });
        // A case that did not end by itself is skipped here, since playing it again in this
        // process would hang the whole test run.
        if (!end.exited) {
            ADD_FAILURE() << "ended by signal " << end.signal << " (" << SIGALRM << ": the drag did not return)";
            continue;
        }
        // The child changed only its own copy of memory, so the drag is played again on a fresh
        // editor whose points can be read.
        Editor e;
        ASSERT_TRUE(play(e, c)) << "the press picks the anchor";
        std::vector<double> anchors;
        for (const TQBezierPoint* p = e.path.firstPoint; p; p = p->next)
            if (!p->isControl)
                anchors.insert(anchors.end(), {p->x, p->y});
        // The sizes must agree before the loop below indexes both lists with the same k.
        ASSERT_EQ(anchors.size(), c.anchors.size()) << ::testing::PrintToString(anchors);
        for (size_t k = 0; k < anchors.size(); ++k)
            EXPECT_NEAR(anchors[k], c.anchors[k], 1e-6) << (k % 2 ? "y" : "x") << " of anchor " << k / 2;
        const TQBezierPoint* s = e.view.selectedPoint;
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->x, c.selectedX, 1e-6);
        EXPECT_NEAR(s->y, c.selectedY, 1e-6);
        // The selected anchor ends strictly inside the path in each case, so it has a control on
        // both sides. For the drag right to 9, the control after (0.5625, 0.6) lies midway to
        // (0.75, 0.7), at (0.65625, 0.65).
        for (const TQBezierPoint* control : {s->previous, s->next}) {
            ASSERT_NE(control, nullptr);
            EXPECT_NEAR(control->x, (control->previous->x + control->next->x) * 0.5, 1e-12);
            EXPECT_NEAR(control->y, (control->previous->y + control->next->y) * 0.5, 1e-12);
            // The relative place is compared exactly, because 0.5 has an exact binary form. The
            // absolute positions above are computed and get a tolerance.
            EXPECT_EQ(control->relX, 0.5);
            EXPECT_EQ(control->relY, 0.5);
        }
    }
}
