// The knob: strip frames by value (kept inside the strip), drags by axis with shift, sensitivity
// and a value filter, absolute jumps, resets to the default, the wheel and the touch cell on the
// frame clock, release and cancel, the attached menu, polling its cell, and the looks: moving
// handle, indicator, bar, number and the partial redraw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/ControlRecorder.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQKnob.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// The same tag shows up as "id 12" in the menu test, where no additional id is set.
constexpr int kTag = 12;
// Special cell values for the strip test. They must end on a real frame, since neither can be
// turned into a frame index as it stands.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A frame with an edit recorder and a drawing context that writes to a log instead of a screen.
// The context keeps a pointer to the recording, so the recording is declared first and outlives
// it.
struct KnobScene : Scene {
    ControlRecorder recorder{&plugin.undo};
    CFontDesc font{"Helvetica", 10};
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};

    // The tag is registered with the same undo object that the recorder was given, so an undo step
    // can appear in the log next to the begin, value and end entries.
    KnobScene() { plugin.undo.registerAutoID(kTag); }
    // A knob in the frame at r, recording into the scene's log.
    TQKnob* add(CRect r = {100, 50, 140, 150}, CBitmap* strip = nullptr, int frameSize = 0, int frames = 0,
                float sensitivity = 1.0f) {
        // The tests never forget the knob after it has been added to the frame, while they do
        // forget each bitmap they make.
        auto* k = new TQKnob(r, &recorder, kTag, frame, strip, frameSize, frames, sensitivity);
        k->undoMode = 1;
        k->font = &font;
        frame->addView(k);
        return k;
    }
    // The blits of one draw (or of drawRect with an update rectangle).
    Log drawn(TQKnob* k, const CRect* update = nullptr) {
        // Clearing first means the returned blits belong to this one draw, so tests can check
        // counts and indexes without regard to earlier draws.
        recording.clear();
        if (update)
            k->drawRect(&context, *update);
        else
            k->draw(&context);
        // Each entry reads "x y width height from sourceX sourceY", so the chosen strip frame
        // shows in the source offset.
        return blits(recording.calls());
    }
};

// A filter that lets half of every step through and counts its calls.
struct Halving : TQKnobValueFilter {
    // The counter lives in the test and is held by reference, because the filter object itself is
    // handed over to the knob.
    explicit Halving(int& calls) : calls(calls) {}
    float filter(float previous, float proposed) override {
        ++calls;
        // A step from 0.5 to a proposed 0.7 comes out as 0.6.
        return previous + (proposed - previous) / 2;
    }
    int& calls;
};

// An attached menu that logs how the knob opens it.
class MenuProbe : public TQControl {
public:
    // The log is held by reference and must outlive every call the knob makes on this menu.
    MenuProbe(TQFrame* f, Log& log) : TQControl({0, 0, 10, 10}, nullptr, 0, f), log(log) {}
    void setAdditionalID(long id) override { log.push_back("id " + std::to_string(id)); }
    void setAdditionalIDOffset(long offset) override { log.push_back("offset " + std::to_string(offset)); }
    // The position may be null and is then logged as "none", but the area is dereferenced without
    // a check, so the caller has to pass one.
    void showModal(TQModalMode mode, CPoint* at, long id, CRect* area, bool flag) override {
        log.push_back("open " + std::to_string(int(mode)) + " at " + (at ? xy(*at) : "none") + " id " +
                      std::to_string(id) + " over " + text(*area) + (flag ? " true" : " false"));
    }
    Log& log;
};

}  // namespace

