// The button: the behaviour modes at press and release, clicks it refuses, the attached menu in
// place of a press, the strip frame of every look and the click flash, the plain look with its
// caption, converter text and coloured list, and the polling of a linked cell and a condition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/ControlRecorder.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "foundation/TQLIB.h"
#include "gui/TQButton.h"
#include "gui/TQColours.h"
#include "gui/TQCondition.h"
#include "gui/TQOptionMenu.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CParamDisplay.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

constexpr int kTag = 7;

struct ButtonScene : Scene {
    ControlRecorder recorder{&plugin.undo};
    CFontDesc font{"Helvetica", 10};
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};

    ButtonScene() { plugin.undo.registerAutoID(kTag); }
    // A button of 20 x 10 at (10, 10) in the frame, recording into the scene's log.
    TQButton* add(int mode, bool initial = false) {
        auto* b = new TQButton({10, 10, 30, 20}, &recorder, kTag, frame, nullptr, initial, mode);
        b->undoMode = 1;
        frame->addView(b);
        return b;
    }
    // The strip frame (source y / 10) of one draw.
    int drawnFrame(TQButton* b) {
        recording.clear();
        b->draw(&context);
        const Log drawn = blits(recording.calls());
        if (drawn.size() != 1)
            return -1;
        int sx = 0, sy = 0;
        std::sscanf(drawn[0].c_str() + drawn[0].find("from") + 5, "%d %d", &sx, &sy);
        return sy / 10;
    }
    // The texts drawn by one draw.
    Log drawnTexts(TQButton* b) {
        recording.clear();
        b->draw(&context);
        Log out;
        for (const std::string& line : only(recording.calls(), {"drawText"})) {
            std::size_t q = 0;
            for (int i = 0; i < 3; ++i)
                q = line.find('"', q) + 1;
            out.push_back(line.substr(q, line.find('"', q) - q));
        }
        return out;
    }
};

// An attached menu that logs how the button opens it.
class MenuProbe : public TQControl {
public:
    MenuProbe(TQFrame* f, Log& log) : TQControl({200, 100, 260, 140}, nullptr, 0, f), log(log) {}
    void setAdditionalID(long id) override { log.push_back("id " + std::to_string(id)); }
    void setAdditionalIDOffset(long offset) override { log.push_back("offset " + std::to_string(offset)); }
    void setViewSize(CRect& r, bool invalid) override {
        log.push_back("size " + text(r));
        TQControl::setViewSize(r, invalid);
    }
    void showModal(TQModalMode mode, CPoint* at, long id, CRect* area, bool flag) override {
        log.push_back("open " + std::to_string(int(mode)) + " at " + (at ? xy(*at) : "none") + " id " +
                      std::to_string(id) + " over " + text(*area) + (flag ? " true" : " false"));
    }
    Log& log;
};

struct Switch : TQCondition {
    bool isTrue() override { return on; }
    void forceUpdate() override {}
    bool isNonZero() override { return on; }
    bool on = false;
};

void fill(float, char* text) {
    std::memset(text, 'w', kConverterTextSize - 1);  // the whole buffer, terminator left to the caller
}

}  // namespace

