// The frame: touch cancel, enter and exit tracking, wheel fall-through, zoom keys, focus walk,
// modal view, size and position, the mouse-location cache and the platform services.
#include <gtest/gtest.h>

#include <filesystem>

#include "EditorSupport.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/Workspace.h"
#include "foundation/TQLIB.h"
#include "foundation/TQRegistry.h"
#include "support/TestEnv.h"

using namespace VSTGUI;
using editortest::Log;
namespace pv = platform::view;

namespace {

// Starts with a space so that it can follow a name in a log line; xy cuts that space off again for
// comparing a point alone.
std::string at(const CPoint& p) { return " " + std::to_string(p.x) + "," + std::to_string(p.y); }
std::string xy(const CPoint& p) { return at(p).substr(1); }

// A view that logs what reaches it, with the point as it arrived, and answers as told.
class Probe : public CView {
public:
    // The log is held by reference and written to even from the destructor, so it must outlive the
    // view. Tests declare it before the frame for that reason.
    Probe(const char* name, const CRect& r, Log& log) : CView(r), name(name), log(log) {}
    ~Probe() override { log.push_back(name + " destroyed"); }
    MouseResult onMouseDown(CPoint& where, const long&, unsigned touch) override {
        log.push_back(name + " down" + at(where) + " t" + std::to_string(touch));
        return kMouseHandled;
    }
    MouseResult onMouseUp(CPoint& where, const long&, unsigned) override {
        log.push_back(name + " up" + at(where));
        return kMouseHandled;
    }
    MouseResult onMouseMoved(CPoint& where, const long&, unsigned) override {
        log.push_back(name + " moved" + at(where));
        return moved;
    }
    void onMouseCancelled(unsigned touch) override { log.push_back(name + " cancelled t" + std::to_string(touch)); }
    MouseResult onMouseEntered(CPoint& where, const long&) override {
        log.push_back(name + " entered" + at(where));
        return kMouseHandled;
    }
    MouseResult onMouseExited(CPoint& where, const long&) override {
        log.push_back(name + " exited" + at(where));
        return kMouseHandled;
    }
    // The distance is cut to a whole number for the log, so 2.0 reads as 2.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long&) override {
        log.push_back(name + " wheel" + at(where) + " axis " + std::to_string(axis) + " " +
                      std::to_string(int(distance)));
        return wheelAnswer;
    }
    long onKeyDown(VstKeyCode& key) override {
        log.push_back(name + " key " + std::to_string(key.virt));
        return keyAnswer;
    }
    long onKeyUp(VstKeyCode&) override {
        log.push_back(name + " keyUp");
        return keyAnswer;
    }
    void looseFocus() override { log.push_back(name + " looseFocus"); }
    void takeFocus() override { log.push_back(name + " takeFocus"); }

    std::string name;
    Log& log;
    MouseResult moved = kMouseHandled;
    bool wheelAnswer = true;
    // Negative means the key was not handled. Tests set another value to see whether the frame
    // passes the view's answer on unchanged.
    long keyAnswer = -1;
};

// Logs what the frame reports and answers that nothing was handled, so the views still get their
// events. The names come from a cast to Probe, so the mouse may only enter or leave views of that
// class while this observer is set.
struct Observer : IMouseObserver {
    Log& log;
    explicit Observer(Log& l) : log(l) {}
    void onMouseEntered(CView* view, CFrame*) override {
        log.push_back("observer entered " + static_cast<Probe*>(view)->name);
    }
    void onMouseExited(CView* view, CFrame*) override {
        log.push_back("observer exited " + static_cast<Probe*>(view)->name);
    }
    MouseResult onMouseMoved(CFrame*, const CPoint& where) override {
        log.push_back("observer moved" + at(where));
        return kMouseNotHandled;
    }
    MouseResult onMouseDown(CFrame*, const CPoint& where) override {
        log.push_back("observer down" + at(where));
        return kMouseNotHandled;
    }
};

