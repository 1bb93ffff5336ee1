/*
 * Drives synthetic mouse, wheel, key and drag input through an EventInjector into a HostView and
 * checks which view receives it and with what coordinates. RecordingView turns the calls it gets
 * into text lines, so one comparison of its log covers order, position, type, button, flags and
 * click count together. Hit testing picks the target for a fresh press, a press holds on to its
 * view until release, and keys follow the first responder. Views are added by raw pointer and stay
 * on the test's stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/ScrollView.h"

using namespace platform::view;

namespace {

// Records each call as "<call> <local x> <local y> <details>".
class RecordingView : public View {
public:
    using View::View;
    std::vector<std::string> log;
    std::vector<std::string> droppedFiles;
    // Answer to acceptsFirstResponder(); a test clears it to make the host refuse this view the
    // focus.
    bool takesFocus = true;

    bool acceptsFirstResponder() const override { return takesFocus; }
    void mouseDown(const Event& e) override { add("down", e); }
    void rightMouseDown(const Event& e) override { add("rightDown", e); }
    void mouseUp(const Event& e) override { add("up", e); }
    void rightMouseUp(const Event& e) override { add("rightUp", e); }
    void rightMouseDragged(const Event& e) override { add("rightDragged", e); }
    void mouseDragged(const Event& e) override { add("dragged", e); }
    void mouseMoved(const Event& e) override { add("moved", e); }
    void mouseEntered(const Event& e) override { add("entered", e); }
    void mouseExited(const Event& e) override { add("exited", e); }
    void scrollWheel(const Event& e) override {
        add("wheel", e);
        // Extends the line that add() has just pushed, so the wheel call stays one entry.
        // std::to_string prints six decimals, hence -1.500000 in the expected text.
        log.back() += " dx=" + std::to_string(e.deltaX) + " dy=" + std::to_string(e.deltaY);
    }
    // Key code 99 stands for a key the view does not handle: it goes to the base class and leaves
    // no log line, so it can turn up in the host's unhandled list instead.
    void keyDown(const Event& e) override {
        if (e.keyCode == 99)
            return View::keyDown(e);  // passes this key on
        log.push_back("key " + std::to_string(e.keyCode) +
                      " char=" + std::to_string(int(e.charactersIgnoringModifiers[0])) +
                      " flags=" + std::to_string(e.modifierFlags));
    }
    unsigned draggingEntered(const DraggingInfo& info) override {
        // Only file names are counted, so a drag that carries just a string is logged as 0.
        log.push_back("dragEnter " + std::to_string(info.pasteboard->fileNames.size()));
        return kDragOperationMove;
    }
    unsigned draggingUpdated(const DraggingInfo&) override {
        log.push_back("dragMove");
        return kDragOperationMove;
    }
    void draggingExited(const DraggingInfo&) override { log.push_back("dragExit"); }
    bool performDragOperation(const DraggingInfo& info) override {
        // Copies the names, so the test can compare them after the drag has ended.
        droppedFiles = info.pasteboard->fileNames;
        log.push_back("drop");
        return true;
    }

private:
    void add(const char* what, const Event& e) {
        // Events carry window coordinates. Subtracting a view origin of (100, 50) turns (110, 60)
        // into 10 10; the result may be negative or beyond the view's size during a drag, and the
        // int cast cuts off fractions.
        Point p = convertPointFromWindow(e.locationInWindow);
        log.push_back(std::string(what) + " " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) +
                      " type=" + std::to_string(int(e.type)) + " button=" + std::to_string(e.buttonNumber) +
                      " flags=" + std::to_string(e.modifierFlags) + " clicks=" + std::to_string(e.clickCount));
    }
};

}  // namespace

TEST(EventDelivery, ClickControlClickWheelAndFileDragArriveInViewCoordinates) {
    HostView host(800, 600);
    RecordingView view({100, 50, 200, 100});
    view.registerForDraggedTypes({"public.file-url", "public.utf8-plain-text"});
    host.addSubview(&view);
    EventInjector input(host);

    input.mouseDown({110, 60}, 0, 0, 1);
    input.mouseUp({110, 60}, 0);
    // A control click remains a left press: it arrives as mouseDown with the control flag, not as
    // rightMouseDown.
    input.mouseDown({150, 70}, 0, kControlKeyMask, 2);
    input.mouseUp({150, 70}, 0, kControlKeyMask);
    input.scrollWheel({120, 80}, -1.5, 0.25, kShiftKeyMask);
    EXPECT_EQ(input.dragEnter({120, 60}, Pasteboard{std::nullopt, {"/tmp/a.wav", "/tmp/b wav.aif"}}),
              kDragOperationMove);
    input.dragMove({130, 65});
    EXPECT_TRUE(input.drop({130, 65}));

    // The bits are written out here rather than taken from the mask constants, so a changed
    // constant makes the comparison fail.
    const std::string control = std::to_string(1ul << 18);
    const std::string shift = std::to_string(1ul << 17);
    // The releases report one click even after the double press, as mouseUp is given no count. The
    // second dragMove comes from drop(), which updates the target at the drop point before
    // performing the drop.
    std::vector<std::string> expected = {
        "down 10 10 type=1 button=0 flags=0 clicks=1",
        "up 10 10 type=2 button=0 flags=0 clicks=1",
        "down 50 20 type=1 button=0 flags=" + control + " clicks=2",
        "up 50 20 type=2 button=0 flags=" + control + " clicks=1",
        "wheel 20 30 type=22 button=0 flags=" + shift + " clicks=0 dx=-1.500000 dy=0.250000",
        "dragEnter 2",
        "dragMove",
        "dragMove",
        "drop",
    };
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(view.droppedFiles, (std::vector<std::string>{"/tmp/a.wav", "/tmp/b wav.aif"}));
    EXPECT_EQ(host.mouseLocation().x, 130);
}

TEST(EventDelivery, PressedViewKeepsDragsAndReleaseMovesTrackEnterAndExit) {
    HostView host(400, 300);
    RecordingView left({0, 0, 100, 100});
    RecordingView right({100, 0, 100, 100});
    host.addSubview(&left);
    host.addSubview(&right);
    EventInjector input(host);

    input.mouseMove({10, 10});
    input.mouseMove({150, 10});
    input.mouseDown({150, 20}, 1);
    // The value is a bit mask indexed by button number: button 1 gives 1 << 1 = 2.
    EXPECT_EQ(host.pressedMouseButtons(), 2u);
    input.mouseMove({20, 20});  // dragged outside: still the pressed view
    // The release still goes to the right view, at 20 - 100 = -80. The left view lies under the
    // pointer but gets no enter event from the drag or the release.
    input.mouseUp({20, 20}, 1);
    EXPECT_EQ(host.pressedMouseButtons(), 0u);
    // The right view counted as entered throughout the drag, so its exit comes only with this
    // plain move, at 500 - 100 = 400.
    input.mouseMove({500, 500});  // outside every view

    EXPECT_EQ(left.log, (std::vector<std::string>{"entered 10 10 type=8 button=0 flags=0 clicks=0",
                                                  "moved 10 10 type=5 button=0 flags=0 clicks=0",
                                                  "exited 150 10 type=9 button=0 flags=0 clicks=0"}));
    EXPECT_EQ(
        right.log,
        (std::vector<std::string>{
            "entered 50 10 type=8 button=0 flags=0 clicks=0", "moved 50 10 type=5 button=0 flags=0 clicks=0",
            "rightDown 50 20 type=3 button=1 flags=0 clicks=1", "rightDragged -80 20 type=7 button=1 flags=0 clicks=0",
            "rightUp -80 20 type=4 button=1 flags=0 clicks=1", "exited 400 500 type=9 button=0 flags=0 clicks=0"}));
}

TEST(EventDelivery, MagnifiedScrollViewMapsWindowPointsToDesignCoordinates) {
    HostView host(1000, 800);
    ScrollView scroll({0, 0, 500, 400});
    RecordingView document({0, 0, 1000, 800});
    // Set before there is a document, the magnification must also apply to the one attached
    // afterwards. A window point is divided by it: (100, 50) / 0.5 gives 200 100.
    scroll.setMagnification(0.5);
    scroll.setMagnification(-1);  // refused
    scroll.setDocumentView(&document);
    host.addSubview(&scroll);
    EventInjector input(host);
    input.mouseDown({100, 50}, 0);
    input.mouseDown({600, 50}, 0);  // outside the scroll view
    EXPECT_EQ(document.log, (std::vector<std::string>{"down 200 100 type=1 button=0 flags=0 clicks=1"}));
    EXPECT_DOUBLE_EQ(scroll.magnification(), 0.5);
}

TEST(EventDelivery, KeysGoToTheFirstResponderAndUnhandledOnesReachTheHost) {
    HostView host(100, 100);
    RecordingView view({0, 0, 50, 50});
    RecordingView refusing({50, 0, 50, 50});
    refusing.takesFocus = false;
    host.addSubview(&view);
    host.addSubview(&refusing);
    EventInjector input(host);

    // With no first responder the key goes straight to the host and becomes entry 0 of its
    // unhandled list; key 99 below becomes entry 1.
    input.keyDown(U"a", 0);  // no first responder yet
    EXPECT_FALSE(host.makeFirstResponder(&refusing));
    EXPECT_TRUE(host.makeFirstResponder(&view));
    input.keyDown(U"", 126, kCommandKeyMask);
    input.keyDown(U"x", 99);  // passed on by the view
    // Key 99 is absent here because the view passed it on, while the handled key 126 is absent
    // from the host's list.
    EXPECT_EQ(view.log, (std::vector<std::string>{"key 126 char=63232 flags=" + std::to_string(1ul << 20)}));
    ASSERT_EQ(host.unhandledKeyEvents().size(), 2u);
    EXPECT_EQ(host.unhandledKeyEvents()[1].keyCode, 99);

    view.removeFromSuperview();  // leaving the tree drops the focus
    EXPECT_EQ(host.firstResponder(), nullptr);
}

TEST(EventDelivery, DragOfAStringThatLeavesEndsWithAnExitAndNoDrop) {
    HostView host(100, 100);
    RecordingView target({0, 0, 50, 50});
    // Registers no dragged types, so a drag over it finds no target even though the view is under
    // the pointer.
    RecordingView unregistered({50, 0, 50, 50});
    target.registerForDraggedTypes({"public.utf8-plain-text"});
    host.addSubview(&target);
    host.addSubview(&unregistered);
    EventInjector input(host);
    EXPECT_EQ(input.dragEnter({10, 10}, Pasteboard{std::string("hello"), {}}), kDragOperationMove);
    // Leaving the target sends it dragExit at once. The drop that follows is at the same point, so
    // it fails and adds nothing more to the target's log.
    EXPECT_EQ(input.dragMove({60, 10}), kDragOperationNone);
    EXPECT_FALSE(input.drop({60, 10}));
    EXPECT_EQ(target.log, (std::vector<std::string>{"dragEnter 0", "dragExit"}));
    EXPECT_TRUE(unregistered.log.empty());
}