TEST(TQButton, EveryModeAtPressAndRelease) {
    const Log nothing;
    const Log undoOnly{"undo"};
    const Log pressOne{"undo", "begin", "value 1", "end"};
    const Log releaseZero{"begin", "value 0", "end"};
    const struct {
        int mode;
        MouseResult down;
        Log atDown;
        Log atUp;
        float after;
    } cases[] = {
        {0, kMouseHandled, pressOne, releaseZero, 0.0f},
        {1, kMouseHandled, pressOne, nothing, 1.0f},
        {2, kMouseHandled, pressOne, nothing, 1.0f},
        {3, kMouseHandled, pressOne, nothing, 1.0f},
        {4, kMouseHandled, pressOne, releaseZero, 0.0f},
        {5, kMouseHandled, pressOne, releaseZero, 0.0f},
        {6, kMouseHandled, undoOnly, releaseZero, 0.0f},
        {7, kMouseHandled, pressOne, nothing, 1.0f},
        {8, kMouseHandled, undoOnly, {"begin", "value 1", "end"}, 1.0f},
        {9, kMouseHandled, pressOne, nothing, 1.0f},  // no menu: as mode 0 at the press
        {10, kMouseHandledNoTracking, {"value 1"}, nothing, 1.0f},
        {12, kMouseHandled, pressOne, nothing, 1.0f},
    };
    for (const auto& c : cases) {
        ButtonScene s;
        TQButton* b = s.add(c.mode);
        CPoint p{20, 15};
        EXPECT_EQ(b->onMouseDown(p, kMouseLeft, 0), c.down) << c.mode;
        EXPECT_EQ(s.recorder.take(), c.atDown) << c.mode;
        EXPECT_EQ(b->pressed, c.mode != 10) << c.mode;
        b->onMouseUp(p, kMouseLeft, 0);
        EXPECT_EQ(s.recorder.take(), c.atUp) << c.mode;
        EXPECT_EQ(b->getValue(), c.after) << c.mode;
        EXPECT_FALSE(b->pressed);

        // Without a listener the same clicks change the value and call nobody.
        TQButton* quiet = s.add(c.mode);
        quiet->setListener(nullptr);
        quiet->onMouseDown(p, kMouseLeft, 0);
        quiet->onMouseMoved(p, 0, 0);
        quiet->onMouseUp(p, kMouseLeft, 0);
        quiet->onMouseCancelled(0);
        EXPECT_EQ(quiet->getValue(), c.after) << c.mode;
    }
}

TEST(TQButton, CyclingFollowsItsStatesAndTheLinkedCell) {
    ButtonScene s;
    TQButton* b = s.add(1);
    b->stateCount = 3;
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.down({20, 15}), kMouseHandled);
        s.up({20, 15});
        seen += std::to_string(int(b->getValue()));
    }
    EXPECT_EQ(seen, "1201");  // from 0: 1, 2, back to 0, 1
    EXPECT_EQ(s.recorder.take(), (Log{"undo", "begin", "value 1", "end", "undo", "begin", "value 2", "end", "undo",
                                      "begin", "value 0", "end", "undo", "begin", "value 1", "end"}));
    // Right held too with three or more states: back to 0.
    CPoint p{20, 15};
    b->onMouseDown(p, kMouseLeft | kMouseRight, 0);
    EXPECT_EQ(b->getValue(), 0.0f);
    // A linked cell decides the next state, whatever the button's own value.
    float linked = 1.0f;
    b->linkedValue = &linked;
    b->setValue(0.0f);
    b->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(b->getValue(), 2.0f);
}

TEST(TQButton, MomentaryReleasedOutsideStillSendsZero) {
    ButtonScene s;
    TQButton* b = s.add(0);
    s.recorder.take();
    EXPECT_EQ(s.down({20, 15}), kMouseHandled);
    s.moved({300, 200});
    s.up({300, 200});
    EXPECT_EQ(s.recorder.take(), (Log{"undo", "begin", "value 1", "end", "begin", "value 0", "end"}));
    EXPECT_EQ(b->getValue(), 0.0f);
}

TEST(TQButton, ToggleTakesLeftAndRightClicks) {
    ButtonScene s;
    TQButton* b = s.add(7);
    const struct {
        float from;
        long buttons;
        float to;
    } cases[] = {
        {0, kMouseLeft, 1},  {0, kMouseRight, 2}, {0, kMouseMiddle, 2},
        {1, kMouseRight, 0}, {2, kMouseLeft, 0},  {1, 0, 1},
    };
    for (const auto& c : cases) {
        b->setValue(c.from);
        CPoint p{20, 15};
        b->onMouseDown(p, c.buttons, 0);
        EXPECT_EQ(b->getValue(), c.to) << c.from << " " << c.buttons;
    }
}

