// List views: rows shown for a scroll position, clicks, drag scrolling, entry drags, the wheel,
// momentum on the manual clock, and the list view around the detail.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQListView.h"
#include "gui/TQScrollbar.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

struct Events : CBaseObject {
    long notify(CBaseObject*, const char* message) override {
        log.push_back(message);
        return 0;
    }
    Log log;
};

struct Picks : CControlListener {
    void valueChanged(CControl* c) override {
        log.push_back(std::to_string(c->getTag()) + "=" + std::to_string(int(c->getValue())));
    }
    Log log;
};

// A detail of 5 rows of 16 pixels at (10, 20) with n entries "e0", "e1", ...
struct ListScene {
    Scene s;
    Picks picks;
    Events events;
    TQListViewDetail* list = nullptr;
    explicit ListScene(int n) {
        list = new TQListViewDetail({10, 20, 110, 100}, &picks, 7, s.frame);
        for (int i = 0; i < n; ++i)
            list->entries.push_back("e" + std::to_string(i));
        list->eventReceiver = &events;
        s.frame->addView(list);
    }
    CCoord rowY(int row) const { return 20 + row * 16 + 5; }
    MouseResult down(CCoord x, CCoord y) {
        CPoint p{x, y};
        return list->onMouseDown(p, kMouseLeft, 0);
    }
    void move(CCoord x, CCoord y) {
        CPoint p{x, y};
        list->onMouseMoved(p, kMouseLeft, 0);
    }
    void up(CCoord x, CCoord y) {
        CPoint p{x, y};
        list->onMouseUp(p, kMouseLeft, 0);
    }
    Log shownTexts() {
        platform::graphics::RecordingContext recording;
        CDrawContext context(nullptr, &recording, nullptr);
        list->draw(&context);
        Log out;
        for (const std::string& line : only(recording.calls(), {"drawText"})) {
            std::size_t a = line.find('"');
            a = line.find('"', line.find('"', a + 1) + 1);
            out.push_back(line.substr(a + 1, line.find('"', a + 1) - a - 1));
        }
        return out;
    }
};

}  // namespace

TEST(TQListView, APositionShowsItsRows) {
    ListScene l(10);
    CFontDesc font("Helvetica", 10);
    l.list->font = &font;
    l.list->fontSize = 10;
    EXPECT_EQ(l.list->visibleRows, 5);
    l.list->scrollPosition = 1.0f;
    EXPECT_EQ(l.list->firstShown(), 5);
    EXPECT_EQ(l.shownTexts(), (Log{"e5", "e6", "e7", "e8", "e9"}));
    EXPECT_FLOAT_EQ(l.list->absToRel(5), 1.0001f);
    EXPECT_EQ(l.list->relToAbs(l.list->absToRel(5)), 5);
    EXPECT_EQ(l.list->absToRel(2), 2.0f / 5.0f + 0.0001f);
    // Fixed rows: past the entries the rows read "empty".
    l.list->entries.resize(3);
    l.list->flags |= kTQListFixedRows;
    EXPECT_EQ(l.shownTexts(), (Log{"e0", "e1", "e2", "empty", "empty"}));
    l.list->font = nullptr;
}

TEST(TQListView, ClicksSelectRowsAndNothingBelowTheLast) {
    ListScene l(3);
    EXPECT_EQ(l.down(30, l.rowY(4)), kMouseHandled);  // below the last entry
    l.up(30, l.rowY(4));
    EXPECT_TRUE(l.picks.log.empty());
    EXPECT_TRUE(l.events.log.empty());
    l.down(30, l.rowY(1));
    l.up(30, l.rowY(1));
    EXPECT_EQ(l.picks.log, (Log{"7=1"}));
    EXPECT_EQ(l.events.log, (Log{"onMouseDown", "onMouseUp"}));
    // Released on another row: nothing chosen.
    l.picks.log.clear();
    l.down(30, l.rowY(0));
    l.up(30, l.rowY(2));
    EXPECT_TRUE(l.picks.log.empty());
    // Select on the press.
    l.list->flags |= kTQListSelectOnDown;
    l.down(30, l.rowY(2));
    EXPECT_EQ(l.picks.log, (Log{"7=2"}));
    EXPECT_EQ(l.down(300, l.rowY(2)), kMouseNotHandled);  // outside
}

TEST(TQListView, DraggingScrollsAndSelectsNothing) {
    ListScene l(10);
    l.down(30, l.rowY(3));
    l.move(30, l.rowY(1));  // two rows up
    EXPECT_EQ(l.list->firstShown(), 2);
    EXPECT_FLOAT_EQ(l.list->scrollPosition, 2.0f / 5.0f + 0.0001f);
    l.up(30, l.rowY(0));
    EXPECT_TRUE(l.picks.log.empty());
    // Released on the row the drag ended on: still nothing, the list was moved.
    l.down(30, l.rowY(3));
    l.move(30, l.rowY(2));
    l.up(30, l.rowY(2));
    EXPECT_EQ(l.list->firstShown(), 3);
    EXPECT_TRUE(l.picks.log.empty());
    // Limited at both ends.
    l.down(30, l.rowY(0));
    l.move(30, l.rowY(4));
    EXPECT_EQ(l.list->firstShown(), 0);
    l.up(30, l.rowY(4));
    // A list that fits does not scroll.
    ListScene small(4);
    small.down(30, small.rowY(3));
    small.move(30, small.rowY(0));
    EXPECT_EQ(small.list->scrollPosition, 0.0f);
}

