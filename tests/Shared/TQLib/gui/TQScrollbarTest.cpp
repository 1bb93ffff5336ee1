// Scroll bars: the thumb in view mode (bitmap minimum, 15-pixel default), paging and dragging
// within 0..1, the wheel passed to the view, zoom-bar sizes and drags, the X bar's listener
// calls, and the drag pad.
#include <gtest/gtest.h>

#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// A scrolled view of a given virtual height that logs the wheel.
class Scrolled : public TQControl {
public:
    Scrolled(TQFrame* frame, long virtualHeight)
        : TQControl({0, 0, 50, 100}, nullptr, 0, frame), virtualHeight(virtualHeight) {}
    long getVirtualHeight() override { return virtualHeight; }
    bool onWheel(const CPoint& where, const float& distance, const long&) override {
        wheel = xy(where) + " " + std::to_string(distance);
        return true;
    }
    long virtualHeight;
    std::string wheel;
};

struct Counter : CControlListener {
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

struct BarScene : Scene {
    float size = 0.0f, position = 0.0f;
    Counter listener;
    Scrolled* view = new Scrolled(frame, 400);
    TQScrollbarY* bar = new TQScrollbarY({200, 0, 210, 100}, &listener, 0, frame, size, position);
    BarScene() { bar->scrollView = view; }
    ~BarScene() {
        bar->forget();
        view->forget();
    }
    // Draws the bar so that it knows where its thumb is.
    void draw(TQScrollbarBase* b) {
        platform::graphics::RecordingContext recording;
        CDrawContext context(nullptr, &recording, nullptr);
        b->draw(&context);
    }
    MouseResult press(TQControl* c, CPoint p, long buttons = kMouseLeft) { return c->onMouseDown(p, buttons, 0); }
    MouseResult move(TQControl* c, CPoint p, long buttons = kMouseLeft) { return c->onMouseMoved(p, buttons, 0); }
};

}  // namespace

TEST(TQScrollbar, TheThumbShowsTheVisibleShare) {
    BarScene s;
    EXPECT_EQ(s.bar->getScrollBarHeight(), 25);  // a view four times its height
    s.view->virtualHeight = 3000;
    EXPECT_EQ(s.bar->getScrollBarHeight(), 15);  // trunc(100 / 30) is below the default minimum
    auto* top = new CBitmap(*s.frame, 8, 4);
    auto* middle = new CBitmap(*s.frame, 8, 6);
    auto* bottom = new CBitmap(*s.frame, 8, 4);
    s.bar->thumbTop = top;
    s.bar->thumbMiddle = middle;
    s.bar->thumbBottom = bottom;
    EXPECT_EQ(s.bar->getScrollBarHeight(), 14);  // the bitmaps' sum
    s.view->virtualHeight = 400;
    EXPECT_EQ(s.bar->getScrollBarHeight(), 25);
    // The thumb at position 0.5: 4 + 6 + 6 + 5 (the last middle tile cut) + 4, at 37..62.
    s.position = 0.5f;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    s.bar->draw(&context);
    EXPECT_EQ(blits(recording.calls()), (Log{"201 37 8 4 from 0 0", "201 58 8 4 from 0 0", "201 41 8 6 from 0 0",
                                             "201 47 8 6 from 0 0", "201 53 8 5 from 0 0"}));
    // Dragging shows the lower half of a two-state middle bitmap.
    recording.clear();
    s.bar->twoStateThumb = true;
    s.bar->dragging = true;
    s.bar->draw(&context);
    EXPECT_EQ(blits(recording.calls())[2], "201 41 8 3 from 0 3");
    s.bar->dragging = s.bar->twoStateThumb = false;
    s.bar->thumbTop = s.bar->thumbMiddle = s.bar->thumbBottom = nullptr;
    for (CBitmap* b : {top, middle, bottom})
        b->forget();
    // A polled change of the position marks the bar.
    s.bar->setDirty(false);
    s.bar->update(nullptr);
    EXPECT_FALSE(s.bar->isDirty());
    s.position = 0.6f;
    s.bar->update(nullptr);
    EXPECT_TRUE(s.bar->isDirty());
}

