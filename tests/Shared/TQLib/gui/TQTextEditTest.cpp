// The library's text field and tempo field: bound texts, the "invalid" text that makes every end
// of an edit reach the listener, number texts, the tempo limits and the tempo update.
#include <gtest/gtest.h>

#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/view/HostView.h"
#include "Platform/view/TextEditor.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQTextEdit.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/TQTextFieldMorvelin.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

struct Listener : CControlListener {
    void valueChanged(CControl* c) override {
        log.push_back(std::string("changed ") + static_cast<CTextEdit*>(c)->getText());
    }
    void controlBeginEdit(CControl*) override { log.push_back("begin"); }
    void controlEndEdit(CControl*) override { log.push_back("end"); }
    Log log;
};

// An open editor: the frame has its native view, so fields open native editors.
struct FieldScene {
    platform::view::HostView host{400, 300};
    Scene s;
    TQFrame* frame = nullptr;
    Listener listener;
    CFontDesc font{"Helvetica", 14};
    FieldScene() {
        s.editor->open(&host, nullptr);
        frame = s.editor->tqFrame;
    }
    ~FieldScene() { s.editor->close(); }
    // A field width x 20 at (20, 30) in a Helvetica of 14 points.
    TQTextEdit* field(CCoord width = 140) {
        auto* made = new TQTextEdit({20, 30, 20 + width, 50}, &listener, 9, frame);
        made->font = &font;
        made->fontSize = 14;
        frame->addView(made);
        return made;
    }
    // The native field that is open over a field's embedded editor.
    platform::view::TextEditor* native(CTextEdit& e) {
        return static_cast<TQTextFieldMorvelin*>(e.getPlatformControl());
    }
};

std::string drawnText(TQControl& c) {
    platform::graphics::RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    c.setDirty(true);
    c.draw(&context);
    Log texts = only(recording.calls(), {"drawText"});
    if (texts.size() != 1)
        return "<" + std::to_string(texts.size()) + " texts>";
    // drawText "font" size style "text" ...: the second quoted part.
    std::size_t a = texts[0].find('"');
    a = texts[0].find('"', texts[0].find('"', a + 1) + 1);
    const std::size_t b = texts[0].find('"', a + 1);
    return texts[0].substr(a + 1, b - a - 1);
}

}  // namespace