TEST(TQKnob, FramesWalkTheStripAndStayInsideIt) {
    KnobScene s;
    auto* strip = new CBitmap(*s.frame, 40, 2000);  // 100 frames of 20
    auto* wide = new CBitmap(*s.frame, 4000, 20);
    TQKnob* k = s.add({100, 50, 140, 70}, strip, 20, 100);
    float cell = 0.0f;
    // clang-format off
    const struct {
        float cell;
        // Picks the rule for the frame. With 100 frames and the value 0.5, the unclamped rule fits
        // 0.5 x 99 = 49.5, cut to 49, and the clamped one fits 0.5 x 100 = 50. At 1.0 the clamped
        // rule would reach 100 and is held at 99.
        bool clamped;
        // The cell's range, mapped to 0..1 before a frame is chosen: 1.5 in the range 1 to 2 is
        // 0.5 and gives frame 49.
        float low, high;
        int frame;
    } cases[] = {
        {1.0f, false, 0, 1, 99}, {0.5f, false, 0, 1, 49}, {0.999f, true, 0, 1, 99}, {0.5f, true, 0, 1, 50},
        {1.0f, true, 0, 1, 99},  {0.0f, true, 0, 1, 0},   {1.0f, false, 0, 2, 49},  {1.5f, false, 1, 2, 49},
        // Outside the range, not a number, equal bounds: inside the strip.
        {1.5f, false, 0, 1, 99}, {-0.5f, false, 0, 1, 0}, {2.0f, true, 0, 1, 99},   {kNaN, false, 0, 1, 0},
        {kInf, false, 0, 1, 99}, {-kInf, true, 0, 1, 0},  {1.0f, false, 1, 1, 0},   {2.0f, false, 1, 1, 0},
    };
    // clang-format on
    k->externalValue = &cell;
    for (const auto& c : cases) {
        // The knob reads the cell through its pointer at draw time, so changing the local variable
        // is enough and no update call is needed before the draw.
        cell = c.cell;
        k->clampedIndex = c.clamped;
        k->externalMin = c.low;
        k->externalMax = c.high;
        const Log b = s.drawn(k);
        // A fatal assertion, because the next line indexes the first blit.
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0], "100 50 40 20 from 0 " + std::to_string(20 * c.frame)) << c.cell << " " << c.clamped;
    }
    // Equal bounds give the value 0, not a number.
    k->update(nullptr);
    // The last case left the cell at 2 and both bounds at 1, so a plain division by the range
    // would be a division by zero.
    EXPECT_EQ(k->getValue(), 0.0f);
    // Without a cell the value decides; with horizontal frames the offset goes to x.
    k->externalValue = nullptr;
    k->externalMin = 0;
    k->externalMax = 1;
    k->clampedIndex = false;
    // The value 1 selects frame 99, and 99 x 20 gives the source offset 1980.
    k->setValue(1.0f);
    EXPECT_EQ(s.drawn(k), Log{"100 50 40 20 from 0 1980"});
    k->stripBitmap = wide;
    k->frameSize = 40;
    k->horizontalStrip = true;
    // Frame 49 again, now 40 pixels wide: 49 x 40 = 1960.
    k->setValue(0.5f);
    EXPECT_EQ(s.drawn(k), Log{"100 50 40 20 from 1960 0"});
    // A knob that draws nothing still takes the mouse.
    k->noDraw = true;
    EXPECT_EQ(s.drawn(k), Log{});
    EXPECT_TRUE(s.recording.calls().empty());
    EXPECT_EQ(s.down({120, 60}), kMouseHandled);
    EXPECT_EQ(s.moved({120, 50}), kMouseHandled);
    s.up({120, 50});
    // Ten pixels up add 0.1 to the 0.5 set above. The knob is only 20 pixels high here, so the
    // step per pixel does not depend on its height.
    EXPECT_FLOAT_EQ(k->getValue(), 0.6f);
    // The knob is still in the frame, so it lets go of the bitmap before the test gives up its own
    // references.
    k->stripBitmap = nullptr;
    strip->forget();
    wide->forget();
}

