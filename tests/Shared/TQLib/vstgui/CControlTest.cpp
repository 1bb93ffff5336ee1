/*
 * Checks the value and dirty logic of controls and the exact output of the text display built on
 * them. A control counts as dirty when its value differs from the one last drawn or when its own
 * flag is set, and clearing the flag also stores the current value as drawn. Mouse resets run
 * inside a real frame with a recorder acting as both listener and editor, so the order of
 * notifications can be compared. Display tests draw through a helper and compare the recorded
 * platform calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/HostView.h"
#include "Support.h"
#include "vstgui/CFrame.h"
#include "vstgui/CParamDisplay.h"

using namespace VSTGUI;
using platform::graphics::RecordingContext;

namespace {

// Draws nothing, but clears the dirty state as a real draw would, which is why the tests can pass
// it a null context.
struct Knob : CControl {
    using CControl::CControl;
    void draw(CDrawContext*) override { setDirty(false); }
};

// Draws a display through a fresh context and returns the calls of the display alone.
std::vector<std::string> drawCalls(CParamDisplay& display) {
    // The context already writes its setup calls while being constructed, so the recorder is
    // cleared before the display draws. A depth other than 2 afterwards would mean that a save
    // inside draw() had no matching restore.
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    recording.clear();
    display.draw(&context);
    EXPECT_EQ(recording.saveDepth(), 2);  // only the context's own two saves remain
    return recording.calls();
}

}  // namespace

TEST(CControl, DirtyRuleComparesTheValueLastDrawn) {
    Knob knob({0, 0, 10, 10});
    EXPECT_TRUE(knob.isDirty());  // new: last drawn -1, value 0
    EXPECT_EQ(knob.getOldValue(), -1.0f);
    knob.draw(nullptr);
    EXPECT_FALSE(knob.isDirty());
    knob.setValue(0.25f);
    EXPECT_TRUE(knob.isDirty());  // a value change alone makes it dirty
    knob.setDirty(false);
    EXPECT_EQ(knob.getOldValue(), 0.25f);

    // In a new control -1 stands for a value never drawn. Here the current value is itself -1, so
    // storing -1 would make the two equal and hide the request to redraw; 0 is stored instead.
    knob.setValue(-1.0f);
    knob.setDirty(true);
    EXPECT_EQ(knob.getOldValue(), 0.0f);  // still differs from -1
    EXPECT_TRUE(knob.isDirty());

    // NaN never compares equal to itself, so a plain comparison would report this control as dirty
    // after every draw.
    knob.setValue(NAN);
    knob.setDirty(false);
    EXPECT_FALSE(knob.isDirty());  // NaN against NaN counts as equal
    knob.setDirty(true);
    EXPECT_TRUE(knob.isDirty());  // the view's own flag still counts

    // setValue() stores values outside the range unchanged; it is bounceValue() that brings them
    // back, here 2 to 1 and -3 to 0.
    knob.setMin(0);
    knob.setMax(1);
    knob.setValue(2.0f);
    EXPECT_EQ(knob.getValue(), 2.0f);
    knob.bounceValue();
    EXPECT_EQ(knob.getValue(), 1.0f);
    knob.setValue(-3.0f);
    knob.bounceValue();
    EXPECT_EQ(knob.getValue(), 0.0f);
}

TEST(CControl, CheckDefaultValueOnlyForCommandWithTheLeftButton) {
    struct Case {
        long buttons;
        float start;
        bool handled;
        std::vector<std::string> log;
    };
    // The default value here is 0.5. A reset from 0.9 reports the change between the begin and end
    // pairs, whereas a reset from 0.5 changes nothing and sends the pairs alone, yet still counts
    // as handled.
    const std::vector<std::string> resetNotified = {"listenerBegin", "editorBegin 7", "valueChanged 0.500000",
                                                    "editorEnd 7", "listenerEnd"};
    const std::vector<std::string> resetQuiet = {"listenerBegin", "editorBegin 7", "editorEnd 7", "listenerEnd"};
    // The button value has to match as a whole: 50 is 34 with one more bit (16) set and is
    // refused, as are a double click and either half of the combination alone.
    for (const Case& c : {Case{34, 0.9f, true, resetNotified}, Case{34, 0.5f, true, resetQuiet},
                          Case{50, 0.9f, false, {}}, Case{kMouseLeft, 0.9f, false, {}},
                          Case{kKeyCommand, 0.9f, false, {}}, Case{34 | kMouseDoubleClick, 0.9f, false, {}}}) {
        SCOPED_TRACE(c.buttons);
        platform::view::HostView host(100, 100);
        vstguitest::Recorder recorder;
        auto* frame = new CFrame({0, 0, 100, 100}, &host, &recorder);
        auto* knob = new Knob({0, 0, 10, 10}, &recorder, 7);
        knob->attached(frame);
        knob->setValue(c.start);
        knob->setDirty(false);
        EXPECT_EQ(knob->checkDefaultValue(c.buttons), c.handled);
        EXPECT_EQ(knob->getValue(), c.handled ? 0.5f : c.start);
        EXPECT_EQ(recorder.log, c.log);
        if (c.handled) {
            EXPECT_EQ(frame->getFocusView(), knob);
        }
        // The knob leaves the frame before its reference is dropped, and the frame goes last, as
        // it is still needed by removed().
        knob->removed(frame);
        knob->forget();
        frame->forget();
    }
}

TEST(CControl, CopyKeepsValuesButNotTheBackOffset) {
    vstguitest::Recorder recorder;
    Knob knob({5, 6, 10, 10}, &recorder, 42);
    knob.setValue(0.3f);
    knob.setDefaultValue(0.7f);
    // The back offset is taken from the control's top-left corner, (5, 6). The copy starts again
    // at (0, 0) although it takes over tag, listener and default value.
    knob.copyBackOffset();
    EXPECT_EQ(knob.getBackOffset().x, 5);
    Knob copy(knob);
    EXPECT_EQ(copy.getTag(), 42);
    EXPECT_EQ(copy.getListener(), &recorder);
    EXPECT_EQ(copy.getDefaultValue(), 0.7f);
    EXPECT_EQ(copy.getBackOffset().x, 0);
    EXPECT_EQ(copy.getBackOffset().y, 0);
}

TEST(CParamDisplay, DrawsTheValueWithTwoDecimalsCentredInItsFrame) {
    CParamDisplay display({10, 20, 70, 40});
    struct Case {
        float value;
        const char* text;
        int x;  // centred: trunc((60 - 6 * length) / 2 + 10)
    };
    // Each character is 6 wide. "0.50" takes 24 of the 60 pixels, so x = 36 / 2 + 10 = 28;
    // "123.46" takes 36, giving 24 / 2 + 10 = 22; "-1.00" takes 30, giving 30 / 2 + 10 = 25.
    for (Case c : {Case{0.5f, "0.50", 28}, Case{123.456f, "123.46", 22}, Case{-1.0f, "-1.00", 25}}) {
        display.setValue(c.value);
        // baseline: trunc(40 - 0.5 - 10 + (12 - 2.4) * 0.5) = 34
        const std::vector<std::string> expected = {
            "saveState",
            "clipToRect 0 0 1000 1000",
            "translate 0.5 -0.5",
            "fillRect 10 21 59 19",
            "restoreState",
            "setStrokeColor 0 0 0 1",
            "saveState",
            "clipToRect 0 0 1000 1000",
            "translate 0.5 -0.5",
            "strokeRect 10 21 59 19",
            "restoreState",
            "saveState",
            "clipToRect 10 20 60 20",
            "setShouldAntialias 1",
            std::string("drawText \"Helvetica\" 12 0 \"") + c.text + "\" " + std::to_string(c.x) + " 34 1 1 1 1 0 0",
            "restoreState"};
        EXPECT_EQ(drawCalls(display), expected);
        EXPECT_FALSE(display.isDirty());
    }
}

TEST(CParamDisplay, ConvertersShadowBevelsAndNoDraw) {
    CParamDisplay display({0, 0, 40, 10}, nullptr, kDisplay3DIn | kDisplay3DOut | kDisplayShadowText);
    display.setBackColor({255, 0, 0, 255});
    display.setFrameColor({0, 0, 255, 255});
    display.setStringConvert([](float v, char* text) { std::snprintf(text, kConverterTextSize, "plain %g", v); });
    // Both kinds of converter are now set, and the expected text "dB 3" shows that the one with
    // user data is used. The lambdas capture nothing, so state such as the unit has to travel
    // through the data pointer.
    display.setStringConvert(
        [](float v, char* text, void* data) {
            std::snprintf(text, kConverterTextSize, "%s %g", static_cast<const char*>(data), v);
        },
        const_cast<char*>("dB"));
    display.setValue(3);
    auto calls = drawCalls(display);
    // Sunken: the back colour draws left and top, the frame colour right and bottom.
    EXPECT_EQ(vstguitest::only(calls, {"setStrokeColor", "moveTo", "addLineTo", "strokeRect"}),
              (std::vector<std::string>{"setStrokeColor 1 0 0 1", "moveTo 0 10", "addLineTo 0 1", "moveTo 0 1",
                                        "addLineTo 39 1", "setStrokeColor 0 0 1 1", "moveTo 39 1", "addLineTo 39 10",
                                        "moveTo 39 10", "addLineTo 0 10"}));
    auto texts = vstguitest::only(calls, {"drawText"});
    // Shadow first, one pixel right and down, in red. Width 4 x 6 = 24 centred in 40: x 8;
    // baseline trunc(10 - 0.5 - 5 + 4.8) = 9.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "drawText \"Helvetica\" 12 0 \"dB 3\" 9 10 1 0 0 1 0 0");
    EXPECT_EQ(texts[1], "drawText \"Helvetica\" 12 0 \"dB 3\" 8 9 1 1 1 1 0 0");

    // A converter that fills the whole buffer still yields a terminated text.
    CParamDisplay full({0, 0, 40, 10});
    // The converter leaves no terminating zero. Finding kConverterTextSize - 1 characters directly
    // followed by the closing quote shows that the last byte of the buffer was given up for the
    // terminator.
    full.setStringConvert([](float, char* text) { std::memset(text, 'x', kConverterTextSize); });
    auto fullTexts = vstguitest::only(drawCalls(full), {"drawText"});
    ASSERT_EQ(fullTexts.size(), 1u);
    EXPECT_NE(fullTexts[0].find(std::string(kConverterTextSize - 1, 'x') + "\""), std::string::npos);

    // With kDisplayNoDraw even a new display is not dirty, unlike the new knob above, so it never
    // asks for a redraw it would not perform.
    CParamDisplay hidden({0, 0, 10, 10}, nullptr, kDisplayNoDraw);
    EXPECT_FALSE(hidden.isDirty());
    EXPECT_TRUE(drawCalls(hidden).empty());
    EXPECT_FALSE(hidden.isDirty());

    CParamDisplay quiet({0, 0, 10, 10}, nullptr, kDisplayNoText | kDisplayNoFrame);
    EXPECT_EQ(vstguitest::only(drawCalls(quiet), {"drawText", "strokeRect", "fillRect"}),
              std::vector<std::string>{"fillRect 0 1 9 9"});
}

TEST(CParamDisplay, SettersMarkDirtyOnlyOnChangeAndFontsAreShared) {
    CParamDisplay display({0, 0, 10, 10});
    display.setDirty(false);
    // A null font is ignored: the display keeps its present font and stays clean.
    display.setFont(nullptr);
    EXPECT_FALSE(display.isDirty());
    display.setFontColor(kWhiteCColor);  // unchanged
    display.setHoriAlign(kAlignCenter);
    display.setStyle(0);
    EXPECT_FALSE(display.isDirty());
    display.setHoriAlign(kAlignLeft);
    EXPECT_TRUE(display.isDirty());

    // The font is a shared global that others may hold, so the counts are checked relative to this
    // starting value. The display adds one reference and its copy another.
    const long before = gNormalFontBig->getNbReference();
    display.setFont(gNormalFontBig);
    EXPECT_EQ(gNormalFontBig->getNbReference(), before + 1);
    {
        CParamDisplay copy(display);
        EXPECT_EQ(copy.getFont(), gNormalFontBig);
        EXPECT_EQ(gNormalFontBig->getNbReference(), before + 2);
        CView* other = display.newCopy();
        EXPECT_TRUE(other->isTypeOf("CParamDisplay"));
        other->forget();
    }
    EXPECT_EQ(gNormalFontBig->getNbReference(), before + 1);
    display.setFont(gNormalFont);
    EXPECT_EQ(gNormalFontBig->getNbReference(), before);
}
