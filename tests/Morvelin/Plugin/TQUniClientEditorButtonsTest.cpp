// The editor's buttons and radio matrices: their set-up in the open window, what a press sends
// to the engine, what they draw, and the engine's panel switches behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/dialogs/Dialogs.h"
#include "Platform/graphics/Bundle.h"
#include "Platform/runloop/MainQueue.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorLayout.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "gui/TQButton.h"
#include "gui/TQFrame.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQRadioMatrix.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

using editortest::useProductBundle;

using editortest::RecordingEngine;

// A learn menu that records where it was opened instead of opening.
class LearnProbe : public TQOptionMenu {
public:
    // The tag is one past the editor's learn pop-up tag, so the probe and the pop-up keep
    // different tags.
    LearnProbe()
        : TQOptionMenu(CRect(0, 0, 40, 20), nullptr, TQUniClientEditor::kLearnPopupTag + 1, nullptr, nullptr, 0) {}
    // Only the id is kept, so a test can tell which control asked for the menu and how often. No
    // modal loop starts, so the press that opened the menu returns at once.
    void showModal(TQModalMode, CPoint*, long id, CRect*, bool) override { opened.push_back(id); }
    std::vector<long> opened;
};

// A picture that records where it is drawn from.
class DrawProbe : public VSTGUI::CBitmap {
public:
    // Paints nothing. The offset says which part of the picture would be read, the rectangle where
    // it would land. Both lists grow together, so entry i of one belongs to entry i of the other.
    void draw(VSTGUI::CDrawContext*, CRect& rect, const CPoint& offset) override {
        rects.push_back(rect);
        offsets.push_back(offset);
    }
    std::vector<CRect> rects;
    std::vector<CPoint> offsets;
};

using editortest::Dialogs;

// An engine with its editor open headless; the learn menu is a probe unless the build makes its own.
struct OpenEditor {
    // The order matters. The bundle is chosen before the engine and its editor exist, the probe
    // stands in as the learn menu before open() builds the buttons that are given it, and the
    // recorded calls are cleared last so that a test counts only what it sends itself.
    OpenEditor() {
        useProductBundle();
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<RecordingEngine>();
        ed = engine->uniEditor;
        probe = new LearnProbe;
        ed->learnMenu = probe;
        ed->open(nullptr, nullptr);
        engine->calls.clear();
    }
    // The window closes first, while the probe its buttons may point to is still alive. The
    // editor's pointer is cleared only if it still holds the probe, and then the reference from
    // new is given up. The engine, a member, goes after this body, so ed is valid throughout.
    ~OpenEditor() {
        ed->close();
        if (ed->learnMenu == probe)
            ed->learnMenu = nullptr;
        probe->forget();
    }
    // Returns null after recording the failure, because gtest's ASSERT macros cannot be used in a
    // function that returns a value. Callers use the result unchecked, so they ask only for tags
    // that the window builds.
    TQButton* button(int tag) const {
        TQButton* b = ed->button(tag);
        EXPECT_NE(b, nullptr) << tag;
        return b;
    }
    // The engine's stepped value, not the normalised one that was sent: after a three-state button
    // sends two thirds this is 2.
    float step(int tag) const { return engine->recordFor(tag)->stepped; }
    // The engine owns the editor that ed points to. The probe is held by the reference from new
    // until the destructor gives it up.
    std::unique_ptr<RecordingEngine> engine;
    TQUniClientEditor* ed = nullptr;
    LearnProbe* probe = nullptr;
};

