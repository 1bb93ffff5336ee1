// The mouse area: press, drag, release, cancel and wheel as numbers for the listener, the double
// click as one notification, undo steps and edit brackets, an area without extent, and hover
// polling with its last notification on leaving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQMouseArea.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// Logs "x y L R S C W D value" at every notification and the edit brackets.
struct FieldLog : CControlListener {
    void valueChanged(CControl* c) override {
        // The cast is unchecked, so this listener may only be attached to mouse areas.
        const auto* a = static_cast<TQMouseArea*>(c);
        char line[160];
        // The %g format drops trailing zeros, so a press at the right edge, halfway down, with
        // shift held reads "1 0.5 L1 R0 S1 C0 W0 D0 v1".
        std::snprintf(line, sizeof line, "%g %g L%g R%g S%g C%g W%g D%g v%g", double(a->x), double(a->y),
                      double(a->leftButton), double(a->rightButton), double(a->shiftKey), double(a->commandKey),
                      double(a->wheelDistance), double(a->doubleClick), double(a->getValue()));
        log.push_back(line);
    }
    // Brackets go into the same log as the values, so the tests also check their order.
    void controlBeginEdit(CControl*) override { log.push_back("begin"); }
    void controlEndEdit(CControl*) override { log.push_back("end"); }
    // Hands over the entries and leaves the log empty, so each check sees only what happened since
    // the last one.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;
};

// An area of 100 x 50 at (100, 100).
struct AreaScene : Scene {
    FieldLog listener;
    // Positions are reported as fractions of this rectangle: x is (px - 100) / 100 and y is (py -
    // 100) / 50. The tag 470 is used again by the undo test.
    TQMouseArea* area = new TQMouseArea({100, 100, 200, 150}, &listener, 470, frame);
    AreaScene() { frame->addView(area); }
    MouseResult down(CPoint p, long buttons) { return area->onMouseDown(p, buttons, 0); }
    MouseResult moved(CPoint p, long buttons) { return area->onMouseMoved(p, buttons, 0); }
    MouseResult up(CPoint p, long buttons) { return area->onMouseUp(p, buttons, 0); }
};

}  // namespace

TEST(TQMouseArea, PressDragAndReleaseBecomeNumbers) {
    AreaScene s;
    EXPECT_EQ(s.area->type, kTQControlMouseArea);
    EXPECT_EQ(s.down({200, 125}, kMouseLeft | kKeyShift), kMouseHandled);
    EXPECT_TRUE(s.area->mouseIsDown);
    // The point (220, 90) gives 1.2 and -0.2, which the clamp turns into 1 and 0. The keys are
    // read afresh on a move, so shift goes off and command comes on.
    EXPECT_EQ(s.moved({220, 90}, kMouseLeft | kKeyCommand), kMouseHandled);  // held to 0..1
    s.area->clamp = false;
    s.moved({220, 90}, kMouseLeft | kKeyCommand);
    // The release passes no command key, yet the log still shows C1: a release clears the left
    // button but keeps the key state of the last move.
    EXPECT_EQ(s.up({220, 90}, kMouseLeft), kMouseHandled);
    EXPECT_FALSE(s.area->mouseIsDown);
    // The control's value follows x, so it too leaves the range 0 to 1 once the clamp is off.
    EXPECT_EQ(s.listener.take(), (Log{"begin", "1 0.5 L1 R0 S1 C0 W0 D0 v1", "1 0 L1 R0 S0 C1 W0 D0 v1",
                                      "1.2 -0.2 L1 R0 S0 C1 W0 D0 v1.2", "1.2 -0.2 L0 R0 S0 C1 W0 D0 v1.2", "end"}));

    // Not pressed: moves change nothing; outside, hidden or disabled: no press.
    EXPECT_EQ(s.moved({150, 125}, kMouseLeft), kMouseHandled);
    EXPECT_EQ(s.down({99, 125}, kMouseLeft), kMouseNotHandled);
    s.area->setVisible(false);
    EXPECT_EQ(s.down({150, 125}, kMouseLeft), kMouseNotHandled);
    s.area->setVisible(true);
    s.area->setMouseEnabled(false);
    EXPECT_EQ(s.down({150, 125}, kMouseLeft), kMouseNotHandled);
    EXPECT_EQ(s.listener.log, Log{});
}