// A frame without a native view: a child "b" at the top left and a container at (100, 50)
// holding "a" at (10, 10) of its own space.
struct Scene {
    // Declared first and destroyed last: the probes still write to it when the frame is released
    // in the destructor.
    Log log;
    CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
    CViewContainer* box = new CViewContainer({100, 50, 200, 150});
    Probe* a = new Probe("a", {10, 10, 50, 50}, log);
    Probe* b = new Probe("b", {0, 0, 50, 50}, log);
    Scene() {
        frame->addView(b);
        frame->addView(box);
        box->addView(a);
    }
    // Releasing the frame destroys the container and both probes with it, so none of them has its
    // own delete.
    ~Scene() { frame->forget(); }
    // The frame takes the point by reference. The parameter is a copy for it to use, which lets
    // tests pass a literal.
    MouseResult down(CPoint p, unsigned touch = 0) { return frame->onMouseDown(p, kMouseLeft, touch); }
    MouseResult move(CPoint p) { return frame->onMouseMoved(p, 0, 0); }
};

}  // namespace

TEST(Frame, APressCancelsTheTouchsPreviousViewAndDropsTheFocus) {
    Scene s;
    Observer observer(s.log);
    s.frame->setMouseObserver(&observer);
    s.b->setWantsFocus(true);
    s.down({10, 10});
    s.frame->setFocusView(s.b);
    s.log.clear();
    s.down({120, 70});  // the release of the first press never came
    // The old press is ended first, then the focus is dropped, and only then does the observer
    // hear of the new press. "a" gets the point in its container's space: 120 - 100 = 20 and 70 -
    // 50 = 20, without taking off its own origin of 10, 10.
    EXPECT_EQ(s.log, (Log{"b cancelled t0", "b looseFocus", "observer down 120,70", "a down 20,20 t0"}));
    EXPECT_EQ(s.frame->getFocusView(), nullptr);
    // The frame remembers its direct child, the container, and not the probe inside that handled
    // the press.
    EXPECT_EQ(s.frame->getMouseDownView(0), s.box);
    s.log.clear();
    // The observer and "b" are all that is logged: no cancel, since touch 1 had no view before.
    s.down({10, 10}, 1);  // another touch leaves touch 0 alone
    EXPECT_EQ(s.log, (Log{"observer down 10,10", "b down 10,10 t1"}));
}

TEST(Frame, MovesTrackTheViewUnderTheMouse) {
    Scene s;
    Observer observer(s.log);
    s.frame->setMouseObserver(&observer);
    EXPECT_EQ(s.move({250, 180}), kMouseNotHandled);  // nothing under it, nothing before
    // The first move onto a view arrives as an enter alone. The next one, at 130, 80, is the first
    // that "a" gets as a move.
    EXPECT_EQ(s.move({120, 70}), kMouseHandled);
    EXPECT_EQ(s.move({130, 80}), kMouseHandled);
    EXPECT_EQ(s.move({10, 10}), kMouseHandled);
    CPoint outside{400, 10};
    // The mouse leaves the frame altogether, so the tracked view "b" is left too, with the outside
    // point passed on as it is.
    EXPECT_EQ(s.frame->onMouseExited(outside, 0), kMouseHandled);
    // The exit point of "a" is also in its container's space and may be negative: 10 - 100 = -90
    // and 10 - 50 = -40. On a change of view the old one is left before the new one is entered.
    EXPECT_EQ(s.log, (Log{"observer moved 250,180", "observer moved 120,70", "a entered 20,20", "observer entered a",
                          "observer moved 130,80", "a moved 30,30", "observer moved 10,10", "a exited -90,-40",
                          "observer exited a", "b entered 10,10", "observer entered b", "b exited 400,10",
                          "observer exited b"}));

    // A pressed view that declines a move loses its touch, and the same move is tracked.
    s.log.clear();
    s.frame->setMouseObserver(nullptr);
    s.down({10, 10});
    s.b->moved = kMouseNotHandled;
    // The pressed "b" is asked first, although the point lies outside it. Its refusal clears touch
    // 0, and the move then enters "a" in the same call, so it is not lost.
    EXPECT_EQ(s.move({120, 70}), kMouseHandled);
    EXPECT_EQ(s.log, (Log{"b down 10,10 t0", "b moved 120,70", "a entered 20,20"}));
    EXPECT_EQ(s.frame->getMouseDownView(0), nullptr);

    // A modal view takes every move, with the frame's point.
    auto* modal = new Probe("modal", {200, 0, 300, 100}, s.log);
    EXPECT_EQ(s.frame->setModalView(modal), 1);
    s.log.clear();
    // The point is over "a" and outside the modal view's rectangle, yet the modal view alone gets
    // it.
    s.move({130, 80});
    EXPECT_EQ(s.log, (Log{"modal moved 130,80"}));
    // Gives up the reference from its creation; the view lives on until the frame lets go of it.
    modal->forget();  // the frame keeps its own reference
}