CPoint centre(const TQControl* c) {
    const CRect& r = c->getViewSize();
    return CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The point is taken by value because the handler wants a reference it may write to; the caller's
// point stays as it was for the release.
VSTGUI::MouseResult press(TQControl* c, CPoint p, long buttons = VSTGUI::kMouseLeft) {
    return c->onMouseDown(p, buttons, 0);
}
void release(TQControl* c, CPoint p) { c->onMouseUp(p, 0, 0); }
// Press and release at the centre, without draining the main queue. A button whose work is put off
// to the main thread, such as Undo, needs a drain before its effect can be checked.
void click(TQControl* c) {
    press(c, centre(c));
    release(c, centre(c));
}

// The strip frame the button draws now.
int frameDrawn(TQButton* b) {
    // The background is swapped for a probe during one draw, and the y offset divided by the
    // button's height gives the frame: a button 34 high that reads from y 34 draws frame 1. Every
    // later check sees the real picture again, as it is put back before the probe is read.
    VSTGUI::CBitmap* picture = b->getBackground();
    auto* probe = new DrawProbe;
    b->setBackground(probe);
    VSTGUI::COffscreenContext context(nullptr, 4, 4);
    b->draw(&context);
    b->setBackground(picture);
    const CRect& r = b->getViewSize();
    // Stays -1 when the button drew more or less than once, or from another column, so a
    // comparison with a real frame number fails.
    int frame = -1;
    if (probe->offsets.size() == 1 && probe->offsets[0].x == 0)
        frame = static_cast<int>(probe->offsets[0].y / (r.bottom - r.top));
    // Until here the reference from new keeps the probe and its records alive, though the button
    // no longer uses it.
    probe->forget();
    return frame;
}

// Computed in single precision, since the tests compare it for exact equality with what a button
// sent.
float third(int n) { return static_cast<float>(n) * 0.33333334f; }

}  // namespace

// ---- the buttons in the open window ----

