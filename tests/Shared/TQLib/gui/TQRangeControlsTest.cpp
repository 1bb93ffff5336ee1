// The range selector (handles, whole-range moves, steps, pushing, wrap geometry, the menu) and
// the drag image (pick-up, moves, drop, return home, hover ghost).
#include <gtest/gtest.h>

#include <vector>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQDragImage.h"
#include "gui/TQMinMaxControl.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

// Copies value and tag at the moment of the call, since the control goes on changing both: its tag
// depends on the handle in use.
struct Recorder : CControlListener {
    std::vector<float> values;
    std::vector<long> tags;
    void valueChanged(CControl* c) override {
        values.push_back(c->getValue());
        tags.push_back(c->getTag());
    }
};

}  // namespace

// With the range at its full 0 to 1 there is no room to move it as a whole, so a press between the
// handles takes one of them: 30 pixels in is nearer the minimum, 70 nearer the maximum.
TEST(TQMinMaxControl, AClickBetweenHandlesAtFullRangeTakesTheNearerOne) {
    Recorder rec;
    float lo = 0.0f, hi = 1.0f;
    TQMinMaxControl c({100, 0, 200, 10}, &rec, 11, 12, nullptr);
    c.minCell = &lo, c.maxCell = &hi;
    EXPECT_EQ(c.minX(true), 100);
    // At 1.0 the maximum's handle starts at 195, not 200, so that it still fits inside the
    // control.
    EXPECT_EQ(c.maxX(true), 195);
    CPoint at30{130, 5}, at70{170, 5};
    EXPECT_EQ(c.onMouseDown(at30, kMouseLeft, 0), kMouseHandled);
    EXPECT_TRUE(c.draggingMin);
    // The control has two tags and answers with that of the grabbed handle, which is how a
    // listener tells a minimum change from a maximum change.
    EXPECT_EQ(c.getTag(), 11);
    EXPECT_EQ(c.onMouseDown(at70, kMouseLeft, 0), kMouseHandled);
    EXPECT_FALSE(c.draggingMin);
    EXPECT_TRUE(c.dragging);
    EXPECT_EQ(c.getTag(), 12);
}

TEST(TQMinMaxControl, TheMinimumStopsAtTheMaximumOrPushesIt) {
    for (bool push : {false, true}) {
        SCOPED_TRACE(push);
        Recorder rec;
        TQMinMaxControl c({0, 0, 100, 10}, &rec, 1, 2, nullptr);
        // No cells are attached here, so the control works from its own value and maxValue; the
        // minimum starts at 0, under the press at x = 2.
        c.maxValue = 0.5f;
        c.pushOther = push;
        CPoint start{2, 5}, past{80, 5};
        ASSERT_EQ(c.onMouseDown(start, kMouseLeft, 0), kMouseHandled);
        ASSERT_TRUE(c.draggingMin);
        EXPECT_EQ(c.onMouseMoved(past, kMouseLeft, 0), kMouseHandled);
        // x = 80 of 100 asks for 0.8. Without pushing the minimum is held at the maximum's 0.5;
        // with pushing both end at 0.8.
        EXPECT_FLOAT_EQ(c.getValue(), push ? 0.8f : 0.5f);
        EXPECT_FLOAT_EQ(c.maxValue, push ? 0.8f : 0.5f);
        // Press and drag together notify once, even when the maximum was pushed along.
        EXPECT_EQ(rec.values.size(), 1u);
        EXPECT_EQ(c.onMouseUp(past, kMouseLeft, 0), kMouseHandled);
        EXPECT_FALSE(c.dragging);
        EXPECT_EQ(c.onMouseMoved(past, kMouseLeft, 0), kMouseNotHandled);
    }
}