TEST(TQButton, RefusedAndIgnoredClicks) {
    ButtonScene s;
    TQButton* b = s.add(0);
    CPoint p{20, 15};
    // Other buttons than the left one: answered, nothing done (no undo step, no notice).
    b->setDirty(false);
    EXPECT_EQ(b->onMouseDown(p, kMouseRight, 0), kMouseHandledNoTracking);
    EXPECT_EQ(b->onMouseDown(p, kMouseMiddle, 0), kMouseHandledNoTracking);
    EXPECT_EQ(s.recorder.take(), Log{});
    EXPECT_FALSE(b->pressed);
    EXPECT_FALSE(b->isDirty());
    // Mode 10 reports the kind of click, without undo step or dirty mark.
    TQButton* kind = s.add(10);
    kind->setDirty(false);
    const struct {
        long buttons;
        float value;
    } clicks[] = {{kMouseLeft, 1}, {kMouseRight, 2}, {kMouseLeft | kMouseDoubleClick, 3}};
    for (const auto& c : clicks) {
        EXPECT_EQ(kind->onMouseDown(p, c.buttons, 0), kMouseHandledNoTracking);
        EXPECT_EQ(kind->getValue(), c.value);
        kind->setOldValue(c.value);
        EXPECT_FALSE(kind->isDirty());
    }
    EXPECT_EQ(s.recorder.take(), (Log{"value 1", "value 2", "value 3"}));
    // Outside the mouseable area (edges included) and while hidden: not handled.
    CPoint edge{30, 20}, outside{31, 15};
    EXPECT_EQ(b->onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(b->onMouseDown(edge, kMouseLeft, 0), kMouseHandled);
    b->onMouseUp(edge, kMouseLeft, 0);
    s.recorder.take();
    b->setVisible(false);
    EXPECT_EQ(b->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(s.recorder.take(), Log{});
    b->clickableWhenHidden = true;
    EXPECT_EQ(b->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    EXPECT_EQ(s.recorder.take(), (Log{"undo", "begin", "value 1", "end"}));
}

TEST(TQButton, ReleaseMoveAndCancelRules) {
    ButtonScene s;
    CPoint in{20, 15}, out{100, 100};
    // Mode 5 reports again on a move while pressed with no button held.
    TQButton* five = s.add(5);
    five->onMouseDown(in, kMouseLeft, 0);
    s.recorder.take();
    five->onMouseMoved(in, kMouseLeft, 0);
    EXPECT_EQ(s.recorder.take(), Log{});
    five->onMouseMoved(in, 0, 0);
    EXPECT_EQ(s.recorder.take(), (Log{"begin", "value 1", "end"}));
    // Modes 4 and 5 fall back to 0 at a cancel, unreported; mode 0 keeps its value.
    five->onMouseCancelled(0);
    EXPECT_EQ(five->getValue(), 0.0f);
    EXPECT_FALSE(five->pressed);
    TQButton* zero = s.add(0);
    zero->onMouseDown(in, kMouseLeft, 0);
    zero->onMouseCancelled(0);
    EXPECT_EQ(zero->getValue(), 1.0f);
    s.recorder.take();
    // Mode 8 counts only releases inside its view and tracks the pointer while pressed.
    TQButton* eight = s.add(8);
    eight->stateCount = 2;
    for (int i = 0; i < 2; ++i) {
        eight->onMouseDown(in, kMouseLeft, 0);
        eight->onMouseUp(in, kMouseLeft, 0);
    }
    EXPECT_EQ(eight->getValue(), 0.0f);  // 1, then back to 0 at the state count
    eight->onMouseDown(in, kMouseLeft, 0);
    eight->onMouseMoved(out, kMouseLeft, 0);
    EXPECT_FALSE(eight->mouseOver);
    eight->onMouseMoved(in, kMouseLeft, 0);
    EXPECT_TRUE(eight->mouseOver);
    eight->onMouseUp(out, kMouseLeft, 0);
    EXPECT_EQ(eight->getValue(), 0.0f);
    // The release times the infos away.
    s.frame->clock = 1000;
    eight->onMouseUp(out, kMouseLeft, 0);
    EXPECT_EQ(eight->hideTime, 1000 + s.frame->infoHideDelay);
}

TEST(TQButton, AnAttachedMenuOpensInPlaceOfAPress) {
    const struct {
        const char* name;
        long buttons;
        bool anyClick;
        bool atMouse;
        Log opened;
    } cases[] = {
        {"right click",
         kMouseRight,
         false,
         true,
         {"offset 0", "id 7", "size 25 100 85 140", "size 25 12 85 52", "open 2 at 25,12 id 7 over 10 10 30 20 false"}},
        {"control click",
         kMouseLeft | kKeyControl,
         false,
         true,
         {"offset 0", "id 7", "size 25 100 85 140", "size 25 12 85 52", "open 2 at 25,12 id 7 over 10 10 30 20 false"}},
        {"any click", kMouseLeft, true, false, {"offset 0", "id 7", "open 2 at none id 7 over 10 10 30 20 false"}},
    };
    for (const auto& c : cases) {
        ButtonScene s;
        TQButton* b = s.add(0);
        Log opened;
        auto* menu = new MenuProbe(s.frame, opened);
        b->addMenu(menu);
        b->menuOnAnyClick = c.anyClick;
        b->menuAtMouse = c.atMouse;
        CPoint p{25, 12};
        EXPECT_EQ(b->onMouseDown(p, c.buttons, 0), kMouseHandledNoTracking) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_EQ(s.recorder.take(), Log{}) << c.name;
        EXPECT_FALSE(b->pressed) << c.name;
        EXPECT_EQ(b->getValue(), 0.0f) << c.name;
        menu->forget();
    }
    // Without a menu a right click does nothing.
    ButtonScene s;
    TQButton* b = s.add(0);
    CPoint p{25, 12};
    EXPECT_EQ(b->onMouseDown(p, kMouseRight, 0), kMouseHandledNoTracking);
    EXPECT_EQ(s.recorder.take(), Log{});
}

TEST(TQButton, AnOptionMenuLightsTheButtonWhileOpen) {
    ButtonScene s;
    TQButton* b = s.add(0);
    auto* menu = new TQOptionMenu({200, 100, 260, 120}, nullptr, 40, s.frame, nullptr, 0);
    menu->addEntry("learn");
    menu->addEntry("forget");
    menu->extraCallBack = b;
    b->addMenu(menu);
    CPoint p{25, 12};
    EXPECT_EQ(b->onMouseDown(p, kMouseRight, 0), kMouseHandledNoTracking);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->getViewSize().left, 25);
    EXPECT_EQ(menu->getViewSize().top, 12);
    EXPECT_EQ(menu->getAdditionalID(), kTag);
    EXPECT_EQ(menu->getAdditionalIDOffset(), 0);
    EXPECT_EQ(b->getValue(), 1.0f);  // lit, not reported
    EXPECT_FALSE(b->pressed);
    menu->close();
    EXPECT_EQ(b->getValue(), 0.0f);
    EXPECT_EQ(s.recorder.take(), Log{});

    // Mode 9 opens the menu at the menu's own corner on any click and leaves the click unhandled.
    TQButton* opener = s.add(9);
    menu->extraCallBack = opener;
    opener->addMenu(menu);
    CRect r{150, 50, 210, 70};
    menu->setViewSize(r);
    EXPECT_EQ(opener->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(opener->getValue(), 1.0f);
    EXPECT_EQ(menu->getViewSize().left, 150);
    menu->close();
    EXPECT_EQ(s.recorder.take(), Log{});
    menu->forget();
}

TEST(TQButton, StripFramesForEveryLayout) {
    ButtonScene s;
    TQButton* b = s.add(1);
    auto* strip = new CBitmap(*s.frame, 20, 90);  // nine frames of 10
    b->setBackground(strip);
    const struct {
        uint32_t layout;
        float value;
        bool pressed;
        bool over;
        int frame;
    } cases[] = {
        {0, 0, false, false, 0},
        {0, 2, true, true, 2},
        // A pressed and a hover frame per state.
        {3, 0, false, false, 0},
        {3, 0, true, false, 1},
        {3, 0, false, true, 2},
        {3, 0, true, true, 1},
        {3, 1, false, false, 3},
        {3, 1, true, false, 4},
        {3, 1, false, true, 5},
        {3, 2, false, false, 6},
        {3, 2, true, false, 7},
        {3, 2, false, true, 8},
        // A pressed frame only, a hover frame only.
        {1, 1, false, false, 2},
        {1, 1, true, false, 3},
        {1, 1, false, true, 2},
        {2, 1, false, false, 2},
        {2, 1, true, false, 2},
        {2, 1, false, true, 3},
        // Three frames by press, or by value, whatever the state.
        {4, 2, false, false, 0},
        {4, 2, true, true, 1},
        {4, 2, false, true, 2},
        {8, 0, false, false, 0},
        {8, 0, true, true, 2},
        {8, 2, false, true, 1},
    };
    for (const auto& c : cases) {
        b->bitmapLayout = c.layout;
        b->setValue(c.value);
        b->pressed = c.pressed;
        b->mouseOver = c.over;
        EXPECT_EQ(s.drawnFrame(b), c.frame) << c.layout << " " << c.value << " " << c.pressed << " " << c.over;
    }

    // Driven by the pointer: hover, press, release.
    b->pressed = b->mouseOver = false;
    b->bitmapLayout = 3;
    b->setValue(0.0f);
    b->setDirty(false);
    CPoint p{20, 15};
    b->onMouseEntered(p, 0);
    EXPECT_TRUE(b->isDirty());
    EXPECT_EQ(s.drawnFrame(b), 2);
    b->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(s.drawnFrame(b), 4);  // state 1, pressed
    b->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(s.drawnFrame(b), 5);
    b->onMouseExited(p, 0);
    EXPECT_EQ(s.drawnFrame(b), 3);
    // Without hover frames entering asks for no redraw.
    b->bitmapLayout = 1;
    b->setDirty(false);
    b->onMouseEntered(p, 0);
    EXPECT_FALSE(b->isDirty());
    strip->forget();
}

TEST(TQButton, TheClickFlashShowsThePressedStateForTwoDraws) {
    ButtonScene s;
    TQButton* b = s.add(0);
    auto* strip = new CBitmap(*s.frame, 20, 20);
    b->setBackground(strip);
    b->flashCount = 1;  // armed
    CPoint p{20, 15};
    b->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(b->flashCount, 3);
    EXPECT_EQ(s.drawnFrame(b), 1);
    EXPECT_FLOAT_EQ(b->getValue(), 0.33f);
    EXPECT_EQ(s.drawnFrame(b), 1);
    EXPECT_EQ(s.drawnFrame(b), 0);
    s.recorder.take();
    b->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(s.recorder.take(), (Log{"begin", "value 0", "end"}));
    // Not armed: no flash.
    b->flashCount = 0;
    b->onMouseDown(p, kMouseLeft, 0);
    EXPECT_EQ(b->flashCount, 0);
    EXPECT_EQ(s.drawnFrame(b), 1);
    EXPECT_EQ(b->getValue(), 1.0f);
    strip->forget();
}

TEST(TQButton, PlainLookCaptionsAndTheColouredList) {
    ButtonScene s;
    CFontDesc& font = s.font;
    TQButton* b = s.add(1);
    b->font = &font;
    // The plain look: filled by value with colour-table entries 0 and 10, outlined with entry 1.
    // Each look drawn into a fresh context, so that no colour is left over from a draw before.
    auto colours = [&](auto&& draw) {
        platform::graphics::RecordingContext recording;
        auto* context = new CDrawContext(nullptr, &recording, nullptr);
        draw(context);
        context->forget();
        return only(recording.calls(), {"setFillColor", "setStrokeColor", "fillRect", "strokeRect"});
    };
    auto reference = [&](TQColours fill) {
        return colours([&](CDrawContext* context) {
            context->setFrameColor(TQLIB::getTQColor(kTQColour1));
            context->setFillColor(TQLIB::getTQColor(fill));
            context->drawRect(b->getViewSize(), kStyleFilled);
            context->drawRect(b->getViewSize(), kStyleStroked);
        });
    };
    auto drawn = [&] { return colours([&](CDrawContext* context) { b->draw(context); }); };
    b->setValue(0.0f);
    EXPECT_EQ(drawn(), reference(kTQColour0));
    b->setValue(1.0f);
    EXPECT_EQ(drawn(), reference(kTQColour10));
    EXPECT_NE(reference(kTQColour0), reference(kTQColour10));
    EXPECT_EQ(s.drawnTexts(b), Log{});
    EXPECT_EQ(b->fontColor, TQLIB::getTQColor(kTQColour1));

    // Captions: the own text, else the external one, else the list entry of the value.
    b->coloredText.font = &font;
    b->coloredText.addEntry("off", kRedCColor);
    b->coloredText.addEntry("on", kGreenCColor);
    EXPECT_EQ(s.drawnTexts(b), Log{"on"});
    b->externalText = "ext";
    EXPECT_EQ(s.drawnTexts(b), Log{"ext"});
    b->setButtonText("");
    b->setButtonText(nullptr);
    EXPECT_EQ(b->cmpButtonText("ext"), 1);  // no caption of its own compares as different
    b->setButtonText("Play");
    EXPECT_EQ(s.drawnTexts(b), Log{"Play"});
    EXPECT_EQ(b->cmpButtonText("Play"), 0);
    EXPECT_NE(b->cmpButtonText("Stop"), 0);
    EXPECT_EQ(b->cmpButtonText(""), 1);
    // List mode draws the entry alone.
    b->listMode = true;
    EXPECT_EQ(s.drawnTexts(b), Log{"on"});
    b->setValue(5.0f);
    EXPECT_EQ(s.drawnTexts(b), Log{});
    b->listMode = false;

    // A converter and a linked cell: filled with the control colour, the text cut to 63 bytes.
    auto* shown = new TQButton({10, 30, 30, 40}, nullptr, 3, s.frame, nullptr, false, 0);
    shown->font = &font;
    float cell = 0.5f;
    shown->linkedValue = &cell;
    shown->setstrconvert(fill);
    const Log texts = s.drawnTexts(shown);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(TQButton::kConvertedTextLength, 'w'));
    shown->forget();

    EXPECT_TRUE(b->isTypeOf("TQBUTTON"));
    EXPECT_FALSE(b->isTypeOf("CControl"));
    // Hidden: nothing drawn.
    b->setVisible(false);
    s.recording.clear();
    b->draw(&s.context);
    EXPECT_TRUE(only(s.recording.calls(), {"fill", "drawText"}).empty());
}

TEST(TQButton, PollingTheLinkedCellAndTheCondition) {
    ButtonScene s;
    TQButton* b = s.add(1);
    float linked = 0.0f;
    b->linkedValue = &linked;
    s.frame->clock = 500;
    b->setDirty(false);
    b->update(nullptr);
    EXPECT_FALSE(b->isDirty());
    linked = 2.0f;
    b->update(nullptr);
    EXPECT_TRUE(b->isDirty());
    EXPECT_EQ(b->hideTime, 500 + s.frame->infoHideDelay);
    b->draw(&s.context);
    EXPECT_EQ(b->getValue(), 2.0f);  // drawing takes the cell over

    b->linkedValue = nullptr;
    auto* condition = new Switch;
    b->condition = condition;  // owned by the button
    b->setValue(0.0f);
    b->setDirty(false);
    b->update(nullptr);
    EXPECT_FALSE(b->isDirty());
    condition->on = true;
    b->update(nullptr);
    EXPECT_TRUE(b->isDirty());
    b->draw(&s.context);
    EXPECT_EQ(b->getValue(), 1.0f);
    b->setDirty(false);
    b->update(nullptr);
    EXPECT_FALSE(b->isDirty());
}