TEST(UniClientEditorButtons, EveryButtonIsBuiltAndBoundAsItsRowSays) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    ASSERT_NE(ed.tqFrame, nullptr);
    int learn = 0, undo = 0, margins = 0, hostParameters = 0, cycles = 0;
    for (TQButton* b : ed.buttons) {
        ASSERT_NE(b, nullptr);
        // The preset arrows report to the preset menu under the tags 10051 and 10052.
        const long shown = b->getTag();
        const int tag = shown == 10051 ? 230 : shown == 10052 ? 231 : static_cast<int>(shown);
        // The lookup goes by the table's tag, so the arrow that shows 10051 must be found under
        // 230.
        EXPECT_EQ(ed.button(tag), b);
        EXPECT_NE(std::find(ed.tqFrame->controls.begin(), ed.tqFrame->controls.end(), b), ed.tqFrame->controls.end());
        EXPECT_TRUE(b->getButtonText().empty()) << tag;
        ASSERT_NE(b->getBackground(), nullptr) << tag;
        EXPECT_EQ(b->visibilityMask, ed.visibleKeyMask) << tag;
        EXPECT_EQ(b->visibilityBit, 0) << tag;
        EXPECT_NE(b->getParentView(), nullptr) << tag << " is in the view tree";
        // Every frame of a strip is as high as the button ("no.png" is one transparent picture).
        const CRect& r = b->getViewSize();
        if (b->getBackground() != ed.getBmp(tqBitmapId("no.png"))) {
            // A height that does not divide evenly would let a later frame show part of its
            // neighbour.
            EXPECT_EQ(static_cast<long>(b->getBackground()->getHeight()) % static_cast<long>(r.bottom - r.top), 0)
                << tag;
        }
        if (b->menu) {
            EXPECT_EQ(b->menu, ed.learnMenu) << tag;
            ++learn;
        }
        undo += b->undoMode == 1;
        const CRect& m = b->getMouseableArea();
        margins += m != r;
        // The clickable area is the view grown by its four margins; with all of them 0 it equals
        // the view and is not counted in margins.
        EXPECT_EQ(m, CRect(r.left - b->mouseMarginLeft, r.top - b->mouseMarginTop, r.right + b->mouseMarginRight,
                           r.bottom + b->mouseMarginBottom))
            << tag;
        hostParameters += tag < 89;
        cycles += b->mode == TQButton::kCycle;
        EXPECT_EQ(b->stateCount, tag == 229 || tag == 61 || tag == 293 ? 3 : 2) << tag;
        // The value pointer: the parameter's step value but for the settings and file buttons.
        const float* expected = tag == 286                 ? &w.engine->ignoreProgramChange
                                : tag == 299               ? &w.engine->keepControllerMap
                                : tag == 287 || tag == 288 ? nullptr
                                                           : w.engine->recordFor(tag)->stepped.cell();
        if (tag == 230 || tag == 231)
            EXPECT_TRUE(b->linkedValue == expected || b->linkedValue == nullptr) << "re-wired by the preset menu";
        else
            EXPECT_EQ(b->linkedValue, expected) << tag;
    }
    // The totals catch what the checks inside the loop cannot, such as a button that lost its
    // learn menu or its undo point but is otherwise consistent. Adding or removing a button means
    // updating them.
    EXPECT_EQ(learn, 83);
    EXPECT_EQ(undo, 101);
    EXPECT_EQ(margins, 71);
    EXPECT_EQ(hostParameters, 36);
    EXPECT_EQ(cycles, 49);
    EXPECT_EQ(ed.presetStepButtons[0], ed.button(230));
    EXPECT_EQ(ed.presetStepButtons[1], ed.button(231));
    EXPECT_EQ(ed.button(63)->undoMode, 0u);
    EXPECT_EQ(ed.button(232)->undoMode, 0u);
    EXPECT_EQ(ed.button(287)->undoMode, 1u);
    EXPECT_EQ(ed.button(288)->undoMode, 0u);
    EXPECT_EQ(ed.button(1), nullptr);
    ed.close();
    EXPECT_EQ(ed.button(229), nullptr) << "the closed window's buttons are gone";
    EXPECT_EQ(ed.radioMatrix(320), nullptr);
    // The window is built anew, so buttons are looked up again from here on; pointers taken before
    // the close must not be used.
    ASSERT_TRUE(ed.open(nullptr, nullptr));

    // Parents: containers, the frame's layer lists, and 332 on the frame before every list.
    const struct {
        int tag, container;
    } parents[] = {{229, 1}, {230, 1}, {62, 3},  {63, 3},  {61, 4},    {232, 2},   {73, 8},   {240, 11},
                   {22, 38}, {33, 49}, {16, 91}, {88, 85}, {300, 109}, {299, 106}, {282, 102}};
    for (const auto& p : parents) {
        EXPECT_EQ(ed.button(p.tag)->getParentView(), ed.container(p.container)) << p.tag;
    }
    for (int tag : {283, 284, 285, 332})
        EXPECT_EQ(ed.button(tag)->getParentView(), ed.tqFrame) << tag;
    // The frame's children in order: 332 comes before the header buttons, which come in tag order.
    std::vector<int> order;
    // The outer loop follows the frame's child list, so the result is in the children's order,
    // whatever the order of the tags in the inner loop.
    for (VSTGUI::CCView* n = ed.tqFrame->getFirstChildNode(); n; n = n->pNext)
        for (int tag : {283, 284, 285, 332})
            if (n->pView == ed.button(tag))
                order.push_back(tag);
    EXPECT_EQ(order, (std::vector<int>{332, 283, 284, 285}));
    // 332 follows only the views the frame took at once before it: the learn pop-up, the
    // displays 213 and 214 and the learn menu 326; every layer list goes above it.
    for (VSTGUI::CCView* n = ed.tqFrame->getFirstChildNode(); n && n->pView != ed.button(332); n = n->pNext) {
        auto* earlier = dynamic_cast<VSTGUI::CControl*>(n->pView);
        // A view that is not a control fails here, before its tag is asked for.
        ASSERT_NE(earlier, nullptr);
        const long tag = earlier->getTag();
        EXPECT_TRUE(tag == TQUniClientEditor::kLearnPopupTag || tag == 213 || tag == 214 || tag == 326) << tag;
    }
    // Inside its container a button sits at the table's place relative to it.
    const CRect& box = ed.container(106)->getViewSize();
    EXPECT_EQ(ed.button(294)->getViewSize(), CRect(box.left + 515, box.top + 18, box.left + 549, box.top + 52));
}

