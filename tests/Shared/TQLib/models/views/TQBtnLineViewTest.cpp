// The button-line editor beyond what the gallery's scripts show: the step under a point, drawing
// by frame, the control key and the attached menu, what a press tells the listener, the refresh,
// a cancelled gesture, the wheel, and views without a usable line. 8 steps over 80 x 20: step i
// spans x 10 i .. 10 i + 10.
#include <gtest/gtest.h>

#include "StepViewFixture.h"
#include "models/TQBtnLine.h"
#include "models/views/TQBtnLineView.h"

using namespace VSTGUI;
using namespace stepviews;

namespace {

struct Line {
    guitest::Scene scene;
    guitest::TagValueRecorder heard;
    Strips strips;
    TQBtnLine line{&scene.plugin.info, 8, 2, 0, true};
    TQBtnLineView* view = new TQBtnLineView({0, 0, 80, 20}, &heard, 5, scene.frame);

    Line() {
        view->line = &line;
        view->stepBitmap = strips.make(*scene.frame, 10, 60);
        view->notifyListener = true;
        view->undoMode = 1;
        scene.frame->addView(view);
    }
    void set(std::initializer_list<float> values) {
        unsigned long i = 0;
        for (float v : values)
            line.values[line.currentLine][i++] = v;
    }
    float at(unsigned long i) const { return line.values[line.currentLine][i]; }
    std::size_t undoSteps() const { return scene.plugin.undo.getCount(); }
};

}  // namespace

TEST(TQBtnLineView, TheStepUnderAPointTakesSharedEdgesToTheLowerStep) {
    Line l;
    struct Case {
        CCoord x, y;
        long step;
    };
    for (const Case& c : {Case{0, 10, 0},
                          {10, 10, 0},
                          {11, 10, 1},
                          {79, 0, 7},
                          {80, 20, 7},
                          {81, 10, -1},
                          {-1, 10, -1},
                          {5, -1, -1},
                          {5, 21, -1}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(l.view->stepAt({c.x, c.y}), c.step);
    }
    // The mouse margins widen the steps: 88 / 8 = 11 from x -8.
    l.view->mouseMarginLeft = 8;
    CRect r{0, 0, 80, 20};
    l.view->setViewSize(r);
    EXPECT_EQ(l.view->stepAt({-8, 10}), 0);
    EXPECT_EQ(l.view->stepAt({3, 10}), 0);
    EXPECT_EQ(l.view->stepAt({4, 10}), 1);
    // 85 pixels for 8 steps: 10 each, the last 5 pixels hold none; a press there changes nothing.
    r = {0, 0, 85, 20};
    l.view->mouseMarginLeft = 0;
    l.view->setViewSize(r);
    EXPECT_EQ(down(*l.view, 84, 10), kMouseHandled);
    EXPECT_EQ(l.undoSteps(), 0u);
}

// Frames are as high as the view (20): value v takes frame v - 1, or v when zero-based; the step at
// the position comes from the highlight strip.
TEST(TQBtnLineView, StepsAreDrawnFromTheirValuesFrame) {
    Line l;
    l.line.maxValue = 2.0f;
    l.set({0, 1, 2, 0, 0, 0, 0, 2});
    EXPECT_EQ(drawn(*l.view),
              (std::vector<std::string>{"10 0 10 20 from 0 0", "20 0 10 20 from 0 20", "70 0 10 20 from 0 20"}));
    l.view->zeroBasedFrames = true;
    const auto all = drawn(*l.view);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], "0 0 10 20 from 0 0");
    EXPECT_EQ(all[2], "20 0 10 20 from 0 40");
    // The highlight strip (60 wide, so its image tells) at the model's position.
    l.view->highlightBitmap = l.strips.make(*l.scene.frame, 60, 60);
    l.line.position = 2;
    const auto images = drawn(*l.view, "drawImage");
    ASSERT_EQ(images.size(), 8u);
    EXPECT_EQ(images[2].rfind("drawImage 60 60 20 -40", 0), 0u) << images[2];
    EXPECT_EQ(images[1].rfind("drawImage 10 60 10 -20", 0), 0u) << images[1];
    // Drawing without a strip draws nothing.
    l.view->stepBitmap = nullptr;
    EXPECT_TRUE(drawn(*l.view).empty());
}

