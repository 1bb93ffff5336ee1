// The control container: placement and records, by-tag operations, mouse routing per touch with
// close modes, wheel, keys, drag and drop, hover tracking, drawing by style, invalidation and
// modal opening.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/HostView.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// An image-like control with an anchor rectangle (or, as a drag image, none).
struct Anchored : TQControl {
    // The anchor starts as a copy of the view rectangle, so a test sees it differ only after the
    // container, or the test itself, has changed one of the two.
    Anchored(const CRect& r, TQFrame* f, bool anchor) : TQControl(r, nullptr, 0, f), base(r), hasAnchor(anchor) {
        type = kTQControlImage;
    }
    // A null answer means that the image has no anchor. The container has to place such a control
    // all the same, which the drag image below checks.
    CRect* getBaseRect() override { return hasAnchor ? &base : nullptr; }
    CRect base;
    bool hasAnchor;
};

// A container with three probes side by side, added to the frame.
struct BoxScene : Scene {
    // Members are initialised in the order they are declared, and child() uses box, log and frame,
    // so box has to stay above a and b. The two probes share 40..60 on both axes: 50,50 hits both,
    // 20,20 hits a alone and 85,85 hits b alone.
    Panel* box = new Panel("box", {0, 0, 200, 200}, frame, log);
    Probe* a = child("a", {10, 10, 60, 60});
    Probe* b = child("b", {40, 40, 90, 90});  // overlaps a, above it
    BoxScene() { frame->addView(box); }
    Probe* child(const char* name, const CRect& r) {
        // The probe is made at the origin with only its size; addControl then gives it its place.
        // The box lies at 0,0, so the relative position and the absolute one are the same number
        // here.
        auto* p = new Probe(name, {0, 0, r.right - r.left, r.bottom - r.top}, frame, log);
        box->addControl(p, int(r.left), int(r.top));
        return p;
    }
};

}  // namespace

TEST(TQViewContainer, ChildrenArePlacedRelativeToTheContainerAndMoveWithIt) {
    Scene s;
    auto* box = new TQViewContainer({100, 200, 400, 500}, nullptr, 1, s.frame);
    auto* c = new TQControl({0, 0, 30, 40}, nullptr, 2, s.frame);
    // The margin reaches past the view on the left: placed at 110 the mouse area starts at 108,
    // and after the container's move it starts at 8 beside a view at 10.
    c->mouseMarginLeft = 2;
    CRect r{0, 0, 30, 40};
    c->setViewSize(r);
    box->addControl(c, 10, 20);
    EXPECT_EQ(c->getViewSize(), (CRect{110, 220, 140, 260}));
    EXPECT_EQ(c->getMouseableArea(), (CRect{108, 220, 140, 260}));
    EXPECT_EQ(c->getParentView(), box);
    EXPECT_TRUE(c->isDirty());
    int x = 0, y = 0;
    EXPECT_TRUE(box->getRelativeCtrlPos(c, x, y));
    EXPECT_EQ(xy({x, y}), "10,20");
    // The size stays 300 x 300 and only the origin moves, by -100 and -200, so the child goes from
    // 110,220 to 10,20 while its relative record stays 10,20.
    CRect moved{0, 0, 300, 300};
    box->setViewSize(moved);
    EXPECT_EQ(c->getViewSize(), (CRect{10, 20, 40, 60}));
    EXPECT_EQ(c->getMouseableArea(), (CRect{8, 20, 40, 60}));
    EXPECT_EQ(box->getMouseableArea(), moved);

    auto* kept = new TQControl({5, 6, 15, 16}, nullptr, 3, s.frame);
    // With kKeepPosition the y argument has no effect: the 99 appears nowhere. The record becomes
    // 0,0 although the control lies at 5,6, so for such a child the record does not tell where it
    // is.
    box->addControl(kept, TQViewContainer::kKeepPosition, 99);
    EXPECT_EQ(kept->getViewSize(), (CRect{5, 6, 15, 16}));
    EXPECT_TRUE(box->getRelativeCtrlPos(kept, x, y));
    EXPECT_EQ(xy({x, y}), "0,0");

    // A container inside moves its own children along.
    auto* inner = new TQViewContainer({0, 0, 100, 100}, nullptr, 4, s.frame);
    // The grandchild is placed in inner before inner has its own place. Adding inner at 50,60 must
    // therefore shift it from 5,6 to 55,66, and the move of the outer box by 10 shifts it once
    // more to 65,76.
    auto* grandchild = new TQControl({0, 0, 10, 10}, nullptr, 5, s.frame);
    inner->addControl(grandchild, 5, 6);
    box->addControl(inner, 50, 60);
    EXPECT_EQ(grandchild->getViewSize(), (CRect{55, 66, 65, 76}));
    CRect again{10, 10, 310, 310};
    box->setViewSize(again);
    EXPECT_EQ(grandchild->getViewSize(), (CRect{65, 76, 75, 86}));
    // Half of the box's width of 300 is 150, and half of 41 is cut to 20, so the relative x is
    // 130; with the box's left edge at 10 that gives 140. The y is relative as well: 10 + 7 = 17.
    box->addControlCenterX(new TQControl({0, 0, 41, 10}, nullptr, 6, s.frame), 7);
    EXPECT_EQ(box->getControlByTag(6)->getViewSize(), (CRect{140, 17, 181, 27}));  // 150 - 20
    // This box was never added to the frame, so the test gives up the reference itself. Tests that
    // hand their box to the frame with addView and leave it there make no such call.
    box->forget();
}