// The next state comes from the engine's step and not from the button's last click: at step 1 of
// two states the press gives 0, even though the host made the change.
TEST(UniClientEditorButtons, ACycleButtonCountsFromTheEnginesStepAndDrawsIt) {
    OpenEditor w;
    TQButton* b22 = w.button(22);
    // The host switched slot 1 on: the next press switches it off.
    w.engine->setParameterAutomated(kParamModOnOff1, 1.0f);
    ASSERT_EQ(w.step(22), 1.0f);
    EXPECT_EQ(frameDrawn(b22), 1);
    w.engine->calls.clear();
    EXPECT_EQ(press(b22, centre(b22)), VSTGUI::kMouseHandled);
    release(b22, centre(b22));
    ASSERT_EQ(w.engine->calls.size(), 1u);
    EXPECT_EQ(w.engine->calls[0].kind, 'A');
    EXPECT_EQ(w.engine->calls[0].value, 0.0f);
    EXPECT_EQ(frameDrawn(b22), 0);

    // The periodic pass marks a button whose engine float moved since its last draw.
    b22->setDirty(false);
    // The click left both the step and the drawn frame at 0, so 1 makes the engine's float differ
    // from the one last drawn, which is what update() has to notice.
    w.engine->setParameterAutomated(kParamModOnOff1, 1.0f);
    b22->update(nullptr);
    EXPECT_TRUE(b22->isDirty());

    // Three states: 229 from step 0 shows 1, 2, 0 and sends the thirds.
    TQButton* b229 = w.button(229);
    w.engine->setParameter(kParamRecTriggerMode, 0.0f);
    w.engine->calls.clear();
    for (int n : {1, 2, 0}) {
        click(b229);
        EXPECT_EQ(frameDrawn(b229), n);
        EXPECT_EQ(w.step(229), static_cast<float>(n));
    }
    const auto sent = w.engine->callsTo(229);
    // One call for each click. State n of three is sent as n / 3, so the last state travels as two
    // thirds and not as 1.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].value, third(1));
    EXPECT_EQ(sent[1].value, third(2));
    EXPECT_EQ(sent[2].value, 0.0f);

    // 293 and 61 also come back whole from their thirds.
    for (int tag : {293, 61}) {
        TQButton* b = w.button(tag);
        // Each button starts from step 0, so that three clicks visit 1 and 2 and wrap back to 0.
        w.engine->setParameter(tag, 0.0f);
        for (int n : {1, 2, 0}) {
            click(b);
            EXPECT_EQ(w.step(tag), static_cast<float>(n)) << tag;
        }
    }
}

TEST(UniClientEditorButtons, MomentaryButtonsSendOneThenZeroAndFileButtonsShowTheirOwnValue) {
    OpenEditor w;
    TQButton* b = w.button(238);
    press(b, centre(b));
    // Well past the right and bottom edges, beyond any margin. The zero must be sent there too, or
    // the command would stay at 1 after the pointer left the button.
    CPoint outside{b->getViewSize().right + 200, b->getViewSize().bottom + 200};
    release(b, outside);
    const auto sent = w.engine->callsTo(238);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value, 1.0f);
    EXPECT_EQ(sent[1].value, 0.0f);

    // 287 and 288 have no engine float: frame 1 only while held. Their dialogs are cancelled.
    Dialogs dialogs;
    for (int tag : {287, 288}) {
        // The answer is queued before the press, so it is waiting whichever half of the click
        // opens the dialog.
        dialogs.responder.queueCancel();
        TQButton* file = w.button(tag);
        const auto undoBefore = w.engine->undoManager.getCount();
        press(file, centre(file));
        EXPECT_EQ(frameDrawn(file), 1) << tag;
        release(file, centre(file));
        EXPECT_EQ(frameDrawn(file), 0) << tag;
        // 287 records its undo step even though the dialog is cancelled; 288 records none either
        // way.
        EXPECT_EQ(w.engine->undoManager.getCount(), undoBefore + (tag == 287 ? 1 : 0)) << tag;
    }
    EXPECT_EQ(dialogs.responder.requests().size(), 2u);
}