// One pixel is worth 0.01 times the sensitivity, and shift cuts that to a twentieth: 20 pixels at
// 0.5 give 0.1, or 0.005 with shift.
TEST(TQKnob, RelativeDragsByAxisShiftAndSensitivity) {
    const struct {
        const char* name;
        // Axis 0 counts upward movement, 1 movement to the right and 2 the sum of both, so 10
        // right and 10 up give 0.2. Any other number, tried here with 3, leaves the value alone.
        int axis;
        float sensitivity;
        long keys;
        CCoord dx, dy;
        float expected;
    } cases[] = {
        {"20 up at 0.5", 0, 0.5f, 0, 0, -20, 0.6f},
        {"20 up at 0.5 with shift", 0, 0.5f, kKeyShift, 0, -20, 0.505f},
        {"10 down", 0, 1.0f, 0, 0, 10, 0.4f},
        {"sideways on the vertical axis", 0, 1.0f, 0, 30, 0, 0.5f},
        {"20 right on the horizontal axis", 1, 1.0f, 0, 20, 0, 0.7f},
        {"20 up on the horizontal axis", 1, 1.0f, 0, 0, -20, 0.5f},
        {"right and up on both axes", 2, 1.0f, 0, 10, -10, 0.7f},
        {"an unknown axis", 3, 1.0f, 0, 10, -10, 0.5f},
        {"past the top", 0, 1.0f, 0, 0, -200, 1.0f},
        {"past the bottom", 0, 1.0f, 0, 0, 200, 0.0f},
    };
    for (const auto& c : cases) {
        KnobScene s;
        TQKnob* k = s.add({100, 50, 140, 150}, nullptr, 0, 0, c.sensitivity);
        k->dragAxis = c.axis;
        k->setValue(0.5f);
        CPoint p{120, 100};
        ASSERT_EQ(k->onMouseDown(p, kMouseLeft, 0), kMouseHandled) << c.name;
        // The drag is made in two moves, so the result shows that steps add up and that the second
        // move does not count the first half again.
        CPoint half{120 + c.dx / 2, 100 + c.dy / 2}, to{120 + c.dx, 100 + c.dy};
        EXPECT_EQ(k->onMouseMoved(half, kMouseLeft | c.keys, 0), kMouseHandled) << c.name;
        k->onMouseMoved(to, kMouseLeft | c.keys, 0);
        EXPECT_NEAR(k->getValue(), c.expected, 1e-6) << c.name;
        k->onMouseUp(to, kMouseLeft, 0);
        // No drag without a held button or after the release.
        EXPECT_EQ(k->onMouseMoved(p, kMouseLeft, 0), kMouseNotHandled) << c.name;
    }
    // The whole edit as the listener hears it, with a touch cell.
    KnobScene s;
    TQKnob* k = s.add();
    float touch = 0.0f;
    k->touchCell = &touch;
    // The recorder watches the same cell as the knob, so each value entry also tells whether the
    // touch was up at the moment of the notice.
    s.recorder.touch = &touch;
    k->setValue(0.5f);
    EXPECT_EQ(s.down({120, 100}), kMouseHandled);
    EXPECT_TRUE(k->dragging);
    s.moved({120, 90});
    CPoint still{120, 90};
    // A move without a button is refused but does not end the drag: the release that follows still
    // reports the value and the end.
    EXPECT_EQ(k->onMouseMoved(still, 0, 0), kMouseNotHandled);  // no button held
    s.up({120, 90});
    // The order matters to a host that records automation. The touch goes up and is reported with
    // the old value before the edit begins, and it goes down with a last value notice before the
    // edit ends.
    EXPECT_EQ(s.recorder.take(),
              (Log{"undo", "value 0.5 touch 1", "begin", "value 0.6 touch 1", "value 0.6 touch 0", "end"}));
    EXPECT_FALSE(k->dragging);
}

TEST(TQKnob, TheValueFilterSeesCoarseStepsOnly) {
    KnobScene s;
    TQKnob* k = s.add();
    int calls = 0;
    k->valueFilter = std::make_unique<Halving>(calls);
    k->setValue(0.5f);
    CPoint p{120, 100};
    k->onMouseDown(p, kMouseLeft, 0);
    CPoint up{120, 80};
    k->onMouseMoved(up, kMouseLeft, 0);
    // 20 pixels up propose 0.7 and the filter halves the step, so the knob lands on 0.6.
    EXPECT_NEAR(k->getValue(), 0.6f, 1e-6);
    CPoint fine{120, 60};
    k->onMouseMoved(fine, kMouseLeft | kKeyShift, 0);
    // With shift the next 20 pixels add the full 0.01. The call count stays at 1, so fine steps go
    // past the filter.
    EXPECT_NEAR(k->getValue(), 0.61f, 1e-6);
    EXPECT_EQ(calls, 1);
    k->onMouseUp(fine, kMouseLeft, 0);
    k->onWheel(p, 1.0f, 0);
    // A wheel step is 0.0175 and does pass through the filter: half of it, 0.00875, is added to
    // 0.61.
    EXPECT_NEAR(k->getValue(), 0.61875f, 1e-6);
    EXPECT_EQ(calls, 2);
}