TEST(TQViewContainer, AnImagesAnchorFollowsItsPlacement) {
    Scene s;
    auto* box = new TQViewContainer({100, 200, 400, 500}, nullptr, 1, s.frame);
    auto* image = new Anchored({0, 0, 20, 10}, s.frame, true);
    auto* drag = new Anchored({0, 0, 20, 10}, s.frame, false);
    box->addControl(image, 10, 20);
    box->addControl(drag, 30, 40);
    // Placed by the container: the anchor takes the new rectangle.
    EXPECT_EQ(image->base, (CRect{110, 220, 130, 230}));
    EXPECT_EQ(drag->getViewSize(), (CRect{130, 240, 150, 250}));
    // The container moving: the anchor moves by the same offset and keeps its own size.
    image->base = {110, 220, 150, 250};
    // The offset is -100,-200. The anchor was made 40 x 30 just before, larger than the 20 x 10
    // view, so that moving it can be told apart from setting it to the view's rectangle again.
    CRect moved{0, 0, 300, 300};
    box->setViewSize(moved);
    EXPECT_EQ(image->base, (CRect{10, 20, 50, 50}));
    EXPECT_EQ(image->getViewSize(), (CRect{10, 20, 30, 30}));
    // Placing a control anew is different from moving the container: the anchor takes the
    // control's rectangle again, and its own size of 40 x 30 is lost to 20 x 10.
    box->readjustControl(image, 5, 6);
    EXPECT_EQ(image->base, (CRect{5, 6, 25, 16}));

    // Outside a container only the anchor moves (keeping its size); the mouse area takes the
    // rectangle with its old offsets.
    Anchored loose({0, 0, 20, 10}, s.frame, true);
    loose.base = {0, 0, 40, 30};
    // This control has no parent container, which selects the other branch. The anchor goes to 7,8
    // and keeps its 40 x 30, ending at 47,38, while the view rectangle is left where it was.
    loose.setViewAndMouseSizeVCAware({7, 8, 27, 18});
    EXPECT_EQ(loose.base, (CRect{7, 8, 47, 38}));
    EXPECT_EQ(loose.getViewSize(), (CRect{0, 0, 20, 10}));
    EXPECT_EQ(loose.getMouseableArea(), (CRect{7, 8, 27, 18}));
    // Inside one the container places it from the left and top, taken as relative.
    image->setViewAndMouseSizeVCAware({1, 2, 999, 999});
    // The two 999s leave no trace: the right and bottom edges come from the control's own size, 1
    // + 20 and 2 + 10.
    EXPECT_EQ(image->getViewSize(), (CRect{1, 2, 21, 12}));
    int x, y;
    box->getRelativeCtrlPos(image, x, y);
    EXPECT_EQ(xy({x, y}), "1,2");
    box->forget();
}

TEST(TQViewContainer, OperationsByTag) {
    Scene s;
    auto* box = new TQViewContainer({100, 100, 300, 300}, nullptr, 1, s.frame);
    auto* a = new TQControl({0, 0, 20, 10}, nullptr, 7, s.frame);
    auto* b = new TQControl({0, 0, 20, 10}, nullptr, 8, s.frame);
    b->type = kTQControlButton;
    box->addControl(a, 0, 0);
    box->addControl(b, 0, 0);
    EXPECT_EQ(box->getControlByTag(8), b);
    EXPECT_EQ(box->getControlByTag(9), nullptr);
    EXPECT_EQ(box->getControlByType(kTQControlButton), b);
    EXPECT_EQ(box->getControlByType(kTQControlKnob), nullptr);
    EXPECT_EQ(box->getFirstControl(), a);
    EXPECT_EQ(box->getControlPosByTag(8)->control, b);

    // The point is in frame coordinates, and the record is worked out from it: 150 - 100 = 50 and
    // 160 - 100 = 60. If the record were left behind, the next move of the container would rest on
    // an old position.
    box->setControlPositionAbsolut({150, 160}, 7);
    EXPECT_EQ(a->getViewSize(), (CRect{150, 160, 170, 170}));
    EXPECT_EQ(box->getControlPosByTag(7)->x, 50);
    EXPECT_EQ(box->getControlPosByTag(7)->y, 60);
    // The last two arguments are width and height, and -1 keeps the present one. Here the width
    // stays 20 and the height becomes 30, so the bottom is 102 + 30 = 132; the next call keeps
    // that 30 and changes the width to 5.
    box->setPos(7, 1, 2, -1, 30);
    EXPECT_EQ(a->getViewSize(), (CRect{101, 102, 121, 132}));
    box->setPos(7, 3, 4, 5, -1);
    EXPECT_EQ(a->getViewSize(), (CRect{103, 104, 108, 134}));
    a->mouseMarginRight = 4;
    // The point counts as a frame position here too: the view starts at 200 and the record becomes
    // 200 - 100 = 100. The margin set just before shows in the mouse area, whose right edge is 205
    // + 4 = 209.
    box->setNewRelativePosition({200, 210}, 7);
    EXPECT_EQ(a->getViewSize(), (CRect{200, 210, 205, 240}));
    EXPECT_EQ(a->getMouseableArea(), (CRect{200, 210, 209, 240}));
    EXPECT_EQ(box->getControlPosByTag(7)->x, 100);
    box->setNewWidthHeight(7, 11, -1);
    EXPECT_EQ(a->getViewSize(), (CRect{200, 210, 211, 240}));
    box->setNewWidthHeight(7, 11, 12);
    EXPECT_EQ(a->getViewSize(), (CRect{200, 210, 211, 222}));
    box->setPos(99, 0, 0, 1, 1);  // no such tag: nothing
    // A container also reports dirty while one of its children is, so clearing its own flag is not
    // enough; the children have to be cleared as well before it reads clean.
    box->setDirty(false);
    box->setAllDirty(false);
    EXPECT_FALSE(box->isDirty());
    box->setAllDirty(true);
    EXPECT_TRUE(b->isDirty());
    EXPECT_TRUE(box->isDirty());
    box->setAllVisible(false);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    // Removing does not release the control: the test still reads it on the next lines and then
    // has to forget it. The control b stays in the box and needs no call of its own.
    box->removeControl(a);
    EXPECT_EQ(box->getControlByTag(7), nullptr);
    EXPECT_EQ(a->getParentView(), nullptr);  // it does not point at the container any more
    a->forget();
    box->forget();
}