TEST(UniClientEditorButtons, HeaderUndoActsOnTheReleaseAndRecordsNoStepOfItsOwn) {
    OpenEditor w;
    TQButton* slot = w.button(22);
    w.engine->setParameterAutomated(kParamModOnOff1, 0.0f);
    const auto before = w.engine->undoManager.getCount();
    click(slot);
    ASSERT_EQ(w.step(22), 1.0f);
    ASSERT_EQ(w.engine->undoManager.getCount(), before + 1) << "a switch records its undo step";

    TQButton* undo = w.button(283);
    const auto steps = w.engine->undoManager.getCount();
    press(undo, centre(undo));
    EXPECT_EQ(w.step(22), 1.0f) << "nothing undone on the press";
    EXPECT_EQ(w.engine->undoManager.getCount(), steps);
    release(undo, centre(undo));
    // The step is taken by the main thread's next drain (the release holds the engine).
    platform::runloop::mainQueue().drain();
    EXPECT_EQ(w.step(22), 0.0f) << "undone on the release";
    // Undoing moves the position in the history and leaves the number of steps alone, which is why
    // Redo below still finds its step.
    EXPECT_EQ(w.engine->undoManager.getCount(), steps);

    TQButton* redo = w.button(284);
    click(redo);
    platform::runloop::mainQueue().drain();
    EXPECT_EQ(w.step(22), 1.0f);
}

TEST(UniClientEditorButtons, PressesHitTheMarginsAndRightClicksOnlyOpenTheLearnMenu) {
    OpenEditor w;
    // With a margin of 10 on the left, x -10 is the last point that hits and -11 the first that
    // misses. 232 has no left margin: -1 misses and 0, the edge itself, hits.
    struct Case {
        int tag;
        long dx;  // from the left edge, at mid height
        bool hit;
    } cases[] = {{229, -10, true}, {229, -11, false}, {232, -1, false}, {232, 0, true}, {24, -10, true}};
    for (const Case& c : cases) {
        TQButton* b = w.button(c.tag);
        const CRect& r = b->getViewSize();
        CPoint p{r.left + c.dx, (r.top + r.bottom) / 2};
        const bool handled = press(b, p) != VSTGUI::kMouseNotHandled;
        // Only a press that was taken gets a release, as a declined one leaves nothing held.
        if (handled)
            release(b, p);
        EXPECT_EQ(handled, c.hit) << c.tag << " at " << c.dx;
    }
    // A button whose mask bit is off declines.
    w.ed->visibleKeyMask[0] = 0;
    EXPECT_EQ(press(w.button(229), centre(w.button(229))), VSTGUI::kMouseNotHandled);
    // All buttons share this mask and use bit 0. Left off, it would make them decline the right
    // clicks below, and the checks that nothing was sent would pass without testing anything.
    w.ed->visibleKeyMask[0] = 1;

    // The presses on the margins above sent values of their own.
    w.engine->calls.clear();
    TQButton* b22 = w.button(22);
    const float before = b22->getValue();
    const auto undoBefore = w.engine->undoManager.getCount();
    press(b22, centre(b22), VSTGUI::kMouseRight);
    release(b22, centre(b22));
    EXPECT_TRUE(w.engine->calls.empty());
    EXPECT_EQ(b22->getValue(), before);
    // The menu learns which control it was opened for through its additional id, the button's tag.
    EXPECT_EQ(w.ed->learnMenu->getAdditionalID(), 22);
    if (w.ed->learnMenu == w.probe) {
        EXPECT_EQ(w.probe->opened, (std::vector<long>{22}));
    }

    TQButton* b283 = w.button(283);
    press(b283, centre(b283), VSTGUI::kMouseRight);
    release(b283, centre(b283));
    EXPECT_TRUE(w.engine->calls.empty());
    // The count was taken before both right clicks, so this covers 22 as well as 283.
    EXPECT_EQ(w.engine->undoManager.getCount(), undoBefore);
    if (w.ed->learnMenu == w.probe) {
        // Still the one opening from button 22: 283 has no learn menu to open.
        EXPECT_EQ(w.probe->opened.size(), 1u);
    }
}