TEST(TQScrollbar, PagingAndDraggingStayWithinTheRange) {
    BarScene s;
    s.draw(s.bar);  // thumb at 0..25
    EXPECT_EQ(s.press(s.bar, {205, 80}), kMouseHandledNoTracking);
    EXPECT_FLOAT_EQ(s.position, 0.25f);
    for (int i = 0; i < 5; ++i) {
        s.draw(s.bar);
        s.press(s.bar, {205, 99});
    }
    EXPECT_EQ(s.position, 1.0f);  // exactly
    s.draw(s.bar);                // thumb at 75..100
    EXPECT_EQ(s.press(s.bar, {205, 10}), kMouseHandledNoTracking);
    EXPECT_FLOAT_EQ(s.position, 0.75f);
    s.draw(s.bar);  // thumb at 56..81
    EXPECT_EQ(s.press(s.bar, {205, 60}), kMouseHandled);
    EXPECT_EQ(s.move(s.bar, {205, 60 - 15}), kMouseHandled);  // 15 of 75 pixels of travel
    EXPECT_FLOAT_EQ(s.position, 0.55f);
    s.move(s.bar, {205, -500});
    EXPECT_EQ(s.position, 0.0f);
    s.move(s.bar, {205, 900});
    EXPECT_EQ(s.position, 1.0f);
    EXPECT_EQ(s.listener.calls, 0);  // the Y bar tells no listener
    CPoint p{205, 900};
    EXPECT_EQ(s.bar->onMouseUp(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.move(s.bar, {205, 0}), kMouseNotHandled);

    // Pages of a third of the range: the fourth press goes past the end and stops at exactly 1.
    s.view->virtualHeight = 300;
    s.position = 0.0f;
    for (int i = 0; i < 4; ++i) {
        s.draw(s.bar);
        EXPECT_EQ(s.press(s.bar, {205, 100}), kMouseHandledNoTracking) << i;
    }
    EXPECT_EQ(s.position, 1.0f);
    s.position = 0.02f;  // thumb at 1..34
    s.draw(s.bar);
    s.press(s.bar, {205, 0});
    EXPECT_EQ(s.position, 0.0f);

    // A view that fits shows no thumb and takes no press.
    s.view->virtualHeight = 100;
    s.position = 0.5f;
    EXPECT_EQ(s.press(s.bar, {205, 90}), kMouseHandledNoTracking);
    EXPECT_EQ(s.position, 0.5f);
    EXPECT_FALSE(s.bar->dragging);
}

TEST(TQScrollbar, TheWheelGoesToTheView) {
    BarScene s;
    CRect v{20, 30, 70, 130};
    s.view->setViewSize(v);
    EXPECT_TRUE(s.bar->onWheel({205, 50}, 2.0f, 0));
    EXPECT_EQ(s.view->wheel, "21,31 2.000000");
    EXPECT_FALSE(s.bar->onWheel({100, 50}, 2.0f, 0));
    s.bar->scrollView = nullptr;
    EXPECT_FALSE(s.bar->onWheel({205, 50}, 2.0f, 0));
}

TEST(TQScrollbar, ZoomBarSizeAndPosition) {
    BarScene s;
    s.bar->scrollView = nullptr;
    EXPECT_EQ(s.bar->getScrollBarHeight(), 100);
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    const struct {
        float size, position;
        const char* thumb;
    } cases[] = {
        // Thumbs {202, top, 208, bottom}, filled by the context's rule from top + 1 and one
        // pixel narrower.
        {1.0f, 0.0f, "fillRect 202 3 5 4"},    // 2..7: the 5-pixel minimum
        {1.0f, 1.0f, "fillRect 202 94 5 4"},   // 93..98: at the end of the inner 96 pixels
        {0.0f, 0.0f, "fillRect 202 3 5 95"},   // 2..98: as long as the bar
        {0.5f, 0.5f, "fillRect 202 26 5 49"},  // 25..75
    };
    for (const auto& c : cases) {
        s.size = c.size;
        s.position = c.position;
        s.bar->draw(&context);
        const Log fills = only(recording.calls(), {"fillRect"});
        recording.clear();
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[1], c.thumb) << c.size << " " << c.position;
    }
    // A drag across changes the size, along the position; each change is told.
    s.size = 0.5f;
    s.position = 0.0f;
    EXPECT_EQ(s.press(s.bar, {205, 50}), kMouseHandled);
    s.move(s.bar, {225, 50});
    EXPECT_FLOAT_EQ(s.size, 0.6f);
    EXPECT_EQ(s.listener.calls, 1);
    s.size = 0.5f;
    s.bar->sizeDragEnabled = false;
    s.move(s.bar, {245, 70});  // travel 100 - trunc(95 x 0.5 + 5) = 48
    EXPECT_FLOAT_EQ(s.position, 20.0f / 48.0f);
    EXPECT_EQ(s.size, 0.5f);
    s.move(s.bar, {245, 70});  // nothing changed: not told
    EXPECT_EQ(s.listener.calls, 2);
    s.bar->sizeDragEnabled = true;
    s.move(s.bar, {1000, 900});
    EXPECT_EQ(s.size, 1.0f);
    EXPECT_EQ(s.position, 1.0f);
    s.size = 0.0f;  // a thumb as long as the bar has no travel: the position stays finite
    s.move(s.bar, {1000, 950});
    EXPECT_EQ(s.position, 1.0f);
}

