// Control movers (on the main thread and from other threads), the GUI timer and the two free
// helpers of the same unit.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQControlMover.h"
#include "gui/TQGuiTimer.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// Two controls in the frame and one in a container at relative (10, 20).
struct MoverScene : Scene {
    Probe* a = add("a", {100, 50, 120, 60});
    Probe* b = add("b", {200, 60, 230, 90});
    Panel* box = new Panel("box", {50, 50, 250, 250}, frame, log);
    Probe* inner = new Probe("inner", {0, 0, 10, 10}, frame, log);
    TQControlMover mover;
    MoverScene() {
        box->addControl(inner, 10, 20);
        frame->addView(box);
        mover.setOffset(1, 1);
    }
};

}  // namespace

TEST(TQControlMover, RestPositionsComeFromTheRectangleOrTheContainerRecord) {
    MoverScene s;
    s.mover.addControl(s.a);
    s.mover.addControl(s.inner);
    ASSERT_EQ(s.mover.controls.size(), 2u);
    EXPECT_EQ(s.mover.controls[0].x, 100);
    EXPECT_EQ(s.mover.controls[0].y, 50);
    EXPECT_EQ(s.mover.controls[1].x, 10);
    EXPECT_EQ(s.mover.controls[1].y, 20);
    EXPECT_TRUE(s.mover.controls[1].owned);
    // In a container that has no record of it: rest (0, 0).
    auto* stray = new Probe("stray", {33, 44, 40, 50}, s.frame, s.log);
    stray->attached(s.box, false);
    s.mover.addControl(stray);
    EXPECT_EQ(s.mover.controls[2].x, 0);
    EXPECT_EQ(s.mover.controls[2].y, 0);
    stray->removed(s.box);
    // A control registered while the stored visibility is 0 is hidden at once; at 1 it keeps its own.
    TQControlMover hidden;
    hidden.checkUpdateVisiblityOnly(0.0f);
    hidden.addControl(s.b);
    EXPECT_FALSE(s.b->isVisible());
    s.b->setVisible(true);
    s.a->setVisible(false);
    TQControlMover shown;
    shown.addControl(s.a);
    shown.addControl(s.b);
    EXPECT_FALSE(s.a->isVisible());
    EXPECT_TRUE(s.b->isVisible());
}

TEST(TQControlMover, OffsetsAreTruncatedTowardZero) {
    MoverScene s;
    s.mover.addControl(s.a);
    s.mover.addControl(s.inner);
    s.mover.checkUpdate(2.9f, 0.0f, -1.0f);
    EXPECT_EQ(s.a->getViewSize(), (CRect{102, 50, 122, 60}));
    EXPECT_EQ(s.inner->getViewSize(), (CRect{62, 70, 72, 80}));  // container + (10 + 2, 20)
    int x, y;
    s.box->getRelativeCtrlPos(s.inner, x, y);
    EXPECT_EQ(xy({x, y}), "12,20");
    s.mover.checkUpdate(-2.9f, 0.0f, -1.0f);
    EXPECT_EQ(s.a->getViewSize(), (CRect{98, 50, 118, 60}));
    // Offsets scale the motion; the product is taken in single precision.
    s.mover.setOffset(0, 3);
    s.mover.checkUpdate(0.0f, 1.7f, -1.0f);  // 3 x 1.7 = 5.1 -> 5
    EXPECT_EQ(s.a->getViewSize(), (CRect{100, 55, 120, 65}));
    // Each control keeps its current size, whatever other code gave it.
    CRect wide{0, 0, 50, 5};
    s.a->setViewSize(wide);
    s.mover.checkUpdate(0.0f, 2.0f, -1.0f);
    EXPECT_EQ(s.a->getViewSize(), (CRect{100, 56, 150, 61}));
}

