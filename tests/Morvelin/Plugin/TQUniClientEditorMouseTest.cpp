// The editor's mouse areas as the window builds them: their places and settings, unclamped drags,
// the double click, undo steps, wheel turns left to the views beneath, hover tracking through the
// refresh, and the About panel's area that follows its own visibility bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/view/HostView.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "TQOrbiterRig.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "gui/TQFrame.h"
#include "gui/TQMouseArea.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

using editortest::useProductBundle;

// The open window and its mouse areas by tag.
struct OpenEditor : editortest::OpenEditor {
    // Returns null when no control of that class carries the tag, so the tests that walk the tags
    // assert the result before using it.
    TQMouseArea* area(int tag) const { return editortest::findControl<TQMouseArea>(ed, tag); }
};

// Logs "x y L R D" at every notification of the area it listens to.
struct FieldLog : VSTGUI::CControlListener {
    // Reads the area's fields during the call itself. This catches values that last no longer than
    // the notification, such as the double-click flag. The cast is unchecked, so this listener may
    // be set on mouse areas alone.
    void valueChanged(VSTGUI::CControl* c) override {
        const auto* a = static_cast<TQMouseArea*>(c);
        char line[96];
        std::snprintf(line, sizeof line, "%g %g L%g R%g D%g", double(a->x), double(a->y), double(a->leftButton),
                      double(a->rightButton), double(a->doubleClick));
        log.push_back(line);
    }
    // Hands over the lines gathered so far and leaves the log empty, so each expectation sees just
    // what happened since the previous take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// r moved by the top-left corner of a container.
CRect within(CRect r, const CRect& box) {
    // Adds the container's corner once and looks at no parent, so the box must already be in frame
    // coordinates. The size of r is unchanged.
    r.left += box.left;
    r.right += box.left;
    r.top += box.top;
    r.bottom += box.top;
    return r;
}

}  // namespace

TEST(EditorMouseAreas, SixtyAreasWithTheirPlacesAndSettings) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    const std::set<int> hover = {466, 515, 518};
    // These four are the same tags that take no undo step in the right-press test below; a change
    // to one list needs the same change there.
    const std::set<int> noUndo = {464, 482, 483, 523};
    int found = 0;
    for (int tag = 464; tag <= 523; ++tag) {
        TQMouseArea* a = w.area(tag);
        ASSERT_NE(a, nullptr) << tag;
        ++found;
        // The array is indexed by tag minus 464, so tag 464 is entry 0 and tag 523 is entry 59.
        EXPECT_EQ(ed.mouseAreas[tag - 464], a) << tag;
        EXPECT_FALSE(a->wheelEnabled) << tag;
        EXPECT_FALSE(a->clamp) << tag;
        EXPECT_EQ(a->trackHover, hover.count(tag) == 1) << tag;
        EXPECT_FALSE(a->undoOnLeftOnly) << tag;
        EXPECT_EQ(a->undoMode, noUndo.count(tag) ? 0u : 1u) << tag;
        // Compares where the area looks, not what it finds there: each area reads the editor's own
        // mask. That is why later tests can switch areas by writing visibleKeyMask[0] without
        // touching the area.
        EXPECT_EQ(a->visibilityMask, ed.visibleKeyMask) << tag;
        EXPECT_EQ(a->visibilityBit, tag == 523 ? 1 : 0) << tag;
        EXPECT_EQ(a->getListener(), &ed) << tag;
    }
    EXPECT_EQ(found, 60);

    // Rectangles are given in their container; the window places them in frame coordinates.
    // clang-format off
    struct Place {
        int tag;
        CRect rect;
        int container;
    } places[] = {
        {464, {0, 194, 2002, 302}, 2},      {465, {226, 6, 1776, 1052}, 8},   {470, {278, 410, 348, 470}, 50},
        {481, {1654, 410, 1724, 470}, 50},  {484, {278, 470, 348, 668}, 65}, {495, {1654, 470, 1724, 668}, 65},
        {496, {268, 668, 358, 728}, 78},    {507, {1644, 668, 1734, 728}, 78}, {518, {342, 1068, 1816, 1168}, 89},
        {523, {0, 0, 1970, 626}, 109},
    };
    // clang-format on
    for (const Place& p : places) {
        TQViewContainer* box = ed.container(p.container);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(w.area(p.tag)->getViewSize(), within(p.rect, box->getViewSize())) << p.tag;
    }
}