TEST(TQMinMaxControl, StepsSnapAndTheWholeRangeMovesInSteps) {
    TQMinMaxControl c({0, 0, 100, 10}, nullptr, 1, 2, nullptr);
    // Five steps on 100 pixels are 20 pixels wide, and a position snaps to the middle of its step:
    // x = 45 lies in step 2 and gives (2 + 0.5) / 5 = 0.5. The first step is the exception and
    // gives 0, not 0.1; points outside fall to the first or last step.
    c.steps = 5;
    const struct {
        CCoord x;
        float p;
    } cases[] = {{-5, 0.0f}, {10, 0.0f}, {20, 0.3f}, {45, 0.5f}, {70, 0.7f}, {95, 0.9f}, {150, 0.9f}};
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(c.positionOf(k.x), k.p) << k.x;

    // A range from step 1 to 3 moved right by a fifth lands on steps 2 and 4.
    float lo = 0.3f, hi = 0.7f;
    // The cells and the control's own values are set alike, so that the press at x = 50 finds it
    // between the handles whichever is read.
    c.minCell = &lo, c.maxCell = &hi;
    c.setValue(0.3f);
    c.maxValue = 0.7f;
    CPoint in{50, 5}, right{70, 5}, tooFar{200, 5};
    ASSERT_EQ(c.onMouseDown(in, kMouseLeft, 0), kMouseHandled);
    ASSERT_TRUE(c.movingRange);
    // The width in steps, 3 - 1 = 2, is noted at the press, and the drag keeps it.
    EXPECT_EQ(c.rangeSteps, 2);
    c.onMouseMoved(right, kMouseLeft, 0);
    EXPECT_FLOAT_EQ(c.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(c.maxValue, 0.9f);
    // The move is dropped as a whole. Holding just the maximum at the last step would let the
    // minimum catch up and shrink the range.
    c.onMouseMoved(tooFar, kMouseLeft, 0);  // past the end: nothing changes
    EXPECT_FLOAT_EQ(c.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(c.maxValue, 0.9f);
}

TEST(TQMinMaxControl, BarsAreDrawnBetweenTheHandlesOrAcrossTheWrap) {
    float lo = 0.2f, hi = 0.6f, progress = 0.5f;
    TQMinMaxControl c({0, 0, 104, 10}, nullptr, 1, 2, nullptr);
    c.minCell = &lo, c.maxCell = &hi, c.progressCell = &progress;
    COffscreenContext screen(nullptr, 104, 10, kBlackCColor);
    c.draw(&screen);
    // Pixels are read as row x 104 + column, in words of alpha, red, green and blue from the top
    // byte down. Row 1 lies above the bar's inset and stays black; at row 5 column 30 is inside
    // the progress and white, column 55 past its end at 52 and red.
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    // Handles of 2: minimum at 20, maximum at 2 + 60 = 62; the bar from 22 to 62, inset 2; the
    // progress from 22 to 2 + 50 = 52, inset 3.
    EXPECT_EQ(px[5 * 104 + 21], 0xff000000u);
    EXPECT_EQ(px[1 * 104 + 30], 0xff000000u);
    EXPECT_EQ(px[2 * 104 + 30], 0xffff0000u);
    EXPECT_EQ(px[5 * 104 + 30], 0xffffffffu);
    EXPECT_EQ(px[5 * 104 + 55], 0xffff0000u);
    EXPECT_EQ(px[5 * 104 + 62], 0xff000000u);

    // With wrapping allowed the minimum may lie above the maximum. Positions then use the width
    // less one handle: 0.8 x 102 = 81.6 gives 81 and 0.2 x 102 = 20.4 gives 20. The stretch
    // between them is green instead of red.
    c.wrapAllowed = true;
    lo = 0.8f, hi = 0.2f;
    COffscreenContext wrapped(nullptr, 104, 10, kBlackCColor);
    c.draw(&wrapped);
    const auto* w = static_cast<uint32_t*>(wrapped.getPixels());
    // Each handle over its own width: minimum at 81, maximum at 20; the wrap bar from 22 to 81.
    EXPECT_EQ(w[5 * 104 + 50], 0xff00ff00u);
    EXPECT_EQ(w[5 * 104 + 85], 0xff000000u);
}

TEST(TQMinMaxControl, ARightClickOpensTheMenuAtThePointer) {
    Scene s;
    auto* menu = s.add("menu", {0, 0, 40, 30});
    menu->setVisible(false);
    TQMinMaxControl c({10, 10, 110, 20}, nullptr, 1, 2, s.frame);
    c.addMenu(menu);
    CPoint where{105, 15};
    EXPECT_EQ(c.onMouseDown(where, kMouseRight, 0), kMouseHandledNoTracking);
    // The menu keeps its size of 40 x 30 and moves its top-left corner to the pointer, even where
    // it reaches past the control's right edge at 110.
    EXPECT_EQ(text(menu->getViewSize()), "105 15 145 45");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(s.frame->getModalControl(), menu);
}

TEST(TQDragImage, PickUpMoveAndDropReportAndReturnHome) {
    Recorder rec;
    TQDragImage image({10, 10, 30, 30}, &rec, 7, nullptr, nullptr);
    EXPECT_EQ(image.type, kTQControlImage);
    CPoint outside{40, 40}, press{15, 15}, moved{35, 25};
    EXPECT_EQ(image.onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(image.onMouseDown(press, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(image.onMouseMoved(moved, kMouseLeft, 0), kMouseHandled);
    // The image moves by the distance from the press, (20, 10), so the grabbed point stays under
    // the pointer.
    EXPECT_EQ(text(image.getViewSize()), "30 20 50 40");
    EXPECT_EQ(image.onMouseUp(moved, kMouseLeft, 0), kMouseHandled);
    // The listener reads the phase from the value: -1 for the pick-up, 0 for a move, 1 for the
    // drop. The press outside left no entry.
    EXPECT_EQ(rec.values, (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(text(image.getViewSize()), "10 10 30 30");
    EXPECT_FALSE(image.dragging);

    image.onMouseDown(press, kMouseLeft, 0);
    image.onMouseMoved(moved, kMouseLeft, 0);
    image.onMouseCancelled(0);
    EXPECT_EQ(text(image.getViewSize()), "10 10 30 30");
    // Three values from the first drag plus -1 and 0 from the second; the cancel sends the image
    // home without a 1.
    EXPECT_EQ(rec.values.size(), 5u) << "a cancel tells nobody";
}

TEST(TQDragImage, OnlyTheHoverGhostIsDrawnWhileNotDragging) {
    Scene s;
    CBitmap* bitmap = new CBitmap(*s.frame, 20, 20);
    auto* p = static_cast<uint8_t*>(bitmap->getHandle());
    for (int i = 0; i < 400; ++i, p += 4)
        p[0] = 255, p[1] = 255, p[2] = 0, p[3] = 0;  // opaque red
    TQDragImage image({0, 0, 20, 20}, nullptr, 0, s.frame, bitmap);
    // Bits above the low eight must be ignored: 0x180 is 384, and 384 & 0xff = 128, about half
    // opacity.
    image.hoverAlpha = 0x180;  // low 8 bits: 128
    COffscreenContext screen(s.frame, 20, 20, kBlackCColor);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    image.draw(&screen);
    EXPECT_EQ(px[5 * 20 + 5], 0xff000000u) << "not hovered: nothing";
    CPoint in{5, 5}, out{50, 50};
    EXPECT_EQ(image.onMouseEntered(out, 0), kMouseNotHandled);
    EXPECT_EQ(image.onMouseEntered(in, 0), kMouseHandled);
    image.draw(&screen);
    const uint32_t ghost = px[5 * 20 + 5];
    // Opaque red over black at 128 of 255 leaves about 128 in the red byte; the tolerance allows
    // for rounding.
    EXPECT_NEAR(double((ghost >> 16) & 0xff), 128.0, 2.0);
    // Pressed and released at the same point, so the image stays in place and the same pixel can
    // be read again.
    image.onMouseDown(in, kMouseLeft, 0);
    image.draw(&screen);
    EXPECT_EQ(px[5 * 20 + 5], 0xffff0000u) << "dragged: drawn plainly";
    image.onMouseUp(in, kMouseLeft, 0);
    bitmap->forget();
}
