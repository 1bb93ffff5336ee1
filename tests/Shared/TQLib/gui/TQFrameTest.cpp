// The library frame: modal control and close modes, wheel, top view, hit search, idle pass, drawing
// of a detached modal control, clock and destruction.
#include <gtest/gtest.h>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// The frame with a probe filling it ("below") and a modal panel at {100, 100, 200, 200} holding
// "inner" at {110, 110, 160, 160}.
struct ModalScene : Scene {
    Probe* below = add("below", {0, 0, 400, 300});
    Panel* panel = new Panel("panel", {100, 100, 200, 200}, frame, log);
    Probe* inner = new Probe("inner", {0, 0, 50, 50}, frame, log);
    float cell = -1.0f;
    ModalScene() {
        panel->addControl(inner, 10, 10);
        panel->modalCell = &cell;
    }
    bool open() const { return frame->getModalControl() == panel && panel->isVisible() && frame->isChild(panel); }
};

}  // namespace

TEST(TQFrame, CloseMode7PressOutsideReachesTheViewsBelowAndItsTouchBypassesTheContainer) {
    ModalScene s;
    s.panel->showModal(TQModalMode(7));
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.cell, 1.0f);
    s.take();
    EXPECT_EQ(s.down({20, 20}), kMouseHandled);
    EXPECT_TRUE(s.frame->isOutside(0));
    EXPECT_FALSE(s.frame->isOutside(1));
    EXPECT_EQ(s.moved({25, 26}), kMouseHandled);
    EXPECT_EQ(s.up({25, 26}), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"below down 20,20 #0", "below moved 25,26 #0", "below up 25,26 #0"}));
    EXPECT_TRUE(s.open());
    // A press inside clears the flag and goes to the container again.
    EXPECT_EQ(s.down({120, 120}), kMouseHandled);
    EXPECT_FALSE(s.frame->isOutside(0));
    s.moved({121, 121});
    s.up({121, 121});
    EXPECT_EQ(s.take(), (Log{"inner down 120,120 #0", "inner moved 121,121 #0", "inner up 121,121 #0"}));
    EXPECT_TRUE(s.open());
    // The editor hears of presses and moves first.
    EXPECT_EQ(s.editor->log.front(), "pre down 20,20 #0");
    EXPECT_EQ(s.editor->log[1], "pre move 25,26");
}

TEST(TQFrame, CloseMode9PressOutsideClosesAndReachesTheViewsBelowInTheSameEvent) {
    ModalScene s;
    s.panel->showModal(TQModalMode(9));
    s.take();
    // Inside (the edge counts as inside): the container answers and stays.
    EXPECT_EQ(s.down({200, 200}), kMouseNotHandled);
    EXPECT_TRUE(s.open());
    EXPECT_EQ(s.take(), (Log{"inner down 200,200 #0"}));
    EXPECT_EQ(s.down({20, 20}), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"panel looseFocus", "below down 20,20 #0"}));
    EXPECT_EQ(s.frame->getModalControl(), nullptr);
    EXPECT_FALSE(s.panel->isVisible());
    EXPECT_FALSE(s.frame->isChild(s.panel));
    EXPECT_EQ(s.cell, 0.0f);
    EXPECT_TRUE(s.frame->redrawAll);
}

TEST(TQFrame, CloseMode6ReleaseOutsideClosesOnlyWhenTheContainerAgrees) {
    ModalScene s;
    s.panel->showModal(TQModalMode(6));
    s.take();
    // A press outside the close rectangle goes below; the container stays.
    EXPECT_EQ(s.down({20, 20}), kMouseHandled);
    EXPECT_TRUE(s.open());
    s.panel->agrees = false;
    EXPECT_EQ(s.up({20, 20}), kMouseHandled);  // the frame's release reaches "below"
    EXPECT_TRUE(s.open());
    EXPECT_EQ(s.take(), (Log{"below down 20,20 #0", "panel looseFocusWanted 20,20", "below up 20,20 #0"}));
    s.panel->agrees = true;
    EXPECT_EQ(s.up({20, 20}), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"panel looseFocusWanted 20,20", "panel looseFocus"}));
    EXPECT_EQ(s.frame->getModalControl(), nullptr);
    // Mode 0 routes like 6 on the press.
    s.panel->showModal(TQModalMode(0));
    s.take();
    s.down({20, 20});
    s.down({120, 120});
    EXPECT_EQ(s.take(), (Log{"below down 20,20 #0", "inner down 120,120 #0"}));
}

TEST(TQFrame, TheWheelGoesOnlyToTheModalControl) {
    Scene s;
    s.add("below", {0, 0, 400, 300});
    Probe* modal = s.add("modal", {300, 200, 350, 250});
    modal->wheelAnswer = false;
    modal->showModal(TQModalMode(1));
    s.take();
    EXPECT_FALSE(s.frame->onWheel({10, 10}, 3.0f, 0));
    EXPECT_FALSE(s.frame->onWheel({10, 10}, CMouseWheelAxis(kWheelAxisY), 2.0f, 0));
    EXPECT_EQ(s.take(), (Log{"modal wheel 10,10 3", "modal wheel 10,10 2"}));
    modal->looseFocus();
    s.take();
    EXPECT_TRUE(s.frame->onWheel({10, 10}, 3.0f, 0));
    EXPECT_EQ(s.take(), (Log{"below wheel 10,10 3"}));
}