TEST(Frame, WheelWaitsForTheDragAndFallsThroughToTheViewBelow) {
    Log log;
    CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
    auto* lower = new Probe("lower", {0, 0, 100, 100}, log);
    auto* upper = new Probe("upper", {50, 50, 150, 150}, log);
    frame->addView(lower);
    frame->addView(upper);
    // Added last, so it lies on top where the two overlap and is asked first. Its refusal sends
    // the wheel on to the view below.
    upper->wheelAnswer = false;
    EXPECT_TRUE(frame->onWheel({60, 60}, kWheelAxisX, 2.0f, 0));
    // The form without an axis stands for the vertical one, logged as 1; the horizontal axis is
    // logged as 0.
    EXPECT_TRUE(frame->onWheel({60, 60}, 3.0f, 0));
    EXPECT_EQ(log, (Log{"upper wheel 60,60 axis 0 2", "lower wheel 60,60 axis 0 2", "upper wheel 60,60 axis 1 3",
                        "lower wheel 60,60 axis 1 3"}));
    lower->wheelAnswer = false;
    log.clear();
    // With both views refusing, the frame answers false after asking each of them once.
    EXPECT_FALSE(frame->onWheel({60, 60}, 1.0f, 0));
    EXPECT_EQ(log.size(), 2u);

    CPoint p{10, 10};
    // Only the lower view lies at 10, 10. It takes the press and holds touch 0 until the release
    // below.
    frame->onMouseDown(p, kMouseLeft, 0);
    log.clear();
    EXPECT_FALSE(frame->onWheel({60, 60}, 1.0f, 0));  // a drag of touch 0 is under way
    EXPECT_TRUE(log.empty());
    frame->onMouseUp(p, kMouseLeft, 0);
    frame->forget();
}

TEST(Frame, ZoomKeysStepThroughTheFactorListFromTheNativeView) {
    editortest::ManualTime time;
    editortest::ScriptedHost script;
    pv::HostView host(1001, 681);
    script.parent = &host;
    auto* effect = new editortest::TestEffect(script);
    auto* editor = new editortest::TestEditor(effect);
    editor->open(&host, nullptr);
    auto* native = static_cast<pv::View*>(editor->getFrame()->getNativeView());
    // Injected keys go to the host's first responder, so without this the frame would not see
    // them.
    ASSERT_TRUE(host.makeFirstResponder(native));
    pv::EventInjector input(host);
    auto width = [&] { return editor->getResizeHelper().getScaledWidth(); };

    // The next factor is 1.1: 2002 * 0.5 * 1.1 = 1101.1, cut to 1101. The step down below returns
    // to 1001.
    input.keyDown(U"+", 30, pv::kControlKeyMask);
    EXPECT_EQ(width(), 1101);
    native = static_cast<pv::View*>(editor->getFrame()->getNativeView());
    input.keyDown(U"-", 44, pv::kControlKeyMask);
    EXPECT_EQ(width(), 1001);
    input.keyDown(U"-", 44, pv::kControlKeyMask | pv::kShiftKeyMask);  // not exactly Control
    EXPECT_EQ(width(), 1001);
    // A key the frame does not use must get back to the host, which may have a shortcut of its own
    // on it. The two plain Control steps are not in this list.
    EXPECT_EQ(host.unhandledKeyEvents().size(), 1u);

    // The reset key brings back 100 %, relative to the base factor.
    editor->setScaleFactor(1.5f, false);
    // The resize may have changed the native view, so the current one is made first responder
    // before the next key.
    host.makeFirstResponder(static_cast<pv::View*>(editor->getFrame()->getNativeView()));
    input.keyDown(U"0", 82, pv::kControlKeyMask);  // keypad 0
    EXPECT_EQ(width(), 1001);
    EXPECT_EQ(editor->editorRect().right, 1001);
    editor->setScaleFactor(1.3f, false);
    VstKeyCode zero{'0', 0, 8};
    // Handed straight to the frame this time, past the native view; 1 means handled.
    EXPECT_EQ(editor->getFrame()->onKeyDown(zero), 1);
    EXPECT_EQ(width(), 1001);

    // At the last entry a step up changes nothing and still answers 1.
    editor->setScaleFactor(2.0f, true);
    VstKeyCode up{0, 35, 8};
    // The key counts as used even with no larger factor left, so it does not go on to the focus
    // view.
    EXPECT_EQ(editor->getFrame()->onKeyDown(up), 1);
    EXPECT_EQ(width(), 2002);

    // With zoom disabled the step keys go to the focus view.
    Log log;
    auto* focus = new Probe("focus", {0, 0, 10, 10}, log);
    editor->getFrame()->addView(focus);
    editor->getFrame()->setFocusView(focus);
    // Now the frame no longer claims the key. It reaches the probe, whose answer of -1 comes back
    // to the caller, and the size stays as it was.
    editor->getResizeHelper().enabled = false;
    EXPECT_EQ(editor->getFrame()->onKeyDown(up), -1);
    EXPECT_EQ(log, (Log{"focus key 35"}));
    EXPECT_EQ(width(), 2002);
    // Closes and deletes the editor, which destroys the focus probe too; the log it writes to is
    // still in scope.
    delete effect;
}

