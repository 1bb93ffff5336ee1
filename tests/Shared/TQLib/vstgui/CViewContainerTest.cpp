/*
 * Checks how a view container passes presses, keys, wheel turns, drags, drawing and size changes
 * to its children, and how it adds, removes and copies them. Probe children write each call they
 * get into a shared log, with the point as it arrived, and answer with values the test sets. Scene
 * puts one container into a frame without a native view and calls the container directly, so
 * points are in the container's parent coordinates and reach a child less the corner (10, 20).
 * Tests act, then compare the whole log through take, which also empties it for the next step. A
 * call left in the log therefore shows up in the next comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/graphics/CairoContext.h"
#include "Platform/view/HostView.h"
#include "Platform/view/View.h"
#include "Support.h"
#include "vstgui/CControl.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CViewContainer.h"

using namespace VSTGUI;

namespace {

using Log = std::vector<std::string>;

// The leading space lets calls be appended to a name directly. Coordinates print as whole numbers,
// so expected entries read like "5,5".
std::string at(const CPoint& p) { return " " + std::to_string(p.x) + "," + std::to_string(p.y); }

// A child that writes every call it gets, with the point as it arrived, and answers as told.
class Probe : public CView {
public:
    // The log is held by reference and written to even in the destructor, so it has to outlive the
    // probe.
    Probe(const char* name, const CRect& r, Log& log) : CView(r), name(name), log(log) {}
    // Tests read this entry as proof that the last reference is gone, and its place in the log
    // gives the order of destruction.
    ~Probe() override { log.push_back(name + " destroyed"); }

    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override {
        log.push_back(name + " down" + at(where) + " b" + std::to_string(buttons) + " t" + std::to_string(touch));
        return down;
    }
    MouseResult onMouseUp(CPoint& where, const long&, unsigned touch) override {
        log.push_back(name + " up" + at(where) + " t" + std::to_string(touch));
        // Not handled on purpose of the routing test: the container answers handled for a release
        // whatever comes back from here.
        return kMouseNotHandled;
    }
    MouseResult onMouseMoved(CPoint& where, const long&, unsigned touch) override {
        log.push_back(name + " moved" + at(where) + " t" + std::to_string(touch));
        return moved;
    }
    void onMouseCancelled(unsigned touch) override { log.push_back(name + " cancelled t" + std::to_string(touch)); }
    bool supportsMultiTouchMousing() const override { return multiTouch; }
    bool onWheel(const CPoint& where, const float& distance, const long&) override {
        // The distance is cut to a whole number, so 3.0f is logged as 3.
        log.push_back(name + " wheel" + at(where) + " " + std::to_string(int(distance)));
        return true;
    }
    long onKeyDown(VstKeyCode&) override {
        log.push_back(name + " key");
        return keyAnswer;
    }
    void onDragEnter(CDragContainer* drag, const CPoint& where) override {
        log.push_back(name + " dragEnter" + at(where));
        // The flag is only ever set here, not cleared, so a test that finds it false again after a
        // move has seen the container clear it.
        if (acceptsDrag)
            drag->accept = true;
    }
    void onDragLeave(CDragContainer*, const CPoint& where) override { log.push_back(name + " dragLeave" + at(where)); }
    void onDragMove(CDragContainer*, const CPoint& where) override { log.push_back(name + " dragMove" + at(where)); }
    bool onDrop(CDragContainer*, const CPoint& where) override {
        log.push_back(name + " drop" + at(where));
        return true;
    }
    void takeFocus() override { log.push_back(name + " takeFocus"); }
    void drawRect(CDrawContext* context, const CRect& updateRect) override {
        // The update rectangle is logged as two corners, as it arrived and not cut to the probe's
        // own size.
        log.push_back(name + " draw" + at(updateRect.getTopLeft()) + at(updateRect.getBottomRight()));
        // Alpha 0, the default, means that the probe only logs its drawing; the pixel test sets an
        // opaque fill.
        if (fill.alpha) {
            context->setFillColor(fill);
            context->drawRect(size, kStyleFilled);
        }
        setDirty(false);
    }

    std::string name;
    Log& log;
    MouseResult down = kMouseHandled;
    MouseResult moved = kMouseHandled;
    bool multiTouch = false;
    // -1 lets the container go on to the next child; another value such as 5 becomes the
    // container's own answer.
    long keyAnswer = -1;
    bool acceptsDrag = false;
    CColor fill{0, 0, 0, 0};
};

// A control whose listener can take modifier clicks.
struct ModifierListener : CControlListener {
    // Zero declines the click, and the control then gets the press; 1 and 2 both consume it.
    long answer = 1;
    Log& log;
    explicit ModifierListener(Log& l) : log(l) {}
    void valueChanged(CControl*) override {}
    long controlModifierClicked(CControl*, long buttons) override {
        log.push_back("listener modifier b" + std::to_string(buttons));
        return answer;
    }
};

class ProbeControl : public CControl {
public:
    ProbeControl(const CRect& r, CControlListener* listener, Log& log) : CControl(r, listener), log(log) {}
    MouseResult onMouseDown(CPoint&, const long&, unsigned) override {
        log.push_back("control down");
        return kMouseHandled;
    }
    Log& log;
};

// A drag without items. The tests need only its accept flag, which comes from the base class.
struct Drag : CDragContainer {
    void* first(long&, long&) override { return nullptr; }
    void* next(long&, long&) override { return nullptr; }
    long getType(long) const override { return -1; }
    long getCount() const override { return 0; }
};

// A frame without a native view holding one container at (10, 20) of 100 x 50.
struct Scene {
    Log log;
    CFrame* frame = new CFrame({0, 0, 300, 200}, nullptr, nullptr);
    CViewContainer* box = new CViewContainer({10, 20, 110, 70});
    // The frame takes over the box, and the box takes over the probes added to it, so the single
    // forget in the destructor releases the whole tree. The log is a member and still exists while
    // that runs.
    Scene() { frame->addView(box); }
    ~Scene() { frame->forget(); }
    Probe* add(const char* name, const CRect& r) {
        auto* p = new Probe(name, r, log);
        box->addView(p);
        return p;
    }
    // The point needs a variable of its own because onMouseDown takes it by non-const reference.
    // With the box at (10, 20), down(15, 25) reaches a child of the box as 5,5.
    MouseResult down(CCoord x, CCoord y, long buttons = kMouseLeft, unsigned touch = 0) {
        CPoint p{x, y};
        return box->onMouseDown(p, buttons, touch);
    }
    MouseResult moved(CCoord x, CCoord y, unsigned touch = 0) {
        CPoint p{x, y};
        return box->onMouseMoved(p, kMouseLeft, touch);
    }
    MouseResult up(CCoord x, CCoord y, unsigned touch = 0) {
        CPoint p{x, y};
        return box->onMouseUp(p, kMouseLeft, touch);
    }
    // Swapping with an empty log returns the entries so far and starts a new list in one step.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
};

}  // namespace

// Two touch slots each remember the child that took the press. A press goes to the topmost child
// under it that is not held by a touch, and moves and releases go to the held child without a new
// hit search.
TEST(CViewContainer, TouchesAreRoutedToTheTopmostFreeChildInLocalPoints) {
    Scene s;
    Probe* lower = s.add("lower", {0, 0, 40, 30});
    Probe* upper = s.add("upper", {0, 0, 20, 20});
    s.take();

    // Touch 0 takes the upper child; the point arrives made local.
    EXPECT_EQ(s.down(15, 25), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"upper down 5,5 b2 t0"}));
    EXPECT_EQ(s.box->getMouseDownView(0), upper);

    // Touch 1 over the busy upper child reaches the child below it.
    EXPECT_EQ(s.down(15, 25, kMouseLeft, 1), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"lower down 5,5 b2 t1"}));
    EXPECT_EQ(s.box->getMouseDownView(1), lower);
    // With both busy, a third press over them finds no child.
    s.box->onMouseCancelled(1);
    // Cancelling reaches the held child and empties the slot, which frees lower for the next
    // press.
    EXPECT_EQ(s.take(), (Log{"lower cancelled t1"}));
    EXPECT_EQ(s.box->getMouseDownView(1), nullptr);
    EXPECT_EQ(s.down(15, 25, kMouseLeft, 1), kMouseHandled);
    s.take();
    // Upper is held by touch 0 and lower by touch 1, so the press finds no candidate and no child
    // hears of it.
    EXPECT_EQ(s.down(15, 25, kMouseLeft, 1), kMouseNotHandled);
    EXPECT_TRUE(s.take().empty());

    // A bare right click reaches the held child again; with Shift added it does not.
    EXPECT_EQ(s.down(15, 25, kMouseRight, 1), kMouseHandled);
    // The right click gives slot 1 to upper although touch 0 holds it too, which leaves lower
    // free.
    EXPECT_EQ(s.take(), (Log{"upper down 5,5 b8 t1"}));
    EXPECT_EQ(s.down(15, 25, kMouseRight | kKeyShift, 1), kMouseHandled);
    // 24 is right (8) plus Shift (16). Upper counts as busy again for this press, so the free
    // lower child gets it.
    EXPECT_EQ(s.take(), (Log{"lower down 5,5 b24 t1"}));

    // Moves go to the held view; the release answers handled whatever the view said.
    EXPECT_EQ(s.moved(11, 21), kMouseHandled);
    EXPECT_EQ(s.up(12, 22), kMouseHandled);
    // The right clicks changed slot 1 only; touch 0 still belongs to upper. (11, 21) less (10, 20)
    // gives 1,1.
    EXPECT_EQ(s.take(), (Log{"upper moved 1,1 t0", "upper up 2,2 t0"}));
    EXPECT_EQ(s.box->getMouseDownView(0), nullptr);
    // The first release emptied the slot, so a second one has no receiver.
    EXPECT_EQ(s.up(12, 22), kMouseNotHandled);
    // A move the view does not take ends the tracking.
    s.box->onMouseCancelled(1);
    s.down(15, 25);
    upper->moved = kMouseNotHandled;
    s.take();
    EXPECT_EQ(s.moved(16, 26), kMouseNotHandled);
    EXPECT_EQ(s.moved(16, 26), kMouseNotHandled);
    // One entry for two moves: the refused first move emptied the slot, and the second did not
    // reach the child.
    EXPECT_EQ(s.take(), (Log{"upper moved 6,6 t0"}));

    // A child that supports several touches is taken while busy.
    upper->multiTouch = true;
    s.down(15, 25);
    EXPECT_EQ(s.down(15, 25, kMouseLeft, 1), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"upper down 5,5 b2 t0", "upper down 5,5 b2 t1"}));
}

// The topmost candidate's answer is returned unchanged, and only kMouseHandled starts tracking.
// The other answers leave the slot empty, so later moves go nowhere.
TEST(CViewContainer, TheFirstCandidateDecidesAndOnlyHandledKeepsASlot) {
    struct Case {
        MouseResult answer;
        bool slotKept;
    };
    for (const Case& c : {Case{kMouseHandled, true}, Case{kMouseHandledNoTracking, false},
                          Case{kMouseNotHandled, false}, Case{kMouseNotImplemented, false}}) {
        SCOPED_TRACE(c.answer);
        // A new scene for each case, so that a slot kept by one answer cannot make upper busy in
        // the next.
        Scene s;
        s.add("lower", {0, 0, 40, 30});
        Probe* upper = s.add("upper", {0, 0, 20, 20});
        upper->down = c.answer;
        s.take();
        // The lower child is never tried, whatever the upper one answered.
        EXPECT_EQ(s.down(15, 25), c.answer);
        EXPECT_EQ(s.take(), (Log{"upper down 5,5 b2 t0"}));
        EXPECT_EQ(s.box->getMouseDownView(0), c.slotKept ? upper : nullptr);
        // With a slot the probe's own default answer comes back; without one the container refuses
        // and no call is made.
        EXPECT_EQ(s.moved(16, 26), c.slotKept ? kMouseHandled : kMouseNotHandled);
        EXPECT_EQ(s.take().size(), c.slotKept ? 1u : 0u);
    }
}

// A child is a candidate when it is visible, has its mouse switch on and has the point in its
// mouseable area. The cancels between presses free the slot; otherwise a held child would be
// passed over as busy and the result would say nothing about the property under test.
TEST(CViewContainer, CandidatesAreVisibleMouseEnabledAndHitWithInclusiveEdges) {
    Scene s;
    Probe* lower = s.add("lower", {0, 0, 40, 30});
    Probe* upper = s.add("upper", {0, 0, 20, 20});
    s.take();
    // The mouseable area's right and bottom edges count as inside.
    s.down(30, 40);
    // (30, 40) less (10, 20) is (20, 20), exactly the corner of upper; it lies inside lower as
    // well, but upper is on top.
    EXPECT_EQ(s.take(), (Log{"upper down 20,20 b2 t0"}));
    s.box->onMouseCancelled(0);
    s.take();
    s.down(31, 40);
    // One pixel further right, at 21, the press is past upper and still inside lower, which ends
    // at 40.
    EXPECT_EQ(s.take(), (Log{"lower down 21,20 b2 t0"}));
    s.box->onMouseCancelled(0);
    s.take();
    upper->setVisible(false);
    s.down(15, 25);
    s.box->onMouseCancelled(0);
    upper->setVisible(true);
    upper->setMouseEnabled(false);
    s.down(15, 25);
    s.box->onMouseCancelled(0);
    // Upper was hidden for the first press and had its mouse switch off for the second; both times
    // lower got it instead.
    EXPECT_EQ(s.take(),
              (Log{"lower down 5,5 b2 t0", "lower cancelled t0", "lower down 5,5 b2 t0", "lower cancelled t0"}));
    // Outside every child.
    lower->setMouseEnabled(false);
    EXPECT_EQ(s.down(15, 25), kMouseNotHandled);
    EXPECT_TRUE(s.take().empty());
}

// A press on a control with a modifier key or the right button is first offered to the control's
// listener. If that consumes it, the control gets no press and no slot is kept; if it answers 0,
// routing goes on as usual.
TEST(CViewContainer, ModifierClicksOnControlsGoToTheListenerFirst) {
    struct Case {
        long buttons;
        long listenerAnswer;
        // The logged numbers are sums of button and key bits: 18 is left (2) plus Shift (16), 130
        // is left plus Control (128). The double-click bit does not make a press a modifier click.
        Log expected;
        MouseResult result;
        bool slot;
    };
    for (const Case& c :
         {Case{kMouseLeft | kKeyShift, 1, {"listener modifier b18"}, kMouseHandled, false},
          Case{kMouseLeft | kKeyShift, 0, {"listener modifier b18", "control down"}, kMouseHandled, true},
          Case{kMouseRight, 1, {"listener modifier b8"}, kMouseHandled, false},
          Case{kMouseLeft | kKeyControl, 2, {"listener modifier b130"}, kMouseHandled, false},
          Case{kMouseLeft, 1, {"control down"}, kMouseHandled, true},
          Case{kMouseLeft | kMouseDoubleClick, 1, {"control down"}, kMouseHandled, true}}) {
        SCOPED_TRACE(c.buttons);
        Scene s;
        ModifierListener listener(s.log);
        listener.answer = c.listenerAnswer;
        auto* control = new ProbeControl({0, 0, 20, 20}, &listener, s.log);
        s.box->addView(control);
        EXPECT_EQ(s.down(15, 25, c.buttons), c.result);
        EXPECT_EQ(s.take(), c.expected);
        // A consumed click returns handled but leaves the slot empty, so the result alone does not
        // tell whether tracking began.
        EXPECT_EQ(s.box->getMouseDownView(0), c.slot ? control : nullptr);
    }
    // A control without a listener just gets the press.
    Scene s;
    auto* control = new ProbeControl({0, 0, 20, 20}, nullptr, s.log);
    s.box->addView(control);
    EXPECT_EQ(s.down(15, 25, kMouseLeft | kKeyShift), kMouseHandled);
    EXPECT_EQ(s.take(), (Log{"control down"}));
}

// Slots exist for touches 0 and 1. Any other number must be refused before it is used as an index,
// in all of the calls that take one.
TEST(CViewContainer, TouchesWithoutASlotAreRefused) {
    Scene s;
    s.add("child", {0, 0, 20, 20});
    s.take();
    // 2 is the first number past the slots; 0xffffffff is the largest 32-bit value and would be -1
    // if it were treated as signed.
    for (unsigned touch : {2u, 7u, 0xffffffffu}) {
        EXPECT_EQ(s.down(15, 25, kMouseLeft, touch), kMouseNotHandled);
        EXPECT_EQ(s.moved(15, 25, touch), kMouseNotHandled);
        EXPECT_EQ(s.up(15, 25, touch), kMouseNotHandled);
        s.box->onMouseCancelled(touch);
        EXPECT_EQ(s.box->getMouseDownView(touch), nullptr);
    }
    EXPECT_TRUE(s.take().empty());
    // The refused presses must not have ended up in a real slot either.
    EXPECT_EQ(s.box->getMouseDownView(0), nullptr);
    EXPECT_EQ(s.box->getMouseDownView(1), nullptr);
}

TEST(CViewContainer, InsertionOrderAndRefusals) {
    Scene s;
    // Joins the names from index 0 upwards, which is bottom to top in drawing and hit order.
    auto names = [&] {
        std::string out;
        for (long i = 0; i < s.box->getNbViews(); ++i)
            out += static_cast<Probe*>(s.box->getView(i))->name;
        return out;
    };
    Probe* a = s.add("a", {0, 0, 10, 10});
    Probe* b = s.add("b", {0, 0, 10, 10});
    // Below a given child; below the topmost child when before is a stranger or null.
    EXPECT_TRUE(s.box->addView(new Probe("c", {0, 0, 10, 10}, s.log), a));
    // On the stack and not added to a container, so it serves as a before argument that is no
    // child of the box.
    Probe stranger("x", {0, 0, 1, 1}, s.log);
    EXPECT_TRUE(s.box->addView(new Probe("d", {0, 0, 10, 10}, s.log), &stranger));
    EXPECT_TRUE(s.box->addView(new Probe("e", {0, 0, 10, 10}, s.log), static_cast<CView*>(nullptr)));
    // Traced: "ab", then c below a gives "cab", d below the topmost child b gives "cadb", and e
    // below b gives "cadeb".
    EXPECT_EQ(names(), "cadeb");
    // Five children have the indices 0 to 4, so 5 is the first one outside.
    EXPECT_EQ(s.box->getView(5), nullptr);
    EXPECT_EQ(s.box->getView(-1), nullptr);
    EXPECT_TRUE(s.box->isChild(b));
    EXPECT_FALSE(s.box->isChild(&stranger));

    // An empty container takes the view whatever before is.
    auto* empty = new CViewContainer({0, 0, 10, 10});
    auto* only = new Probe("only", {0, 0, 1, 1}, s.log);
    EXPECT_TRUE(empty->addView(only, &stranger));
    EXPECT_EQ(empty->getView(0), only);
    empty->forget();

    // Refused: null, a view attached elsewhere, a view held already.
    EXPECT_FALSE(s.box->addView(nullptr));
    EXPECT_FALSE(s.box->addView(a));
    // Naming a valid before child does not help: a is already attached, and the call must not be
    // taken as a wish to reorder.
    EXPECT_FALSE(s.box->addView(a, b));
    CRect area{1, 2, 3, 4};
    EXPECT_FALSE(s.box->addView(nullptr, area));
    auto* detached = new CViewContainer({0, 0, 10, 10});
    auto* held = new Probe("held", {0, 0, 1, 1}, s.log);
    detached->addView(held);
    EXPECT_FALSE(detached->addView(held));  // the container is not attached, the view is held
    // A refused view must not leave a second entry, or the container would release it twice.
    EXPECT_EQ(detached->getNbViews(), 1);
    detached->forget();

    // The area form sets the mouseable area and the mouse switch.
    auto* f = new Probe("f", {0, 0, 10, 10}, s.log);
    EXPECT_TRUE(s.box->addView(f, area, false));
    // The given area replaces the default, which would be the view's own rectangle {0, 0, 10, 10}.
    EXPECT_EQ(f->getMouseableArea(), area);
    EXPECT_FALSE(f->getMouseEnabled());
    EXPECT_TRUE(f->isAttached());
    EXPECT_EQ(f->getParentView(), s.box);
    EXPECT_EQ(f->getFrame(), s.frame);
}

// The box holds under, inner and top, in that order from the bottom, and inner holds leaf. The
// deep search goes into child containers, the shallow one stops at direct children, and the form
// with a before child looks only below that child.
TEST(CViewContainer, HitSearchDeepShallowBelowAndContainers) {
    Scene s;
    Probe* under = s.add("under", {0, 0, 60, 50});
    auto* inner = new CViewContainer({50, 0, 100, 50});
    s.box->addView(inner);
    Probe* leaf = new Probe("leaf", {5, 5, 15, 15}, s.log);
    inner->addView(leaf);
    s.add("top", {0, 0, 10, 10});
    // Points are in the box's parent coordinates: (10, 20) is the box's corner.
    const CPoint overLeaf{10 + 50 + 6, 20 + 6}, overEmptyInner{10 + 50 + 30, 20 + 30}, overUnder{10 + 5, 20 + 40};
    // (66, 26) less the box's corner is (56, 6), and less inner's left edge of 50 it is (6, 6),
    // inside leaf's 5 to 15.
    EXPECT_EQ(s.box->getViewAt(overLeaf, true), leaf);
    EXPECT_EQ(s.box->getViewAt(overLeaf, false), inner);
    // The point is (30, 30) inside inner, where no leaf lies. The deep search does not fall back
    // to under or to inner.
    EXPECT_EQ(s.box->getViewAt(overEmptyInner, true), nullptr);  // the container itself is not the answer
    EXPECT_EQ(s.box->getViewAt(overEmptyInner, false), inner);
    EXPECT_EQ(s.box->getViewAt(overUnder, true), under);
    // The next hit below a given child, never descending.
    EXPECT_EQ(s.box->getViewAt(CPoint{10 + 55, 20 + 10}, static_cast<CView*>(nullptr)), nullptr);
    // (65, 30) is (55, 10) in the box, where under (up to 60) and inner (from 50) overlap.
    // Starting from top, the calls walk down through inner and under until nothing is left.
    EXPECT_EQ(s.box->getViewAt(CPoint{10 + 55, 20 + 10}, s.box->getView(2)), inner);
    EXPECT_EQ(s.box->getViewAt(CPoint{10 + 55, 20 + 10}, inner), under);
    EXPECT_EQ(s.box->getViewAt(CPoint{10 + 55, 20 + 10}, under), nullptr);
    EXPECT_EQ(s.box->getViewAt(CPoint{10 + 55, 20 + 10}, leaf), nullptr);  // not a child of the box
    // Containers.
    EXPECT_EQ(s.box->getContainerAt(overLeaf, true), inner);
    // Without the deep flag the box answers with itself and does not look into inner.
    EXPECT_EQ(s.box->getContainerAt(overLeaf, false), s.box);
    EXPECT_EQ(s.box->getContainerAt(overUnder, true), s.box);
    // The box does not check that the point is inside it, so a point far away still gives the box.
    EXPECT_EQ(s.box->getContainerAt(CPoint{500, 500}, true), s.box);
    // Hidden children are passed over; a hidden container or one without a frame finds nothing.
    inner->setVisible(false);
    // With inner hidden, (56, 6) falls through to under, which is 60 wide.
    EXPECT_EQ(s.box->getViewAt(overLeaf, true), under);
    inner->setVisible(true);
    s.box->setVisible(false);
    EXPECT_EQ(s.box->getViewAt(overLeaf, true), nullptr);
    s.box->setVisible(true);
    CViewContainer loose({0, 0, 100, 100});
    loose.addView(new Probe("loose", {0, 0, 10, 10}, s.log));
    // The point is on a visible child, so the missing frame is what makes the search fail.
    EXPECT_EQ(loose.getViewAt(CPoint{5, 5}, false), nullptr);
    EXPECT_EQ(loose.getContainerAt(CPoint{5, 5}, false), nullptr);
    // Sub-view hit test: mouse-enabled children only.
    EXPECT_TRUE(s.box->hitTestSubViews(overUnder));
    under->setMouseEnabled(false);
    EXPECT_FALSE(s.box->hitTestSubViews(overUnder));
}

// The container keeps pointers to children in both touch slots and in the drag target. Each must
// be cleared when its child goes, or the next event would call a destroyed view. The ways tried
// are removing the one child, removing all, and releasing the box itself.
TEST(CViewContainer, RemovingAChildClearsItsTouchSlotsAndDragTarget) {
    Drag drag;
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Scene s;
        Probe* held = s.add("held", {0, 0, 20, 20});
        // Lets one child take both touches, so that the removal has two slots to clear.
        held->multiTouch = true;
        s.add("other", {30, 0, 40, 10});
        s.down(15, 25);
        s.down(15, 25, kMouseLeft, 1);
        s.box->onDragEnter(&drag, CPoint{15, 25});
        ASSERT_EQ(s.box->getMouseDownView(0), held);
        ASSERT_EQ(s.box->getMouseDownView(1), held);
        ASSERT_EQ(s.box->getDragTarget(), held);
        s.take();
        if (way == 0) {
            EXPECT_TRUE(s.box->removeView(held));
        } else if (way == 1) {
            EXPECT_TRUE(s.box->removeAll());
        } else {
            // The extra reference keeps the box alive after the frame has dropped it; without it
            // the next check would read a destroyed object.
            s.box->remember();
            EXPECT_TRUE(s.frame->removeView(s.box));  // the box stays alive with the slots set
            EXPECT_EQ(s.box->getMouseDownView(0), held);
            s.box->forget();  // destroys it: the child goes with it
            EXPECT_EQ(s.take(), (Log{"held destroyed", "other destroyed"}));
            // The box no longer exists in this round, so the checks below must not run.
            continue;
        }
        // Being the first entry, it also shows that the child got neither a cancel nor a drag
        // leave before it went. removeAll adds an entry for the other child after it.
        EXPECT_EQ(s.take().front(), "held destroyed");
        EXPECT_EQ(s.box->getMouseDownView(0), nullptr);
        EXPECT_EQ(s.box->getMouseDownView(1), nullptr);
        EXPECT_EQ(s.box->getDragTarget(), nullptr);
        // Nothing reaches the released view afterwards.
        EXPECT_EQ(s.up(15, 25), kMouseNotHandled);
        EXPECT_EQ(s.moved(15, 25, 1), kMouseNotHandled);
        s.box->onDragLeave(&drag, CPoint{15, 25});
        // The empty log shows that the late release, move and drag leave found no receiver.
        EXPECT_TRUE(s.take().empty());
    }
}

TEST(CViewContainer, RemovalReleasesReferencesAndTellsTheFrameAndTheChild) {
    Scene s;
    auto* kept = s.add("kept", {0, 0, 10, 10});
    auto* gone = s.add("gone", {0, 0, 10, 10});
    kept->setWantsFocus(true);
    s.frame->setFocusView(kept);
    EXPECT_EQ(kept->getNbReference(), 2);  // the creator's and the node's
    kept->remember();                      // the caller keeps one more
    // With false, only the container's own reference is dropped, from three to two. The default
    // used for gone below gives up the creator's reference as well, which destroys that view.
    EXPECT_TRUE(s.box->removeView(kept, false));
    EXPECT_EQ(kept->getNbReference(), 2);
    EXPECT_FALSE(kept->isAttached());
    // The frame must not keep a focus pointer to a view that is leaving the tree.
    EXPECT_EQ(s.frame->getFocusView(), nullptr);
    EXPECT_FALSE(s.box->removeView(kept));  // no longer a child
    EXPECT_TRUE(s.box->removeView(gone));
    // The exact match also shows that kept was not destroyed, and that setting the focus through
    // the frame made no takeFocus call.
    EXPECT_EQ(s.take(), (Log{"gone destroyed"}));
    // A view removed without release can go into another container.
    EXPECT_TRUE(s.frame->addView(kept));
    EXPECT_EQ(kept->getParentView(), s.frame);
    // Gives back the reference taken above; the frame now holds the view and releases it with the
    // scene.
    kept->forget();
}

// Uses a real host, since layers need a native view. A child has a layer only while it is
// attached, and the layer goes into the native view's list of sublayers.
TEST(CViewContainer, ChildLayersComeAndGoWithAttachment) {
    platform::view::HostView host(300, 200);
    vstguitest::Recorder editor;
    auto* frame = new CFrame({0, 0, 300, 200}, &host, &editor);
    auto* native = static_cast<platform::view::View*>(frame->getNativeView());
    // A reference to the live list, not a copy, so the sizes checked below follow each attachment
    // and removal.
    const auto& layers = native->layer()->sublayers();
    Log log;
    auto* child = new Probe("child", {10, 10, 30, 30}, log);
    ASSERT_TRUE(frame->addView(child));
    ASSERT_NE(child->getLayer(), nullptr);
    ASSERT_EQ(layers.size(), 1u);
    auto first = child->getLayer();
    // Keeps the child usable across the removal; the forget after it is added again balances this
    // call.
    child->remember();
    EXPECT_TRUE(frame->removeView(child, false));
    EXPECT_EQ(child->getLayer(), nullptr);
    EXPECT_TRUE(layers.empty());
    EXPECT_TRUE(frame->addView(child));
    child->forget();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_NE(child->getLayer(), first);  // a new one
    // A container's own attachment gives its children layers first, then its own.
    auto* box = new CViewContainer({50, 50, 150, 150});
    box->addView(new Probe("inner", {0, 0, 10, 10}, log));
    // The box is attached by hand and is not a child of the frame, so it also has to be detached
    // and released by hand below. A second attached or removed call changes nothing and returns
    // false.
    EXPECT_TRUE(box->attached(frame));
    EXPECT_FALSE(box->attached(frame));
    EXPECT_NE(box->getLayer(), nullptr);
    EXPECT_NE(box->getView(0)->getLayer(), nullptr);
    // The child of the frame, the box and its inner probe have one layer each.
    EXPECT_EQ(layers.size(), 3u);
    EXPECT_TRUE(box->removed(frame));
    EXPECT_FALSE(box->removed(frame));
    EXPECT_EQ(box->getLayer(), nullptr);
    EXPECT_EQ(box->getView(0)->getLayer(), nullptr);
    EXPECT_EQ(layers.size(), 1u);
    box->forget();
    frame->forget();  // releases the child it holds
    // Inner went with the box, before the frame was released; the frame then let go of its child.
    EXPECT_EQ(log, (Log{"inner destroyed", "child destroyed"}));
    EXPECT_TRUE(host.subviews().empty());
}

// Column and row flags on the container share the change in size among the children. Without them
// each child's own edge flags decide whether an edge moves by the full change. Children react to a
// change in size, not in position.
TEST(CViewContainer, SizeChangesMoveAndWidenChildrenByTheirFlags) {
    struct Case {
        long containerFlags;
        long childFlags;
        // Added edge by edge: {0, 0, 10, 0} widens the box by 10, while {5, 5, 5, 5} moves it and
        // leaves its size alone.
        CRect grow;  // added to the box's rectangle
        std::vector<CRect> expected;
    };
    const std::vector<CRect> start = {{0, 0, 10, 10}, {20, 5, 30, 15}, {40, 10, 50, 20}};
    for (const Case& c : {
             // Columns: 10 more pixels over three children, 3 each; children i move by 3 i.
             Case{kAutosizeColumn, 0, {0, 0, 10, 0}, {{0, 0, 13, 10}, {23, 5, 36, 15}, {46, 10, 59, 20}}},
             // Integer division toward zero: -10 / 3 = -3.
             Case{kAutosizeColumn, 0, {0, 0, -10, 0}, {{0, 0, 7, 10}, {17, 5, 24, 15}, {34, 10, 41, 20}}},
             Case{kAutosizeRow, 0, {0, 0, 0, 7}, {{0, 0, 10, 12}, {20, 7, 30, 19}, {40, 14, 50, 26}}},
             // Right edge follows; the left stays with bit 1, moves without it.
             Case{
                 0, kAutosizeRight | kAutosizeLeft, {0, 0, 10, 0}, {{0, 0, 20, 10}, {20, 5, 40, 15}, {40, 10, 60, 20}}},
             Case{0, kAutosizeRight, {0, 0, 10, 0}, {{10, 0, 20, 10}, {30, 5, 40, 15}, {50, 10, 60, 20}}},
             Case{0, kAutosizeBottom | kAutosizeTop, {0, 0, 0, 4}, {{0, 0, 10, 14}, {20, 5, 30, 19}, {40, 10, 50, 24}}},
             Case{0, kAutosizeBottom, {0, 0, 0, 4}, {{0, 4, 10, 14}, {20, 9, 30, 19}, {40, 14, 50, 24}}},
             // Moving the box without resizing it leaves the children alone.
             Case{kAutosizeColumn, kAutosizeAll, {5, 5, 5, 5}, start},
             Case{0, 0, {0, 0, 10, 4}, start},
         }) {
        SCOPED_TRACE(c.containerFlags * 100 + c.childFlags);
        Scene s;
        s.box->setAutosizeFlags(c.containerFlags);
        std::vector<Probe*> children;
        for (const CRect& r : start) {
            children.push_back(s.add("c", r));
            children.back()->setAutosizeFlags(c.childFlags);
            // Adding may leave a child dirty; the flag is cleared so that afterwards it tells only
            // what the resize did.
            children.back()->setDirty(false);
        }
        CRect r = s.box->getViewSize();
        r = {r.left + c.grow.left, r.top + c.grow.top, r.right + c.grow.right, r.bottom + c.grow.bottom};
        s.box->setViewSize(r);
        EXPECT_EQ(s.box->getViewSize(), r);
        for (std::size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->getViewSize(), c.expected[i]) << i;
            EXPECT_EQ(children[i]->getMouseableArea(), c.expected[i]) << i;  // the area follows
            // A child is marked dirty only if its rectangle changed, so the cases that expect the
            // start layout expect clean children.
            EXPECT_EQ(children[i]->isDirty(), !(c.expected[i] == start[i])) << i;
        }
    }
}

// Draws the same nested tree twice, directly and through offscreens in both containers, and
// compares the bytes. Children that reach past their container test that both paths clip and
// offset alike.
TEST(CViewContainer, OffscreenDrawingGivesTheSamePixels) {
    // The pixels leave through out because ASSERT_TRUE needs a function that returns void.
    auto render = [](bool offscreen, std::vector<std::uint8_t>& out) {
        Log log;
        auto* frame = new CFrame({0, 0, 120, 90}, nullptr, nullptr);
        frame->setTransparency(true);  // an opaque frame with transparency draws no background
        auto* outer = new CViewContainer({10, 5, 110, 85});
        outer->setBackgroundColor({30, 60, 90, 255});
        frame->addView(outer);
        auto* inner = new CViewContainer({20, 10, 90, 60});
        inner->setBackgroundColor({200, 200, 0, 255});
        outer->addView(inner);
        for (int i = 0; i < 3; ++i) {
            // The rectangles are {-5, -4, 25, 16}, {10, 8, 40, 28} and {25, 20, 55, 40}. The first
            // starts outside inner's corner, and each overlaps the next, so drawing order matters
            // too.
            auto* p = new Probe("p", {i * 15 - 5, i * 12 - 4, i * 15 + 25, i * 12 + 16}, log);
            p->fill = {std::uint8_t(80 * i), 255, std::uint8_t(255 - 80 * i), 255};
            inner->addView(p);
        }
        auto* over = new Probe("over", {80, 60, 120, 100}, log);  // reaches past the box
        over->fill = {255, 0, 0, 255};
        outer->addView(over);
        outer->useOffscreen(offscreen);
        inner->useOffscreen(offscreen);
        auto bitmap = platform::graphics::CairoContext::createBitmap(120, 90);
        CDrawContext context(frame, bitmap.get(), nullptr);
        frame->drawRect(&context, CRect{0, 0, 120, 90});
        // A second, partial pass over a region must not change what is there.
        frame->drawRect(&context, CRect{35, 20, 70, 50});
        EXPECT_EQ(outer->getOffscreenContext() != nullptr, offscreen);
        platform::graphics::Image image;
        ASSERT_TRUE(bitmap->copyBitmapImage(image));
        out = image.pixels;
        // Must come before the lambda ends: the probes write to the local log when they are
        // destroyed.
        frame->forget();
    };
    std::vector<std::uint8_t> direct, offscreen;
    render(false, direct);
    render(true, offscreen);
    // Guards the comparison below: if render stopped early both times, two empty buffers would be
    // equal.
    ASSERT_EQ(direct.size(), 120u * 90u * 4u);
    EXPECT_TRUE(direct == offscreen);
    // Sanity: the picture is not empty: the inner box's colour and a child's show.
    auto pixel = [&](int x, int y) {
        return std::vector<std::uint8_t>(&direct[(y * 120 + x) * 4], &direct[(y * 120 + x) * 4 + 4]);
    };
    // (65, 45) inside inner is past the last child, which ends at (55, 40), so the background
    // shows.
    EXPECT_EQ(pixel(10 + 20 + 65, 5 + 10 + 45), (std::vector<std::uint8_t>{200, 200, 0, 255}));
    // (2, 2) inside inner is covered by the first child alone, whose fill for i = 0 is {0, 255,
    // 255}.
    EXPECT_EQ(pixel(10 + 20 + 2, 5 + 10 + 2), (std::vector<std::uint8_t>{0, 255, 255, 255}));
    EXPECT_EQ(pixel(10 + 85, 5 + 70), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Over would reach (130, 105) in the frame if it were not clipped to the outer box, which ends
    // at (110, 85).
    EXPECT_EQ(pixel(115, 88), (std::vector<std::uint8_t>{0, 0, 0, 0}));  // outside the box: untouched
}

// Only visible children that have an area and meet the update rectangle are drawn, in index order.
// The context's clip and offset must be the same afterwards as before.
TEST(CViewContainer, DrawingVisitsShownChildrenBottomUpAndLeavesTheDirtyFlag) {
    Scene s;
    s.add("a", {0, 0, 20, 20});
    s.add("b", {10, 10, 30, 30});
    s.add("hidden", {0, 0, 20, 20})->setVisible(false);
    s.add("far", {60, 40, 90, 50});
    s.add("flat", {5, 5, 5, 25});  // no width: passed over
    s.box->setDirty(true);
    s.take();
    auto bitmap = platform::graphics::CairoContext::createBitmap(300, 200);
    CDrawContext context(s.frame, bitmap.get(), nullptr);
    // The update rectangle in the box's parent coordinates; children get it made local.
    s.box->drawRect(&context, CRect{10, 20, 45, 45});
    // {10, 20, 45, 45} less the corner gives 0,0 to 35,25. Far starts at (60, 40) and is left out.
    // B gets the same rectangle as a, not one moved to its own corner.
    EXPECT_EQ(s.take(), (Log{"a draw 0,0 35,25", "b draw 0,0 35,25"}));
    // Drawing clears the children's flags through the probes but leaves the box's own flag set.
    EXPECT_TRUE(s.box->isDirty());
    CRect clip;
    EXPECT_EQ(context.getClipRect(clip), (CRect{0, 0, 300, 200}));  // put back
    EXPECT_EQ(context.getOffset().x, 0);
    s.box->draw(&context);
    // draw covers the whole box of 100 by 50, so far is now reached; hidden and flat still are
    // not.
    EXPECT_EQ(s.take(), (Log{"a draw 0,0 100,50", "b draw 0,0 100,50", "far draw 0,0 100,50"}));
}

// isDirty looks at the box's own flag and at children that overlap its visible area. Invalidating
// takes another path, which does not apply the overlap test.
TEST(CViewContainer, DirtyChildrenCountOnlyWhereTheyShow) {
    Scene s;
    Probe* inside = s.add("inside", {90, 40, 120, 60});
    Probe* outside = s.add("outside", {100, 0, 130, 10});  // starts at the right edge
    for (Probe* p : {inside, outside})
        p->setDirty(false);
    s.box->setDirty(false);
    EXPECT_FALSE(s.box->isDirty());
    outside->setDirty(true);
    // The box is 100 wide and the child starts at 100, so no pixel of it shows.
    EXPECT_FALSE(s.box->isDirty());
    inside->setDirty(true);
    EXPECT_TRUE(s.box->isDirty());
    // Invalidating dirty views asks each dirty visible child; a dirty container goes whole.
    s.box->invalidateDirtyViews();
    EXPECT_FALSE(inside->isDirty());  // invalid() cleared them
    // Cleared although no part of it shows: each dirty visible child is invalidated, wherever it
    // lies.
    EXPECT_FALSE(outside->isDirty());
    outside->setDirty(true);
    s.box->setDirty(true);
    s.box->invalidateDirtyViews();
    EXPECT_FALSE(s.box->isDirty());
    // A dirty box invalidates itself as a whole and does not go through its children, so this flag
    // survives. The box still counts as clean, because the child lies outside it.
    EXPECT_TRUE(outside->isDirty());
}

// Wheel turns go to the topmost child under the point. Keys go from the top child down until one
// takes them. The focus walk goes through the box's direct children and enters a child container
// it comes to.
TEST(CViewContainer, WheelKeysAndFocusWalk) {
    Scene s;
    Probe* a = s.add("a", {0, 0, 20, 20});
    Probe* b = s.add("b", {0, 0, 20, 20});
    auto* inner = new CViewContainer({50, 0, 100, 50});
    s.box->addView(inner);
    Probe* c = new Probe("c", {0, 0, 10, 10}, s.log);
    inner->addView(c);
    s.take();
    EXPECT_TRUE(s.box->onWheel(CPoint{12, 23}, 3.0f, 0));
    EXPECT_FALSE(s.box->onWheel(CPoint{500, 23}, 3.0f, 0));
    EXPECT_EQ(s.take(), (Log{"b wheel 2,3 3"}));

    VstKeyCode key{'x', 0, 0};
    EXPECT_EQ(s.box->onKeyDown(key), -1);
    // Inner was added last and is asked first, and it passes the key to c. An answer of -1 hands
    // the key on to the next child down.
    EXPECT_EQ(s.take(), (Log{"c key", "b key", "a key"}));
    a->keyAnswer = 0;
    EXPECT_EQ(s.box->onKeyDown(key), 0);
    EXPECT_EQ(s.take(), (Log{"c key", "b key", "a key"}));
    b->keyAnswer = 5;
    EXPECT_EQ(s.box->onKeyDown(key), 5);
    // B took the key with 5, so a below it was not asked.
    EXPECT_EQ(s.take(), (Log{"c key", "b key"}));

    for (Probe* p : {a, b, c})
        p->setWantsFocus(true);
    // A null start begins at the bottom child when walking forwards.
    EXPECT_TRUE(s.box->advanceNextFocusView(nullptr, false));
    EXPECT_EQ(s.frame->getFocusView(), a);
    EXPECT_TRUE(s.box->advanceNextFocusView(a, false));
    EXPECT_EQ(s.frame->getFocusView(), b);
    EXPECT_TRUE(s.box->advanceNextFocusView(b, false));  // into the child container
    EXPECT_EQ(s.frame->getFocusView(), c);
    // Inner is the last child, so the walk ends here and does not wrap around to a.
    EXPECT_FALSE(s.box->advanceNextFocusView(inner, false));
    EXPECT_TRUE(s.box->advanceNextFocusView(inner, true));
    // The reverse walk starts from inner, the box's own child that contains c, and reaches the
    // neighbour below it.
    EXPECT_EQ(s.frame->getFocusView(), b);
    // The failed walk added no entry, so the focus was not moved by it.
    EXPECT_EQ(s.take(), (Log{"a takeFocus", "b takeFocus", "c takeFocus", "b takeFocus"}));
}

// The container remembers the child under the drag. A move within it is passed on; a move to
// another point of the tree sends a leave to the old child and an enter to the new one, if there
// is one.
TEST(CViewContainer, DragsFollowTheChildUnderThePointAndClearTheAcceptFlag) {
    Scene s;
    Probe* left = s.add("left", {0, 0, 20, 20});
    s.add("right", {30, 0, 50, 20});
    left->acceptsDrag = true;
    s.take();
    Drag drag;
    s.box->onDragEnter(&drag, CPoint{15, 25});
    EXPECT_TRUE(drag.accept);
    s.box->onDragMove(&drag, CPoint{16, 26});
    // Still over the same child, so its acceptance from the enter call stays.
    EXPECT_TRUE(drag.accept);
    s.box->onDragMove(&drag, CPoint{45, 25});  // to another child: the flag is cleared
    // Right did not accept, so the flag shows that left's answer was not carried over.
    EXPECT_FALSE(drag.accept);
    s.box->onDragMove(&drag, CPoint{80, 60});  // over no child
    EXPECT_EQ(s.box->getDragTarget(), nullptr);
    // There is no target at this moment: the drop finds right by its point, (41, 21) less (10, 20)
    // being 31,1, without an enter call before it.
    EXPECT_TRUE(s.box->onDrop(&drag, CPoint{41, 21}));
    EXPECT_EQ(s.box->getDragTarget(), nullptr);
    EXPECT_FALSE(s.box->onDrop(&drag, CPoint{80, 60}));
    // A leave carries the new point, in the box's coordinates, which may lie outside the child
    // that is left: 35,5 is past left's edge at 20. After a drop the child also gets a leave.
    EXPECT_EQ(s.take(), (Log{"left dragEnter 5,5", "left dragMove 6,6", "left dragLeave 35,5", "right dragEnter 35,5",
                             "right dragLeave 70,40", "right drop 31,1", "right dragLeave 31,1"}));
    // A container without a frame takes no drag.
    CViewContainer loose({0, 0, 50, 50});
    loose.addView(new Probe("loose", {0, 0, 50, 50}, s.log));
    loose.onDragEnter(&drag, CPoint{1, 1});
    EXPECT_FALSE(loose.onDrop(&drag, CPoint{1, 1}));
    EXPECT_TRUE(s.take().empty());
}

TEST(CViewContainer, CopiesCarryTheirChildrenAndAnswerTheirType) {
    Scene s;
    s.box->setBackgroundColor({1, 2, 3, 4});
    s.box->setBackgroundOffset({5, 6});
    s.box->useOffscreen(true);
    s.add("a", {0, 0, 10, 10});
    s.add("b", {5, 5, 15, 15});
    // The caller owns the copy and gives it back with forget at the end.
    auto* copy = static_cast<CViewContainer*>(s.box->newCopy());
    EXPECT_EQ(copy->getNbViews(), 2);
    // The children are copied too, not shared. Probe has no newCopy of its own, so the copied
    // children are looked at only through CView's methods and not cast to Probe.
    EXPECT_NE(copy->getView(0), s.box->getView(0));
    EXPECT_EQ(copy->getView(1)->getViewSize(), (CRect{5, 5, 15, 15}));
    EXPECT_EQ(copy->getBackgroundColor(), (CColor{1, 2, 3, 4}));
    EXPECT_EQ(copy->getBackgroundOffset().y, 6);
    EXPECT_TRUE(copy->getDrawInOffscreen());
    EXPECT_FALSE(copy->isAttached());
    EXPECT_TRUE(copy->isTypeOf("CViewContainer"));
    EXPECT_TRUE(copy->isTypeOf("CView"));
    EXPECT_FALSE(copy->isTypeOf("CFrame"));
    EXPECT_EQ(copy->notify(nullptr, kMsgCheckIfViewContainer), 1);
    const std::string sameText = "kMsgCheckIfViewContainer";
    // The message is compared as a pointer: the string has the same characters at another address
    // and is not recognised. Senders must pass the constant itself.
    EXPECT_EQ(copy->notify(nullptr, sameText.c_str()), 0);  // by address only
    copy->forget();
}

// A child may remove itself inside its own event, which drops the container's references to it.
// After the call returns, the container must not put the child into a slot, keep it as drag target
// or call it again.
TEST(CViewContainer, ChildrenLeavingDuringTheirOwnEventsLeaveNothingBehind) {
    // A child that takes itself out of the tree while it handles the press, the release or a drop.
    class Leaver : public Probe {
    public:
        using Probe::Probe;
        CViewContainer* box = nullptr;
        bool leaveOnDown = false, leaveOnUp = false;
        MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override {
            // The log entry comes first, while the object surely exists. After the removal the
            // handler touches no member and returns a constant.
            Probe::onMouseDown(where, buttons, touch);
            if (leaveOnDown)
                box->removeView(this);
            return kMouseHandled;
        }
        MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned touch) override {
            Probe::onMouseUp(where, buttons, touch);
            if (leaveOnUp)
                box->removeView(this);
            return kMouseHandled;
        }
        bool onDrop(CDragContainer* drag, const CPoint& where) override {
            Probe::onDrop(drag, where);
            box->removeView(this);
            return true;
        }
    };
    Scene s;
    auto add = [&](const char* name) {
        auto* l = new Leaver(name, {0, 0, 20, 20}, s.log);
        l->box = s.box;
        s.box->addView(l);
        return l;
    };
    add("down")->leaveOnDown = true;
    EXPECT_EQ(s.down(15, 25), kMouseHandled);
    // The child answered kMouseHandled, which normally keeps a slot, but it is no longer in the
    // box.
    EXPECT_EQ(s.box->getMouseDownView(0), nullptr);
    EXPECT_EQ(s.up(15, 25), kMouseNotHandled);

    add("up")->leaveOnUp = true;
    s.down(15, 25);
    EXPECT_EQ(s.up(15, 25), kMouseHandled);
    // The slot was filled by the press and has to be emptied even though its child went during the
    // release.
    EXPECT_EQ(s.box->getMouseDownView(0), nullptr);

    add("drop");
    Drag drag;
    s.box->onDragEnter(&drag, CPoint{15, 25});
    EXPECT_TRUE(s.box->onDrop(&drag, CPoint{15, 25}));
    EXPECT_EQ(s.box->getDragTarget(), nullptr);
    EXPECT_EQ(s.box->getNbViews(), 0);
    // Each name ends with its destruction and nothing follows it. In particular, the dropped child
    // gets no drag leave after the drop, unlike a child that stays in the box.
    EXPECT_EQ(s.take(), (Log{"down down 5,5 b2 t0", "down destroyed", "up down 5,5 b2 t0", "up up 5,5 t0",
                             "up destroyed", "drop dragEnter 5,5", "drop drop 5,5", "drop destroyed"}));
}
