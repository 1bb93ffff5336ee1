// The control base: visibility mask, hits, margins, placement, timed infos, modal rules, shadow,
// undo steps, alignment and position helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

// A control built with a frame registers itself in frame->controls and copies the frame's default
// font and size. Without a frame it falls back to a white font colour instead of black, and every
// call made on it below has to cope with a null frame.
TEST(TQControl, ConstructionJoinsTheFrameAndTakesItsDefaults) {
    Scene s;
    CFontDesc font("Sans", 12);
    s.frame->defaultFont = &font;
    s.frame->defaultFontSize = 17;
    auto* c = new Probe("c", {0, 0, 10, 10}, s.frame, s.log);
    EXPECT_EQ(s.frame->controls.back(), c);
    EXPECT_EQ(c->font, &font);
    EXPECT_EQ(c->fontSize, 17);
    EXPECT_EQ(c->fontColor, kBlackCColor);
    EXPECT_EQ(c->color, kBlueCColor);
    EXPECT_EQ(c->style, 1u);
    EXPECT_EQ(c->getFrame(), s.frame);
    // The probe was not added as a view, so forget() drops the last reference and its destruction
    // takes it out of frame->controls.
    c->forget();
    EXPECT_TRUE(s.frame->controls.empty());
    // The font is a local declared after the scene and is destroyed first, so the frame must let
    // go of its address before the scene is torn down.
    s.frame->defaultFont = nullptr;

    TQControl loose({0, 0, 1, 1}, nullptr, 0, nullptr);
    EXPECT_EQ(loose.fontColor, kWhiteCColor);
    EXPECT_EQ(loose.getFrame(), nullptr);
    CPoint p{0, 0};
    EXPECT_EQ(loose.onMouseEntered(p, 0), kMouseHandled);  // no frame: no clock, no crash
    loose.updateInfo();
    loose.showModal(TQModalMode(1));
}

