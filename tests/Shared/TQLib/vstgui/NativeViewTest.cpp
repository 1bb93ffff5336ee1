/*
 * Drives the native view through a simulated host window and checks what reaches the frame, its
 * views and the editor. An injector sends host-coordinate events; the native view translates
 * position, buttons and modifiers and calls the frame, and recording subclasses turn those calls
 * into strings that are compared in order. Keys take a longer path, through the editor to the
 * focus view, and come back to the host when nobody takes them. Other tests cover the free helper
 * functions, the adaptation to the window width, and opacity. Cursor, pointer and main screen are
 * set through free functions, so that state lies outside the objects a test creates.
 */
#include <gtest/gtest.h>

#include "Platform/view/Cursor.h"
#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Platform/view/Screen.h"
#include "Platform/view/ScrollView.h"
#include "EditorSupport.h"
#include "Support.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/TQCocoaViewMorvelin.h"

using namespace VSTGUI;
namespace pv = platform::view;

namespace {

// Coordinates print without decimals because they are whole numbers, so the expected strings also
// show how fractional event positions are cut.
std::string pt(const CPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// A frame that logs the calls the native view makes.
struct RecordingFrame : CFrame {
    using CFrame::CFrame;
    std::vector<std::string> log;
    // Copied into the drag on every move. With true the cursor becomes the copy cursor; with false
    // it stays the arrow.
    bool acceptDrag = true;

    MouseResult onMouseDown(CPoint& where, const long& buttons, unsigned touch) override {
        log.push_back("down " + pt(where) + " " + std::to_string(buttons) + " touch " + std::to_string(touch));
        return kMouseHandled;
    }
    MouseResult onMouseUp(CPoint& where, const long& buttons, unsigned) override {
        log.push_back("up " + pt(where) + " " + std::to_string(buttons));
        return kMouseHandled;
    }
    MouseResult onMouseMoved(CPoint& where, const long& buttons, unsigned) override {
        log.push_back("moved " + pt(where) + " " + std::to_string(buttons));
        return kMouseHandled;
    }
    MouseResult onMouseExited(CPoint& where, const long& buttons) override {
        log.push_back("exited " + pt(where) + " " + std::to_string(buttons));
        return kMouseHandled;
    }
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override {
        log.push_back("wheel " + pt(where) + " axis " + std::to_string(axis) + " " + std::to_string(distance) + " " +
                      std::to_string(buttons));
        return true;
    }
    // Asks for three types whatever the count, so the log also holds the answer for an index past
    // the end: two files give "0 0 -1", one string gives "2 -2 -2".
    void onDragEnter(CDragContainer* drag, const CPoint& where) override {
        log.push_back("dragEnter " + pt(where) + " count " + std::to_string(drag->getCount()) + " types " +
                      std::to_string(drag->getType(0)) + " " + std::to_string(drag->getType(1)) + " " +
                      std::to_string(drag->getType(2)));
    }
    void onDragMove(CDragContainer* drag, const CPoint& where) override {
        log.push_back("dragMove " + pt(where));
        drag->accept = acceptDrag;
    }
    void onDragLeave(CDragContainer* drag, const CPoint& where) override {
        log.push_back("dragLeave " + pt(where) + " count " + std::to_string(drag->getCount()));
    }
    bool onDrop(CDragContainer* drag, const CPoint& where) override {
        std::string items;
        long size = 0, type = 0;
        // Both calls write size and type, and a null item ends the walk. The type written by that
        // last call is logged after "end", which is why a finished walk shows -2. The sizes leave
        // out the terminating zero: "/tmp/a.wav" gives 10.
        for (auto* item = static_cast<const char*>(drag->first(size, type)); item;
             item = static_cast<const char*>(drag->next(size, type)))
            items += std::string(" ") + item + ":" + std::to_string(size) + ":" + std::to_string(type);
        log.push_back("drop " + pt(where) + items + " end " + std::to_string(type));
        return true;
    }
};

}  // namespace

TEST(NativeView, ClickControlClickWheelAndFileDragArriveTranslated) {
    pv::HostView host(1000, 800);
    vstguitest::Recorder editor;
    auto* frame = new RecordingFrame({100, 50, 500, 350}, &host, &editor);
    ASSERT_NE(frame->getNativeView(), nullptr);
    // The frame's own rectangle starts at zero, 500 - 100 wide and 350 - 50 high, while the native
    // view below keeps the position inside the host.
    EXPECT_EQ(frame->getViewSize(), (CRect{0, 0, 400, 300}));
    CRect nativeSize;
    getSizeOfNSView(frame->getNativeView(), &nativeSize);
    EXPECT_EQ(nativeSize, (CRect{100, 50, 500, 350}));

    pv::EventInjector input(host);
    // The view's origin is subtracted and the fraction dropped: 110.7 - 100 = 10.7 gives 10, and
    // 60.2 - 50 = 10.2 gives 10.
    input.mouseDown({110.7, 60.2}, 0, 0, 1);
    input.mouseUp({110.7, 60.2}, 0);
    input.mouseDown({150, 70}, 0, pv::kControlKeyMask, 1);
    // Only the press is turned into a right click. This release stays a left button with the
    // Control bit, 2 + 128 = 130.
    input.mouseUp({150, 70}, 0, pv::kControlKeyMask);
    input.mouseDown({150, 70}, 0, pv::kControlKeyMask | pv::kShiftKeyMask, 2);
    input.mouseUp({150, 70}, 0, 0);
    input.mouseDown({150, 70}, 2, pv::kCommandKeyMask | pv::kOptionKeyMask, 1);  // middle button
    // Sent between press and release of button 2, so the move carries the middle bit 4.
    input.mouseMove({160, 75});                                                  // dragged
    input.mouseUp({160, 75}, 2);
    input.mouseMove({170, 80}, pv::kShiftKeyMask);  // a plain move: no button bit
    // One event with two deltas becomes two wheel calls, horizontal on axis 0 first, then vertical
    // on axis 1, both with the Shift bit 16.
    input.scrollWheel({120, 60}, -1.5, 0.25, pv::kShiftKeyMask);
    input.scrollWheel({120, 60}, 0, 3, 0);
    input.dragEnter({120, 60}, pv::Pasteboard{std::nullopt, {"/tmp/a.wav", "/tmp/b c.aif"}});
    input.dragMove({130, 65});
    EXPECT_EQ(pv::currentCursor(), pv::CursorType::kDragCopy);  // the frame accepted
    // The drop sends the frame one more dragMove at the same point before onDrop, hence the two
    // equal entries in the log.
    EXPECT_TRUE(input.drop({130, 65}));
    EXPECT_EQ(pv::currentCursor(), pv::CursorType::kArrow);
    // Still inside the host but outside the view, which ends at 500, 350. The exit point is
    // translated like the others, 900 - 100 and 700 - 50, and so lies beyond the frame's size.
    input.mouseMove({900, 700});  // leaves the native view

    const std::vector<std::string> expected = {
        "down 10,10 2 touch 0",
        "up 10,10 2",
        "down 50,20 8 touch 0",     // Control-click: a right click without the Control bit
        "up 50,20 130",             // releases keep their bits
        "down 50,20 1048 touch 0",  // 8 | Shift 16 | double click 1024
        "up 50,20 2",
        "down 50,20 100 touch 0",  // middle 4 | Command 32 | Option 64
        "moved 60,25 4",
        "up 60,25 4",
        "moved 70,30 16",
        "wheel 20,10 axis 0 -1.500000 16",
        "wheel 20,10 axis 1 0.250000 16",
        "wheel 20,10 axis 1 3.000000 0",  // no horizontal call for a zero delta
        "dragEnter 20,10 count 2 types 0 0 -1",
        "dragMove 30,15",
        "dragMove 30,15",
        "drop 30,15 /tmp/a.wav:10:0 /tmp/b c.aif:12:0 end -2",
        "exited 800,650 2",  // exit events report button number 0, which maps to the left bit
    };
    // The log is a member of the frame, so it has to be compared before forget() below gives the
    // frame up.
    EXPECT_EQ(frame->log, expected);
    EXPECT_EQ(frame->getNativeView(), static_cast<void*>(host.firstResponder()));

    frame->forget();
    EXPECT_TRUE(host.subviews().empty());  // the native view is destroyed with the frame
}

TEST(NativeView, DraggedStringMagnifiedPointsAndDestroyingTheScrollView) {
    pv::HostView host(1000, 800);
    auto* frame = new RecordingFrame({0, 0, 400, 300}, nullptr, nullptr);
    EXPECT_EQ(frame->getNativeView(), nullptr);  // no parent view: no native view
    // A zoomed window: the native view is the document of a scroll view at half size.
    auto* scroll = new pv::ScrollView({0, 0, 200, 150});
    // The frame made no view of its own, so the test builds one for it and places it by hand. The
    // document measures 400 by 300 and fits the 200 by 150 scroll view at magnification 0.5.
    auto* native = new TQCocoaViewMorvelin(frame, {0, 0, 400, 300});
    scroll->setMagnification(0.5);
    scroll->setDocumentView(native);
    host.addSubview(scroll);

    pv::EventInjector input(host);
    // Positions are divided by the magnification: 50 / 0.5 = 100 and 40 / 0.5 = 80. Button 1 is
    // the right button, bit 8.
    input.mouseDown({50, 40}, 1);
    input.mouseUp({50, 40}, 1);
    frame->acceptDrag = false;
    input.dragEnter({10, 10}, pv::Pasteboard{std::string("hello"), {}});
    input.dragMove({12, 10});
    EXPECT_EQ(pv::currentCursor(), pv::CursorType::kArrow);
    // The container exists from dragEnter until the drag ends, so it must be read before dragExit
    // below.
    ASSERT_NE(native->getDragContainer(), nullptr);
    EXPECT_EQ(native->getDragContainer()->getType(0), 2);
    EXPECT_EQ(native->getDragContainer()->getType(1), -2);
    long size = 0, type = 0;
    // A dragged string is a single item of type 2, where files have type 0. The next call returns
    // null and sets the type to -2.
    auto* text = static_cast<const char*>(native->getDragContainer()->first(size, type));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(type, 2);
    EXPECT_EQ(native->getDragContainer()->next(size, type), nullptr);
    EXPECT_EQ(type, -2);
    input.dragExit();  // the frame hears of it while the drag is still there
    EXPECT_EQ(native->getDragContainer(), nullptr);
    // dragExit carries no position, so the leave is reported at the last move, 12 / 0.5 = 24 and
    // 10 / 0.5 = 20. Its count of 1 shows that the container was still filled at that moment.
    EXPECT_EQ(frame->log,
              (std::vector<std::string>{"down 100,80 8 touch 0", "up 100,80 8", "dragEnter 20,20 count 1 types 2 -2 -2",
                                        "dragMove 24,20", "dragLeave 24,20 count 1"}));

    CPoint where;
    EXPECT_TRUE(nsViewGetCurrentMouseLocation(native, where));
    EXPECT_EQ(where.x, 24);
    // The host's only subview is the scroll view, so an empty list afterwards means that it went
    // together with its document. The frame is still alive and is released separately.
    destroyNSView(native, false);
    EXPECT_TRUE(host.subviews().empty());
    frame->forget();
}

TEST(NativeView, KeyTranslationTable) {
    // The first three fields are the raw event, the last three the translation. A key yields a
    // character or a virtual code, and the field that does not apply is 0.
    struct Case {
        std::u32string chars;
        unsigned short keyCode;
        unsigned long flags;
        int character;
        int virt;
        int modifier;
    };
    // Modifier bits add up: Shift 1, Option 2, Command 4, Control 8, so Command with Option gives
    // 6. The digit rows give 24 plus the digit, for example 24 + 3 = 27, and no character.
    // Back-tab has the same virtual code 2 as Tab and differs by its Shift bit. Text of two
    // characters or none gives neither character nor code, but the modifiers are still filled in.
    for (const Case& c : {
             Case{U"\uF700", 126, 0, 0, 12, 0},
             Case{U"\uF703", 124, 0, 0, 13, 0},
             Case{U"\uF704", 122, 0, 0, 40, 0},
             Case{U"\uF70F", 111, 0, 0, 51, 0},
             Case{U"\uF729", 115, 0, 0, 10, 0},
             Case{U"\uF72D", 121, 0, 0, 16, 0},
             Case{U"\uF746", 114, 0, 0, 23, 0},
             Case{U"\x7f", 51, 0, 0, 1, 0},
             Case{U"\x19", 48, pv::kShiftKeyMask, 0, 2, 1},
             Case{U"\r", 36, 0, 0, 4, 0},
             Case{U" ", 49, pv::kControlKeyMask, 0, 7, 8},
             Case{U"+", 30, pv::kControlKeyMask, 0, 35, 8},  // plus key: zoom in
             Case{U"0", 82, 0, 0, 24, 0},
             Case{U"3", 85, 0, 0, 27, 0},
             Case{U"9", 92, 0, 0, 33, 0},
             Case{U"a", 0, pv::kCommandKeyMask | pv::kOptionKeyMask, 'a', 0, 6},
             Case{U"ab", 0, 0, 0, 0, 0},
             Case{U"", 0, pv::kShiftKeyMask, 0, 0, 1},
         }) {
        pv::Event e;
        e.type = pv::EventType::kKeyDown;
        e.charactersIgnoringModifiers = c.chars;
        e.keyCode = c.keyCode;
        e.modifierFlags = c.flags;
        VstKeyCode key = translateKeyEvent(e);
        // The last three rows share key code 0, so for those the trace alone does not tell which
        // row failed.
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(key.character, c.character);
        EXPECT_EQ(key.virt, c.virt);
        EXPECT_EQ(key.modifier, c.modifier);
    }
}

TEST(NativeView, ButtonsScreenCursorAndScrolling) {
    pv::HostView host(100, 100);
    // pressed is a bit mask, not a button number: 1 gives the left bit 2, 2 the right bit 8, and 4
    // the middle bit 4. Left and right together, 3, also come out as 4.
    struct Case {
        unsigned pressed;
        unsigned long flags;
        long expected;
    };
    // Control with the left button reads as a right click here too and loses its own bit, while
    // Command stays: 8 + 32 = 40.
    for (Case c : {Case{1, 0, 2}, Case{2, 0, 8}, Case{3, 0, 4}, Case{4, 0, 4}, Case{0, pv::kShiftKeyMask, 16},
                   Case{1, pv::kControlKeyMask, 8}, Case{1, pv::kControlKeyMask | pv::kCommandKeyMask, 40}}) {
        host.setPointerState({0, 0}, c.pressed, c.flags);
        EXPECT_EQ(getMouseButtons(), c.expected);
    }

    int width = 1920, height = 1024;
    pv::setMainScreenSize(2560, 1440);
    getSizeOfScreen(&width, &height);
    EXPECT_EQ(width, 2560);
    // Removes the screen for whatever runs afterwards as well; a test that depends on a screen
    // size has to set one itself.
    pv::removeMainScreen();
    width = 1920;
    height = 1024;
    getSizeOfScreen(&width, &height);
    EXPECT_EQ(width, 1920);  // the callers' values stay without a main screen
    EXPECT_EQ(height, 1024);

    // 6 and 42 have no cursor of their own and fall back to the arrow. 6 follows the open hand, so
    // the arrow there shows that the cursor was really changed and not just left alone.
    for (auto [type, cursor] : {std::pair{1, pv::CursorType::kArrow}, std::pair{2, pv::CursorType::kResizeLeftRight},
                                std::pair{4, pv::CursorType::kCrosshair}, std::pair{9, pv::CursorType::kOpenHand},
                                std::pair{6, pv::CursorType::kArrow}, std::pair{42, pv::CursorType::kArrow}}) {
        nsViewSetMouseCursor(static_cast<CCursorType>(type));
        EXPECT_EQ(pv::currentCursor(), cursor);
    }

    pv::View view({0, 0, 100, 50});
    // The content moves 5 to the right and 3 up, which uncovers one strip at the left and one at
    // the bottom. The checks below index them in that order.
    nsViewScrollRect(&view, {10, 10, 60, 40}, {5, -3});
    ASSERT_EQ(view.scrolls().size(), 1u);
    ASSERT_EQ(view.needsDisplayRects().size(), 2u);
    const auto& strip = view.needsDisplayRects();
    EXPECT_EQ(strip[0].x, 10);  // uncovered at the left
    EXPECT_EQ(strip[0].width, 5);
    EXPECT_EQ(strip[1].y, 37);  // uncovered at the bottom: 10 + 30 - 3
    EXPECT_EQ(strip[1].height, 3);
    resizeNSView(&view, {1, 2, 11, 22});
    CRect r;
    getSizeOfNSView(&view, &r);
    EXPECT_EQ(r, (CRect{1, 2, 11, 22}));
    // A null view zeroes the result, unlike getSizeOfScreen, which leaves its arguments alone when
    // there is no screen. The rectangle still holds the values read before, so the zeros must have
    // been written.
    getSizeOfNSView(nullptr, &r);
    EXPECT_EQ(r, (CRect{0, 0, 0, 0}));
    EXPECT_FALSE(needsDownloadFromiCloud("/tmp"));
}

namespace {

// A view that logs keys, drags and presses, and may ask for a file drag-out when pressed.
struct KeyAndDragView : CView {
    KeyAndDragView(const CRect& r, std::vector<std::string>& log) : CView(r), log(log) {}
    // Refers to a vector in the test, so the entries can be read there without going through the
    // view.
    std::vector<std::string>& log;
    // Empty means that a press asks for nothing. It stays set after a press, so each further press
    // asks again until the test clears it.
    std::string dragOut;
    // 1 marks the key as taken and -1 passes it on. The editor's answer follows from this: "taken"
    // for 'a' and "left" for other keys.
    long onKeyDown(VstKeyCode& key) override {
        log.push_back("view down " + std::to_string(key.character) + " " + std::to_string(key.virt) + " " +
                      std::to_string(key.modifier));
        return key.character == 'a' ? 1 : -1;
    }
    long onKeyUp(VstKeyCode& key) override {
        log.push_back("view up " + std::to_string(key.character) + " " + std::to_string(key.virt));
        return key.character == 'a' ? 1 : -1;
    }
    // The request is left in the frame during the press; the native view looks for it once the
    // press has been handled.
    MouseResult onMouseDown(CPoint&, const long&, unsigned) override {
        if (!dragOut.empty())
            getFrame()->dragOutFilePath = dragOut;
        return kMouseHandled;
    }
    void onDragEnter(CDragContainer*, const CPoint& where) override { log.push_back("view dragEnter " + pt(where)); }
    void onDragLeave(CDragContainer*, const CPoint& where) override { log.push_back("view dragLeave " + pt(where)); }
};

// Logs what the native view hands the editor.
struct KeyLoggingEditor : editortest::TestEditor {
    using TestEditor::TestEditor;
    std::vector<std::string> log;
    bool onKeyDown(VstKeyCode& key) override {
        // The base class runs first because it passes the key on to the frame, and its answer is
        // part of the entry. Only the virtual code is logged, so 'a' appears as 0.
        const bool answer = TestEditor::onKeyDown(key);
        log.push_back("editor down " + std::to_string(key.virt) + " " + (answer ? "taken" : "left"));
        return answer;
    }
    bool onKeyUp(VstKeyCode& key) override {
        const bool answer = TestEditor::onKeyUp(key);
        log.push_back("editor up " + std::to_string(key.virt) + " " + (answer ? "taken" : "left"));
        return answer;
    }
};

// An editor wired to a scripted effect and a host window. The parent has to be set before the
// effect receives the script. The destructor body deletes the effect while host, script and time
// still exist, since members are destroyed after it.
struct EditorInHost {
    editortest::ManualTime time;
    editortest::ScriptedHost script;
    pv::HostView host{1001, 681};
    editortest::TestEffect* effect;
    KeyLoggingEditor* editor;
    EditorInHost() {
        script.parent = &host;
        effect = new editortest::TestEffect(script);
        editor = new KeyLoggingEditor(effect);
    }
    ~EditorInHost() { delete effect; }
    CFrame* frame() const { return editor->getFrame(); }
    // Looked up on each call, because a change of scale can replace the native view; a pointer
    // kept from before would then be stale.
    TQCocoaViewMorvelin* native() const { return static_cast<TQCocoaViewMorvelin*>(frame()->getNativeView()); }
};

}  // namespace

TEST(NativeView, KeysGoThroughTheEditorToTheFrameAndTabMovesTheKeyView) {
    EditorInHost e;
    e.editor->open(&e.host, nullptr);
    std::vector<std::string> log;
    auto* view = new KeyAndDragView({0, 0, 100, 100}, log);
    e.frame()->addView(view);
    pv::EventInjector input(e.host);
    input.mouseDown({5, 5}, 0);  // the native view becomes the first responder
    input.mouseUp({5, 5}, 0);
    ASSERT_EQ(e.host.firstResponder(), e.native());
    // Keys reach the view only while it has the focus; without this the view's log would stay
    // empty.
    e.frame()->setFocusView(view);

    input.keyDown(U"a", 0, pv::kShiftKeyMask);
    input.keyUp(U"a", 0, pv::kShiftKeyMask);
    input.keyDown(U"\uF700", 126, pv::kCommandKeyMask);  // up arrow: left to the host
    input.keyUp(U"\uF700", 126);
    input.keyDown(U"\t", 48);
    input.keyDown(U"\x19", 48, pv::kShiftKeyMask);  // back-tab
    // The first Tab found nothing to focus after the view and cleared the focus.
    EXPECT_EQ(log, (std::vector<std::string>{"view down 97 0 1", "view up 97 0", "view down 0 12 4", "view up 0 12",
                                             "view down 0 2 0"}));
    EXPECT_EQ(e.frame()->getFocusView(), nullptr);
    // Six entries against five in the view's log: the back-tab still passes through the editor,
    // but no view has the focus any more.
    EXPECT_EQ(e.editor->log,
              (std::vector<std::string>{"editor down 0 taken", "editor up 0 taken", "editor down 12 left",
                                        "editor up 12 left", "editor down 2 left", "editor down 2 left"}));
    // Both Tabs were left by the frame: the window moves its key view on, then back.
    EXPECT_EQ(e.host.keyViewSelections(), (std::vector<int>{+1, -1}));
    // Only the arrow's press and release end up here. The 'a' was taken, and the Tabs were used to
    // move the key view.
    ASSERT_EQ(e.host.unhandledKeyEvents().size(), 2u);
    EXPECT_EQ(e.host.unhandledKeyEvents()[0].keyCode, 126);
    EXPECT_EQ(e.host.unhandledKeyEvents()[1].type, pv::EventType::kKeyUp);
}

TEST(NativeView, APressThatAsksForADragOutStartsAFileDrag) {
    pv::HostView host(400, 300);
    std::vector<std::string> log;
    auto* frame = new CFrame({100, 50, 300, 250}, &host, nullptr);
    auto* view = new KeyAndDragView({0, 0, 100, 100}, log);
    frame->addView(view);
    pv::EventInjector input(host);
    // A press without a path must not start a drag, so the list is still empty before the real
    // request.
    input.mouseDown({110, 60}, 0);
    input.mouseUp({110, 60}, 0);
    EXPECT_TRUE(host.fileDrags().empty());

    view->dragOut = "/tmp/take 1.wav";
    input.mouseDown({130.6, 70.2}, 0, 0, 1);
    // The native view takes the path out of the frame when it starts the drag, so one request
    // gives one drag.
    EXPECT_EQ(frame->dragOutFilePath, "");
    ASSERT_EQ(host.fileDrags().size(), 1u);
    const auto& drag = host.fileDrags()[0];
    EXPECT_EQ(drag.path, "/tmp/take 1.wav");
    EXPECT_EQ(drag.source, frame->getNativeView());
    EXPECT_DOUBLE_EQ(drag.from.x, 30);  // a rectangle of no size at the click point
    EXPECT_DOUBLE_EQ(drag.from.y, 20);
    EXPECT_DOUBLE_EQ(drag.from.width, 0);
    EXPECT_TRUE(drag.slideBack);
    EXPECT_EQ(drag.event, pv::EventType::kLeftMouseDown);
    input.mouseUp({130, 70}, 0);
    // Stops the view from asking again. If the frame had kept the old path, the next press would
    // start a second drag.
    view->dragOut.clear();
    input.mouseDown({130, 70}, 0);
    EXPECT_EQ(host.fileDrags().size(), 1u);  // the path was taken: no second drag
    frame->forget();
}

TEST(NativeView, ADragLeavingTheViewEndsTheDragOfTheViewUnderIt) {
    pv::HostView host(400, 300);
    std::vector<std::string> log;
    auto* frame = new CFrame({0, 0, 200, 200}, &host, nullptr);
    frame->addView(new KeyAndDragView({10, 10, 110, 110}, log));
    pv::EventInjector input(host);
    // The point lies inside the view's rectangle, so entering the native view also enters that
    // view at once, with no move needed. It receives frame coordinates, 20,20 and not 10,10.
    input.dragEnter({20, 20}, pv::Pasteboard{std::nullopt, {"/tmp/a.wav"}});
    // 300 is beyond the frame's width of 200 but within the host's 400. The view under the drag
    // hears of the leave with this outside point, and the frame then forgets its target.
    input.dragMove({300, 20});  // out of the native view
    EXPECT_EQ(log, (std::vector<std::string>{"view dragEnter 20,20", "view dragLeave 300,20"}));
    EXPECT_EQ(frame->getDragTarget(), nullptr);
    frame->forget();
}

TEST(NativeView, TheFirstInvalidationAdoptsTheHostsWindowWidthOnce) {
    EditorInHost e;
    e.host.setWindowFrame(pv::Rect{0, 0, 1102, 703});
    // Set before open(), which leaves the width at 1001; the first invalidation acts on the flag
    // and clears it.
    e.editor->getResizeHelper().adaptToHost = true;
    e.editor->open(&e.host, nullptr);
    EXPECT_EQ(e.editor->getResizeHelper().getScaledWidth(), 1001);
    // The window width of 1102 selects 110 %: 1001 * 1.1 = 1101.1, cut to 1101.
    e.frame()->invalid();
    EXPECT_EQ(e.editor->getResizeHelper().getCurrentText(), "110 %");
    EXPECT_EQ(e.editor->getResizeHelper().getScaledWidth(), 1101);
    EXPECT_FALSE(e.editor->getResizeHelper().adaptToHost);
    // This width would suit 150 %, as 1001 * 1.5 = 1501.5, but the flag is already cleared and the
    // factor stays.
    e.host.setWindowFrame(pv::Rect{0, 0, 1501, 1043});
    e.frame()->invalid();
    EXPECT_EQ(e.editor->getResizeHelper().getScaledWidth(), 1101);  // once per editor

    // A window that fits no list entry keeps the current factor; one of 200 % replaces the view.
    EditorInHost wide;
    // Twice the unscaled width: 2 * 1001 = 2002.
    wide.host.setWindowFrame(pv::Rect{0, 0, 2002, 1384});
    wide.editor->getResizeHelper().adaptToHost = true;
    // Another test removes the main screen, so the size is set here; 2560 by 1440 has room for the
    // 2002 by 1384 window.
    pv::setMainScreenSize(2560, 1440);
    wide.editor->open(&wide.host, nullptr);
    auto image = std::make_shared<platform::graphics::Image>();
    image->width = image->height = 2;
    // Four bytes for each of the 2 * 2 pixels.
    image->pixels.assign(16, 255);
    auto* background = new CBitmap(CGImageRef(image));
    wide.frame()->setBackground(background);
    // The frame holds its own reference, so the test gives up the one from new and the bitmap
    // lives on as the background.
    background->forget();
    ASSERT_NE(wide.native()->enclosingScrollView(), nullptr);  // scaled: in the magnifying scroll view
    wide.frame()->invalid();
    EXPECT_EQ(wide.editor->getResizeHelper().getScaledWidth(), 2002);
    // The host holds the new view alone, outside a scroll view; the new view shows the
    // background from its own first invalidation on. (The new view may come at the old one's
    // address: the address proves nothing.)
    auto* replaced = wide.native();
    EXPECT_EQ(replaced->enclosingScrollView(), nullptr);
    EXPECT_EQ(wide.host.subviews(), (std::vector<pv::View*>{replaced}));
    EXPECT_EQ(replaced->layer()->contents(), nullptr);
    // The new view's layer starts empty although the frame already has its background; this call
    // fills it.
    wide.frame()->invalid();
    EXPECT_NE(replaced->layer()->contents(), nullptr);
}

TEST(NativeView, OpaqueExactlyWhenTheFrameCoversItsRectangle) {
    pv::HostView host(100, 100);
    auto* frame = new CFrame({0, 0, 50, 50}, &host, nullptr);
    auto* native = static_cast<TQCocoaViewMorvelin*>(frame->getNativeView());
    // Full alpha is the limit: 255 covers the rectangle, and 254 already does not.
    frame->setBackgroundColor({0, 0, 0, 255});
    EXPECT_TRUE(native->isOpaque());
    frame->setBackgroundColor({0, 0, 0, 254});
    EXPECT_FALSE(native->isOpaque());

    auto opaqueImage = std::make_shared<platform::graphics::Image>();
    opaqueImage->width = opaqueImage->height = 2;
    opaqueImage->pixels.assign(16, 255);
    auto* solid = new CBitmap(CGImageRef(opaqueImage));
    frame->setBackground(solid);
    EXPECT_TRUE(native->isOpaque());  // the bitmap decides, whatever the colour
    // The transparency flag overrides even a solid bitmap, and clearing it makes the bitmap count
    // again.
    frame->setTransparency(true);
    EXPECT_FALSE(native->isOpaque());
    frame->setTransparency(false);
    // A copy with the same pixels, all 255, so the alpha flag alone makes the view count as not
    // opaque.
    auto alphaImage = std::make_shared<platform::graphics::Image>(*opaqueImage);
    alphaImage->hasAlpha = true;
    auto* translucent = new CBitmap(CGImageRef(alphaImage));
    frame->setBackground(translucent);
    EXPECT_FALSE(native->isOpaque());

    // The first invalidation shows the background bitmap in the native view's layer.
    EXPECT_EQ(native->layer()->contents(), nullptr);
    frame->invalid();
    ASSERT_NE(native->layer()->contents(), nullptr);
    EXPECT_EQ(native->layer()->contents()->width, 2);
    // Gives up the test's own references; the frame, released last, still holds the one to its
    // current background.
    solid->forget();
    translucent->forget();
    frame->forget();
}