// Presses go through the frame here, not straight to the button, so the frame's search for the
// view under the pointer decides who gets them.
TEST(UniClientEditorButtons, TheTopLeftSwitchTakesOnlyPressesNoViewInFrontTakes) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    TQButton* b332 = w.button(332);
    w.engine->setParameter(kCmdPanelSwitch, 0.0f);
    ASSERT_FALSE(ed.container(109)->isVisible());

    // A view in front of the switch inside its area takes the press there.
    struct Front : TQControl {
        using TQControl::TQControl;
        VSTGUI::MouseResult onMouseDown(CPoint&, const long&, unsigned) override {
            ++presses;
            return VSTGUI::kMouseHandled;
        }
        int presses = 0;
    };
    auto* front = new Front(CRect(300, 10, 340, 40), nullptr, 9999, ed.tqFrame);
    // The frame takes over the reference from new, so the test does not release this view itself.
    ed.tqFrame->addView(front, false);
    CPoint covered{320, 20};
    // Makes sure that the point really is covered; otherwise the unchanged step below would prove
    // nothing.
    ASSERT_EQ(ed.tqFrame->getViewAt(covered), front);
    ed.tqFrame->onMouseDown(covered, VSTGUI::kMouseLeft, 0);
    ed.tqFrame->onMouseUp(covered, 0, 0);
    EXPECT_EQ(front->presses, 1);
    EXPECT_EQ(w.step(kCmdPanelSwitch), 0.0f);

    // Find a free point of the switch's area and press there through the frame.
    CPoint free{-1, -1};
    // Tries a grid of points 4 apart. The break leaves only the inner loop; the test of free.x in
    // the outer condition ends the search.
    for (int y = 2; y < 78 && free.x < 0; y += 4)
        for (int x = 2; x < 380; x += 4)
            if (ed.tqFrame->getViewAt(CPoint{x, y}) == b332) {
                free = CPoint{x, y};
                break;
            }
    ASSERT_GE(free.x, 0) << "some of the switch's area is free";
    ed.tqFrame->onMouseDown(free, VSTGUI::kMouseLeft, 0);
    ed.tqFrame->onMouseUp(free, 0, 0);
    EXPECT_EQ(w.step(kCmdPanelSwitch), 1.0f);
    EXPECT_EQ(frameDrawn(b332), 1);
    EXPECT_TRUE(ed.container(109)->isVisible()) << "the switch shows its panel";
    EXPECT_EQ(w.engine->undoManager.getCount(), 0u) << "the switch records no undo step";

    // The Close button of the panel sets the switch back: 332 shows frame 0 again.
    click(w.button(300));
    EXPECT_EQ(w.step(kCmdPanelSwitch), 0.0f);
    EXPECT_EQ(frameDrawn(b332), 0);
    EXPECT_FALSE(ed.container(109)->isVisible());
    // Close set the engine's step to 0 without a click on 332, so this press must send 1 again. A
    // button counting from its own last click would send 0 and the panel would stay hidden.
    ed.tqFrame->onMouseDown(free, VSTGUI::kMouseLeft, 0);
    ed.tqFrame->onMouseUp(free, 0, 0);
    EXPECT_EQ(w.step(kCmdPanelSwitch), 1.0f);
    EXPECT_TRUE(ed.container(109)->isVisible());
}