TEST(TQMouseArea, ARightClickKeepsItsButtonAfterTheRelease) {
    AreaScene s;
    // Without edits the brackets disappear and only the notifications remain.
    s.area->sendsEdits = false;
    s.frame->clock = 5000;
    s.down({100, 100}, kMouseRight);
    s.up({100, 100}, kMouseRight);
    // Both entries read R1. The release does not clear the right button, so a listener can still
    // tell which button was used.
    EXPECT_EQ(s.listener.take(), (Log{"0 0 L0 R1 S0 C0 W0 D0 v0", "0 0 L0 R1 S0 C0 W0 D0 v0"}));
    // The release sets the hide time from the frame's clock, here 5000, plus the frame's delay.
    EXPECT_EQ(s.area->hideTime, 5000 + s.frame->infoHideDelay);
    s.down({150, 125}, kMouseLeft | kKeyShift);
    s.area->onMouseCancelled(0);
    EXPECT_FALSE(s.area->mouseIsDown);
    // The left press resets the R1 kept from before. The cancel keeps the position but clears the
    // button and the shift key, and it is told to the listener like a release.
    EXPECT_EQ(s.listener.take(), (Log{"0.5 0.5 L1 R0 S1 C0 W0 D0 v0.5", "0.5 0.5 L0 R0 S0 C0 W0 D0 v0.5"}));
}

TEST(TQMouseArea, ADoubleClickIsOneNotification) {
    AreaScene s;
    // The answer asks for no tracking, so the press never counts as held, and the left button is
    // reported as 0.
    EXPECT_EQ(s.down({150, 100}, kMouseLeft | kMouseDoubleClick), kMouseHandledNoTracking);
    EXPECT_EQ(s.listener.take(), (Log{"begin", "0.5 0 L0 R0 S0 C0 W0 D1 v0.5"}));
    // The flag is set only while the listener is being told, so later notifications do not repeat
    // the double click.
    EXPECT_EQ(s.area->doubleClick, 0.0f);
    EXPECT_FALSE(s.area->mouseIsDown);
    s.moved({160, 100}, kMouseLeft);  // no tracking follows
    EXPECT_EQ(s.listener.log, Log{});
}

TEST(TQMouseArea, UndoStepsFollowTheModeAndTheButton) {
    // Mode 0 records nothing. Mode 1 records a step for either button, unless the left-only switch
    // shuts out the right one. Mode 2 is tried with a left double click, which gives one step.
    const struct {
        uint32_t mode;
        bool leftOnly;
        long buttons;
        unsigned steps;
    } cases[] = {
        {0, false, kMouseLeft, 0}, {1, false, kMouseLeft, 1}, {1, false, kMouseRight, 1},
        {1, true, kMouseRight, 0}, {1, true, kMouseLeft, 1},  {2, true, kMouseLeft | kMouseDoubleClick, 1},
    };
    for (const auto& c : cases) {
        // A new scene for each case starts the undo count at zero.
        AreaScene s;
        s.plugin.undo.registerAutoID(470);
        s.area->undoMode = c.mode;
        s.area->undoOnLeftOnly = c.leftOnly;
        s.down({150, 125}, c.buttons);
        EXPECT_EQ(s.plugin.undo.getCount(), c.steps) << c.mode << " " << c.leftOnly << " " << c.buttons;
    }
}

TEST(TQMouseArea, TheWheelIsReportedOnceWithItsDistance) {
    AreaScene s;
    // The wheel takes buttons and keys from its own flags, so L1 appears without any press. It
    // sends one notification and no edit brackets.
    EXPECT_TRUE(s.area->onWheel({200, 150}, 2.5f, kKeyShift | kMouseLeft));
    EXPECT_EQ(s.listener.take(), (Log{"1 1 L1 R0 S1 C0 W2.5 D0 v1"}));  // edges inclusive
    // Like the double click, the distance is cleared once it has been told.
    EXPECT_EQ(s.area->wheelDistance, 0.0f);
    EXPECT_FALSE(s.area->onWheel({201, 125}, 1, 0));
    s.area->wheelEnabled = false;
    EXPECT_FALSE(s.area->onWheel({150, 125}, 1, 0));
    s.area->wheelEnabled = true;
    s.area->setMouseEnabled(false);
    EXPECT_FALSE(s.area->onWheel({150, 125}, 1, 0));
    EXPECT_EQ(s.listener.log, Log{});
}