TEST(TQTextEdit, ABoundFieldEditsItsStringAndAlwaysReportsTheEnd) {
    FieldScene f;
    TQTextEdit* field = f.field();
    std::string bound = "Pad";
    field->boundText = &bound;
    EXPECT_EQ(drawnText(*field), "Pad");

    // A click opens the native editor with the bound text; leaving it unchanged still reaches
    // the listener, because the field's own text became "invalid" meanwhile.
    CPoint at{30, 40};
    EXPECT_EQ(field->onMouseDown(at, kMouseLeft, 0), kMouseHandled);
    ASSERT_NE(f.native(field->textEdit), nullptr);
    EXPECT_EQ(f.native(field->textEdit)->string(), "Pad");
    EXPECT_STREQ(field->textEdit.getText(), "invalid");
    field->looseFocus();
    EXPECT_EQ(f.listener.log, (Log{"begin", "end", "changed Pad"}));
    EXPECT_EQ(bound, "Pad");

    // An edit: typed text goes to the bound string.
    f.listener.log.clear();
    field->onMouseDown(at, kMouseLeft, 0);
    f.native(field->textEdit)->setString("Strings");
    field->looseFocus();
    EXPECT_EQ(f.listener.log, (Log{"begin", "end", "changed Strings"}));
    EXPECT_EQ(bound, "Strings");
    EXPECT_EQ(drawnText(*field), "Strings");

    // Outside the mouseable area, or with the mouse off: not handled.
    CPoint outside{200, 40};
    EXPECT_EQ(field->onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    field->setMouseEnabled(false);
    EXPECT_EQ(field->onMouseDown(at, kMouseLeft, 0), kMouseNotHandled);
}

TEST(TQTextEdit, ALineWiderThanTheFieldIsCutToLieInsideIt) {
    FieldScene f;
    // 142 pixels wide; the recording context measures 7 pixels a character at size 14, and the
    // text keeps 2 pixels from each edge: in the 138 left 19 characters fit (133), 20 do not (140).
    TQTextEdit* field = f.field(142);
    std::string tenfold;
    for (int i = 0; i < 30; ++i)
        tenfold += "abcdefghij";
    // clang-format off
    struct { std::string text, drawn; } cases[] = {
        {tenfold.substr(0, 19), "abcdefghijabcdefghi"},
        {tenfold.substr(0, 20), "abcdefghijabcdefg.."},
        {tenfold,               "abcdefghijabcdefg.."},
    };
    // clang-format on
    for (const auto& c : cases) {
        field->setText(c.text.c_str());
        EXPECT_EQ(drawnText(*field), c.drawn) << c.text.size();
    }
    // Wrapped lines are the text view's business: drawn whole.
    field->textEdit.multiLine = true;
    EXPECT_EQ(drawnText(*field), tenfold);
}

TEST(TQTextEdit, NumbersAsTextAndTheControlsLife) {
    FieldScene f;
    auto* field = new TQTextEdit({20, 30, 160, 50}, &f.listener, 9, f.frame);
    f.frame->addView(field);
    std::string bound;
    field->boundText = &bound;
    field->setText(3);
    EXPECT_STREQ(field->textEdit.getText(), "3");
    EXPECT_EQ(bound, "3");
    field->setText(0.5f);
    EXPECT_STREQ(field->textEdit.getText(), "0.500000000");
    // The layout offset moves only the editor's top edge.
    field->editOffsetY = 4;
    CRect r{10, 10, 110, 30};
    field->setViewSize(r);
    EXPECT_EQ(field->textEdit.getViewSize().top, 14);
    EXPECT_EQ(field->getViewSize().top, 10);
    // forget() never ends the control.
    field->forget();
    field->forget();
    field->setText(7);
    EXPECT_STREQ(field->textEdit.getText(), "7");
}

TEST(TQBPMControl, TypedTemposAreLimitedAndUpdateTheSystemContext) {
    FieldScene f;
    TQSystemInfo& info = f.s.plugin.info;
    auto* bpm = new TQBPMControl(info, {20, 30, 120, 50}, 4, f.frame);
    f.frame->addView(bpm);
    CPoint at{30, 40};
    EXPECT_EQ(bpm->onMouseDown(at, kMouseLeft, 0), kMouseNotHandled);
    struct Case {
        const char* typed;
        double tempo;
    } cases[] = {{"30", 45}, {"123", 123}, {"500", 123}, {"612.5", 123}, {"no number", 45}, {"499.5", 499.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bpm->takeFocus();
        ASSERT_NE(f.native(bpm->textEdit), nullptr);
        f.native(bpm->textEdit)->setString(c.typed);
        bpm->looseFocus();
        EXPECT_EQ(info.tempo, c.tempo);
    }
    // The tempo-dependent values at 123 (44,100 Hz, the context's divisor 200), computed apart.
    bpm->takeFocus();
    f.native(bpm->textEdit)->setString("123");
    bpm->looseFocus();
    EXPECT_EQ(info.samplesPerBeat, 21512.195f);
    EXPECT_DOUBLE_EQ(info.samplesPerBeatExact, 21512.195121951223);
    EXPECT_DOUBLE_EQ(info.samplesPerControlExact, 107.56097560975611);
    EXPECT_EQ(info.samplesPerControl, 107.560974f);
    EXPECT_FLOAT_EQ(info.samplesPerMs, 44.1f);
    EXPECT_FLOAT_EQ(info.controlStepsPerMs, 0.2205f);
    EXPECT_EQ(info.rateOverTwoPi, 7018.73291015625f);
    EXPECT_EQ(info.refBlockSecondsAlt, 0.02321995422244072f);

    // Shown with two decimals; the poll marks a new tempo dirty.
    info.tempo = 123.456;
    bpm->update(nullptr);
    EXPECT_TRUE(bpm->isDirty());
    EXPECT_EQ(drawnText(*bpm), "123.46");
    EXPECT_FALSE(bpm->isDirty());
    bpm->update(nullptr);
    EXPECT_FALSE(bpm->isDirty());
    bpm->forget();
    EXPECT_EQ(drawnText(*bpm), "123.46");
}