TEST(TQFrame, ViewsAddedWithATopViewGoBelowIt) {
    Scene s;
    Probe* a = s.add("a", {0, 0, 10, 10});
    Probe* top = s.add("top", {0, 0, 10, 10});
    s.frame->setTopView(top);
    Probe* b = s.add("b", {0, 0, 10, 10});
    Probe* c = s.add("c", {0, 0, 10, 10});
    EXPECT_EQ(s.frame->getView(0), a);
    EXPECT_EQ(s.frame->getView(1), b);
    EXPECT_EQ(s.frame->getView(2), c);
    EXPECT_EQ(s.frame->getView(3), top);
    // Modal opening in modes 1 to 3 goes over the top view, other modes below it.
    a->showModal(TQModalMode(6));
    EXPECT_EQ(s.frame->getView(2), a);
    EXPECT_EQ(s.frame->getView(3), top);
    a->showModal(TQModalMode(2));
    EXPECT_EQ(s.frame->getView(3), a);
}

TEST(TQFrame, TheHitSearchLooksOneLevelIntoContainersAndNeverAnswersOne) {
    Scene s;
    Probe* back = s.add("back", {0, 0, 100, 100});
    auto* box = new Panel("box", {50, 50, 250, 250}, s.frame, s.log);
    auto* x = new Probe("x", {0, 0, 20, 20}, s.frame, s.log);
    auto* y = new Probe("y", {0, 0, 20, 20}, s.frame, s.log);
    auto* deep = new Panel("deep", {0, 0, 50, 50}, s.frame, s.log);
    auto* deepChild = new Probe("deepChild", {0, 0, 10, 10}, s.frame, s.log);
    deep->addControl(deepChild, 0, 0);
    box->addControl(x, 10, 10);       // {60, 60, 80, 80}
    box->addControl(y, 20, 20);       // {70, 70, 90, 90}, above x
    box->addControl(deep, 100, 100);  // {150, 150, 200, 200}
    s.frame->addView(box);
    EXPECT_EQ(s.frame->getViewAt({75, 75}), y);
    EXPECT_EQ(s.frame->getViewAt({62, 62}), x);
    y->setVisible(false);
    EXPECT_EQ(s.frame->getViewAt({75, 75}), x);
    // No child of the container is hit: the search goes on below it.
    EXPECT_EQ(s.frame->getViewAt({55, 55}), back);
    EXPECT_EQ(s.frame->getViewAt({240, 240}), nullptr);
    // A container inside is answered as a child (its own children are not searched).
    EXPECT_EQ(s.frame->getViewAt({155, 155}), deep);
    EXPECT_EQ(s.frame->getViewAt({155, 155}, true), deep);
    // The frame's own wheel search uses it: the hit child hears the wheel.
    s.take();
    s.frame->onWheel({62, 62}, 1.0f, 0);
    EXPECT_EQ(s.take(), (Log{"x wheel 62,62 1"}));
}

TEST(TQFrame, TheIdlePassUpdatesEveryChildButThoseSilencedByMaskBit127) {
    Scene s;
    const uint32_t mask[4] = {0xffffffffu, 0, 0, 0x80000000u};
    s.add("plain", {0, 0, 10, 10});
    Probe* silenced = s.add("silenced", {0, 0, 10, 10});
    Probe* hundred = s.add("hundred", {0, 0, 10, 10});
    silenced->visibilityMask = mask;
    silenced->visibilityBit = 5;
    hundred->visibilityMask = mask;
    hundred->visibilityBit = 100;
    auto* loose = new Probe("loose", {0, 0, 5, 5}, s.frame, s.log);  // never added
    s.frame->idle();
    EXPECT_EQ(s.take(), (Log{"plain update", "hundred update"}));
    // A modal control outside the tree is updated after the children.
    loose->showModal(TQModalMode(1));
    s.frame->idle();
    EXPECT_EQ(s.take(), (Log{"plain update", "hundred update", "loose update"}));
}

TEST(TQFrame, TheClockIsMonotonicAndReadAtEveryIdle) {
    Scene s;
    EXPECT_EQ(s.frame->clock, 10000);  // the monotonic clock, not the time of day
    s.time.clock.advance(40);
    EXPECT_EQ(s.frame->clock, 10000);
    s.frame->idle();
    EXPECT_EQ(s.frame->clock, 10040);
}