TEST(UniClientEditorButtons, PanelButtonsSwitchTheEnginesPanelFlags) {
    OpenEditor w;
    TQUniClient& e = *w.engine;
    // References into the live engine: each case writes its starting value straight into the flag,
    // without a parameter change, and then reads what the click made of it.
    float& flight = e.state.flight.flightState.data[0];
    float& sequencer = e.state.sequencers.closeview.data[0];
    // clang-format off
    struct Case {
        int tag;
        float* flag;
        float before, after;
    } cases[] = {
        {236, &flight, 1.0f, 0.0f},          {240, &flight, 0.0f, 1.0f},
        {266, &sequencer, 0.0f, 1.0f},       {268, &sequencer, 1.0f, 0.0f},
        {281, &e.harvesterMode, 0.0f, 1.0f}, {282, &e.harvesterMode, 1.0f, 0.0f},
        {285, &e.settingsPanelShown, 0.0f, 1.0f}, {285, &e.settingsPanelShown, 1.0f, 0.0f},
        {294, &e.settingsPanelShown, 1.0f, 0.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        *c.flag = c.before;
        // 285 is listed twice because it toggles, from 0 to 1 and from 1 to 0. The other buttons
        // are each tried from the one state that their press has to change.
        click(w.button(c.tag));
        EXPECT_EQ(*c.flag, c.after) << c.tag;
        // The sequencer panel follows its switches at once.
        if (c.flag == &sequencer) {
            // Checked with no idle pass or queue drain after the click, so the panel has to follow
            // within the click itself.
            EXPECT_EQ(w.ed->container(88)->isVisible(), c.after > 0.0f) << c.tag;
        }
    }
}

// ---- the radio matrices ----

TEST(UniClientEditorRadio, MatricesAreSetUpOverTheirContainers) {
    OpenEditor w;
    TQUniClientEditor& ed = *w.ed;
    const struct {
        int tag, container, choices, columns, rows;
        uint32_t undo;
        bool picture;
    } rows[] = {{320, 83, 3, 1, 3, 1, false}, {321, 96, 8, 8, 1, 1, false}, {331, 99, 4, 4, 1, 0, true}};
    for (const auto& r : rows) {
        TQRadioMatrix* m = ed.radioMatrix(r.tag);
        ASSERT_NE(m, nullptr) << r.tag;
        EXPECT_EQ(m->getParentView(), ed.container(r.container)) << r.tag;
        EXPECT_EQ(m->choiceCount, r.choices);
        EXPECT_EQ(m->columns, r.columns);
        EXPECT_EQ(m->rows, r.rows);
        EXPECT_EQ(m->undoMode, r.undo);
        // The matrix reads the same cell the engine writes, so a change from the host needs no
        // copy to reach it.
        EXPECT_EQ(m->valueCell, w.engine->recordFor(r.tag)->stepped.cell());
        EXPECT_EQ(m->selectedBitmap != nullptr, r.picture);
        EXPECT_EQ(m->menu, nullptr) << "no matrix carries the learn menu";
        EXPECT_EQ(m->visibilityMask, ed.visibleKeyMask);
    }
    EXPECT_EQ(ed.radioMatrix(331)->selectedBitmap, ed.getBmp(tqBitmapId("no.png")));
}

// The cell is the distance from the corner divided by the cell size, held at the last one. Rows of
// 320 are 35 high: y 34 gives 0, 35 gives 1, and 105, which would be row 3, gives 2. Columns of
// 321 are 39 wide, so x 312 would be column 8 and gives 7.
TEST(UniClientEditorRadio, ClicksChooseTheCellUnderThePointerAndReachTheEngine) {
    OpenEditor w;
    struct Case {
        int tag;
        long dx, dy;  // from the top-left corner; -1 is the right or bottom edge
        float index;
    } cases[] = {
        {320, 0, 105, 2},  {320, 0, 0, 0},    {320, 50, 34, 0}, {320, 50, 35, 1}, {320, 0, -1, 2},
        {321, 312, 10, 7}, {321, 313, 10, 7}, {321, 0, 0, 0},   {321, 39, 0, 1},  {321, -1, 0, 7},
        {331, 216, 10, 3}, {331, 217, 10, 3}, {331, 0, 0, 0},   {331, 108, 0, 2}, {331, -1, -1, 3},
    };
    for (const Case& c : cases) {
        TQRadioMatrix* m = w.ed->radioMatrix(c.tag);
        const CRect& r = m->getViewSize();
        // The right and bottom edges themselves count as inside, and a press there chooses the
        // last cell.
        CPoint p{c.dx < 0 ? r.right : r.left + c.dx, c.dy < 0 ? r.bottom : r.top + c.dy};
        w.engine->calls.clear();
        EXPECT_EQ(m->onMouseDown(p, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseHandled);
        m->onMouseUp(p, 0, 0);
        EXPECT_EQ(m->getValue(), c.index) << c.tag << " at " << c.dx << "," << c.dy;
        // The index must survive the trip to a normalised value and back to a step; a value sent
        // slightly too low would come back as the cell before.
        EXPECT_EQ(w.step(c.tag), c.index) << c.tag << " comes back as the engine's step";
    }
    // A press outside the rectangle is declined.
    TQRadioMatrix* m320 = w.ed->radioMatrix(320);
    CPoint outside{m320->getViewSize().left - 1, m320->getViewSize().top};
    EXPECT_EQ(m320->onMouseDown(outside, VSTGUI::kMouseLeft, 0), VSTGUI::kMouseNotHandled);
}

TEST(UniClientEditorRadio, ADragAcrossTheBandsReportsEveryBandPassed) {
    OpenEditor w;
    TQRadioMatrix* m = w.ed->radioMatrix(321);
    const CRect& r = m->getViewSize();
    CPoint p{r.left + 1, r.top + 10};
    m->onMouseDown(p, VSTGUI::kMouseLeft, 0);
    // Moves of 13 are a third of a 39 wide band, so none can be jumped over, and the last ones lie
    // in band 7.
    for (long x = r.left + 1; x <= r.right; x += 13) {
        p = CPoint{x, r.top + 10};
        m->onMouseMoved(p, VSTGUI::kMouseLeft, 0);
    }
    m->onMouseUp(p, 0, 0);
    std::vector<int> bands;
    for (const auto& c : w.engine->callsTo(kParamBandSelect)) {
        // Turns the value sent back into a band number; rounding absorbs small differences, so
        // 0.375 gives 2.9998 and thus band 3.
        const int band = static_cast<int>(std::lround(c.value / 0.12501f));
        // Repeats within one band are merged, while a band skipped or visited again would still
        // show in the list.
        if (bands.empty() || bands.back() != band)
            bands.push_back(band);
    }
    EXPECT_EQ(bands, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(w.step(kParamBandSelect), 7.0f);
}

TEST(UniClientEditorRadio, TheFilterTypeDrawsTheColumnOfItsStep) {
    OpenEditor w;
    TQRadioMatrix* m = w.ed->radioMatrix(331);
    w.engine->setParameter(kParamAssignTarget, 0.0f);
    w.engine->setParameter(kParamFilters, 2.0f);
    ASSERT_EQ(w.step(kParamFilters), 2.0f);
    VSTGUI::CBitmap* picture = m->selectedBitmap;
    auto* probe = new DrawProbe;
    // The field is swapped directly and put back right after the draw, before the first ASSERT
    // that could leave the test, so the window never closes with the probe in place of its
    // picture.
    m->selectedBitmap = probe;
    VSTGUI::COffscreenContext context(nullptr, 4, 4);
    m->draw(&context);
    m->selectedBitmap = picture;
    ASSERT_EQ(probe->offsets.size(), 1u);
    // Step 2 times a column width of 54. The picture is read at the same x at which it is drawn,
    // so only the chosen column, 108 to 162, is painted.
    EXPECT_EQ(probe->offsets[0].x, 108);
    EXPECT_EQ(probe->offsets[0].y, 0);
    const CRect& r = m->getViewSize();
    EXPECT_EQ(probe->rects[0], CRect(r.left + 108, r.top, r.left + 162, r.bottom));
    probe->forget();
    // 320 and 321 draw nothing.
    EXPECT_EQ(w.ed->radioMatrix(320)->selectedBitmap, nullptr);
}