// The knob spans 100 to 140 across and 50 to 150 down. A click at y 75 gives (150 - 75) / 100 =
// 0.75 and one at x 110 gives 10 / 40 = 0.25. Positions beyond the edge are held at 0 or 1.
TEST(TQKnob, AbsoluteModeJumpsToTheClick) {
    const struct {
        const char* name;
        int axis;
        CPoint click, drag;
        float atClick, atDrag;
    } cases[] = {
        {"vertical", 0, {120, 75}, {120, 40}, 0.75f, 1.0f},
        {"vertical below", 0, {120, 150}, {120, 160}, 0.0f, 0.0f},
        {"horizontal", 1, {110, 100}, {150, 100}, 0.25f, 1.0f},
        {"horizontal left", 1, {100, 100}, {90, 100}, 0.0f, 0.0f},
        {"both axes count as vertical", 2, {110, 125}, {110, 100}, 0.25f, 0.5f},
    };
    for (const auto& c : cases) {
        KnobScene s;
        TQKnob* k = s.add();
        k->absoluteMode = 1;
        k->dragAxis = c.axis;
        k->setValue(0.5f);
        CPoint click = c.click, drag = c.drag;
        EXPECT_EQ(k->onMouseDown(click, kMouseLeft, 0), kMouseHandled) << c.name;
        EXPECT_FLOAT_EQ(k->getValue(), c.atClick) << c.name;
        k->onMouseMoved(drag, kMouseLeft, 0);
        EXPECT_FLOAT_EQ(k->getValue(), c.atDrag) << c.name;
    }
    KnobScene s;
    TQKnob* k = s.add();
    k->absoluteMode = 2;
    k->setDefaultValue(0.3f);
    CPoint p{120, 75};
    // A double click jumps like any click; the edit begins before the jump is reported.
    EXPECT_EQ(k->onMouseDown(p, kMouseLeft | kMouseDoubleClick, 0), kMouseHandled);
    EXPECT_EQ(s.recorder.take(), (Log{"undo", "begin", "value 0.75"}));
    k->onMouseUp(p, kMouseLeft, 0);
    // Forced relative: dragging steps, and a double click resets.
    k->forceRelative = true;
    k->onMouseDown(p, kMouseLeft, 0);
    CPoint up{120, 65};
    k->onMouseMoved(up, kMouseLeft, 0);
    EXPECT_FLOAT_EQ(k->getValue(), 0.85f);
    k->onMouseUp(up, kMouseLeft, 0);
    // The same double click jumped to 0.75 and started tracking above. In relative mode it sets
    // the default and asks for no tracking, so no drag follows.
    EXPECT_EQ(k->onMouseDown(p, kMouseLeft | kMouseDoubleClick, 0), kMouseHandledNoTracking);
    EXPECT_FLOAT_EQ(k->getValue(), 0.3f);
}

// A reset is a complete edit within the mouse down: it begins, reports and ends there, and no
// release is needed to close it.
TEST(TQKnob, DoubleAndCommandClicksResetToTheDefault) {
    const struct {
        const char* name;
        int absoluteMode;
        long buttons;
        bool touch;
        // With a touch cell the value is reported twice, once with the touch up and once after it
        // has gone down, both before the end.
        Log heard;
    } cases[] = {
        {"double click", 0, kMouseLeft | kMouseDoubleClick, false, {"undo", "begin", "value 0.3", "end"}},
        {"double click with a touch cell",
         0,
         kMouseLeft | kMouseDoubleClick,
         true,
         {"undo", "begin", "value 0.3 touch 1", "value 0.3 touch 0", "end"}},
        {"command click in absolute mode", 1, kMouseLeft | kKeyCommand, false, {"undo", "begin", "value 0.3", "end"}},
    };
    for (const auto& c : cases) {
        KnobScene s;
        TQKnob* k = s.add();
        k->absoluteMode = c.absoluteMode;
        k->setDefaultValue(0.3f);
        k->setValue(0.8f);
        float touch = 0.0f;
        if (c.touch) {
            k->touchCell = &touch;
            s.recorder.touch = &touch;
        }
        // In absolute mode a plain click here would give 0.75, so the expected 0.3 shows that the
        // command key wins over the jump.
        CPoint p{120, 75};
        EXPECT_EQ(k->onMouseDown(p, c.buttons, 0), kMouseHandledNoTracking) << c.name;
        EXPECT_EQ(s.recorder.take(), c.heard) << c.name;
        EXPECT_FLOAT_EQ(k->getValue(), 0.3f) << c.name;
        EXPECT_FALSE(k->dragging) << c.name;
        EXPECT_EQ(touch, 0.0f) << c.name;
    }
}