// Bit n is looked up in word n / 32 at position n % 32: 95 gives word 2, bit 31, and 96 gives word
// 3, bit 0. The cases sit on both sides of each word boundary, where an error in either part would
// show.
TEST(TQControl, TheMaskBitDecidesVisibilityByWordAndBit) {
    struct Case {
        int bit, word;
        uint32_t value;
    } cases[] = {{31, 0, 1u << 31}, {32, 1, 1u}, {63, 1, 1u << 31}, {64, 2, 1u},
                 {95, 2, 1u << 31}, {96, 3, 1u}, {127, 3, 1u << 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        // All other bits stay set, so reading a wrong word or bit would make the control visible.
        // Further down the pattern is reversed to catch the opposite error. The control keeps a
        // pointer to the mask, not a copy, so the array is declared first and outlives it.
        uint32_t mask[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
        mask[c.word] &= ~c.value;
        TQControl control({0, 0, 10, 10}, nullptr, 0, nullptr);
        control.visibilityMask = mask;
        control.visibilityBit = c.bit;
        EXPECT_FALSE(control.isVisible());
        CPoint p{5, 5};
        EXPECT_FALSE(control.hitTest(p));
        EXPECT_FALSE(control.isDirty());
        EXPECT_EQ(control.onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
        mask[c.word] = c.value;  // that bit alone: shown without a call on the control
        EXPECT_TRUE(control.isVisible());
        EXPECT_TRUE(control.hitTest(p));
        control.setVisible(false);  // the own flag still rules
        EXPECT_FALSE(control.isVisible());
    }
    TQControl control({0, 0, 10, 10}, nullptr, 0, nullptr);
    // With every bit set, an index that was wrapped or clamped into the mask would find a 1 and
    // show the control. Bit 128 would be in word 4, one past the last, so the false result can
    // come only from a range check.
    const uint32_t all[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
    control.visibilityMask = all;
    control.visibilityBit = 128;  // outside the mask: clear, never read beyond it
    EXPECT_FALSE(control.isVisible());
}

TEST(TQControl, HitsIncludeTheEdgesAndTheMarginsWidenTheMouseArea) {
    TQControl c({10, 10, 20, 20}, nullptr, 0, nullptr);
    struct Case {
        CPoint p;
        MouseResult down;
    } cases[] = {{{10, 10}, kMouseHandled},
                 {{20, 20}, kMouseHandled},
                 {{21, 20}, kMouseNotHandled},
                 {{20, 21}, kMouseNotHandled},
                 {{9, 15}, kMouseNotHandled}};
    for (auto& k : cases)
        EXPECT_EQ(c.onMouseDown(k.p, kMouseLeft, 0), k.down) << xy(k.p);
    // The margins are assigned before setViewSize() and the widened area is read after it: left 10
    // - 2 = 8, top 10 - 3 = 7, right 20 + 4 = 24, bottom 20 + 5 = 25. The drawn rectangle stays as
    // it was.
    c.mouseMarginLeft = 2, c.mouseMarginTop = 3, c.mouseMarginRight = 4, c.mouseMarginBottom = 5;
    CRect r{10, 10, 20, 20};
    c.setViewSize(r);
    EXPECT_EQ(c.getMouseableArea(), (CRect{8, 7, 24, 25}));
    EXPECT_TRUE(c.hitTest({24, 25}));
    EXPECT_FALSE(c.hitTest({25, 25}));
    // This point is past the drawn edge at 20 but within the mouse area, which ends at 24 and 25.
    // hitTest() and onMouseDown() therefore disagree about it.
    CPoint margin{22, 22};
    EXPECT_EQ(c.onMouseDown(margin, kMouseLeft, 0), kMouseNotHandled);  // the press needs the drawn rectangle
    c.setViewAndMouseSize({30, 30, 40, 40});
    EXPECT_EQ(c.getMouseableArea(), (CRect{28, 27, 44, 45}));
    // Outside a container the margins' offsets travel with the control.
    c.setViewAndMouseSizeVCAware({0, 0, 10, 10});
    EXPECT_EQ(c.getViewSize(), (CRect{0, 0, 10, 10}));
    EXPECT_EQ(c.getMouseableArea(), (CRect{-2, -3, 14, 15}));
    c.setMouseEnabled(false);
    EXPECT_FALSE(c.hitTest({5, 5}));
}

TEST(TQControl, AutoPlacementGoesBesideTheTarget) {
    TQControl c({0, 0, 60, 20}, nullptr, 0, nullptr);
    // The control is 60 wide and keeps a gap of 10, so the left side needs a target beyond 70.
    // Here it goes right, to 90 + 10 = 100, and is centred vertically: 120 - 20 / 2 = 110.
    c.autoPlacement({50, 100, 90, 140});  // 50 <= 70: no room on the left
    EXPECT_EQ(c.getViewSize(), (CRect{100, 110, 160, 130}));
    // A target at 200 leaves room on the left: 200 - 10 - 60 = 130.
    c.autoPlacement({200, 100, 240, 140});
    EXPECT_EQ(c.getViewSize(), (CRect{130, 110, 190, 130}));
    // Centring on row 5 would put the top at 5 - 10 = -5, which is raised to 0 with the height
    // kept.
    c.autoPlacement({200, 0, 240, 10});  // kept below the top edge
    EXPECT_EQ(c.getViewSize(), (CRect{130, 0, 190, 20}));
    c.autoPlace = false;
    c.autoPlacement({50, 100, 90, 140});
    EXPECT_EQ(c.getViewSize(), (CRect{130, 0, 190, 20}));
}

// Entering and leaving the control merely set a time; the infos change when a later idle() finds
// the clock past it. Both limits are strict, so each is checked at the exact millisecond and again
// one later.
TEST(TQControl, InfosFollowTheFrameClock) {
    Scene s;
    Probe* c = s.add("c", {100, 100, 160, 120});
    auto* over = new Probe("over", {100, 80, 160, 95}, s.frame, s.log);
    auto* beside = new Probe("beside", {0, 0, 40, 20}, s.frame, s.log);
    auto* masked = new Probe("masked", {0, 0, 5, 5}, s.frame, s.log);
    const uint32_t none[4] = {0, 0, 0, 0};
    // A second call adds another control and does not replace the first: over still appears below
    // although masked was registered after it. Registering hides the info control until its time
    // comes.
    c->setMouseOverControl(over);
    c->setMouseOverControl(masked);
    c->setMouseControl(beside);
    EXPECT_FALSE(over->isVisible());
    EXPECT_FALSE(beside->isVisible());
    masked->visibilityMask = none;
    // The clock has to move before idle() runs, because the frame compares its times with the
    // clock at that moment.
    auto idleAfter = [&](int ms) {
        s.time.clock.advance(ms);
        s.frame->idle();
    };
    CPoint p{110, 110};
    c->onMouseEntered(p, 0);
    // The clock stands at 10000 here, so the show delay is 2 ms.
    EXPECT_EQ(c->showTime, 10002);
    idleAfter(2);  // at the show time: not yet
    EXPECT_FALSE(c->infoShown);
    idleAfter(1);
    EXPECT_TRUE(c->infoShown);
    EXPECT_TRUE(over->isVisible());
    EXPECT_TRUE(beside->isVisible());
    // The own flag is read directly because isVisible() would be false for a clear mask bit in any
    // case and would prove nothing.
    EXPECT_FALSE(masked->visible);  // its bit is clear: left alone
    // The control set with setMouseControl() is placed beside its owner by the automatic placement
    // rule: left 100 - 10 - 40 = 50, top 110 - 20 / 2 = 100.
    EXPECT_EQ(beside->getViewSize(), (CRect{50, 100, 90, 120}));
    // Hiding has its own delay of 5 ms: still shown at 5, gone at 6.
    c->onMouseExited(p, 0);
    idleAfter(5);
    EXPECT_TRUE(c->infoShown);
    idleAfter(1);
    EXPECT_FALSE(c->infoShown);
    EXPECT_FALSE(over->isVisible());
    EXPECT_FALSE(beside->isVisible());

    // Leaving before the show time cancels the show.
    c->onMouseEntered(p, 0);
    idleAfter(1);
    c->onMouseExited(p, 0);
    // The 100 ms in small steps give a show that was not cancelled ample chances to appear.
    for (int i = 0; i < 20; ++i)
        idleAfter(5);
    EXPECT_FALSE(c->infoShown);
    EXPECT_FALSE(over->isVisible());

    // Disabled infos never show.
    s.frame->infosDisabled = true;
    c->onMouseEntered(p, 0);
    idleAfter(10);
    EXPECT_FALSE(c->infoShown);
    s.frame->infosDisabled = false;

    // A control that turns invisible hides its infos at its next update; another modal opening
    // hides every child's infos at once.
    c->onMouseEntered(p, 0);
    // 3 ms is the first whole step beyond the strict 2 ms limit, so the infos are up before the
    // control is hidden.
    idleAfter(3);
    ASSERT_TRUE(c->infoShown);
    c->setVisible(false);
    c->update(nullptr);
    EXPECT_FALSE(c->infoShown);
    EXPECT_FALSE(over->isVisible());
    c->setVisible(true);
    c->onMouseEntered(p, 0);
    idleAfter(3);
    ASSERT_TRUE(c->infoShown);
    auto* panel = new Probe("panel", {0, 0, 10, 10}, s.frame, s.log);
    // No idle() follows, so the infos must be hidden inside showModal() itself.
    panel->showModal(TQModalMode(1));
    EXPECT_FALSE(c->infoShown);
    EXPECT_FALSE(beside->isVisible());
}

// Open modal controls form a chain through previousModal: showModal() stores the current one and
// looseFocus() hands the frame back to it. Modes 7 and 8 store nothing, so closing such a control
// leaves the frame with no modal control even though another was open before.
TEST(TQControl, ModalOpeningRemembersThePreviousModalControlExceptInModes7And8) {
    Scene s;
    Probe* a = s.add("a", {0, 0, 10, 10});
    Probe* b = s.add("b", {0, 0, 10, 10});
    Probe* c = s.add("c", {0, 0, 10, 10});
    for (int mode : {7, 8}) {
        // Each round has to open a again, because closing b in the round before left the frame
        // without a modal control.
        a->showModal(TQModalMode(1));
        b->showModal(TQModalMode(mode));
        EXPECT_EQ(b->previousModal, nullptr) << mode;
        EXPECT_EQ(s.frame->getModalControl(), b);
        b->looseFocus();
        EXPECT_EQ(s.frame->getModalControl(), nullptr);
    }
    a->showModal(TQModalMode(1));
    b->showModal(TQModalMode(1));
    EXPECT_EQ(b->previousModal, a);
    // Clearing the flag first lets the checks below tell a looseFocus() that was ignored from one
    // that took effect. The qualified CView::isDirty() bypasses overrides, so dirty children do
    // not blur the answer.
    s.frame->setDirty(false);
    c->looseFocus();  // not the modal control: nothing changes
    EXPECT_EQ(s.frame->getModalControl(), b);
    EXPECT_FALSE(s.frame->CView::isDirty());
    b->looseFocus();
    EXPECT_EQ(s.frame->getModalControl(), a);
    EXPECT_EQ(b->previousModal, nullptr);
    EXPECT_TRUE(s.frame->CView::isDirty());
    // Opened again while modal, a control does not become its own predecessor.
    a->showModal(TQModalMode(1));
    // If a had stored itself here, looseFocus() would make it modal again and it could not be
    // closed.
    EXPECT_EQ(a->previousModal, nullptr);
    a->looseFocus();
    EXPECT_EQ(s.frame->getModalControl(), nullptr);
    // A modal control that goes away takes itself out of the frame.
    a->showModal(TQModalMode(1));
    b->showModal(TQModalMode(1));
    // removeView() releases the view by default, so b must not be used afterwards and only the
    // frame is asked. The frame falls back to a, just as after looseFocus().
    s.frame->removeView(b);
    EXPECT_EQ(s.frame->getModalControl(), a);
}

namespace {

// (alpha, x, y) of every pixel the recording saw drawn.
struct Dot {
    int alpha;
    long x, y;
};

// Replays the recorded calls in order and carries the current alpha from line to line, since a
// draw line does not name the alpha it was drawn with.
std::vector<Dot> dots(const Log& calls) {
    std::vector<Dot> out;
    int alpha = 255;
    for (const std::string& line : calls) {
        // rfind() with position 0 is a plain prefix test. The recorded alpha is a fraction, so it
        // is scaled by 255 and rounded: 128 / 255 comes back as 128 even if the text lost some
        // digits.
        if (line.rfind("setGlobalAlpha ", 0) == 0)
            alpha = int(std::lround(std::atof(line.c_str() + 15) * 255.0));
        // The prefix includes the image size, so images other than 1 by 1 are skipped. The
        // position starts right after its 14 characters.
        if (line.rfind("drawImage 1 1 ", 0) == 0) {
            double x, y;
            std::sscanf(line.c_str() + 14, "%lf %lf", &x, &y);
            out.push_back({alpha, long(x), long(y)});
        }
        // Going back to 255 holds as long as the state was saved at full alpha; nested saves with
        // other alphas would need a stack.
        if (line == "restoreState")
            alpha = 255;
    }
    return out;
}

}  // namespace

TEST(TQControl, TheShadowSlantsRightAndBelowWithFallingAlphas) {
    Scene s;
    TQControl c({0, 0, 10, 10}, nullptr, 0, s.frame);
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    c.drawShadow(&context);
    const std::vector<Dot> drawn = dots(recording.calls());
    // Column 10 + k holds rows k + 1 .. 10 + k, row 10 + k columns k + 1 .. 9 + k.
    const int alphas[5] = {128, 108, 88, 68, 48};
    std::map<std::pair<long, long>, int> want;
    for (int k = 0; k < 5; ++k) {
        for (long y = k + 1; y <= 10 + k; ++y)
            want[{10 + k, y}] = alphas[k];
        // The row stops at 9 + k because the corner (10 + k, 10 + k) already belongs to the
        // column.
        for (long x = k + 1; x <= 9 + k; ++x)
            want[{x, 10 + k}] = alphas[k];
    }
    std::map<std::pair<long, long>, int> got;
    for (const Dot& d : drawn)
        got[{d.x, d.y}] = d.alpha;
    // Each k gives 10 column and 9 row pixels, so 5 x 19 = 95. The count is taken from the list
    // because the map would hide a pixel drawn twice, which would come out too dark.
    EXPECT_EQ(drawn.size(), 95u);
    EXPECT_EQ(got, want);

    // The pixel is black and opaque: the alpha alone shades what lies below.
    COffscreenContext off(s.frame, 30, 30, kWhiteCColor);
    c.drawShadow(&off);
    // A pixel is one 32-bit value with red in bits 16 to 23, and the factor 30 is the width of the
    // offscreen image. Black over white gives grey, so one channel is enough.
    auto red = [&](int x, int y) { return int((static_cast<uint32_t*>(off.getPixels())[y * 30 + x] >> 16) & 0xff); };
    EXPECT_NEAR(red(10, 1), 127, 1);   // 255 x (1 - 128/255)
    EXPECT_NEAR(red(14, 14), 207, 1);  // 255 x (1 - 48/255)
    EXPECT_NEAR(red(1, 10), 127, 1);
    EXPECT_EQ(red(11, 1), 255);  // the slanted start
    EXPECT_EQ(red(0, 10), 255);
    // This pixel belongs to k = 1 with alpha 108: 255 - 108 = 147.
    EXPECT_NEAR(red(10, 11), 147, 1);  // the second bottom row reaches under the first column
    EXPECT_EQ(red(15, 15), 255);
    EXPECT_EQ(red(5, 5), 255);

    // Without this the dots of the first drawing would still be counted.
    recording.clear();
    c.shadowWidth = 0;
    c.drawShadow(&context);
    EXPECT_TRUE(dots(recording.calls()).empty());
}

namespace {

// The smallest object that can be stored: read() accepts exactly the one integer that write()
// adds.
struct Blob : TQChunkableClass {
    int read(TQChunk& chunk, bool) override { return chunk.getInt() == 7 ? 1 : 0; }
    void write(TQChunk& chunk) override { chunk.addInt(7); }
};

}  // namespace

TEST(TQControl, EditsStartWithTheUndoStepOfTheirMode) {
    Scene s;
    TQUndoManager& undo = s.plugin.undo;
    // The control below uses the same number as its tag, and the value entry made in mode 1 has to
    // carry it.
    undo.registerAutoID(7);
    TQControl c({0, 0, 10, 10}, nullptr, 7, s.frame);
    c.TQBeginEdit();  // mode 0
    EXPECT_EQ(undo.getCount(), 0u);
    c.undoMode = 1;
    c.TQBeginEdit();
    ASSERT_EQ(undo.getCount(), 1u);
    EXPECT_TRUE(undo.getEntry(0)->isValue());
    EXPECT_EQ(undo.getEntry(0)->id, 7);
    c.undoMode = 2;
    c.TQBeginEdit();
    ASSERT_EQ(undo.getCount(), 2u);
    EXPECT_TRUE(undo.getEntry(1)->isSnapshot());
    c.undoMode = 3;
    c.TQBeginEdit();
    EXPECT_EQ(undo.getCount(), 2u);

    Blob blob;
    // The mode is still 3, in which TQBeginEdit() adds no entry, yet this call stores the object.
    // With a null object it falls back to a snapshot, and in mode 0 it adds nothing.
    c.TQBeginEditChunkClass(&blob);
    ASSERT_EQ(undo.getCount(), 3u);
    EXPECT_TRUE(undo.getEntry(2)->isObject());
    c.TQBeginEditChunkClass(nullptr);
    ASSERT_EQ(undo.getCount(), 4u);
    EXPECT_TRUE(undo.getEntry(3)->isSnapshot());
    c.undoMode = 0;
    c.TQBeginEditChunkClass(&blob);
    EXPECT_EQ(undo.getCount(), 4u);

    s.plugin.withInfo = false;  // no system context: nothing, silently
    c.undoMode = 2;
    c.TQBeginEdit();
    EXPECT_EQ(undo.getCount(), 4u);
}

TEST(TQControl, AlignmentModesMoveTheRectangle) {
    // clang-format off
    struct Case {
        // Modes 1 and 2 shift the rectangle by dy, 4 and 6 by dx. Mode 3 moves the bottom edge
        // alone, 60 + 10 = 70, so the control grows. Mode 5 shifts by half of dx, truncated: 7 / 2
        // = 3. Mode 9 changes nothing.
        int mode, dy, dx;
        // Used by mode 7, which shifts by dy times the factor, truncated: 10 x 1.55 = 15.5 gives
        // 15. A shift of -30 from top 20 would end at -10, so the top stops at 0 and the height of
        // 40 is kept.
        float factor;
        CRect want;
    } cases[] = {
        {1, 10, 0, 0, {10, 30, 40, 70}},  {2, -7, 0, 0, {10, 17, 40, 57}}, {3, 10, 0, 0, {10, 20, 40, 70}},
        {4, 0, 6, 0, {16, 20, 46, 60}},   {6, 0, -6, 0, {4, 20, 34, 60}},  {5, 0, 7, 0, {13, 20, 43, 60}},
        {7, 10, 0, 1.55f, {10, 35, 40, 75}}, {7, -10, 0, 3.0f, {10, 0, 40, 40}}, {9, 10, 10, 1, {10, 20, 40, 60}},
    };
    // clang-format on
    for (const Case& k : cases) {
        TQControl c({10, 20, 40, 60}, nullptr, 0, nullptr);
        c.adjustAlignment(k.mode, k.dy, k.dx, k.factor);
        EXPECT_EQ(c.getViewSize(), k.want) << "mode " << k.mode << " dy " << k.dy;
        EXPECT_EQ(c.getMouseableArea(), k.want);
    }
}

// The frame is 400 by 300. fixPosition() shifts the control without resizing it: a right edge at
// 430 is 30 too far, so left goes from 380 to 350, and a bottom at 310 moves top from 290 to 280.
TEST(TQControl, PositionHelpersKeepTheControlInsideTheFrame) {
    Scene s;
    TQControl c({-5, -8, 45, 12}, nullptr, 0, s.frame);
    c.fixPosition();
    EXPECT_EQ(c.getViewSize(), (CRect{0, 0, 50, 20}));
    CRect far{380, 290, 430, 310};
    c.setViewSize(far);
    c.fixPosition();
    EXPECT_EQ(c.getViewSize(), (CRect{350, 280, 400, 300}));
    // The result concerns the rectangle passed in, not the control's own, and true means it sticks
    // out. A right edge of exactly 400 still fits.
    EXPECT_TRUE(c.checkForOverlapAndFail({-1, 0, 10, 10}));
    EXPECT_TRUE(c.checkForOverlapAndFail({390, 0, 401, 10}));
    EXPECT_FALSE(c.checkForOverlapAndFail({390, 0, 400, 10}));
}

TEST(TQControl, ThePositionInAContainerIsKnownOnlyWhenTheContainerHasARecord) {
    Scene s;
    auto* box = new Panel("box", {100, 100, 200, 200}, s.frame, s.log);
    auto* inside = new Probe("inside", {0, 0, 10, 10}, s.frame, s.log);
    auto* stray = new Probe("stray", {0, 0, 10, 10}, s.frame, s.log);
    box->addControl(inside, 12, 34);
    s.frame->addView(box);
    int x = -1, y = -1;
    EXPECT_TRUE(inside->getVCRelatedPosition(x, y));
    EXPECT_EQ(xy({x, y}), "12,34");
    // Attached to the container without a record: no position, outputs untouched.
    stray->attached(box, false);
    // Reset because the successful call above left 12 and 34 in them; otherwise a failed call that
    // wrote nothing could not be recognised.
    x = y = -1;
    EXPECT_FALSE(stray->getVCRelatedPosition(x, y));
    EXPECT_EQ(xy({x, y}), "-1,-1");
    // The probe was attached by hand, so it is detached by hand before the scene ends.
    stray->removed(box);
    Probe* top = s.add("top", {0, 0, 10, 10});
    // A view placed directly in the frame has no container record either, so it gets the same
    // answer as the stray one.
    EXPECT_FALSE(top->getVCRelatedPosition(x, y));
}