TEST(Frame, TabWalksTheFocusBothWays) {
    Log log;
    CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
    VstKeyCode tab{0, 2, 0}, backTab{0, 2, 1};
    EXPECT_EQ(frame->onKeyDown(tab), -1);  // nothing takes the focus

    auto* first = new Probe("first", {0, 0, 10, 10}, log);
    // The container does not want the focus itself. The walk must still look inside it to find
    // "inner".
    auto* box = new CViewContainer({20, 0, 120, 100});
    auto* inner = new Probe("inner", {0, 0, 10, 10}, log);
    auto* last = new Probe("last", {200, 0, 210, 10}, log);
    for (Probe* p : {first, inner, last})
        p->setWantsFocus(true);
    frame->addView(first);
    frame->addView(box);
    box->addView(inner);
    frame->addView(last);

    std::vector<std::string> order;
    // The walk starts from no focus at all, so the first Tab lands on the first view that wants
    // it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame->onKeyDown(tab), 1);
        order.push_back(static_cast<Probe*>(frame->getFocusView())->name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "inner", "last"}));
    // It does not wrap round: -1 lets the caller treat the key as unused, and the next Tab would
    // start again at the first view.
    EXPECT_EQ(frame->onKeyDown(tab), -1);  // past the last: the focus is cleared
    EXPECT_EQ(frame->getFocusView(), nullptr);

    frame->setFocusView(last);
    order.clear();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frame->onKeyDown(backTab), 1);
        order.push_back(static_cast<Probe*>(frame->getFocusView())->name);
    }
    // Backwards from "last" the walk enters the container again before it reaches "first".
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "first"}));
    frame->forget();
}

TEST(Frame, OneModalViewAtATime) {
    Log log;
    CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
    auto* modal = new Probe("modal", {0, 0, 100, 100}, log);
    auto* second = new Probe("second", {0, 0, 100, 100}, log);
    auto* child = new Probe("child", {100, 100, 200, 200}, log);
    frame->addView(child);
    EXPECT_EQ(frame->setModalView(child), 0);  // attached already
    EXPECT_EQ(frame->setModalView(modal), 1);
    // A second modal view is refused as long as one is set, and the refused one is not attached.
    EXPECT_EQ(frame->setModalView(second), 0);
    EXPECT_EQ(frame->getModalView(), modal);
    EXPECT_TRUE(frame->isChild(modal));

    // Keys reach the modal view after the focus view; the wheel starts at it.
    modal->keyAnswer = 5;
    VstKeyCode key{'x', 0, 0};
    // With no focus view set, the modal view is the first to be asked. Its answer of 5 is passed
    // on unchanged, not turned into 1.
    EXPECT_EQ(frame->onKeyDown(key), 5);
    EXPECT_EQ(frame->onKeyUp(key), 5);
    // The point lies over "child" and outside the modal view, yet the wheel goes to the modal
    // view.
    EXPECT_TRUE(frame->onWheel({150, 150}, 1.0f, 0));
    EXPECT_EQ(log, (Log{"modal key 0", "modal keyUp", "modal wheel 150,150 axis 1 1"}));

    // Null ends the modal state and also takes the view out of the frame's children.
    EXPECT_EQ(frame->setModalView(nullptr), 1);
    EXPECT_FALSE(frame->isChild(modal));
    EXPECT_EQ(modal->getNbReference(), 1);  // removed, not released
    EXPECT_EQ(frame->setModalView(second), 1);
    // Removing the view directly must clear the modal state as well. Otherwise the frame would
    // keep a removed view, and the next setModalView would be refused.
    frame->removeView(second, false);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(frame->setModalView(modal), 1);
    second->forget();
    EXPECT_EQ(log.back(), "second destroyed");
    modal->forget();
    frame->forget();  // lets go of the modal view first, without releasing the creator's reference
    // The modal view goes before the ordinary children. Only the last two entries are compared,
    // since the log also holds everything before them.
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"modal destroyed", "child destroyed"}));
}