TEST(TQListView, SidewaysMovesStartAnEntryDrag) {
    ListScene l(10);
    l.list->flags |= kTQListEntryDrag;
    l.down(30, l.rowY(1));
    l.move(35, l.rowY(1));  // 5 pixels: not yet
    l.move(36, l.rowY(1));  // 6 pixels
    l.move(60, l.rowY(3));  // dragging the entry: no scrolling
    l.up(60, l.rowY(3));
    EXPECT_EQ(l.events.log,
              (Log{"onMouseDown", "onMouseMoved", "onMouseMoved", "onMouseDrag", "onMouseUp", "onMouseDrop"}));
    EXPECT_EQ(l.list->firstShown(), 0);
    EXPECT_TRUE(l.picks.log.empty());
}

TEST(TQListView, TheWheelMovesByRowsOrPages) {
    ListScene l(40);
    EXPECT_TRUE(l.list->onWheel({30, 30}, -3.0f, 0));
    EXPECT_EQ(l.list->firstShown(), 3);
    EXPECT_TRUE(l.list->onWheel({30, 30}, -1.0f, kKeyShift));  // 20 rows
    EXPECT_EQ(l.list->firstShown(), 23);
    l.list->onWheel({30, 30}, -100.0f, 0);
    EXPECT_EQ(l.list->scrollPosition, 1.0f);
    ListScene small(3);
    EXPECT_TRUE(small.list->onWheel({30, 30}, -1.0f, 0));
    EXPECT_EQ(small.list->scrollPosition, 0.0f);
}

TEST(TQListView, AFlickKeepsScrollingAndSlowsDown) {
    ListScene l(100);
    l.list->flags |= kTQListMomentum;
    auto& clock = l.s.time.clock;
    l.down(30, l.rowY(4));
    clock.advance(20);
    l.move(30, l.rowY(3));  // 16 pixels in 20 ms: (800 + 0) / 2
    EXPECT_FLOAT_EQ(l.list->velocity, 400.0f);
    clock.advance(20);
    l.move(30, l.rowY(2));  // (800 + 400) / 2, limited to 500
    EXPECT_FLOAT_EQ(l.list->velocity, 500.0f);
    clock.advance(10);
    l.up(30, l.rowY(2));  // 10 ms after the last step, 50 ms after the press
    EXPECT_FLOAT_EQ(l.list->velocity, (0.15f - 0.003f) * 500.0f);
    float v = l.list->velocity, position = l.list->scrollPosition;
    int updates = 0;
    while (l.list->velocity != 0.0f && updates < 100) {
        clock.advance(16);
        l.list->update(nullptr);
        EXPECT_GT(l.list->scrollPosition, position);
        position = l.list->scrollPosition;
        if (l.list->velocity != 0.0f)
            EXPECT_FLOAT_EQ(l.list->velocity, v * 0.8f);
        else
            EXPECT_LT(std::fabs(v), 3.75f);
        v = l.list->velocity;
        ++updates;
    }
    EXPECT_EQ(updates, 15);
    // A slow drag stops at the release.
    l.down(30, l.rowY(4));
    clock.advance(20);
    l.move(30, l.rowY(3));
    clock.advance(600);
    l.up(30, l.rowY(3));
    EXPECT_EQ(l.list->velocity, 0.0f);
}

TEST(TQListView, TheListViewSelectsScrollsAndDraws) {
    Scene s;
    Picks picks;
    auto* view = new TQListView({10, 20, 130, 100}, &picks, 5, s.frame, false, 20);
    s.frame->addView(view);
    TQListViewDetail* detail = view->detail;
    ASSERT_NE(view->scrollbar, nullptr);
    EXPECT_EQ(detail->getViewSize().right - detail->getViewSize().left, 100);
    EXPECT_EQ(view->scrollbar->getViewSize().left, 110);
    for (int i = 0; i < 3; ++i)
        detail->entries.push_back("e" + std::to_string(i));
    view->checkScrollbarVisibility();
    EXPECT_FALSE(view->scrollbar->isVisible());
    for (int i = 3; i < 12; ++i)
        detail->entries.push_back("e" + std::to_string(i));
    view->checkScrollbarVisibility();
    EXPECT_TRUE(view->scrollbar->isVisible());
    // A click in the detail selects through the list view.
    CPoint at{30, 20 + 16 + 5};
    detail->onMouseDown(at, kMouseLeft, 0);
    detail->onMouseUp(at, kMouseLeft, 0);
    EXPECT_EQ(view->selected, 1);
    EXPECT_EQ(picks.log.size(), 1u);  // the list view itself is told; its selection is `selected`
    // Scrolling to an entry out of sight.
    view->moveScrollToIndex(3);
    EXPECT_EQ(detail->scrollPosition, 0.0f);  // already shown
    view->moveScrollToIndex(6);
    EXPECT_FLOAT_EQ(detail->scrollPosition, 6.0f / 7.0f + 0.0001f);
    view->moveScrollToIndex(11);
    EXPECT_EQ(detail->scrollPosition, 1.0f);
    // Drawn through its offscreen: one copy of the list's size.
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    view->draw(&context);
    Log copies = only(recording.calls(), {"drawImage"});
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].rfind("drawImage 120 80 ", 0), 0u) << copies[0];
}
