// The table editor's input: drawing, straight lines, fine and all-cells drags, the loop region,
// toggling, the header box, child controls, the wheel, the command buttons, undo steps and the
// info display. The view is 80 x 100 over 8 cells with the plain cell mapping: cell = x / 10,
// relative value = (100 - y) / 100.
#include <gtest/gtest.h>

#include "Platform/notify/Notify.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "foundation/TQLIB.h"
#include "models/TQTable.h"
#include "models/views/TQTableView.h"

using namespace VSTGUI;

namespace {

constexpr long kLeft = kMouseLeft;

struct Editor : guitest::Scene {
    TQTable table{plugin.info, 8};
    guitest::TagValueRecorder heard;
    TQTableView* view = new TQTableView({0, 0, 80, 100}, &heard, 3, frame, false);

    explicit Editor(uint32_t bits = kTQTableViewEditable | kTQTableViewCellLines) {
        table.flags = bits;
        view->undoMode = 1;
        view->setTable(&table);
        frame->addView(view);
    }
    MouseResult down(CCoord x, CCoord y, long buttons = kLeft) {
        CPoint p{x, y};
        return view->onMouseDown(p, buttons, 0);
    }
    void move(CCoord x, CCoord y, long buttons = kLeft) {
        CPoint p{x, y};
        view->onMouseMoved(p, buttons, 0);
    }
    void up(CCoord x, CCoord y, long buttons = kLeft) {
        CPoint p{x, y};
        view->onMouseUp(p, buttons, 0);
    }
    void set(std::initializer_list<float> values) {
        unsigned long i = 0;
        for (float v : values)
            table.setValueRelative(i++, v);
    }
    float at(unsigned long i) { return table.getValueRelative(i); }
};

}  // namespace

TEST(TQTableViewInput, WithoutTheEditingBitMouseAndWheelDoNothing) {
    Editor e(kTQTableViewCellLines);
    e.set({0.5f, 0.5f});
    EXPECT_EQ(e.down(5, 20), kMouseNotHandled);
    e.move(15, 10);
    EXPECT_FALSE(e.view->onWheel({5, 50}, 1.0f, 0));
    EXPECT_EQ(e.at(0), 0.5f);
    EXPECT_EQ(e.at(1), 0.5f);
    EXPECT_EQ(e.plugin.undo.getCount(), 0u);
    Editor outside;
    EXPECT_EQ(outside.down(85, 20), kMouseNotHandled);
}

// A drawing press pushes one undo step and sets the cell; dragging paints every cell passed.
TEST(TQTableViewInput, DrawingSetsTheCellsUnderTheDragWithOneUndoStep) {
    Editor e;
    float flag = 0.0f;
    e.view->mouseFlag = &flag;
    EXPECT_EQ(e.down(15, 70), kMouseHandled);
    EXPECT_NEAR(e.at(1), 0.3f, 1e-6f);
    EXPECT_EQ(flag, 1.0f);
    ASSERT_EQ(e.plugin.undo.getCount(), 1u);
    EXPECT_TRUE(e.plugin.undo.getEntry(0)->isObject());
    e.move(52, 40);  // cells 1 to 5 take 0.6
    for (unsigned long i = 1; i <= 5; ++i)
        EXPECT_NEAR(e.at(i), 0.6f, 1e-6f) << i;
    EXPECT_EQ(e.at(6), 0.0f);
    e.up(52, 40, 0);
    EXPECT_EQ(flag, 0.0f);
    e.move(75, 10);  // no longer dragging
    EXPECT_EQ(e.at(7), 0.0f);
    EXPECT_EQ(e.plugin.undo.getCount(), 1u);
}

// Control: pressing on cell 2 at 0.2 and dragging to cell 6 at 1.0 ramps cells 3 to 6.
TEST(TQTableViewInput, AControlDragDrawsAStraightLineFromThePressedCell) {
    Editor e;
    e.down(25, 80, kLeft | kKeyControl);
    e.move(45, 50);
    e.move(65, 0);
    const float expected[8] = {0.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f};
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_NEAR(e.at(i), expected[i], 1e-6f) << i;
    e.move(25, 30);  // back on the pressed cell: it takes the new value
    EXPECT_NEAR(e.at(2), 0.7f, 1e-6f);
}