TEST(Frame, SizePositionAndTheOpenFlag) {
    editortest::ScriptedHost script;
    pv::HostView host(400, 300);
    script.parent = &host;
    {
        CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
        // Both start at 7, a value the frame would not report here, so a failed call can be seen
        // to leave them alone.
        long x = 7, y = 7;
        EXPECT_TRUE(frame->getPosition(x, y));  // without a native view the frame is at 0, 0
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // The size is the same as before, so nothing changes and the answer is false.
        EXPECT_FALSE(frame->setSize(300, 200));
        EXPECT_TRUE(frame->setSize(320, 210));
        EXPECT_EQ(frame->getViewSize(), (CRect{0, 0, 320, 210}));
        frame->setVisible(false);
        frame->addView(new CView({0, 0, 50, 50}));
        // A hidden frame finds no view at a point, although the child covers it; the second form,
        // with true, changes nothing about that.
        EXPECT_EQ(frame->getViewAt({10, 10}), nullptr);
        EXPECT_EQ(frame->getViewAt({10, 10}, true), nullptr);
        // Once marked as closed, the frame refuses position and size requests and leaves the
        // output values as they were.
        frame->setOpenFlag(false);
        x = y = 7;
        EXPECT_FALSE(frame->getPosition(x, y));
        EXPECT_EQ(x, 7);
        EXPECT_FALSE(frame->setSize(100, 100));
        CRect r{1, 1, 1, 1};
        EXPECT_FALSE(frame->getSize(r));
        frame->forget();
    }
    // With a native view: the host takes the size when it can, else the native view is resized.
    auto* effect = new editortest::TestEffect(script);
    auto* editor = new editortest::TestEditor(effect, 1000, 500);
    editor->open(&host, nullptr);
    CFrame* frame = editor->getFrame();
    long x = 7, y = 7;
    EXPECT_FALSE(frame->getPosition(x, y));
    EXPECT_EQ(x, 7);
    CRect r;
    // getSize reads the native view, while getViewSize below reads the frame's own rectangle. The
    // two can differ after a resize.
    EXPECT_TRUE(frame->getSize(r));
    EXPECT_EQ(r, (CRect{0, 0, 1000, 500}));
    EXPECT_TRUE(frame->setSize(900, 400));
    EXPECT_EQ(script.log, (Log{"sizeWindow 900 400"}));
    EXPECT_DOUBLE_EQ(host.frame().width, 900);
    EXPECT_EQ(frame->getViewSize(), (CRect{0, 0, 900, 400}));
    frame->getSize(r);
    EXPECT_EQ(r.right, 1000);  // the host took it: the native view is left alone
    script.acceptSize = false;
    // The host now refuses, so the frame resizes the native view itself. It still answers true,
    // and getSize follows this time.
    EXPECT_TRUE(frame->setSize(800, 300));
    frame->getSize(r);
    EXPECT_EQ(r, (CRect{0, 0, 800, 300}));
    delete effect;
}