TEST(TQControlMover, VisibilityRules) {
    MoverScene s;
    s.mover.addControl(s.a);
    s.mover.addControl(s.b);
    struct Step {
        float x, y, vis;
        bool only;
        float storedVis;
        bool shown;
        long left;
    } steps[] = {
        {0, 0, 0.0f, false, 0.0f, false, 100},   // same x and y: no move, but hidden
        {0, 0, 1.0f, false, 1.0f, true, 100},    // and shown again
        {5, 0, -1.0f, false, 1.0f, true, 105},   // moved; visibility left alone
        {5, 0, NAN, false, 1.0f, true, 105},     // not a number: left alone
        {5, 0, 0.5f, false, 0.5f, true, 105},    // above 0 shows
        {0, 0, -1.0f, true, -1.0f, false, 105},  // visibility only: stored and hidden
        {0, 0, 2.0f, true, 2.0f, true, 105},    {0, 0, NAN, true, NAN, false, 105},
    };
    for (const Step& k : steps) {
        if (k.only)
            s.mover.checkUpdateVisiblityOnly(k.vis);
        else
            s.mover.checkUpdate(k.x, k.y, k.vis);
        SCOPED_TRACE(k.vis);
        if (std::isnan(k.storedVis))
            EXPECT_TRUE(std::isnan(s.mover.visibility));
        else
            EXPECT_EQ(s.mover.visibility, k.storedVis);
        EXPECT_EQ(s.a->isVisible(), k.shown);
        EXPECT_EQ(s.b->isVisible(), k.shown);
        EXPECT_EQ(s.a->getViewSize().left, k.left);
    }
}

TEST(TQControlMover, ForceUpdatePutsTheControlsBackWhereTheStoredStateSays) {
    MoverScene s;
    s.mover.addControl(s.a);
    s.mover.checkUpdate(4.0f, 3.0f, 1.0f);
    CRect elsewhere{0, 0, 20, 10};
    s.a->setViewSize(elsewhere);
    s.a->setVisible(false);
    s.mover.checkUpdate(4.0f, 3.0f, -1.0f);  // unchanged values move nothing
    EXPECT_EQ(s.a->getViewSize(), elsewhere);
    s.mover.forceUpdate();
    EXPECT_EQ(s.a->getViewSize(), (CRect{104, 53, 124, 63}));
    EXPECT_TRUE(s.a->isVisible());
    EXPECT_EQ(s.mover.x, 4.0f);
    EXPECT_EQ(s.mover.y, 3.0f);
}

TEST(TQControlMover, Mode1MarksTheFrameDirtyOnMovesAndHidesButNotOnShows) {
    MoverScene s;
    s.mover.mode = 1;
    s.mover.addControl(s.a);
    s.frame->setDirty(false);
    s.mover.checkUpdate(0.0f, 0.0f, 1.0f);  // nothing to do
    EXPECT_FALSE(s.frame->CView::isDirty());
    s.mover.checkUpdate(1.0f, 0.0f, -1.0f);
    EXPECT_TRUE(s.frame->CView::isDirty());
    s.frame->setDirty(false);
    s.mover.checkUpdateVisiblityOnly(0.0f);
    EXPECT_TRUE(s.frame->CView::isDirty());
    s.frame->setDirty(false);
    s.mover.checkUpdateVisiblityOnly(1.0f);
    EXPECT_FALSE(s.frame->CView::isDirty());
    s.mover.mode = 0;
    s.mover.checkUpdate(2.0f, 0.0f, 0.0f);
    EXPECT_FALSE(s.frame->CView::isDirty());
}

TEST(TQControlMover, RestArithmeticUsesTheLow32BitsAndWildValuesStayDefined) {
    MoverScene s;
    s.mover.addControl(s.a);
    s.mover.controls[0].x = (int64_t(1) << 32) + 7;
    s.mover.controls[0].y = -(int64_t(1) << 32) - 3;
    s.mover.checkUpdate(2.0f, 1.0f, -1.0f);
    EXPECT_EQ(s.a->getViewSize(), (CRect{9, -2, 29, 8}));
    s.mover.checkUpdate(NAN, INFINITY, -1.0f);  // no offset for NaN, the largest for infinity
    EXPECT_EQ(s.a->getViewSize().left, 7);
    EXPECT_EQ(s.a->getViewSize().top, int32_t(uint32_t(-3) + uint32_t(INT32_MAX)));
    TQControlMover empty;
    empty.checkUpdate(1.0f, 2.0f, 0.0f);  // only the stored values change
    EXPECT_EQ(empty.x, 1.0f);
    EXPECT_EQ(empty.visibility, 0.0f);
    EXPECT_FALSE(empty.applyPending());
}