TEST(TQTableViewInput, AltLiftsEveryCellAndShiftMovesOneFinely) {
    Editor e;
    e.set({0.3f, 0.95f, 0.5f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f});
    e.down(45, 10, kLeft | kKeyOption);  // the press itself sets nothing
    EXPECT_NEAR(e.at(4), 0.1f, 1e-6f);
    e.move(45, -40);  // 50 pixels up: + 0.1
    const float lifted[8] = {0.4f, 1.0f, 0.6f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (unsigned long i = 0; i < 8; ++i)
        EXPECT_NEAR(e.at(i), lifted[i], 1e-5f) << i;
    e.move(45, 60);  // 100 down from there: the base values less 0.1, limited to 0
    EXPECT_NEAR(e.at(0), 0.2f, 1e-5f);
    EXPECT_EQ(e.at(3), 0.0f);
    e.up(45, 60);
    ASSERT_NE(e.view->editCopy, nullptr) << "kept for the next all-cells drag";

    // Shift: the press sets the cell, then 100 pixels down lower it by 0.2 alone.
    e.down(35, 30, kLeft | kKeyShift);
    EXPECT_NEAR(e.at(3), 0.7f, 1e-6f);
    e.move(35, 80);
    e.move(20, 130);
    EXPECT_NEAR(e.at(3), 0.5f, 1e-5f);
    EXPECT_NEAR(e.at(2), 0.4f, 1e-5f) << "the others stay";
}

// Loop region 4..12 of 16 cells (10 pixels a cell): presses at cells 5, 8, 11 and 2 drag the
// start, move the region, drag the end and drag the start.
TEST(TQTableViewInput, TheLoopStripDragsTheStartTheEndOrTheWholeRegion) {
    Editor e(kTQTableViewEditable | kTQTableViewCellLines | kTQTableViewLoopStrip);
    e.table.setSize(16, kTQTableCopyFresh);
    CRect wide{0, 0, 160, 100};
    e.view->setViewSize(wide);
    ASSERT_EQ(e.view->loopStrip, (CRect{0, 90, 160, 100}));
    struct Press {
        CCoord x;
        bool start, end, move;
    };
    for (const Press& p : {Press{50, true, false, false}, Press{80, false, false, true}, Press{110, false, true, false},
                           Press{20, true, false, false}}) {
        e.table.loopStart = 4, e.table.loopEnd = 12;
        EXPECT_EQ(e.down(p.x, 95), kMouseHandled);
        EXPECT_TRUE(e.view->loopDrag);
        EXPECT_EQ(e.view->dragLoopStart, p.start) << p.x;
        EXPECT_EQ(e.view->dragLoopEnd, p.end) << p.x;
        EXPECT_EQ(e.view->moveLoop, p.move) << p.x;
        e.up(p.x, 95, 0);
    }
    // A press on an empty loop moves it.
    e.table.loopStart = e.table.loopEnd = 8;
    e.down(80, 95);
    EXPECT_TRUE(e.view->moveLoop);
    e.up(80, 95, 0);
    // The move follows the cells passed; the listener hears of it with value 0.
    e.table.loopStart = 4, e.table.loopEnd = 12;
    e.heard.take();
    e.down(80, 95);
    e.move(100, 95);
    EXPECT_EQ(e.table.loopStart, 6.0f);
    EXPECT_EQ(e.table.loopEnd, 14.0f);
    EXPECT_EQ(e.heard.take(), (guitest::Log{"3=0"}));
    e.up(100, 95);

    // Minimum length 2: the start dragged onto the end pushes the end on; at the table's end the
    // start stays 2 cells before it.
    e.table.minLoopLength = 2;
    struct Drag {
        float start, end;
        CCoord from, to;
        float s, e;
    };
    for (const Drag& d : {Drag{4, 12, 50, 125, 12, 14}, Drag{10, 16, 105, 155, 14, 16}}) {
        e.table.loopStart = d.start, e.table.loopEnd = d.end;
        e.down(d.from, 95);
        e.move(d.to, 95);
        EXPECT_EQ(e.table.loopStart, d.s) << d.to;
        EXPECT_EQ(e.table.loopEnd, d.e) << d.to;
        e.up(d.to, 95);
    }
}

TEST(TQTableViewInput, TheToggleBitFlipsCellsBetweenZeroAndOne) {
    Editor e(kTQTableViewEditable | kTQTableViewCellLines | kTQTableViewToggle);
    e.set({0.0f, 0.4f});
    EXPECT_EQ(e.down(5, 50), kMouseHandledNoTracking);
    EXPECT_EQ(e.down(15, 50), kMouseHandledNoTracking);
    EXPECT_EQ(e.at(0), 1.0f);
    EXPECT_EQ(e.at(1), 0.0f);
    EXPECT_EQ(e.plugin.undo.getCount(), 2u);
}

// The header box tells the listener; a press on a child control goes to the child without an
// undo step.
TEST(TQTableViewInput, HeaderBoxAndChildControlsTakeThePressFirst) {
    Editor e(kTQTableViewEditable | kTQTableViewCellLines | kTQTableViewHeader);
    e.view->showHeaderBox = true;
    e.view->mouseMarginRight = 14;
    CRect r{0, 0, 80, 100};
    e.view->setViewSize(r);
    EXPECT_EQ(e.down(85, 4), kMouseHandledNoTracking);
    EXPECT_EQ(e.heard.take(), (guitest::Log{"3=0"}));

    auto* child = new guitest::Probe("bar", {0, 80, 80, 100}, e.frame, e.log);
    child->downAnswer = kMouseHandled;
    e.view->children[0] = child;  // the view forgets it when it goes
    EXPECT_EQ(e.down(40, 90), kMouseHandled);
    EXPECT_EQ(e.take(), (guitest::Log{"bar down 40,90 #0"}));
    EXPECT_EQ(e.plugin.undo.getCount(), 0u);
    EXPECT_EQ(e.at(4), 0.0f);
    e.down(40, 50);
    EXPECT_EQ(e.plugin.undo.getCount(), 1u);
}

TEST(TQTableViewInput, OneWheelStepRaisesACell) {
    struct Case {
        bool integer;
        long buttons;
        float distance, before, after;
    };
    for (const Case& c : {Case{false, 0, 1.0f, 0.5f, 0.5175f}, Case{false, kKeyShift, 1.0f, 0.5f, 0.504375f},
                          Case{false, 0, -2.0f, 0.5f, 0.465f}, Case{true, 0, 1.0f, 3.0f, 4.0f},
                          Case{true, 0, -0.25f, 3.0f, 2.0f}, Case{true, 0, 1.0f, 10.0f, 10.0f}}) {
        Editor e;
        if (c.integer) {
            e.table.max = 10.0f;
            e.table.setIntegerMode(true);
            e.table.setValue(2ul, c.before);
        } else {
            e.table.setValueRelative(2ul, c.before);
        }
        EXPECT_TRUE(e.view->onWheel({25, 50}, c.distance, c.buttons));
        const float after = c.integer ? e.table.getValue(2ul) : e.at(2);
        EXPECT_NEAR(after, c.after, 1e-6f) << c.integer << " " << c.distance;
    }
}

TEST(TQTableViewInput, CommandsActOnAValueOfOneAndNameAnUnknownTag) {
    Editor e;
    e.set({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
    TQControl button({0, 0, 10, 10}, e.view, kTQTableViewRandomize, e.frame);
    button.setValue(0.5f);
    e.view->valueChanged(&button);
    for (unsigned long i = 0; i < 8; ++i)
        ASSERT_EQ(e.at(i), 0.25f);
    const int32_t seed = TQLIB::randStart.load();
    button.setValue(1.0f);
    e.view->setDirty(false);
    e.view->valueChanged(&button);
    EXPECT_NE(TQLIB::randStart.load(), seed);
    int changed = 0;
    for (unsigned long i = 0; i < 8; ++i)
        changed += e.at(i) != 0.25f;
    EXPECT_GT(changed, 4);
    EXPECT_TRUE(e.view->isDirty());

    TQControl defaults({0, 0, 10, 10}, e.view, kTQTableViewDefaultize, e.frame);
    defaults.setValue(1.0f);
    e.view->valueChanged(&defaults);
    EXPECT_EQ(e.at(3), 0.0f);

    platform::notify::Recorder notices;
    platform::notify::setBackend(&notices);
    TQControl other({0, 0, 10, 10}, e.view, 77, e.frame);
    other.setValue(1.0f);
    e.view->valueChanged(&other);
    platform::notify::setBackend(nullptr);
    ASSERT_EQ(notices.calls().size(), 1u);
    EXPECT_NE(notices.calls()[0].text.find("unknown value innTQTableView valuechanged : val:"), std::string::npos)
        << notices.calls()[0].text;
}

// Entering arms the info display even while the frame switched info displays off; leaving
// during a drag only cancels a pending show.
TEST(TQTableViewInput, EnteringAlwaysArmsTheInfoDisplay) {
    Editor e;
    e.frame->infosDisabled = true;
    e.frame->clock = 1000;
    CPoint p{10, 10};
    e.view->onMouseEntered(p, 0);
    EXPECT_EQ(e.view->showTime, 1000 + e.frame->infoShowDelay);
    e.down(10, 10);
    e.view->hideTime = -1;
    e.view->showTime = 1005;
    e.view->onMouseExited(p, kLeft);
    EXPECT_EQ(e.view->showTime, -1);
    EXPECT_EQ(e.view->hideTime, -1);
    e.up(10, 10);
    e.view->onMouseExited(p, 0);
    EXPECT_EQ(e.view->hideTime, 1000 + e.frame->infoHideDelay);
}