TEST(Frame, TheMouseLocationIsAskedOncePerIdlePass) {
    pv::HostView host(400, 300);
    // The frame sits at 50, 20 in the host, so a pointer at 60, 30 is at 10, 10 in the frame's own
    // space.
    CFrame* frame = new CFrame({50, 20, 350, 220}, &host, nullptr);
    CPoint where;
    host.setPointerState({60, 30}, 0, 0);
    EXPECT_TRUE(frame->getCurrentMouseLocation(where));
    EXPECT_EQ(xy(where), "10,10");
    host.setPointerState({160, 130}, 0, 0);
    // The point is cleared before each call, so a call that left it alone would not pass with the
    // value of the last one.
    for (int i = 0; i < 3; ++i) {
        where = {};
        EXPECT_TRUE(frame->getCurrentMouseLocation(where));
        EXPECT_EQ(xy(where), "10,10");  // the same pass: the cached point
    }
    // An idle pass drops the cached point, and the next question gets the real position: 160 - 50
    // = 110 and 130 - 20 = 110.
    frame->idle();
    EXPECT_TRUE(frame->getCurrentMouseLocation(where));
    EXPECT_EQ(xy(where), "110,110");
    host.setPointerState({0, 0}, 1, 0);
    // Buttons are not cached: the press shows without an idle pass in between.
    EXPECT_EQ(frame->getCurrentMouseButtons(), kMouseLeft);
    frame->setOpenFlag(false);
    // The pointer stands at 0, 0 by now, so the old answer of 110, 110 shows that the cache was
    // not dropped.
    frame->idle();  // a closed frame does not idle
    EXPECT_TRUE(frame->getCurrentMouseLocation(where));
    EXPECT_EQ(xy(where), "110,110");
    frame->forget();

    CFrame* headless = new CFrame({0, 0, 10, 10}, nullptr, nullptr);
    // Without a native view there is nothing to ask for the position.
    EXPECT_FALSE(headless->getCurrentMouseLocation(where));
    headless->forget();
}

TEST(Frame, RemovingAContainerForgetsTheViewsInsideIt) {
    Scene s;
    s.a->setWantsFocus(true);
    // Makes "a" the view under the mouse and then the focus view, so the frame refers to it in two
    // ways when its container is removed.
    s.move({120, 70});
    s.frame->setFocusView(s.a);
    s.frame->removeView(s.box);  // the container and "a" are destroyed
    s.log.clear();
    // Only the enter of "b" may be logged. An exit sent to "a" would reach a destroyed view, so
    // the frame has to forget nested views too, not only its direct child.
    s.move({10, 10});
    EXPECT_EQ(s.log, (Log{"b entered 10,10"}));
    EXPECT_EQ(s.frame->getFocusView(), nullptr);
    CPoint p{10, 10};
    s.frame->onMouseExited(p, 0);
}

TEST(Frame, LayerOrderInvalidationAndCopies) {
    Log log;
    pv::HostView host(300, 200);
    CFrame* frame = new CFrame({0, 0, 300, 200}, &host, nullptr);
    auto* box = new CViewContainer({0, 0, 100, 100});
    frame->addView(box);
    std::vector<Probe*> inner;
    for (int i = 0; i < 3; ++i) {
        inner.push_back(new Probe("inner", {i * 10, 0, i * 10 + 10, 10}, log));
        box->addView(inner.back());
    }
    auto* second = new Probe("second", {100, 100, 200, 200}, log);
    frame->addView(second);
    frame->initLayerZPositions();
    // A view without a layer is noted as -1, which no expected position matches.
    std::vector<double> z;
    for (CView* v : {static_cast<CView*>(box), static_cast<CView*>(inner[0]), static_cast<CView*>(inner[1]),
                     static_cast<CView*>(inner[2]), static_cast<CView*>(second)})
        z.push_back(v->getLayer() ? v->getLayer()->zPosition() : -1);
    // Positions are given depth first: the container, then its three children, then its sibling. A
    // view thus lies above its parent and above all that was added before it.
    EXPECT_EQ(z, (std::vector<double>{0, 1, 2, 3, 4}));

    // Children meeting the rectangle, edges included, become dirty.
    box->setDirty(false);
    second->setDirty(false);
    // Meets the container only in its corner at 100, 100, which is enough.
    frame->invalidate({100, 100, 150, 150});
    EXPECT_TRUE(box->isDirty());
    EXPECT_TRUE(second->isDirty());
    second->setDirty(false);
    box->setDirty(false);
    for (Probe* p : inner)
        p->setDirty(false);
    // Misses both by one: the left side of 101 is past the container's right edge at 100, and the
    // bottom of 99 is above the second view's top at 100.
    frame->invalidate({101, 0, 150, 99});
    EXPECT_FALSE(box->isDirty());
    EXPECT_FALSE(second->isDirty());

    frame->dragOutFilePath = "/tmp/x.wav";
    auto* copy = static_cast<CFrame*>(frame->newCopy());
    EXPECT_TRUE(copy->isTypeOf("CFrame"));
    EXPECT_EQ(copy->getNativeView(), nullptr);  // only one frame owns the native view
    EXPECT_EQ(copy->dragOutFilePath, "/tmp/x.wav");
    // Direct children are copied along, and each copy belongs to the new frame, not to the one it
    // was copied from.
    EXPECT_EQ(copy->getNbViews(), 2);
    EXPECT_EQ(copy->getView(1)->getFrame(), copy);
    copy->forget();
    frame->forget();
    // Releasing the copy and then the frame leaves no native view behind in the host.
    EXPECT_TRUE(host.subviews().empty());
}

