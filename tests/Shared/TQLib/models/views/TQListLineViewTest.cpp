// The list-line editor and its value list beyond what the gallery's scripts show: shift painting,
// the control key, a one-entry list, the list's cells and drawing, its undo steps, a list told of a
// step the line does not hold, the press state that outlives releases, and a view destroyed while
// its list is shown. 8 steps over 160 x 20 (20 each) with a list of 4 x 2 cells of 26 x 20 behind
// a 3-pixel border (110 x 46), for 5 entries.
#include <gtest/gtest.h>

#include <cmath>

#include "StepViewFixture.h"
#include "models/TQListLine.h"
#include "models/views/TQListLineView.h"

using namespace VSTGUI;
using namespace stepviews;

namespace {

struct Line {
    guitest::Scene scene;
    guitest::TagValueRecorder heard;
    Strips strips;
    TQListLine line{&scene.plugin.info, 8, 1, 0, true};
    TQListLineView* view = new TQListLineView({0, 0, 160, 20}, &heard, 5, scene.frame, false);
    TQListLineViewMenu* list = view->valueList;

    Line() {
        line.maxValue = 5.0f;
        view->line = &line;
        view->stepBitmap = strips.make(*scene.frame, 20, 100);
        view->undoMode = 1;
        list->columns = 4;
        list->rows = 2;
        list->originX = 3;
        list->originY = 3;
        list->cellWidth = 26;
        list->cellHeight = 20;
        list->backgroundBitmap = strips.make(*scene.frame, 110, 46);
        list->line = &line;
        list->undoMode = 1;
        scene.frame->addView(view);
    }
    void set(std::initializer_list<float> values) {
        unsigned long i = 0;
        for (float v : values)
            line.values[0][i++] = v;
    }
    float at(unsigned long i) const { return line.values[0][i]; }
    bool listOpen() const { return view->listShown && list->isAttached() && scene.frame->modalControl == list; }
};

constexpr long kLeft = kMouseLeft;

}  // namespace