// The test's own thread is the main thread; a second thread only leaves requests.
TEST(TQControlMoverThreads, OtherThreadsStoreRequestsThatTheMainThreadApplies) {
    platform::view::HostView host(400, 300);
    Scene s;
    ASSERT_TRUE(s.editor->open(&host, nullptr));
    TQFrame* frame = s.editor->tqFrame;
    auto* box = new TQViewContainer({50, 50, 250, 250}, nullptr, 0, frame);
    auto* c = new TQControl({0, 0, 10, 10}, nullptr, 0, frame);
    auto* d = new TQControl({300, 10, 320, 20}, nullptr, 0, frame);
    box->addControl(c, 10, 20);
    frame->addView(box);
    frame->addView(d);
    TQControlMover mover;
    mover.setOffset(1, 1);
    mover.addControl(c);
    mover.addControl(d);
    const CRect cBefore = c->getViewSize();

    std::thread([&] { mover.checkUpdate(5.0f, 6.0f, 0.0f); }).join();
    EXPECT_EQ(c->getViewSize(), cBefore);  // nothing touched
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(mover.x, 0.0f);
    EXPECT_EQ(mover.visibility, 1.0f);
    EXPECT_TRUE(mover.hasPending());
    EXPECT_TRUE(mover.applyPending());
    EXPECT_EQ(c->getViewSize(), (CRect{65, 76, 75, 86}));
    EXPECT_EQ(d->getViewSize(), (CRect{305, 16, 325, 26}));
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(mover.visibility, 0.0f);
    EXPECT_FALSE(mover.applyPending());

    // Requests of either kind and a forced update, taken in one pass; the latest of each wins.
    std::thread([&] {
        mover.checkUpdateVisiblityOnly(1.0f);
        mover.checkUpdate(1.0f, 1.0f, -1.0f);
        mover.checkUpdate(2.0f, 3.0f, -1.0f);
    }).join();
    EXPECT_FALSE(c->isVisible());
    mover.applyPending();
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(d->getViewSize(), (CRect{302, 13, 322, 23}));
    CRect away{0, 0, 20, 10};
    d->setViewSize(away);
    std::thread([&] { mover.forceUpdate(); }).join();
    EXPECT_EQ(d->getViewSize(), away);
    // A main-thread call applies what is pending first, then itself.
    mover.checkUpdateVisiblityOnly(0.0f);
    EXPECT_EQ(d->getViewSize(), (CRect{302, 13, 322, 23}));
    EXPECT_FALSE(d->isVisible());

    // Requests streaming in while the main thread keeps applying them: the last one stands.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 2000; ++i)
            mover.checkUpdate(float(i), float(-i), float(i % 2));
        done = true;
    });
    while (!done)
        mover.applyPending();
    writer.join();
    mover.applyPending();
    EXPECT_EQ(mover.x, 2000.0f);
    EXPECT_EQ(mover.y, -2000.0f);
    EXPECT_EQ(d->getViewSize(), (CRect{2300, -1990, 2320, -1980}));
    EXPECT_FALSE(d->isVisible());
    s.editor->close();
}

TEST(TQControlMover, MagnetPositions) {
    struct Case {
        int32_t position, grid, offset, want;
    } cases[] = {
        {37, 10, 4, 34},  {38, 10, 4, 40}, {39, 10, 0, 40},
        {35, 10, 0, 30},  {34, 10, 0, 30}, {-37, 10, 0, -30},  // a negative position below its magnet moves toward zero
        {123, 0, 5, 123}, {-9, 0, 0, -9},  {INT32_MIN, -1, 0, INT32_MIN},  // remainders of the extremes stay defined
    };
    for (const Case& k : cases)
        EXPECT_EQ(calculateMagnetPosition(k.position, k.grid, k.offset), k.want)
            << k.position << " " << k.grid << " " << k.offset;
}