TEST(Frame, ManualLinksAndCloudItemsThroughThePlatform) {
    pv::RecordingOpener opener;
    // Commands are recorded instead of started, so no browser or file manager opens. The opener is
    // global and is reset below, before the local one goes out of scope.
    pv::setOpener(&opener);
    TQLIB::setApplicationName("Morvelin");
    auto root = tqtest::makeTempDir("install");
    EXPECT_TRUE(CFrame::isZoomSupported());
    CFrame* frame = new CFrame({0, 0, 10, 10}, nullptr, nullptr);
    // Each condition is added one at a time: first the setting, then the folder on disk. The call
    // may only succeed when both are there.
    EXPECT_FALSE(frame->openManual("Morvelin"));  // no "installpath"
    TQRegistry("Morvelin").setkeyvalue("installpath", (root / "Teal Quarry" / "Morvelin").c_str());
    EXPECT_FALSE(frame->openManual("Morvelin"));  // no Manual folder
    std::filesystem::create_directories(root / "Teal Quarry" / "Morvelin" / "Manual");
    EXPECT_TRUE(frame->openManual("Morvelin"));
    EXPECT_FALSE(frame->openManual("Other"));  // another product's settings
    // A relative path is refused, as it would depend on the current directory of the host process.
    TQRegistry("Morvelin").setkeyvalue("installpath", "relative/path");
    EXPECT_FALSE(frame->openManual("Morvelin"));

    EXPECT_TRUE(frame->openWeblink("https://example.com/a?b=c"));
    // In turn: empty, shaped like a command option, no scheme, a space inside, a scheme starting
    // with a digit, nothing after the scheme, and a line break. None of them may reach the opener.
    for (const char* bad : {"", "--help", "no scheme", "https://a b", "1http://x", "mailto:", "https://x\n"})
        EXPECT_FALSE(frame->openWeblink(bad)) << bad;
    EXPECT_FALSE(frame->openWeblink(nullptr));
    const std::string manual = "file://" + (root / "Teal Quarry" / "Morvelin").string();
    std::string escaped;
    // The install path has a space in a folder name, which must be escaped in a file link. Only
    // spaces are replaced here, so the temporary path must hold no other character that needs it.
    for (char c : manual)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    // Exactly two commands, in the order of the calls, so each refused call above is shown to have
    // started nothing.
    EXPECT_EQ(opener.runs(), (std::vector<std::vector<std::string>>{{"xdg-open", escaped + "/Manual/"},
                                                                    {"xdg-open", "https://example.com/a?b=c"}}));
    pv::setOpener(nullptr);

    const std::string content = (root / "content").string();
    // A path without a mark counts as present, so there is no download to start and both calls
    // answer false.
    EXPECT_FALSE(CFrame::needsDownloadFromCloud(content.c_str()));
    EXPECT_FALSE(CFrame::startCloudDownloadIfNeeded(content.c_str()));
    pv::markNotDownloaded(content);
    EXPECT_TRUE(CFrame::needsDownloadFromCloud(content.c_str()));
    EXPECT_TRUE(CFrame::startCloudDownloadIfNeeded(content.c_str()));
    EXPECT_FALSE(CFrame::needsDownloadFromCloud(nullptr));
    // The marks are kept for the whole process and would otherwise be seen by later tests.
    pv::clearCloudMarks();
    frame->forget();
}