TEST(TQMouseArea, AnAreaWithoutExtentReportsZeroNotInfinity) {
    Scene s;
    FieldLog listener;
    // The first area has no width but a height of 50, the second has neither. An axis without
    // extent must give 0 instead of dividing by zero.
    auto* line = new TQMouseArea({100, 100, 100, 150}, &listener, 471, s.frame);
    auto* dot = new TQMouseArea({10, 10, 10, 10}, &listener, 472, s.frame);
    CPoint p{100, 125}, q{10, 10};
    line->onMouseDown(p, kMouseLeft, 0);
    // The width is zero, so x stays 0 however far the pointer moves. On the other axis (160 - 100)
    // / 50 is 1.2, held to 1.
    p = {130, 160};
    line->onMouseMoved(p, kMouseLeft, 0);
    dot->onMouseDown(q, kMouseLeft, 0);
    dot->onWheel(q, 1, 0);
    EXPECT_EQ(listener.log, (Log{"begin", "0 0.5 L1 R0 S0 C0 W0 D0 v0", "0 1 L1 R0 S0 C0 W0 D0 v0", "begin",
                                 "0 0 L1 R0 S0 C0 W0 D0 v0", "0 0 L0 R0 S0 C0 W1 D0 v0"}));
    dot->setListener(nullptr);  // without a listener nothing is told, and nothing fails
    dot->onMouseDown(q, kMouseLeft, 0);
    dot->onMouseMoved(q, kMouseLeft, 0);
    dot->onMouseUp(q, kMouseLeft, 0);
    dot->onWheel(q, 1, 0);
    EXPECT_EQ(listener.log.size(), 6u);
    // These two areas were never added to a frame, so the test has to release them itself.
    line->forget();
    dot->forget();
}

TEST(TQMouseArea, HoverPollingEndsWithOneNotificationOnLeaving) {
    platform::view::HostView host(400, 300);
    Scene s;
    ASSERT_TRUE(s.editor->open(&host, nullptr));
    TQFrame* frame = s.editor->tqFrame;
    FieldLog listener;
    auto* area = new TQMouseArea({100, 100, 200, 150}, &listener, 473, frame);
    frame->addView(area);
    // One polling step: places the pointer with no button down, lets the frame idle, and returns
    // only the notifications this step caused.
    auto pass = [&](double x, double y, unsigned long flags = 0) {
        host.setPointerState({x, y}, 0, flags);
        frame->idle();  // polls the area
        return listener.take();
    };
    EXPECT_EQ(pass(150, 125), Log{});  // not tracking
    area->trackHover = true;
    EXPECT_EQ(pass(20, 20), Log{});  // outside, and was outside
    EXPECT_EQ(pass(150, 125, platform::view::kShiftKeyMask), (Log{"0.5 0.5 L0 R0 S1 C0 W0 D0 v0.5"}));
    // The old value is brought level with the reported one as part of the poll.
    EXPECT_EQ(area->getOldValue(), 0.5f);
    EXPECT_EQ(pass(175, 150), (Log{"0.75 1 L0 R0 S0 C0 W0 D0 v0.75"}));
    // Leaving is told once with the outside position: (250, 175) is 1.5 on both axes, held to 1.
    // After that the area counts the pointer as outside, so the next step is silent.
    EXPECT_EQ(pass(250, 175), (Log{"1 1 L0 R0 S0 C0 W0 D0 v1"}));  // the last one, held to 0..1
    EXPECT_FALSE(area->pointerInside);
    EXPECT_EQ(pass(260, 175), Log{});
    area->clamp = false;
    // Brings the pointer back inside, since only a step from inside to outside gives the last
    // notification. The result of this step is dropped.
    pass(150, 125);
    EXPECT_EQ(pass(250, 175), (Log{"1.5 1.5 L0 R0 S0 C0 W0 D0 v1.5"}));
    // The pointer is placed inside again, so only the hidden state can keep the poll silent.
    area->setVisible(false);
    EXPECT_EQ(pass(150, 125), Log{});
    s.editor->close();
}