TEST(TQControlMover, SliceMousingTellsAClickFromADrag) {
    float result = -1.0f, clicks = 0.0f;
    // Press and release in one cell without moving: one click, no result.
    tqSliceMousing(1, 0.5f, 0.5f, 7.0f, result, clicks);
    tqSliceMousing(1, 0.5f, 0.5f, 7.0f, result, clicks);
    tqSliceMousing(0, 0.5f, 0.5f, 7.0f, result, clicks);
    EXPECT_EQ(clicks, 1.0f);
    EXPECT_EQ(result, -1.0f);
    // Into another column during the press: mouse mode, a result on every call to the release.
    tqSliceMousing(1, 0.5f, 0.5f, 7.0f, result, clicks);
    EXPECT_EQ(result, -1.0f);
    tqSliceMousing(1, 0.6f, 0.5f, 7.0f, result, clicks);
    EXPECT_FLOAT_EQ(result, 1.1f);
    tqSliceMousing(1, 0.5f, 0.5f, 7.0f, result, clicks);
    EXPECT_FLOAT_EQ(result, 1.0f);
    tqSliceMousing(0, 0.25f, 0.5f, 7.0f, result, clicks);
    EXPECT_FLOAT_EQ(result, 0.75f);
    EXPECT_EQ(clicks, 1.0f);
    // Dragging down past another row turns mouse mode on as well.
    result = -1.0f;
    tqSliceMousing(1, 0.5f, 0.5f, 7.0f, result, clicks);
    tqSliceMousing(1, 0.5f, 0.3f, 7.0f, result, clicks);
    EXPECT_FLOAT_EQ(result, 0.8f);
    tqSliceMousing(0, 0.5f, 0.3f, 7.0f, result, clicks);
    EXPECT_EQ(clicks, 1.0f);
}

namespace {

struct Counter : TQTimerReceiver {
    int fired = 0;
    bool throws = false;
    bool onTimer() override {
        ++fired;
        if (throws)
            throw std::runtime_error("receiver failed");
        return true;
    }
};

}  // namespace

TEST(TQGuiTimer, FiresItsReceiverOnTheRunLoop) {
    ManualTime time;
    Counter counter;
    TQGuiTimer timer(&counter, 25);
    EXPECT_FALSE(timer.stop());
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.start());
    time.clock.advance(100);
    EXPECT_EQ(counter.fired, 4);
    counter.throws = true;  // a failing receiver does not stop the timer
    time.clock.advance(50);
    EXPECT_EQ(counter.fired, 6);
    counter.throws = false;
    EXPECT_TRUE(timer.stop());
    time.clock.advance(100);
    EXPECT_EQ(counter.fired, 6);
    // A new interval takes effect at once on a running timer.
    timer.start();
    timer.setReceiverAndTime(&counter, 10);
    time.clock.advance(30);
    EXPECT_EQ(counter.fired, 9);
    timer.setReceiverAndTime(nullptr, 10);  // without a receiver a firing does nothing
    time.clock.advance(30);
    EXPECT_EQ(counter.fired, 9);
}

TEST(TQGuiTimer, SetFireTimeRules) {
    ManualTime time;
    Counter counter;
    TQGuiTimer timer(&counter, 25);
    EXPECT_FALSE(timer.setFireTime(25));
    EXPECT_TRUE(timer.setFireTime(40));  // stopped: stays stopped
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.getMilliseconds(), 40);
    timer.start();
    EXPECT_TRUE(timer.setFireTime(20));
    EXPECT_TRUE(timer.isRunning());
    time.clock.advance(40);
    EXPECT_EQ(counter.fired, 2);
    {
        TQGuiTimer gone(&counter, 5);
        gone.start();
    }
    time.clock.advance(20);  // the destroyed timer fires no more
    EXPECT_EQ(counter.fired, 3);
}