TEST(TQKnob, TheWheelStepsAndRaisesTheTouchCellForAWhile) {
    KnobScene s;
    TQKnob* k = s.add({100, 50, 140, 150}, nullptr, 0, 0, 0.5f);  // the wheel takes no sensitivity
    k->setValue(0.5f);
    CPoint p{120, 100};
    EXPECT_TRUE(k->onWheel(p, 1.0f, 0));
    // One wheel unit is worth 0.0175, or 0.0055 with shift, and the distance scales it: -2 takes
    // off 0.035.
    EXPECT_NEAR(k->getValue(), 0.5175f, 1e-6);
    EXPECT_TRUE(k->onWheel(p, 1.0f, kKeyShift));
    EXPECT_NEAR(k->getValue(), 0.523f, 1e-6);
    EXPECT_TRUE(k->onWheel(p, -2.0f, 0));
    EXPECT_NEAR(k->getValue(), 0.488f, 1e-6);
    // Each wheel step is an edit of its own with a begin and an end, but unlike a mouse down it
    // makes no undo entry.
    EXPECT_EQ(s.recorder.take(),
              (Log{"begin", "value 0.5175", "end", "begin", "value 0.523", "end", "begin", "value 0.488", "end"}));
    k->onWheel(p, 100.0f, 0);
    EXPECT_EQ(k->getValue(), 1.0f);
    // With spring-back on, the wheel is refused and the value stays where it is.
    k->springBack = true;
    EXPECT_FALSE(k->onWheel(p, -1.0f, 0));
    EXPECT_EQ(k->getValue(), 1.0f);
    k->springBack = false;

    // The touch cell stays up until 500 ms of frame clock after the last step.
    float touch = 0.0f;
    k->touchCell = &touch;
    k->wheelTouchTime = 500;
    s.frame->idle();
    k->onWheel(p, -1.0f, 0);
    EXPECT_EQ(touch, 1.0f);
    s.time.clock.advance(400);
    s.frame->idle();
    EXPECT_EQ(touch, 1.0f);
    // This second step restarts the wait. The touch is still up 500 ms later, which is 900 ms
    // after the first step, and drops only once more than 500 ms have passed.
    k->onWheel(p, -1.0f, 0);
    s.time.clock.advance(500);
    s.frame->idle();
    EXPECT_EQ(touch, 1.0f);
    s.time.clock.advance(1);
    s.frame->idle();
    EXPECT_EQ(touch, 0.0f);
    // The value -1 means that no reset is pending.
    EXPECT_EQ(k->touchResetTime, -1);
    // Not while a drag holds the cell; without a wheel time the wheel leaves it alone.
    k->onWheel(p, -1.0f, 0);
    // The press comes while the wheel's reset is still pending. Even 1000 ms later the cell must
    // stay up, and only the release lowers it.
    k->onMouseDown(p, kMouseLeft, 0);
    s.time.clock.advance(1000);
    s.frame->idle();
    EXPECT_EQ(touch, 1.0f);
    k->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(touch, 0.0f);
    k->wheelTouchTime = 0;
    k->onWheel(p, -1.0f, 0);
    EXPECT_EQ(touch, 0.0f);
    // Hidden: no wheel.
    k->setVisible(false);
    EXPECT_FALSE(k->onWheel(p, 1.0f, 0));
}

TEST(TQKnob, ReleaseCancelAndSpringBack) {
    KnobScene s;
    TQKnob* k = s.add();
    k->springBack = true;
    k->setValue(0.5f);
    // Setting the frame clock by hand gives the hide times below a known base.
    s.frame->clock = 1000;
    CPoint p{120, 100}, up{120, 80}, outside{300, 80};
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseMoved(up, kMouseLeft, 0);
    // Emptying the log here leaves only what the release itself reports.
    s.recorder.take();
    k->onMouseUp(up, kMouseLeft, 0);
    EXPECT_EQ(k->getValue(), 0.5f);
    // The value that sprang back is reported before the end, so the listener closes the edit on
    // 0.5 and not on the dragged 0.7.
    EXPECT_EQ(s.recorder.take(), (Log{"value 0.5", "end"}));
    EXPECT_EQ(k->hideTime, -1);  // released inside: the infos stay
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseMoved(up, kMouseLeft, 0);
    k->onMouseUp(outside, kMouseLeft, 0);
    // The release point is beyond the right edge at 140, so hiding the infos is scheduled.
    EXPECT_EQ(k->hideTime, 1000 + s.frame->infoHideDelay);
    // A cancel ends the edit as a release does.
    k->springBack = false;
    float touch = 0.0f;
    k->touchCell = &touch;
    s.recorder.touch = &touch;
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseMoved(up, kMouseLeft, 0);
    s.recorder.take();
    // Cleared so that the time checked below can only come from the cancel.
    k->hideTime = -1;
    k->onMouseCancelled(0);
    EXPECT_FALSE(k->dragging);
    EXPECT_EQ(touch, 0.0f);
    EXPECT_EQ(k->hideTime, 1000 + s.frame->infoHideDelay);
    // A cancel does not undo the drag: the 0.7 stays and is reported with the touch already down.
    // It also schedules the hiding, as a release outside does.
    EXPECT_EQ(s.recorder.take(), (Log{"value 0.7 touch 0", "end"}));

    // Without a listener every edit still works.
    k->setListener(nullptr);
    k->setDefaultValue(0.1f);
    k->onMouseDown(p, kMouseLeft | kMouseDoubleClick, 0);
    EXPECT_FLOAT_EQ(k->getValue(), 0.1f);
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseMoved(up, kMouseLeft, 0);
    k->onMouseUp(up, kMouseLeft, 0);
    k->onWheel(p, 1.0f, 0);
    k->absoluteMode = 1;
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseCancelled(0);
    // The last press is absolute at y 100, the middle of the knob, and so replaces whatever the
    // drag and the wheel left.
    EXPECT_FLOAT_EQ(k->getValue(), 0.5f);
}