// Positions are fractions of the area, with 0 0 at the top left and 1 1 at the bottom right. A
// press has to fall within them, edges included, while a drag that began inside may report less
// than 0 or more than 1.
TEST(EditorMouseAreas, PressesStayInsideWhileDragsAreReportedUnclamped) {
    OpenEditor w;
    TQMouseArea* a = w.area(468);  // a click blocker: no engine effect
    FieldLog log;
    // Takes the editor's place as listener, so from here the notifications end in the log.
    a->setListener(&log);
    const CRect r = a->getViewSize();
    const double width = r.right - r.left, height = r.bottom - r.top;
    CPoint p(r.right, r.bottom);
    EXPECT_EQ(a->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled) << "the edges are inside";
    // Half a width left of the area and half a height above it, which must read as -0.5 -0.5.
    CPoint left(r.left - width / 2, r.top - height / 2);
    a->onMouseMoved(left, VSTGUI::kMouseLeft, 0);
    // A full width past the right edge gives x = 1 + 1 = 2, and half a height below gives y = 1 +
    // 0.5 = 1.5.
    CPoint right(r.right + width, r.bottom + height / 2);
    a->onMouseMoved(right, VSTGUI::kMouseLeft, 0);
    a->onMouseUp(right, 0, 0);
    // One line each for the press, the two drags and the release. The release keeps the last
    // position and clears the left button.
    EXPECT_EQ(log.take(), (Log{"1 1 L1 R0 D0", "-0.5 -0.5 L1 R0 D0", "2 1.5 L1 R0 D0", "2 1.5 L0 R0 D0"}));
    // The control's own value follows x, here 2, and not y, which is 1.5.
    EXPECT_EQ(a->getValue(), 2.0f);

    // One unit too far right but level with the top edge, so x alone is what refuses the press.
    CPoint outside(r.right + 1, r.top);
    EXPECT_EQ(a->onMouseDown(outside, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
    EXPECT_TRUE(log.take().empty());
}

TEST(EditorMouseAreas, ADoubleClickNotifiesOnceWithoutTheLeftButton) {
    OpenEditor w;
    TQMouseArea* a = w.area(517);
    FieldLog log;
    a->setListener(&log);
    const CRect r = a->getViewSize();
    CPoint p(r.left, r.top);
    // Both button bits are passed, yet the log shows L0 and D1: the double click takes the place
    // of a left press. The returned code also tells the frame not to send the moves that would
    // follow.
    EXPECT_EQ(a->onMouseDown(p, VSTGUI::kMouseLeft | VSTGUI::kMouseDoubleClick, 0), VSTGUI::kMouseHandledNoTracking);
    EXPECT_EQ(log.take(), (Log{"0 0 L0 R0 D1"}));
    // The flag is back to 0 once the call returns, so a listener has to read it inside its
    // notification.
    EXPECT_EQ(a->doubleClick, 0.0f);
    CPoint q(r.right, r.top);
    a->onMouseMoved(q, VSTGUI::kMouseLeft, 0);
    EXPECT_TRUE(log.take().empty()) << "no drag follows a double click";
}

TEST(EditorMouseAreas, RightPressesTakeAnUndoStepExceptOnFourAreas) {
    OpenEditor w;
    w.ed->visibleKeyMask[0] |= 2u;  // the About panel's area takes presses only while bit 1 is set
    TQUndoManager* undo = w.engine->getSysInfo()->undoManager;
    ASSERT_NE(undo, nullptr);
    FieldLog log;
    for (int tag = 464; tag <= 523; ++tag) {
        TQMouseArea* a = w.area(tag);
        a->setListener(&log);
        // Counted anew for each area, because the expectation is about the step this one press
        // adds.
        const std::size_t before = undo->getCount();
        // The log has replaced the editor as listener by now, so a step counted below comes from
        // the area itself and not from the editor's handling of the notification.
        CPoint p = centre(a->getViewSize());
        EXPECT_EQ(a->onMouseDown(p, VSTGUI::kMouseRight, 0), VSTGUI::kMouseHandled) << tag;
        a->onMouseUp(p, 0, 0);
        const bool none = tag == 464 || tag == 482 || tag == 483 || tag == 523;
        EXPECT_EQ(undo->getCount(), before + (none ? 0 : 1)) << tag;
        // Takes back what this area added, so steps do not pile up over the sixty areas.
        while (undo->getCount() > before)
            undo->deleteLastUndoPoint();
    }
    // Sixty areas with two notifications each, one for the press and one for the release.
    EXPECT_EQ(log.take().size(), 120u);
}

// Every clear area of the three random-assign lists (twelve slots each) hands its right button
// to its own slot's flag and to no other, from the first slot to the last.
TEST(EditorMouseAreas, EachClearAreaFlagsItsOwnListSlot) {
    OpenEditor w;
    auto& flags = w.engine->matrix.clearFlags;
    // The lists cover tags 470 to 481, 484 to 495 and 496 to 507. Tags 482 and 483 lie between the
    // first two, so a tag cannot be worked out as 470 + 12 * list + slot.
    const int firstTags[3] = {470, 484, 496};
    for (int list = 0; list < 3; ++list) {
        for (int slot = 0; slot < 12; ++slot) {
            const int tag = firstTags[list] + slot;
            TQMouseArea* a = w.area(tag);
            ASSERT_NE(a, nullptr) << tag;
            // Cleared before each press, so a flag left from the previous area can neither hide a
            // missing one nor look like a wrong one.
            for (auto& row : flags)
                for (float& f : row)
                    f = 0.0f;
            // The editor stays the listener here, since the press has to travel through it to the
            // matrix. The flags are read while the button is still down.
            CPoint p = centre(a->getViewSize());
            a->onMouseDown(p, VSTGUI::kMouseRight, 0);
            for (int l = 0; l < 3; ++l)
                for (int k = 0; k < 12; ++k)
                    EXPECT_EQ(flags[l][k], l == list && k == slot ? 1.0f : 0.0f) << tag << " " << l << " " << k;
            a->onMouseUp(p, 0, 0);
        }
    }
}

TEST(EditorMouseAreas, WheelTurnsAreLeftToTheViewsBeneath) {
    OpenEditor w;
    FieldLog log;
    for (int tag = 464; tag <= 523; ++tag) {
        TQMouseArea* a = w.area(tag);
        a->setListener(&log);
        // False means not handled, which lets the caller offer the turn to another view. The log
        // must stay empty too, so a turn does not count as a change of the area.
        EXPECT_FALSE(a->onWheel(centre(a->getViewSize()), 1.0f, 0)) << tag;
    }
    EXPECT_TRUE(log.take().empty());
}

TEST(EditorMouseAreas, HoverAreasReportEveryRefreshInsideAndOnceOnLeaving) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    // The sequencer's cells are indexed by tag minus 508, so these are entries 7 and 10.
    TQMouseAreaCells& faders = e.sequencer.mouseAreas[515 - 508];
    TQMouseAreaCells& lengths = e.sequencer.mouseAreas[518 - 508];
    struct Case {
        int tag;
        // The innermost container of the area. The loop below shows it and then each parent in
        // turn until the parent number is 0; row n - 1 of the table describes container n.
        int container;
        float* inside;
    } cases[] = {{466, 9, &e.flightPath.mouseInside}, {515, 88, &faders.inside}, {518, 89, &lengths.inside}};
    // Window points per frame point: the window shows the frame at the editor's scale.
    w.host.setPointerState({1000, 1000}, 0, 0);
    w.ed->tqFrame->idle();
    CPoint probe;
    // Reads back in frame points the pointer that was set in window points. If 1000 came back as
    // 800, the scale would be 1.25. It is measured on x and used for both axes.
    ASSERT_TRUE(w.ed->tqFrame->getCurrentMouseLocation(probe));
    ASSERT_GT(probe.x, 0);
    const double scale = 1000.0 / double(probe.x);
    for (const Case& k : cases) {
        TQMouseArea* a = w.area(k.tag);
        // Only areas of shown containers track the pointer.
        for (int n = k.container; n != 0; n = kTQEditorContainerRows[n - 1].parent)
            w.ed->container(n)->setVisible(true);
        // Count the notifications while the editor still routes them.
        struct Counter : VSTGUI::CControlListener {
            // Has to be set before the counter becomes the listener, because valueChanged passes
            // each call on without a check. Passing it on is what lets the engine's inside cell
            // change.
            VSTGUI::CControlListener* next = nullptr;
            int count = 0;
            void valueChanged(VSTGUI::CControl* c) override {
                ++count;
                next->valueChanged(c);
            }
        } counter;
        counter.next = a->getListener();
        a->setListener(&counter);
        const CRect r = a->getViewSize();
        // Moves the pointer to a frame point, runs one refresh and returns how many notifications
        // that refresh caused, leaving the count at 0 for the next step.
        auto pass = [&](CPoint p) {
            w.host.setPointerState({double(p.x) * scale, double(p.y) * scale}, 0, 0);
            w.ed->tqFrame->idle();
            const int n = counter.count;
            counter.count = 0;
            return n;
        };
        // The steps build on each other: outside before any entry, inside twice, just outside,
        // still outside. They must give 0, 1, 1, 1 and 0 notifications.
        EXPECT_EQ(pass(CPoint(r.left - 5, r.top - 5)), 0) << k.tag;
        EXPECT_EQ(pass(centre(r)), 1) << k.tag;
        EXPECT_EQ(*k.inside, 1.0f) << k.tag;
        EXPECT_EQ(pass(CPoint(r.left + 1, r.top + 1)), 1) << k.tag;
        EXPECT_EQ(pass(CPoint(r.right + 5, r.bottom + 5)), 1) << k.tag << " the last one, on leaving";
        EXPECT_EQ(*k.inside, 0.0f) << k.tag;
        EXPECT_GT(a->x, 1.0f) << k.tag << " unclamped";
        EXPECT_EQ(pass(CPoint(r.right + 6, r.bottom + 6)), 0) << k.tag;
        // Puts the former listener back before the counter goes out of scope, or the area would
        // keep a dangling pointer.
        a->setListener(counter.next);
    }
    // An area without hover tracking stays silent.
    TQMouseArea* orbit = w.area(465);
    FieldLog log;
    orbit->setListener(&log);
    w.host.setPointerState({1000 * scale, 500 * scale}, 0, 0);
    w.ed->tqFrame->idle();
    EXPECT_TRUE(log.take().empty());
}

TEST(EditorMouseAreas, TheAboutPanelsAreaFollowsBitOneAndClosesThePanel) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    TQUniClient& e = *w.engine;
    TQMouseArea* a = w.area(523);
    CPoint p = centre(a->getViewSize());
    e.setParameter(kCmdPanelSwitch, 1.0f);
    ASSERT_EQ(e.recordFor(kCmdPanelSwitch)->step, 1);
    // The engine's switch is on at this point but the mask bit is off. The press is refused, so
    // the area goes by the mask and not by the switch.
    ed.visibleKeyMask[0] &= ~2u;
    EXPECT_EQ(a->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
    EXPECT_EQ(e.recordFor(kCmdPanelSwitch)->step, 1);
    // With the panel's bit set a press reaches the engine, whose command closes the panel.
    ed.visibleKeyMask[0] |= 2u;
    EXPECT_EQ(a->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
    // Both effects are there before the button is released: the cell holds the pressed button and
    // the switch has gone back to 0.
    EXPECT_EQ(e.commands.panelCloseCells.left, 1.0f);
    EXPECT_EQ(e.recordFor(kCmdPanelSwitch)->step, 0);
    a->onMouseUp(p, 0, 0);
    // The other 59 follow bit 0.
    TQMouseArea* other = w.area(522);
    CPoint q = centre(other->getViewSize());
    ed.visibleKeyMask[0] &= ~1u;
    EXPECT_EQ(other->onMouseDown(q, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
    ed.visibleKeyMask[0] |= 1u;
    EXPECT_EQ(other->onMouseDown(q, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
    other->onMouseUp(q, 0, 0);
}

TEST(EditorMouseAreas, DraggingTheHarvesterReachesTheEngineAndTheHostUpToTheFieldsLimits) {
    useProductBundle();
    orbitertest::Rig rig;
    TQUniClient& e = rig.e();
    platform::view::HostView host{2002, 1362};
    TQUniClientEditor& ed = *e.uniEditor;
    ASSERT_TRUE(ed.open(&host, nullptr));
    for (int i = 0; i < 12; ++i) {  // moons far from the harvester
        e.state.orbit.x.data[i] = 1300.0f;
        e.state.orbit.y.data[i] = 800.0f;
    }
    rig.harvX() = 100.0f;
    rig.harvY() = 100.0f;
    // Forgets what opening the editor and placing the harvester may have sent, so that entry 0
    // below is the first call of the drag.
    orbitertest::host().calls.clear();

    TQMouseArea* a = nullptr;
    for (TQControl* c : ed.tqFrame->controls)
        if (c->getTag() == 465)
            a = dynamic_cast<TQMouseArea*>(c);
    ASSERT_NE(a, nullptr);
    const CRect r = a->getViewSize();
    // The field's pixel (x, y) counts y upward from the area's bottom edge (1054 pixels high).
    auto at = [&](double x, double y) { return CPoint(r.left + x, r.bottom - y * (r.bottom - r.top) / 1054.0); };
    // The press is 50 right of and 50 above the harvester at (100, 100). The drag then goes to
    // (250, 200), a move of 100 and 50, so the harvester must end at (200, 150): it keeps its
    // distance from the pointer.
    CPoint press = at(150, 150);
    ASSERT_EQ(a->onMouseDown(press, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
    EXPECT_EQ(e.orbiter.mouseButton, 1.0f);
    // Runs one audio block between the mouse events, so the engine handles the press before the
    // pointer moves.
    rig.blocks(1);
    CPoint near = at(250, 200);
    a->onMouseMoved(near, VSTGUI::kMouseLeft, 0);
    rig.blocks(1);
    a->onMouseMoved(near, VSTGUI::kMouseLeft, 0);
    EXPECT_NEAR(rig.harvX(), 200.0f, 0.5f);
    EXPECT_NEAR(rig.harvY(), 150.0f, 0.5f);
    // Far past the right and bottom edges: only up to the field's limits.
    CPoint far(r.right + 3000, r.bottom + 3000);
    a->onMouseMoved(far, VSTGUI::kMouseLeft, 0);
    // The area passes on positions beyond 1, so the limits checked below are applied by the
    // engine.
    EXPECT_GT(a->x, 1.0f);
    EXPECT_GT(a->y, 1.0f);
    rig.blocks(1);
    a->onMouseMoved(far, VSTGUI::kMouseLeft, 0);
    EXPECT_EQ(rig.harvX(), 1450.0f);
    EXPECT_EQ(rig.harvY(), 0.0f);
    // The harvester's sprite follows at the next refresh.
    TQPolyObjectView* sprite = nullptr;
    for (TQControl* c : ed.tqFrame->controls)
        if (c->getTag() == 531)
            sprite = dynamic_cast<TQPolyObjectView*>(c);
    ASSERT_NE(sprite, nullptr);
    // Updates this one view directly in place of a full refresh, then reads the whole numbers it
    // has cached.
    sprite->update(nullptr);
    EXPECT_EQ(sprite->cached(kPolyX, 0), 1450);
    EXPECT_EQ(sprite->cached(kPolyY, 0), 0);
    a->onMouseUp(far, 0, 0);
    EXPECT_EQ(e.orbiter.mouseButton, 0.0f);
    rig.blocks(1);

    // "Harv X" and "Harv Y" went to the host between begin and end edit.
    const auto& calls = orbitertest::host().calls;
    // At least two begins, two ends and one or more values for each of the two parameters.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[0].index, kParamHarvX);
    EXPECT_EQ(calls[1].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].index, kParamHarvY);
    EXPECT_EQ(calls[calls.size() - 2].opcode, audioMasterEndEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    // Starts outside the 0 to 1 range of a host value, so a parameter that was not sent at all
    // would show.
    float lastX = -1.0f, lastY = -1.0f;
    // Whatever is not "Harv X" is booked as "Harv Y", so this relies on the drag automating no
    // third parameter.
    for (const auto& c : calls)
        if (c.opcode == audioMasterAutomate)
            (c.index == kParamHarvX ? lastX : lastY) = c.value;
    // The host value is the position divided by 1550, about 0.935 at the limit of 1450, so the
    // drag's far right is not 1.
    EXPECT_FLOAT_EQ(lastX, 1450.0f / 1550.0f);
    EXPECT_EQ(lastY, 0.0f);
    ed.close();
}