// The control key is the right button's twin when it arrives with the left button (as a direct call;
// the native view turns a control click into a right click); with shift and a menu the menu opens
// for the step, after the press's undo step, and nothing changes.
TEST(TQBtnLineView, TheControlKeyClearsAndShiftOpensTheAttachedMenu) {
    Line l;
    l.set({1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(down(*l.view, 15, 10, kMouseLeft | kKeyControl), kMouseHandled);
    EXPECT_EQ(l.at(1), 0.0f);
    move(*l.view, 45, 10, kMouseLeft | kKeyControl);  // a left drag paints the cleared value
    up(*l.view, 45, 10);
    EXPECT_EQ(l.at(2), 0.0f);
    EXPECT_EQ(l.at(4), 0.0f);
    EXPECT_EQ(l.at(5), 1.0f);

    auto* menu = new MenuProbe(l.scene.frame);
    menu->setVisible(false);
    l.view->addMenu(menu);
    const std::size_t before = l.undoSteps();
    l.heard.take();
    EXPECT_EQ(down(*l.view, 65, 12, kMouseLeft | kKeyControl | kKeyShift), kMouseHandledNoTracking);
    EXPECT_EQ(menu->log,
              (std::vector<std::string>{"id 5", "offset 6", "modal 2 at 65,12 tag 5 over 65 0 80 20 visible"}));
    EXPECT_EQ(l.at(6), 1.0f);
    EXPECT_EQ(l.undoSteps(), before + 1);
    EXPECT_TRUE(l.heard.take().empty());
    menu->forget();
}

// An on/off press writes and tells the listener at once; with another maximum the press writes
// nothing and tells nobody, the release steps the value and tells. Without notifyListener nobody
// hears.
TEST(TQBtnLineView, ThePressOrTheReleaseWritesAndTellsTheListener) {
    Line l;
    down(*l.view, 5, 10);
    EXPECT_EQ(l.heard.take(), (guitest::Log{"5=0"}));
    up(*l.view, 5, 10);
    EXPECT_TRUE(l.heard.take().empty());
    EXPECT_EQ(l.at(0), 1.0f);

    l.line.maxValue = 3.0f;
    down(*l.view, 15, 10);
    EXPECT_TRUE(l.heard.take().empty());
    EXPECT_EQ(l.at(1), 0.0f);
    up(*l.view, 15, 10);
    EXPECT_EQ(l.heard.take(), (guitest::Log{"5=0"}));
    EXPECT_EQ(l.at(1), 1.0f);

    l.view->notifyListener = false;
    down(*l.view, 15, 10);
    up(*l.view, 15, 10);
    EXPECT_TRUE(l.heard.take().empty());
    EXPECT_EQ(l.at(1), 2.0f);
}

// One-hot: a click on the only set step clears it and leaves the line empty; a click elsewhere
// moves the set step there. Each press takes an undo step, tells the listener and wants no drag.
TEST(TQBtnLineView, OneHotClicksKeepAtMostOneStepSet) {
    Line l;
    l.view->editMode = 1;
    l.set({0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(down(*l.view, 35, 10), kMouseHandledNoTracking);
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_EQ(l.at(i), 0.0f) << i;
    EXPECT_EQ(down(*l.view, 55, 10), kMouseHandledNoTracking);
    EXPECT_EQ(down(*l.view, 15, 10), kMouseHandledNoTracking);
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_EQ(l.at(i), i == 1 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(l.undoSteps(), 3u);
    EXPECT_EQ(l.heard.take(), (guitest::Log{"5=0", "5=0", "5=0"}));
}

// A cancelled gesture steps nothing on a later release; the wheel steps (one-hot: toggles alone)
// without undo steps, and answers true where no step lies.
TEST(TQBtnLineView, CancelAndTheWheel) {
    Line l;
    l.line.maxValue = 3.0f;
    down(*l.view, 15, 10);
    l.view->onMouseCancelled(0);
    up(*l.view, 15, 10);
    EXPECT_EQ(l.at(1), 0.0f);
    const std::size_t undoSteps = l.undoSteps();

    EXPECT_TRUE(l.view->onWheel({15, 10}, 1.0f, 0));
    EXPECT_TRUE(l.view->onWheel({25, 10}, 0.0f, 0));  // 0 counts as down: 0 wraps to 3
    EXPECT_EQ(l.at(1), 1.0f);
    EXPECT_EQ(l.at(2), 3.0f);
    l.view->editMode = 1;
    l.set({0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_TRUE(l.view->onWheel({55, 10}, -1.0f, 0));
    EXPECT_EQ(l.at(3), 0.0f);
    EXPECT_EQ(l.at(5), 1.0f);
    EXPECT_FALSE(l.view->onWheel({95, 10}, 1.0f, 0));
    EXPECT_EQ(l.undoSteps(), undoSteps);
}

// The refresh redraws when the owner moves the position or changes the current line.
TEST(TQBtnLineView, TheRefreshRedrawsOnANewPositionOrLine) {
    Line l;
    l.view->update(nullptr);
    l.view->setDirty(false);
    l.view->update(nullptr);
    EXPECT_FALSE(l.view->isDirty());
    l.line.position = 3;
    l.view->update(nullptr);
    EXPECT_TRUE(l.view->isDirty());
    l.view->setDirty(false);
    l.line.currentLine = 1;
    l.view->update(nullptr);
    EXPECT_TRUE(l.view->isDirty());
}

// A view whose line cannot be shown (none, no steps, more steps than pixels, no grid, a current
// line beyond the grid) draws nothing and takes neither the mouse nor the wheel.
TEST(TQBtnLineView, WithoutAUsableLineTheViewDrawsAndTakesNothing) {
    struct Case {
        const char* what;
        void (*spoil)(Line&);
    };
    for (const Case& c : {
             Case{"no line", [](Line& l) { l.view->line = nullptr; }},
             Case{"no steps", [](Line& l) { l.line.init(0, 2); }},
             Case{"more steps than pixels", [](Line& l) { l.line.init(81, 2); }},
             Case{"no grid", [](Line& l) { l.line.deInit(); }},
             Case{"the current line beyond the grid", [](Line& l) { l.line.currentLine = 2; }},
         }) {
        SCOPED_TRACE(c.what);
        Line l;
        l.view->zeroBasedFrames = true;
        c.spoil(l);
        EXPECT_EQ(down(*l.view, 5, 10), kMouseNotHandled);
        EXPECT_FALSE(l.view->onWheel({5, 10}, 1.0f, 0));
        EXPECT_TRUE(drawn(*l.view).empty());
        EXPECT_EQ(l.undoSteps(), 0u);
    }
}