TEST(TQScrollbar, TheXBarTellsItsListener) {
    Scene s;
    float size = 0.0f, position = 0.0f;
    Counter listener;
    auto* view = new Scrolled(s.frame, 400);
    auto* bar = new TQScrollbarX({200, 0, 210, 100}, &listener, 0, s.frame, size, position);
    bar->scrollView = view;
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    bar->draw(&context);
    CPoint p{205, 80};
    EXPECT_EQ(bar->onMouseDown(p, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(listener.calls, 1);
    bar->keepDragAfterPage = true;
    bar->draw(&context);
    EXPECT_EQ(bar->onMouseDown(p, kMouseLeft, 0), kMouseHandled);  // the drag goes on
    p.y = 95;
    bar->onMouseMoved(p, kMouseLeft, 0);
    EXPECT_EQ(listener.calls, 3);
    EXPECT_FLOAT_EQ(position, 0.5f + 15.0f / 75.0f);

    // Zoom-bar mode is horizontal: dy sizes up to maxSize, dx moves.
    bar->scrollView = nullptr;
    bar->maxSize = 0.3f;
    size = position = 0.0f;
    p = {205, 50};
    bar->onMouseDown(p, kMouseLeft, 0);
    p = {225, 150};
    bar->onMouseMoved(p, kMouseLeft, 0);
    EXPECT_FLOAT_EQ(size, 0.3f);
    EXPECT_FLOAT_EQ(position, 0.1f);
    EXPECT_EQ(listener.calls, 4);
    bar->forget();
    view->forget();
}

TEST(TQScrollbar, TheDragPadMovesOnePairByButton) {
    Scene s;
    float x1 = 0.5f, y1 = 0.5f, x2 = 0.5f, y2 = 0.5f;
    Counter listener;
    auto* pad = new TQScrollXY({0, 0, 100, 100}, &listener, 0, s.frame, x1, y1, x2, y2);
    pad->limitX = 0.6f;
    CPoint p{50, 50};
    EXPECT_EQ(pad->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    p = {70, 40};
    pad->onMouseMoved(p, kMouseRight, 0);
    EXPECT_FLOAT_EQ(x2, 0.6f);  // 0.6 by the drag, and the limit
    EXPECT_FLOAT_EQ(y2, 0.45f);
    EXPECT_EQ(x1, 0.5f);
    EXPECT_EQ(y1, 0.5f);
    p = {170, 40};
    pad->onMouseMoved(p, kMouseLeft, 0);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(listener.calls, 2);
    pad->forget();
}