// Shift with the left button takes the pressed step's entry and paints it over the steps the
// drag passes; the control key with the left button writes the fill value.
TEST(TQListLineView, ShiftPaintsAndTheControlKeyFills) {
    Line l;
    l.set({3, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(down(*l.view, 10, 10, kLeft | kKeyShift), kMouseHandled);
    move(*l.view, 30, 10, kLeft | kKeyShift);
    move(*l.view, 70, 10, kLeft | kKeyShift);
    EXPECT_EQ(l.at(1), 3.0f);
    EXPECT_EQ(l.at(2), 0.0f) << "only the steps under the pointer";
    EXPECT_EQ(l.at(3), 3.0f);
    EXPECT_EQ(l.scene.plugin.undo.getCount(), 0u) << "shift painting takes no undo step";
    EXPECT_FALSE(l.view->listShown);

    l.line.fillValue = 2.0f;
    EXPECT_EQ(down(*l.view, 110, 10, kLeft | kKeyControl), kMouseHandled);
    EXPECT_EQ(l.at(5), 2.0f);
    EXPECT_EQ(l.scene.plugin.undo.getCount(), 1u);
}

// A one-entry list has no range for a vertical drag: the press and the drag leave the step.
TEST(TQListLineView, AOneEntryListIgnoresVerticalDrags) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Line l;
        l.line.maxValue = 1.0f;
        l.view->dragMode = mode;
        l.set({0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(down(*l.view, 30, 10), kMouseHandled);
        move(*l.view, 30, 0);
        move(*l.view, 30, -80);
        EXPECT_EQ(l.at(1), 0.0f);
        EXPECT_TRUE(std::isfinite(l.view->paintValue));
    }
}

// In drag mode 1 the vertical drag starts at once: each pixel up is 0.01 of the range, from the
// press's (v - 0.5) / (entries - 1).
TEST(TQListLineView, DragModeOneMovesTheEntryByTheDistance) {
    Line l;
    l.view->dragMode = 1;
    l.set({0, 1, 0, 0, 0, 0, 0, 0});
    down(*l.view, 30, 10);
    EXPECT_FLOAT_EQ(l.view->paintValue, 0.125f);
    move(*l.view, 30, -20);  // 0.125 + 0.3 = 0.425: 4 x 0.425 + 0.5 = 2.2
    EXPECT_EQ(l.at(1), 2.0f);
    move(*l.view, 30, -30);  // 0.525: 2.6
    EXPECT_EQ(l.at(1), 2.0f);
    move(*l.view, 30, -33);  // 0.555: 2.72
    EXPECT_EQ(l.at(1), 2.0f);
    move(*l.view, 30, -42);  // 0.645: 3.08
    EXPECT_EQ(l.at(1), 3.0f);
    move(*l.view, 30, 200);  // clamped at 0
    EXPECT_EQ(l.at(1), 0.0f);
}

// Only a release with the right button, or a cancel, ends the press; a left release in drag
// mode 1 leaves openOnRelease as it was.
TEST(TQListLineView, ThePressStateOutlivesLeftReleases) {
    Line l;
    l.view->dragMode = 1;
    down(*l.view, 30, 10);
    EXPECT_TRUE(l.view->mouseIsDown);
    EXPECT_TRUE(l.view->openOnRelease);
    EXPECT_EQ(up(*l.view, 30, 10), kMouseHandled);
    EXPECT_TRUE(l.view->mouseIsDown);
    EXPECT_TRUE(l.view->openOnRelease);
    up(*l.view, 30, 10, kMouseRight);
    EXPECT_FALSE(l.view->mouseIsDown);
    down(*l.view, 30, 10);
    l.view->onMouseCancelled(0);
    EXPECT_FALSE(l.view->mouseIsDown);
    EXPECT_EQ(up(*l.view, 200, 10), kMouseNotHandled);
}

// The list's cells: entry k in column k mod 4, row k div 4, the smaller end first.
TEST(TQListLineView, TheValueListsCellsFollowItsGrid) {
    Line l;
    CRect r;
    l.list->getRect(r, 5);
    EXPECT_EQ(r, (CRect{29, 23, 55, 43}));
    l.list->cellWidth = -26;
    l.list->originX = 107;
    l.list->getRect(r, 1);
    EXPECT_EQ(r, (CRect{55, 3, 81, 23}));
    EXPECT_EQ(l.list->entryAt({60, 10}), 1);
    EXPECT_EQ(l.list->entryAt({1, 1}), -1);
}

// The list draws its background, the cell of the edited step's entry (value - offset) from the
// selected bitmap and the hovered cell from the hover bitmap; no entry below 0, none for a step
// the line does not hold.
TEST(TQListLineView, TheValueListDrawsTheStepsEntryAndTheHoveredOne) {
    Line l;
    l.list->selectedBitmap = l.strips.make(*l.scene.frame, 110, 46);
    l.list->hoverBitmap = l.strips.make(*l.scene.frame, 110, 46);
    l.set({0, 0, 0, 3, 0, 0, 0, 0});
    CRect at{40, 30, 150, 76};
    l.list->setViewSize(at);
    l.list->step = 3;
    l.list->hoveredEntry = 5;
    EXPECT_EQ(drawn(*l.list),
              (std::vector<std::string>{"40 30 110 46 from 0 0", "121 33 26 20 from 81 3", "69 53 26 20 from 29 23"}));
    l.list->valueOffset = 4;  // 3 - 4: no entry
    l.list->hoveredEntry = -1;
    EXPECT_EQ(drawn(*l.list).size(), 1u);
    l.list->valueOffset = 0;
    l.list->step = ~0ul;
    EXPECT_EQ(drawn(*l.list).size(), 1u);
}

// A press on an entry chooses it after an undo step of the line; a release on an entry chooses it
// without one; either closes the list and gives modality back.
TEST(TQListLineView, TheValueListChoosesOnPressWithUndoAndOnReleaseWithout) {
    Line l;
    l.view->oneBasedValues = true;
    EXPECT_EQ(down(*l.view, 70, 10), kMouseHandledNoTracking);
    ASSERT_TRUE(l.listOpen());
    // Centred on x 70: 15 .. 125, from y 10.
    EXPECT_EQ(l.list->getViewSize(), (CRect{15, 10, 125, 56}));
    CPoint entry2{15 + 3 + 52 + 5, 10 + 3 + 5};
    EXPECT_EQ(l.list->onMouseDown(entry2, kLeft, 0), kMouseHandled);
    EXPECT_EQ(l.at(3), 3.0f) << "entry 2, one-based";
    EXPECT_EQ(l.scene.plugin.undo.getCount(), 1u);
    EXPECT_FALSE(l.view->listShown);
    EXPECT_EQ(l.scene.frame->modalControl, nullptr);
    EXPECT_TRUE(l.view->frameNeedsRedraw);

    down(*l.view, 70, 10);
    CPoint entry5{15 + 3 + 26 + 5, 10 + 3 + 20 + 5};
    EXPECT_EQ(l.list->onMouseUp(entry5, kLeft, 0), kMouseHandled);
    EXPECT_EQ(l.at(3), 6.0f);
    EXPECT_EQ(l.scene.plugin.undo.getCount(), 1u);
    EXPECT_FALSE(l.listOpen());
}

// The list starts with step all ones and its owner may be told of a step the line no longer
// holds: nothing is written.
TEST(TQListLineView, AListStepTheLineDoesNotHoldIsIgnored) {
    Line l;
    l.set({1, 1, 1, 1, 1, 1, 1, 1});
    l.list->setValue(4.0f);
    for (unsigned long step : {~0ul, 8ul, 100ul}) {
        l.list->step = step;
        l.view->valueChanged(l.list);
    }
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_EQ(l.at(i), 1.0f) << i;
    l.list->step = 7;
    l.view->valueChanged(l.list);
    EXPECT_EQ(l.at(7), 4.0f);
}

// A view destroyed while its list is shown closes the list first: the list leaves the frame, the
// modality goes back, and nothing reaches the destroyed view later.
TEST(TQListLineView, DestroyingTheViewClosesItsShownList) {
    Line l;
    down(*l.view, 70, 10);
    ASSERT_TRUE(l.listOpen());
    l.scene.frame->removeView(l.view, true);
    EXPECT_EQ(l.scene.frame->modalControl, nullptr);
    CPoint p{70, 30};
    EXPECT_EQ(l.scene.down(p), kMouseNotHandled);
    l.scene.frame->idle();
}

// Without a line the view takes neither mouse nor wheel; without a list background it takes no
// press.
TEST(TQListLineView, WithoutALineOrAListBackgroundTheViewTakesNothing) {
    Line l;
    l.list->backgroundBitmap = nullptr;
    EXPECT_EQ(down(*l.view, 30, 10), kMouseNotHandled);
    l.view->line = nullptr;
    EXPECT_FALSE(l.view->onWheel({30, 10}, 1.0f, 0));
    EXPECT_TRUE(drawn(*l.view).empty());
}

// Centred over the step: the list's middle on the step's middle.
TEST(TQListLineView, ACentredListSitsOverItsStep) {
    Line l;
    l.view->listCentred = 1;
    l.view->listYOffset = 4;
    down(*l.view, 65, 10);
    EXPECT_EQ(l.list->getViewSize(), (CRect{15, 14, 125, 60})) << "step 3: 60 + 10 - 55";
    EXPECT_EQ(l.list->step, 3u);
}