TEST(TQViewContainer, PressesGoTopmostFirstAndAreKeptPerTouch) {
    BoxScene s;
    CPoint p{50, 50};
    // Both probes lie under the point. The box asks b first because it was added last, and once b
    // takes the press a hears nothing of it.
    EXPECT_EQ(s.box->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.box->getTouchChild(0), s.b);
    EXPECT_EQ(s.take(), (Log{"b down 50,50 #0"}));
    // The second touch: b is busy and not multi-touch, so a gets it.
    EXPECT_EQ(s.box->onMouseDown(p, kMouseLeft, 1), kMouseHandled);
    EXPECT_EQ(s.box->getTouchChild(1), s.a);
    EXPECT_EQ(s.take(), (Log{"a down 50,50 #1"}));
    CPoint q{85, 85};  // b alone
    s.box->onMouseCancelled(1);
    // Touch 0 still holds b, so a left press passes it over. The box then asks a, although 85,85
    // lies outside a's rectangle; a declines, and slot 1 stays empty.
    EXPECT_EQ(s.box->onMouseDown(q, kMouseLeft, 1), kMouseNotHandled);
    EXPECT_EQ(s.take(), (Log{"a cancelled #1", "a down 85,85 #1"}));
    EXPECT_EQ(s.box->onMouseDown(q, kMouseRight, 1), kMouseHandled);  // the right button reaches it
    EXPECT_EQ(s.box->getTouchChild(1), s.b);
    EXPECT_TRUE(s.box->hasActiveMousing());
    s.take();
    // Moves and releases go to the touch's child.
    EXPECT_EQ(s.box->onMouseMoved(q, kMouseLeft, 1), kMouseHandled);
    // The child's answer is passed on unchanged, but it does not decide about the slot: the slot
    // is emptied even when the child says that it did not handle the release.
    s.b->upAnswer = kMouseNotHandled;
    EXPECT_EQ(s.box->onMouseUp(q, kMouseLeft, 1), kMouseNotHandled);
    EXPECT_EQ(s.box->getTouchChild(1), nullptr);
    EXPECT_EQ(s.box->onMouseUp(q, kMouseLeft, 1), kMouseHandled);  // nobody holds it
    EXPECT_EQ(s.take(), (Log{"b moved 85,85 #1", "b up 85,85 #1"}));
    // Without a held child every child under the point hears the move.
    s.box->sendMouseUpToActiveMousingControls();
    // Slot 0 has held b since the first press of this test. It has to be empty here, or the next
    // move would go to b alone instead of to both probes.
    EXPECT_FALSE(s.box->hasActiveMousing());
    EXPECT_EQ(s.box->onMouseMoved(p, 0, 0), kMouseHandledNoTracking);
    EXPECT_EQ(s.take(), (Log{"b moved 50,50 #0", "a moved 50,50 #0"}));  // no release was sent
    // A child answering 3 ends the search at once and holds nothing.
    s.b->downAnswer = kMouseHandledNoTracking;
    EXPECT_EQ(s.box->onMouseDown(p, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(s.box->getTouchChild(0), nullptr);
    // With no answer set, the probe goes back to its usual behaviour and takes presses again,
    // which the following steps rely on.
    s.b->downAnswer.reset();
    s.take();
    // The next release can be swallowed.
    s.box->onMouseDown(p, kMouseLeft, 0);
    // The flag works once and clears itself. The swallowed release also leaves slot 0 filled, so b
    // is still held afterwards; that is why the move on the hidden container below finds a child
    // to cancel.
    s.box->ignoreNextMouseUp = true;
    EXPECT_EQ(s.box->onMouseUp(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_FALSE(s.box->ignoreNextMouseUp);
    EXPECT_EQ(s.take(), (Log{"b down 50,50 #0"}));
    // A hidden container cancels the touch on the next move.
    s.box->setVisible(false);
    EXPECT_EQ(s.box->onMouseMoved(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(s.box->getTouchChild(0), nullptr);
    EXPECT_EQ(s.box->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(s.take(), (Log{"b cancelled #0"}));
}

TEST(TQViewContainer, TouchIndexesBeyondTheTwoSlotsAreRefused) {
    BoxScene s;
    CPoint p{50, 50};
    // Valid slots are 0 and 1. The value 2 is the first one past them, and ~0u is the largest
    // unsigned value, which would turn into -1 and pass an upper-limit check if it were compared
    // as a signed number.
    for (unsigned touch : {2u, 7u, ~0u}) {
        EXPECT_EQ(s.box->onMouseDown(p, kMouseLeft, touch), kMouseNotHandled);
        EXPECT_EQ(s.box->onMouseUp(p, kMouseLeft, touch), kMouseNotHandled);
        EXPECT_EQ(s.box->onMouseMoved(p, kMouseLeft, touch), kMouseNotHandled);
        s.box->onMouseCancelled(touch);
        EXPECT_EQ(s.box->getTouchChild(touch), nullptr);
    }
    EXPECT_EQ(s.take(), Log{});
    EXPECT_FALSE(s.frame->isOutside(2));
    // There is no expectation on this call: it is enough that it returns without reaching past the
    // frame's two flags.
    s.frame->onMouseDown(p, kMouseLeft, 5);  // the frame's flags have two slots as well
}

// The box covers 0..200, so 150,150 is inside it but on no child, and 250,250 is outside. In this
// table a click that closes is answered with kMouseHandledNoTracking, and one that does not is
// left unhandled.
TEST(TQViewContainer, CloseModesDecideWhichClickClosesTheOpenContainer) {
    struct Case {
        int mode;
        CPoint where;
        MouseResult answer;
        bool closes;
    } cases[] = {
        {2, {150, 150}, kMouseNotHandled, false},       {2, {250, 250}, kMouseHandledNoTracking, true},
        {3, {150, 150}, kMouseHandledNoTracking, true}, {3, {250, 250}, kMouseNotHandled, false},
        {4, {150, 150}, kMouseHandledNoTracking, true}, {4, {250, 250}, kMouseHandledNoTracking, true},
        {5, {150, 150}, kMouseHandledNoTracking, true}, {10, {150, 150}, kMouseNotHandled, false},
        {10, {250, 250}, kMouseNotHandled, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        BoxScene s;
        // The starting value is neither of the two that the container writes, so the 1 after
        // opening must come from showModal. Closing writes 0 into the same cell.
        float cell = -1;
        s.box->modalCell = &cell;
        s.box->showModal(TQModalMode(k.mode));
        EXPECT_EQ(cell, 1.0f);
        EXPECT_EQ(s.down(k.where), k.answer) << xy(k.where);
        EXPECT_EQ(s.frame->getModalControl() == nullptr, k.closes);
        EXPECT_EQ(s.box->isVisible(), !k.closes);
        EXPECT_EQ(cell, k.closes ? 0.0f : 1.0f);
    }
    // Mode 5 closes on the release of a press a child took.
    BoxScene s;
    s.box->showModal(TQModalMode(5));
    // The point lies on a, which takes the press, so the box stays open; the same mode closes at
    // once when the press hits no child. On release a gets its up first, and only then does the
    // box let go of the focus.
    s.down({20, 20});
    EXPECT_EQ(s.frame->getModalControl(), s.box);
    s.up({20, 20});
    EXPECT_EQ(s.frame->getModalControl(), nullptr);
    EXPECT_EQ(only(s.take(), {"a", "box"}), (Log{"a down 20,20 #0", "a up 20,20 #0", "box looseFocus"}));
}

TEST(TQViewContainer, KeysGoBottomFirstAndTheWheelTopmostFirst) {
    BoxScene s;
    VstKeyCode key{};
    // The answer -1 means that no child wanted the key, so each one was asked. With any other
    // answer, such as the 4 set for a below, the search ends there and b is not asked.
    EXPECT_EQ(s.box->onKeyDown(key), -1);
    EXPECT_EQ(s.take(), (Log{"a key down", "b key down"}));
    s.a->keyAnswer = 4;
    EXPECT_EQ(s.box->onKeyUp(key), 4);
    EXPECT_EQ(s.take(), (Log{"a key up"}));
    // With no children the answer has to be -1 as well, and the container needs no frame for it.
    TQViewContainer empty({0, 0, 1, 1}, nullptr, 0, nullptr);
    EXPECT_EQ(empty.onKeyDown(key), -1);

    // A child that refuses the wheel does not stop it: the box goes on to the next child under the
    // point. Unlike a press, the wheel is not offered to children that lie elsewhere, as the call
    // at 20,20 shows.
    s.b->wheelAnswer = false;
    EXPECT_TRUE(s.box->onWheel({50, 50}, 2.0f, 0));
    EXPECT_EQ(s.take(), (Log{"b wheel 50,50 2", "a wheel 50,50 2"}));
    EXPECT_TRUE(s.box->onWheel({20, 20}, 1.0f, 0));
    EXPECT_EQ(s.take(), (Log{"a wheel 20,20 1"}));
    EXPECT_FALSE(s.box->onWheel({150, 150}, 1.0f, 0));
    s.box->setVisible(false);
    EXPECT_FALSE(s.box->onWheel({50, 50}, 1.0f, 0));
    EXPECT_EQ(s.take(), Log{});
}

TEST(TQViewContainer, DragAndDropFollowTheChildUnderThePoint) {
    Scene s;
    auto* box = new Panel("box", {0, 0, 200, 200}, s.frame, s.log);
    auto* a = new Probe("a", {0, 0, 40, 40}, s.frame, s.log);
    auto* b = new Probe("b", {0, 0, 40, 40}, s.frame, s.log);
    box->addControl(a, 10, 10);
    box->addControl(b, 60, 60);
    s.frame->addView(box);
    // The box remembers the child under the drag and compares it at each move. A move within a is
    // passed on as a move; one that crosses to b gives a leave and an enter but no move; one over
    // empty space gives only the leave.
    box->onDragEnter(nullptr, {20, 20});
    box->onDragMove(nullptr, {21, 21});
    box->onDragMove(nullptr, {70, 70});
    box->onDragMove(nullptr, {150, 150});
    box->onDragMove(nullptr, {20, 20});
    EXPECT_EQ(s.take(),
              (Log{"a drag enter", "a drag move", "a drag leave", "b drag enter", "b drag leave", "a drag enter"}));
    // The last move left a as the drag child, so a second enter has to send a its leave before b
    // is entered. Without it a would go on showing a drag that has moved elsewhere.
    box->onDragEnter(nullptr, {70, 70});
    EXPECT_EQ(s.take(), (Log{"a drag leave", "b drag enter"}));
    // The drop empties the drag slot, so the second drop at the same point finds nobody, is
    // refused and leaves no entry in the log.
    EXPECT_TRUE(box->onDrop(nullptr, {70, 70}));
    EXPECT_EQ(box->getDragChild(), nullptr);
    EXPECT_FALSE(box->onDrop(nullptr, {70, 70}));
    box->onDragEnter(nullptr, {20, 20});
    box->onDragLeave(nullptr, {20, 20});
    EXPECT_EQ(box->getDragChild(), nullptr);
    EXPECT_EQ(s.take(), (Log{"b drop", "a drag enter", "a drag leave"}));
}

TEST(TQViewContainer, OptimiseSizeFitsTheVisibleChildrenWhoStayWhereTheyAre) {
    Scene s;
    auto* box = new TQViewContainer({100, 100, 300, 300}, nullptr, 1, s.frame);
    auto* a = new TQControl({0, 0, 20, 20}, nullptr, 1, s.frame);
    auto* b = new TQControl({0, 0, 10, 10}, nullptr, 2, s.frame);
    auto* hidden = new TQControl({0, 0, 300, 300}, nullptr, 3, s.frame);
    box->addControl(a, 10, 10);
    box->addControl(b, 50, 60);
    box->addControl(hidden, 0, 0);
    hidden->setVisible(false);
    // The new rectangle spans a (110..130) and b (150..160 across, 160..170 down). The left edge
    // moves in by 10, so b's record has to drop from 50 to 40 for b to stay at 150.
    box->optimiseSize();
    EXPECT_EQ(box->getViewSize(), (CRect{110, 110, 160, 170}));
    EXPECT_EQ(a->getViewSize(), (CRect{110, 110, 130, 130}));
    EXPECT_EQ(b->getViewSize(), (CRect{150, 160, 160, 170}));
    EXPECT_EQ(box->getControlPosByTag(2)->x, 40);
    a->setVisible(false);
    b->setVisible(false);
    // With no visible child the box shrinks to an empty rectangle at the origin, and the hidden
    // children still do not move.
    box->optimiseSize();
    EXPECT_EQ(box->getViewSize(), (CRect{0, 0, 0, 0}));
    EXPECT_EQ(b->getViewSize(), (CRect{150, 160, 160, 170}));
    box->forget();
}

TEST(TQViewContainer, HitsNeedAChildUnderThePoint) {
    BoxScene s;
    // The check knows the container's own type string and does not answer for the names of its
    // base classes.
    EXPECT_TRUE(s.box->isTypeOf("TQVC"));
    EXPECT_FALSE(s.box->isTypeOf("CView"));
    EXPECT_FALSE(s.box->isTypeOf("CControl"));
    EXPECT_TRUE(s.box->hitTest({20, 20}));
    EXPECT_FALSE(s.box->hitTest({150, 150}));
    EXPECT_EQ(s.box->getViewAt({50, 50}), s.b);
    EXPECT_EQ(s.box->getViewAt({150, 150}), nullptr);
    EXPECT_EQ(s.box->getCurrentView(), nullptr);  // the headless frame cannot tell the mouse location
    // With the flag off, the whole rectangle of the box counts as hit, even where no child lies;
    // points outside it still miss.
    s.box->hitTestChildren = false;
    EXPECT_TRUE(s.box->hitTest({150, 150}));
    EXPECT_FALSE(s.box->hitTest({201, 150}));
}

TEST(TQViewContainer, UpdatePollsTheChildrenAndTracksTheChildUnderTheMouse) {
    // The host supplies the pointer position that hover tracking reads. It is declared before the
    // scene so that it is destroyed after it.
    platform::view::HostView host(400, 300);
    Scene s;
    ASSERT_TRUE(s.editor->open(&host, nullptr));
    TQFrame* frame = s.editor->tqFrame;
    auto* box = new Panel("box", {0, 0, 200, 200}, frame, s.log);
    auto* a = new Probe("a", {0, 0, 40, 40}, frame, s.log);
    auto* b = new Probe("b", {0, 0, 40, 40}, frame, s.log);
    box->addControl(a, 10, 10);
    box->addControl(b, 60, 60);
    frame->addView(box);
    int callbacks = 0;
    box->updateData = &callbacks;
    box->updateCallback = [](TQViewContainer*, void* data) { ++*static_cast<int*>(data); };
    // One pass sets the pointer, runs a single idle round and returns only the probes' entries,
    // dropping those of the box. Taking the log also empties it, so each expectation covers one
    // round.
    auto pass = [&](CPoint where, unsigned buttons = 0) {
        host.setPointerState({double(where.x), double(where.y)}, buttons, 0);
        frame->idle();
        return only(s.take(), {"a ", "b "});
    };
    EXPECT_EQ(pass({20, 20}), (Log{"a update", "b update", "a entered"}));
    EXPECT_EQ(box->getHoverChild(), a);
    EXPECT_EQ(pass({21, 21}), (Log{"a update", "b update"}));
    EXPECT_EQ(pass({70, 70}), (Log{"a update", "b update", "a exited", "b entered"}));
    // The pointer has left b, but b gets no exit while the button is held; the exit comes in the
    // next pass, when the button is up.
    EXPECT_EQ(pass({150, 150}, 1), (Log{"a update", "b update"}));  // a button is down: no tracking
    EXPECT_EQ(pass({150, 150}), (Log{"a update", "b update", "b exited"}));
    EXPECT_EQ(box->getHoverChild(), nullptr);
    // Five passes ran but only four calls came: the callback is skipped together with the tracking
    // while a button is down. Turning hoverTracking off skips it as well, so the count stays at 4
    // below.
    EXPECT_EQ(callbacks, 4);
    frame->hoverTracking = false;
    EXPECT_EQ(pass({20, 20}), (Log{"a update", "b update"}));
    EXPECT_EQ(callbacks, 4);
    box->setVisible(false);  // nothing at all while hidden
    EXPECT_EQ(pass({20, 20}), Log{});
    frame->hoverTracking = true;
    box->setVisible(true);
    pass({20, 20});
    EXPECT_EQ(box->getCurrentView(), a);
    s.editor->close();
}

TEST(TQViewContainer, ChildrenThatLeaveAreForgottenByTheSlots) {
    BoxScene s;
    CPoint p{50, 50};
    s.box->onMouseDown(p, kMouseLeft, 0);
    // The slot is filled by hand because this scene has no open editor to supply a pointer
    // position. With the press and the drag, b now sits in all three slots, and each must drop it
    // before the test releases it.
    s.box->hoverChild = s.b;
    s.box->onDragEnter(nullptr, p);
    s.box->removeControl(s.b);
    EXPECT_EQ(s.box->getTouchChild(0), nullptr);
    EXPECT_EQ(s.box->getHoverChild(), nullptr);
    EXPECT_EQ(s.box->getDragChild(), nullptr);
    s.b->forget();
    s.take();
    // Released children are not reached afterwards either.
    s.box->hoverChild = s.a;
    // This releases a, which logs that it is gone. The update and the release that follow would
    // call into a destroyed control if the hover slot still named it.
    s.box->removeAll();
    s.box->update(nullptr);
    s.box->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(only(s.take(), {"a ", "b "}), (Log{"a gone"}));
}

TEST(TQViewContainer, DrawingFollowsTheStyleBits) {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    auto* box = new Panel("box", {100, 100, 200, 150}, s.frame, s.log);
    auto* a = new Probe("a", {0, 0, 10, 10}, s.frame, s.log);
    box->addControl(a, 5, 5);
    auto fills = [&] {
        Log out = only(recording.calls(), {"fillRect", "drawImage"});
        recording.clear();
        return out;
    };
    box->draw(&context);  // style 1: no background
    EXPECT_EQ(fills(), Log{});
    EXPECT_EQ(s.take(), (Log{"a draw"}));
    box->style = kTQStyleFillColor;
    box->draw(&context);
    // The box is 100 x 50 at 100,100. The context's fill starts one pixel lower and is one pixel
    // smaller each way, hence 101, 99 and 49.
    EXPECT_EQ(fills(), (Log{"fillRect 100 101 99 49"}));
    box->style = kTQStyleFillColor | kTQStyleShadow;
    box->draw(&context);
    EXPECT_EQ(fills().size(), 1u + 5 * 50 + 5 * 99);  // the fill and the shadow's pixels
    // A bitmap comes first, when there is one.
    auto image = std::make_shared<platform::graphics::Image>();
    image->width = 100, image->height = 50;
    image->pixels.assign(100 * 50 * 4, 0xff);
    auto* bitmap = new CBitmap(image);
    box->setBackground(bitmap);
    // The box keeps its own reference to the bitmap, so the test can give up its one here and the
    // box can still draw with it.
    bitmap->forget();
    box->style = kTQStyleBitmap | kTQStyleFillColor;
    // Both style bits are set, yet only the image is drawn: when there is a bitmap it replaces the
    // colour fill.
    box->draw(&context);
    EXPECT_EQ(fills(), (Log{"drawImage 100 50 100 100 100 50"}));
    box->drawRect(&context, {150, 120, 160, 130});
    EXPECT_EQ(fills(), (Log{"drawImage 100 50 100 100 100 50"}));  // clipped to the part under the update
    box->style = kTQStyleFillColor;
    a->setDirty(false);
    s.take();
    box->drawRect(&context, {150, 120, 160, 130});
    // Widening gives 149,119 to 161,131, which is 12 x 12. The fill rule then takes one row off
    // the top and one pixel off each size: 149,120 with 11 x 11.
    EXPECT_EQ(fills(), (Log{"fillRect 149 120 11 11"}));  // widened by one pixel
    EXPECT_EQ(s.take(), Log{});                           // a neither meets the update nor is dirty
    // The probe covers 105..115 on both axes and does not meet the update. Being dirty is enough
    // to have it drawn, and it is given the update rectangle, not its own.
    a->setDirty(true);
    box->drawRect(&context, {150, 120, 160, 130});
    fills();
    EXPECT_EQ(s.take(), (Log{"a drawRect 150 120 160 130"}));
    box->drawRect(&context, {0, 0, 10, 10});  // outside the container: nothing
    box->setVisible(false);
    box->draw(&context);
    EXPECT_EQ(fills(), Log{});
    EXPECT_EQ(s.take(), Log{});
    box->forget();
}

TEST(TQViewContainer, AChildReachingLeftWidensTheClipUntilTheContainerHasDrawn) {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    Log clips;
    // The probe notes the clip that is in force at the moment it is drawn, which cannot be read
    // from outside once the container has finished.
    struct ClipProbe : TQControl {
        ClipProbe(TQFrame* f, Log& clips) : TQControl({0, 0, 5, 5}, nullptr, 0, f), clips(clips) {}
        void draw(CDrawContext* c) override {
            CRect r;
            clips.push_back(text(c->getClipRect(r)));
        }
        Log& clips;
    };
    auto* box = new TQViewContainer({100, 0, 200, 100}, nullptr, 0, s.frame);
    box->addControl(new ClipProbe(s.frame, clips), 0, 0);
    box->addControl(new ClipProbe(s.frame, clips), -10, 0);
    box->addControl(new ClipProbe(s.frame, clips), 3, 0);
    box->addControl(new ClipProbe(s.frame, clips), -5, 0);
    context.setClipRect({50, 0, 300, 300});
    box->draw(&context);
    // The widening adds up: the child at -10 moves the clip's left edge from 50 to 40, the child
    // at 3 leaves it there, and the one at -5 moves it on to 35. The result depends on the order
    // of the children.
    EXPECT_EQ(clips, (Log{"50 0 300 300", "40 0 300 300", "40 0 300 300", "35 0 300 300"}));
    CRect after;
    EXPECT_EQ(text(context.getClipRect(after)), "50 0 300 300");  // the caller's clip is back
    box->forget();
}

TEST(TQViewContainer, OffscreenDrawingIsCopiedOutAtTheSamePlace) {
    Scene s;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    auto* box = new TQViewContainer({100, 50, 200, 150}, nullptr, 0, s.frame);
    box->style = kTQStyleFillColor;
    box->enableOffscreen();
    ASSERT_NE(box->offscreen, nullptr);
    // The buffer is 400 wide although the box is only 100, so the box can draw into it at the
    // coordinates it uses on screen. The copy then needs no offset, only a clip to the box's
    // rectangle.
    EXPECT_EQ(box->offscreen->getWidth(), 400);
    box->draw(&context);
    // Nothing drawn into the caller's context but the copy of the view rectangle.
    EXPECT_EQ(only(recording.calls(), {"fillRect", "drawImage"}), (Log{"drawImage 400 300 0 0 400 300"}));
    EXPECT_EQ(only(recording.calls(), {"clipToRect 100 50"}), (Log{"clipToRect 100 50 100 100"}));
    box->forget();
}

TEST(TQViewContainer, InvalidationCollectsTheDirtyChildren) {
    BoxScene s;
    Probe* c = s.child("c", {100, 100, 120, 130});
    auto* inner = new Panel("inner", {0, 0, 50, 50}, s.frame, s.log);
    s.box->addControl(inner, 150, 150);
    for (Probe* p : {s.a, s.b, c})
        p->logInvalidation = true;
    s.box->logInvalidation = inner->logInvalidation = true;
    // The box's own flag must be clear here, or invalid() would take the other path and report the
    // whole rectangle for every child.
    s.box->setDirty(false);
    s.b->setDirty(false);
    s.take();
    // a, c and the inner container dirty, b clean.
    for (TQControl* dirty : std::initializer_list<TQControl*>{s.a, c, inner})
        dirty->setDirty(true);
    s.box->invalid();
    // The rectangle grows along the way: c reports the union of a and itself, 10,10 to 120,130,
    // and the box ends with the same one. The inner container reports its own rectangle and is
    // left out of the union.
    EXPECT_EQ(s.take(), (Log{"a invalid 10 10 60 60", "c invalid 10 10 120 130", "inner invalid 150 150 200 200",
                             "box invalid 10 10 120 130"}));
    EXPECT_FALSE(s.box->isDirty());
    // A dirty container invalidates itself and every child over its whole rectangle.
    s.box->setDirty(true);
    s.box->invalid();
    EXPECT_EQ(s.take(), (Log{"box invalid 0 0 200 200", "a invalid 0 0 200 200", "b invalid 0 0 200 200",
                             "c invalid 0 0 200 200", "inner invalid 0 0 200 200"}));
    EXPECT_FALSE(s.box->isDirty());
    s.a->setDirty(true);
    EXPECT_TRUE(s.box->isDirty());
    s.box->setVisible(false);
    s.box->invalid();
    EXPECT_EQ(s.take(), Log{});
}

TEST(TQViewContainer, ModalOpeningPlacesPreparesAndClosingLetsGo) {
    BoxScene s;
    s.editor->extraHeight = 20;
    struct Prepared {
        TQViewContainer* box = nullptr;
        long id = 0;
    } prepared;
    // The callback notes the ID as it finds it, so the 42 checked below shows that showModal
    // stores the ID before it calls the preparation.
    s.box->prepareData = &prepared;
    s.box->prepareCallback = [](TQViewContainer* box, void* data) {
        auto* p = static_cast<Prepared*>(data);
        p->box = box;
        p->id = box->getAdditionalID();
    };
    // The false takes the box out of the frame without releasing it, since showModal has to add
    // the same box again.
    s.frame->removeView(s.box, false);
    CRect small{0, 0, 100, 50};
    s.box->setViewSize(small);
    CPoint where{350, 280};
    // This setting wins over the mode passed to showModal: 7 is asked for, but closeMode ends up
    // as 3.
    s.box->fixedModalMode = 3;
    s.box->showModal(TQModalMode(7), &where, 42);
    // The frame is 400 x 300, and the extra height makes the lower limit 320. For a box of 100 x
    // 50 the furthest corner is 400 - 100 = 300 and 320 - 50 = 270, and the caller's point is
    // changed to it.
    EXPECT_EQ(xy(where), "300,270");  // pulled back inside the frame (and the editor's extra height)
    EXPECT_EQ(s.box->getViewSize(), (CRect{300, 270, 400, 320}));
    EXPECT_EQ(s.a->getViewSize(), (CRect{310, 280, 360, 330}));
    EXPECT_EQ(s.box->closeMode, 3);
    EXPECT_EQ(prepared.box, s.box);
    EXPECT_EQ(prepared.id, 42);
    EXPECT_EQ(s.frame->getModalControl(), s.box);
    EXPECT_TRUE(s.frame->isChild(s.box));
    CPoint p{310, 280};
    // The press and the drag fill two slots so that closing has something to clear. The redraw
    // flag is reset for the same reason: it must be seen to be set by the closing.
    s.box->onMouseDown(p, kMouseLeft, 0);
    s.box->onDragEnter(nullptr, p);
    s.frame->redrawAll = false;
    s.box->looseFocus();
    EXPECT_FALSE(s.frame->isChild(s.box));
    EXPECT_FALSE(s.box->isVisible());
    EXPECT_TRUE(s.frame->redrawAll);
    EXPECT_FALSE(s.box->hasActiveMousing());
    EXPECT_EQ(s.box->getDragChild(), nullptr);
    EXPECT_EQ(s.box->getNbReference(), 1);  // closed, not released
}

TEST(TQViewContainer, ValuesAreSentWithASecondValue) {
    Scene s;
    vstguitest::Recorder listener;
    TQViewContainer box({0, 0, 10, 10}, &listener, 3, s.frame);
    // Both values are stored, but the listener is called only once and is given the first; a
    // listener that wants the second has to read it from the container.
    box.setValueAndSend(0.25f, 0.5f);
    EXPECT_EQ(box.getValue(), 0.25f);
    EXPECT_EQ(box.secondValue, 0.5f);
    EXPECT_EQ(listener.log, (Log{"valueChanged 0.250000"}));
    box.setAdditionalID(9);
    EXPECT_EQ(box.getAdditionalID(), 9);
    EXPECT_EQ(box.getAdditionalIDOffset(), -1);
}