TEST(TQKnob, ARightClickOpensTheMenuInsteadOfADrag) {
    const struct {
        const char* name;
        long buttons;
        // With -1 the menu gets the knob's tag, 12. Any other id used here, such as 300, takes its
        // place both in the id call and in the opening call.
        long additionalID;
        bool atMouse;
        std::string opened;
    } cases[] = {
        {"right click", kMouseRight, -1, true, "id 12|offset 0|open 2 at 110,60 id 12 over 100 50 140 150 true|"},
        {"control click", kMouseLeft | kKeyControl, 300, true,
         "id 300|offset 0|open 2 at 110,60 id 300 over 100 50 140 150 true|"},
        {"not at the mouse", kMouseRight, -1, false, "id 12|offset 0|open 2 at none id 12 over 100 50 140 150 true|"},
    };
    for (const auto& c : cases) {
        KnobScene s;
        TQKnob* k = s.add();
        Log opened;
        auto* menu = new MenuProbe(s.frame, opened);
        k->addMenu(menu);
        k->setAdditionalID(c.additionalID);
        k->menuAtMouse = c.atMouse;
        CPoint p{110, 60};
        // No tracking is requested, so the knob does not see the click as the start of a drag once
        // the menu has closed.
        EXPECT_EQ(k->onMouseDown(p, c.buttons, 0), kMouseHandledNoTracking) << c.name;
        std::string joined;
        for (const std::string& line : opened)
            joined += line + "|";
        EXPECT_EQ(joined, c.opened) << c.name;
        EXPECT_FALSE(k->dragging) << c.name;
        EXPECT_EQ(s.recorder.take(), Log{}) << c.name;  // no undo step, no notice
        menu->forget();
    }
    // Without a menu a right click drags; outside or hidden nothing is handled.
    KnobScene s;
    TQKnob* k = s.add();
    // The second point is one pixel past the right edge.
    CPoint p{110, 60}, outside{141, 60};
    EXPECT_EQ(k->onMouseDown(p, kMouseRight, 0), kMouseHandled);
    EXPECT_TRUE(k->dragging);
    k->onMouseUp(p, kMouseRight, 0);
    EXPECT_EQ(k->onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    k->setVisible(false);
    EXPECT_EQ(k->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
}

TEST(TQKnob, FollowsItsCellButNotDuringADrag) {
    KnobScene s;
    auto* strip = new CBitmap(*s.frame, 40, 220);  // 11 frames of 20
    TQKnob* k = s.add({100, 50, 140, 70}, strip, 20, 11);
    float cell = 5.0f;
    k->externalValue = &cell;
    // The lower bound keeps its initial 0, so a cell of 5 becomes 0.5.
    k->externalMax = 10.0f;
    k->setDirty(false);
    k->update(nullptr);
    EXPECT_FLOAT_EQ(k->getValue(), 0.5f);
    EXPECT_TRUE(k->isDirty());
    k->setDirty(false);
    k->update(nullptr);
    EXPECT_FALSE(k->isDirty());
    // NaN never equals itself, so a plain comparison of old and new would mark the knob dirty on
    // every update and redraw it without end.
    cell = kNaN;  // a cell that is not a number marks once
    k->update(nullptr);
    k->setDirty(false);
    k->update(nullptr);
    EXPECT_FALSE(k->isDirty());
    cell = 5.0f;
    k->update(nullptr);
    // While dragging the value is the knob's own, but the picture still shows the cell.
    CPoint p{120, 60}, up{120, 40};
    k->onMouseDown(p, kMouseLeft, 0);
    k->onMouseMoved(up, kMouseLeft, 0);
    EXPECT_FLOAT_EQ(k->getValue(), 0.7f);
    cell = 10.0f;
    k->update(nullptr);
    EXPECT_FLOAT_EQ(k->getValue(), 0.7f);
    // The cell's 10 picks the last frame, 10 x 20 = 200, while the knob's own 0.7 would pick one
    // near 140.
    EXPECT_EQ(s.drawn(k), Log{"100 50 40 20 from 0 200"});
    k->onMouseUp(up, kMouseLeft, 0);
    k->update(nullptr);
    // Nothing wrote the dragged value to the cell, so the first update after the release takes the
    // cell's 10 again.
    EXPECT_FLOAT_EQ(k->getValue(), 1.0f);
    k->stripBitmap = nullptr;
    strip->forget();
}

TEST(TQKnob, MovingHandleAndIndicator) {
    KnobScene s;
    auto* handle = new CBitmap(*s.frame, 10, 10);
    // The strip has a single frame, so here the bitmap is moved along the knob instead of being
    // used to pick a frame. The travel is 100 - 10 = 90 pixels.
    TQKnob* k = s.add({100, 50, 200, 150}, handle, 10, 1);
    k->absoluteMode = 2;
    k->setValue(0.25f);
    k->orientation = 2;
    EXPECT_EQ(s.drawn(k), Log{"100 117 10 10 from 0 0"});  // top + trunc(0.75 x 90)
    k->orientation = 1;
    EXPECT_EQ(s.drawn(k), Log{"122 50 10 10 from 0 0"});  // left + trunc(0.25 x 90)
    // Partial redraw: the handle cut to the update rectangle, its source moved along.
    const CRect update{125, 0, 300, 55};
    // The handle covers 122 to 132 across and 50 to 60 down. Cut at x 125 and y 55, it leaves 7 by
    // 5 pixels, and the source starts 3 pixels in.
    EXPECT_EQ(s.drawn(k, &update), Log{"125 50 7 5 from 3 0"});

    // The indicator: a strip frame by the second cell, only behind the plug-in's cell.
    auto* strip = new CBitmap(*s.frame, 100, 1100);  // 11 frames of 100
    auto* dots = new CBitmap(*s.frame, 100, 1100);
    auto* marker = new CBitmap(*s.frame, 10, 4);
    TQKnob* ind = s.add({100, 50, 200, 150}, strip, 100, 11);
    float m = 0.5f, off = 0.0f;
    ind->indicatorBitmap = dots;
    ind->indicatorValue = &m;
    ind->orientation = 3;
    ind->alpha = 128;
    EXPECT_EQ(s.drawn(ind).size(), 1u);  // no indicator-off cell: none
    // The pointer goes to a local variable of this test. A value of 0 in it shows the indicator
    // and 1 hides it.
    s.plugin.indicatorOffCell = &off;
    EXPECT_EQ(s.drawn(ind), (Log{"100 50 100 100 from 0 0", "100 50 100 100 from 0 500"}));
    // Drawing remembers the indicator value it showed, and update compares the cell with it
    // further down.
    EXPECT_EQ(ind->lastIndicatorValue, 0.5f);
    const struct {
        const char* name;
        float m, off;
        int orientation, drawMode;
        // One blit is the main strip alone and two mean that the indicator was drawn as well, so
        // the last two rows are the ones where it shows.
        std::size_t blits;
    } hidden[] = {
        {"switched off", 0.5f, 1.0f, 3, 0, 1},
        {"negative", -0.1f, 0.0f, 3, 0, 1},
        {"equal to the knob", 0.0f, 0.0f, 3, 0, 1},
        {"no placement", 0.5f, 0.0f, 0, 0, 1},
        {"unknown draw mode", 0.5f, 0.0f, 3, 5, 1},
        {"blended", 0.5f, 0.0f, 3, 1, 2},
        {"keyed", 0.5f, 0.0f, 3, 2, 2},
    };
    for (const auto& c : hidden) {
        m = c.m, off = c.off;
        ind->orientation = c.orientation;
        ind->drawMode = c.drawMode;
        EXPECT_EQ(s.drawn(ind).size(), c.blits) << c.name;
    }
    ind->drawMode = 0;
    off = 0.0f;
    m = 3.0f;  // past the strip: its last frame
    ind->orientation = 3;
    // The main strip is drawn first, so the indicator is the second entry.
    EXPECT_EQ(s.drawn(ind)[1], "100 50 100 100 from 0 1000");
    ind->indicatorBitmap = marker;
    m = 0.5f;
    ind->orientation = 2;
    // The marker is 4 pixels high, which leaves 96 pixels of travel. Across the direction of
    // travel the blit takes the knob's full 100 pixels, not the marker's 10.
    EXPECT_EQ(s.drawn(ind)[1], "100 98 100 4 from 0 0");  // top + trunc(0.5 x 96)
    ind->orientation = 1;
    EXPECT_EQ(s.drawn(ind)[1], "145 50 10 100 from 0 0");  // left + trunc(0.5 x 90)
    // update notices a changed indicator cell.
    ind->setDirty(false);
    ind->update(nullptr);
    EXPECT_FALSE(ind->isDirty());
    m = 0.6f;
    ind->update(nullptr);
    EXPECT_TRUE(ind->isDirty());
    // The cell is a local that goes away before the scene does, so the plug-in must not keep its
    // address.
    s.plugin.indicatorOffCell = nullptr;
    ind->stripBitmap = ind->indicatorBitmap = k->stripBitmap = nullptr;
    for (CBitmap* b : {handle, strip, dots, marker})
        b->forget();
}

TEST(TQKnob, PartialRedrawsCutEveryBitmap) {
    KnobScene s;
    auto* strip = new CBitmap(*s.frame, 40, 2000);
    auto* under = new CBitmap(*s.frame, 40, 20);
    TQKnob* k = s.add({100, 50, 140, 70}, strip, 20, 100);
    k->underlayBitmap = under;
    k->setValue(1.0f);
    const CRect update{110, 55, 300, 300};
    // The overlap is 30 by 15 pixels, starting 10 right and 5 down. Both sources shift by as much:
    // the strip's last frame starts at 1980 and is read from 1985.
    EXPECT_EQ(s.drawn(k, &update), (Log{"110 55 30 15 from 10 5", "110 55 30 15 from 10 1985"}));
    const CRect away{0, 0, 50, 50};
    EXPECT_EQ(s.drawn(k, &away), Log{});
    // The main strip goes by the draw mode here, not by the transparency flag.
    k->drawMode = 4;
    k->setTransparency(true);
    // With draw mode 4 the partial redraw leaves one of the two bitmaps out, while the full draw
    // still gives both.
    EXPECT_EQ(s.drawn(k, &update).size(), 1u);
    EXPECT_EQ(s.drawn(k).size(), 2u);
    k->stripBitmap = k->underlayBitmap = nullptr;
    strip->forget();
    under->forget();
}

TEST(TQKnob, BarAndNumberLooks) {
    KnobScene s;
    TQKnob* k = s.add();
    // Drawn into a fresh context each, so that no state is left over from a draw before.
    auto record = [&](auto&& draw) {
        platform::graphics::RecordingContext recording;
        auto* context = new CDrawContext(nullptr, &recording, nullptr);
        draw(context);
        // The context is released before the calls are read and before the recording it points to
        // goes out of scope.
        context->forget();
        return only(recording.calls(), {"setFillColor", "fillRect", "strokeRect", "drawText"});
    };
    k->drawStyle = 1;
    k->setValue(0.5f);
    const Log bar = record([&](CDrawContext* c) { k->draw(c); });
    // The expected log comes from the same kind of context with plain drawing calls, so the
    // comparison does not depend on how the recording words them.
    const Log expected = record([&](CDrawContext* c) {
        c->setFillColor(kBlackCColor);
        c->drawRect({100, 50, 140, 150}, kStyleFilledStroked);
        c->setFillColor(kWhiteCColor);
        // The bar is 5 pixels high, so its travel is 95. Its lower edge is at 150 - 47 = 103 and
        // its upper edge at 98.
        c->drawRect({100, 98, 140, 103}, kStyleFilledStroked);  // t = trunc(95 x 0.5) = 47
    });
    EXPECT_EQ(bar, expected);

    k->drawStyle = 0;
    auto number = [&] {
        const Log calls = record([&](CDrawContext* c) { k->draw(c); });
        const Log texts = only(calls, {"drawText"});
        if (texts.size() != 1)
            return std::string("none");
        std::size_t q = 0;
        // Three quotes are skipped, so the position ends just inside the second quoted string of
        // the entry, which is the drawn text.
        for (int i = 0; i < 3; ++i)
            q = texts[0].find('"', q) + 1;
        return texts[0].substr(q, texts[0].find('"', q) - q);
    };
    EXPECT_EQ(number(), "0.50");
    // 7.125 is exact in binary, so two decimals are a true tie, which goes to the even digit:
    // 7.12.
    float cell = 7.125f;  // the raw cell, not its normalised value
    k->externalValue = &cell;
    k->externalMax = 10.0f;
    EXPECT_EQ(number(), "7.12");
    cell = 3e30f;
    // 31 digits, the point and two decimals make 34 characters, so a huge cell value is printed
    // whole and is not held to the range.
    EXPECT_EQ(number().size(), 34u);
}