TEST(TQFrame, ADetachedModalControlIsDrawnOnTop) {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context(s.frame, &recording, nullptr);
    s.add("a", {0, 0, 100, 100});
    auto* box = new Panel("box", {100, 100, 300, 300}, s.frame, s.log);
    auto* menu = new Probe("menu", {0, 0, 50, 50}, s.frame, s.log);
    box->addControl(menu, 10, 10);  // {110, 110, 160, 160}, inside a container
    s.frame->addView(box);
    s.frame->draw(&context);
    EXPECT_EQ(s.take(), (Log{"a drawRect 0 0 400 300", "menu drawRect 0 0 400 300"}));
    EXPECT_EQ(s.frame->drawPassCounter, 1u);

    menu->showModal(TQModalMode(1));  // not a child of the frame: it stays where it is
    EXPECT_EQ(menu->getParentView(), box);
    s.frame->draw(&context);
    EXPECT_EQ(s.take(), (Log{"a drawRect 0 0 400 300", "menu draw"}));  // hidden in the container, then on top
    s.frame->drawRect(&context, {0, 0, 50, 50});                        // does not meet the modal control
    EXPECT_EQ(s.take(), (Log{"a drawRect 0 0 50 50"}));
    s.frame->drawRect(&context, {160, 160, 170, 170});  // touches its corner
    EXPECT_EQ(s.take(), (Log{"menu drawRect 160 160 170 170"}));
    s.frame->drawRect(&context, {120, 120, 120, 130});  // empty: nothing at all
    EXPECT_EQ(s.take(), Log{});
    EXPECT_EQ(s.frame->drawPassCounter, 5u);
    EXPECT_TRUE(menu->isVisible());
}

TEST(TQFrame, AMenuHelperWithAnOpenListGetsThePressAsARelease) {
    Scene s;
    s.add("below", {0, 0, 400, 300});
    Probe* helper = s.add("helper", {10, 10, 60, 60});
    helper->type = kTQControlMenuHelper;
    helper->openMenu = true;
    helper->showModal(TQModalMode(1));
    s.take();
    helper->upAnswer = kMouseHandled;  // a choice in the list: nothing below hears of it
    EXPECT_EQ(s.down({200, 200}), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"helper up 200,200 #0"}));
    helper->upAnswer = kMouseNotHandled;  // the release outside the list closes it
    EXPECT_EQ(s.up({200, 200}), kMouseNotHandled);
    EXPECT_EQ(s.take(), (Log{"helper up 200,200 #0", "helper looseFocus"}));
    EXPECT_EQ(s.frame->getModalControl(), nullptr);
    helper->showModal(TQModalMode(1));
    s.take();
    helper->upAnswer = kMouseHandledNoTracking;  // a press outside: closes and goes on below
    EXPECT_EQ(s.down({200, 200}), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"helper up 200,200 #0", "helper looseFocus", "below down 200,200 #0"}));
    // Without an open list it is an ordinary modal control.
    helper->openMenu = false;
    helper->showModal(TQModalMode(1));
    s.take();
    s.down({20, 20});
    EXPECT_EQ(s.take(), (Log{"helper down 20,20 #0"}));
}

TEST(TQFrame, DestructionClosesStackedModalControlsAndDeletesEveryControl) {
    Log log;
    float first = -1, second = -1;
    {
        Scene s;
        auto* a = new Panel("a", {0, 0, 100, 100}, s.frame, log);
        auto* b = new Panel("b", {50, 50, 150, 150}, s.frame, log);
        a->modalCell = &first;
        b->modalCell = &second;
        a->showModal(TQModalMode(1));
        b->showModal(TQModalMode(1));
        EXPECT_EQ(b->previousModal, a);
        new Probe("orphan", {0, 0, 1, 1}, s.frame, log);  // never in the tree
        s.add("child", {0, 0, 1, 1});
        EXPECT_EQ(s.frame->controls.size(), 4u);
    }
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(second, 0.0f);
    Log closing = only(log, {"a looseFocus", "b looseFocus"});
    EXPECT_EQ(closing, (Log{"b looseFocus", "a looseFocus"}));
    EXPECT_EQ(only(log, {"a gone", "b gone", "orphan gone"}).size(), 3u);
}

TEST(TQFrame, ModalControlsThatNeverCloseAreLeftAfterEightTries) {
    Log log;
    {
        Scene s;
        // A control that stays modal however often it is asked to close.
        struct Stubborn : Probe {
            using Probe::Probe;
            void looseFocus() override { log.push_back("try"); }
        };
        auto* stubborn = new Stubborn("stubborn", {0, 0, 10, 10}, s.frame, log);
        stubborn->showModal(TQModalMode(1));
    }
    EXPECT_EQ(only(log, {"try"}).size(), 8u);
}

TEST(TQFrame, ServicesForControls) {
    Scene s;
    EXPECT_EQ(s.frame->getSystemInfo(), &s.plugin.info);
    EXPECT_EQ(s.frame->effect, &s.plugin);
    EXPECT_EQ(s.frame->getTQEditor(), s.editor);
    EXPECT_EQ(s.frame->defaultFontSize, 10);
    EXPECT_EQ(s.frame->infoShowDelay, 2);
    EXPECT_EQ(s.frame->infoHideDelay, 5);
    EXPECT_TRUE(s.frame->hoverTracking);
    s.plugin.withInfo = false;
    EXPECT_EQ(s.frame->getSystemInfo(), nullptr);
    TQFrame bare({0, 0, 10, 10}, nullptr, nullptr);
    EXPECT_EQ(bare.getSystemInfo(), nullptr);
    EXPECT_EQ(bare.effect, nullptr);
}
