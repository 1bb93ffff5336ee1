// Text editing: the native field over a text edit control (typing, return, alignment, clipping to
// the visible part, Command keys), the control's edit brackets and notifications, and the
// bounded text reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/view/EventInjector.h"
#include "Platform/view/HostView.h"
#include "Support.h"
#include "vstgui/CFrame.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CViewContainer.h"
#include "vstgui/TQTextFieldMorvelin.h"

using namespace VSTGUI;
namespace pv = platform::view;
using vstguitest::Recorder;

namespace {

struct TextScene {
    pv::HostView host{400, 300};
    Recorder rec;
    CFrame* frame = new CFrame({0, 0, 400, 300}, &host, &rec);
    pv::EventInjector input{host};
    std::vector<std::string> typed;
    ~TextScene() { frame->forget(); }

    CTextEdit* edit(const CRect& r, const char* text, CViewContainer* in = nullptr) {
        auto* e = new CTextEdit(r, &rec, 7, text);
        e->textChangedUser = this;
        e->textChangedCallback = [](const char* t, void* self) { static_cast<TextScene*>(self)->typed.push_back(t); };
        if (in)
            in->addView(e);
        else
            frame->addView(e);
        return e;
    }
    TQTextFieldMorvelin* field(CTextEdit* e) { return static_cast<TQTextFieldMorvelin*>(e->getPlatformControl()); }
    void type(const char* utf8) {
        for (char32_t c : pv::utf8ToCodePoints(utf8))
            input.keyDown(std::u32string(1, c), 0);
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(rec.log);
        return vstguitest::only(out, {"listener", "valueChanged"});
    }
};

std::string rect(const pv::Rect& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return b;
}

}  // namespace

TEST(CTextEdit, TypingReachesTheControlAndReturnEndsTheEdit) {
    TextScene s;
    CTextEdit* e = s.edit({20, 30, 120, 50}, "old");
    CPoint at{30, 40};
    EXPECT_EQ(e->onMouseDown(at, kMouseLeft, 0), kMouseHandledNoTracking);
    ASSERT_TRUE(e->isEditing());
    TQTextFieldMorvelin* f = s.field(e);
    EXPECT_EQ(s.host.firstResponder(), f);
    EXPECT_EQ(f->string(), "old");
    EXPECT_EQ(f->selectionLength(), 3u);  // all selected
    EXPECT_EQ(f->container()->layer()->zPosition(), kNativeEditorZPosition);
    // A second click while editing is not handled.
    EXPECT_EQ(e->onMouseDown(at, kMouseLeft, 0), kMouseNotHandled);

    s.type("né");
    s.input.keyDown(U"\x7f", pv::kKeyCodeDelete);
    s.type("w");
    EXPECT_EQ(s.typed, (std::vector<std::string>{"n", "né", "n", "nw"}));
    EXPECT_EQ(std::string(e->getText()), "old");  // read back only at the end
    s.input.keyDown(U"\r", pv::kKeyCodeReturn);
    EXPECT_FALSE(e->isEditing());
    EXPECT_TRUE(e->editEnded);
    EXPECT_EQ(std::string(e->getText()), "nw");
    EXPECT_EQ(s.take(), (std::vector<std::string>{"listenerBegin", "listenerEnd", "valueChanged 0.000000"}));
    EXPECT_EQ(s.frame->getFocusView(), nullptr);
    EXPECT_EQ(s.host.subviews().size(), 1u);  // only the frame's own view is left
}

TEST(CTextEdit, AnUnchangedEditIsBracketedButNotAChange) {
    TextScene s;
    CTextEdit* e = s.edit({20, 30, 120, 50}, "same");
    CPoint at{30, 40};
    e->onMouseDown(at, kMouseLeft, 0);
    s.input.keyDown(U"\t", pv::kKeyCodeTab);  // tab ends a field too
    EXPECT_FALSE(e->isEditing());
    EXPECT_EQ(s.take(), (std::vector<std::string>{"listenerBegin", "listenerEnd"}));
    // A right click does nothing.
    EXPECT_EQ(e->onMouseDown(at, kMouseRight, 0), kMouseNotHandled);
    EXPECT_FALSE(e->isEditing());
    // With the double-click style only a double click edits.
    e->setStyle(kDisplayDoubleClick);
    EXPECT_EQ(e->onMouseDown(at, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(e->onMouseDown(at, kMouseLeft | kMouseDoubleClick, 0), kMouseHandledNoTracking);
    EXPECT_TRUE(e->isEditing());
    e->looseFocus();
}

TEST(CTextEdit, DestroyingWhileEditingClosesTheEditorSilently) {
    TextScene s;
    CTextEdit* e = s.edit({20, 30, 120, 50}, "text");
    CPoint at{30, 40};
    e->onMouseDown(at, kMouseLeft, 0);
    s.type("changed");
    s.take();
    s.frame->removeView(e, true);
    EXPECT_EQ(s.host.subviews().size(), 1u);
    EXPECT_EQ(s.host.firstResponder(), nullptr);
    EXPECT_EQ(s.take(), (std::vector<std::string>{}));
}

TEST(CTextEdit, TheFieldFollowsTheVisiblePartAndTheAlignment) {
    TextScene s;
    auto* box = new CViewContainer({50, 60, 150, 100});
    s.frame->addView(box);
    CTextEdit* e = s.edit({20, 25, 120, 45}, "x", box);  // reaches 20 pixels past the box
    e->setHoriAlign(kAlignRight);
    CPoint at{60, 70};
    e->onMouseDown(at, kMouseLeft, 0);
    TQTextFieldMorvelin* f = s.field(e);
    ASSERT_NE(f, nullptr);
    // Visible part {20, 25, 100, 40} grown by 2 at the top and bottom, shifted by (-2, 0) into the
    // frame; the field keeps the control's size plus 4, and the container clips it.
    EXPECT_EQ(rect(f->container()->frame()), "68 83 80 19");
    EXPECT_EQ(rect(f->frame()), "0 0 100 24");
    EXPECT_TRUE(f->container()->layer()->masksToBounds());
    EXPECT_EQ(f->alignment, pv::TextAlignment::kRight);
    // Moving the control moves the editor.
    CRect moved{10, 5, 60, 25};
    e->setViewSize(moved);
    EXPECT_EQ(rect(f->container()->frame()), "58 63 50 24");
    e->looseFocus();

    e->setHoriAlign(kAlignCenter);
    e->onMouseDown(at, kMouseLeft, 0);
    EXPECT_EQ(s.field(e)->alignment, pv::TextAlignment::kCenter);
    e->looseFocus();
}

TEST(CTextEdit, CommandKeysSelectCutCopyAndPaste) {
    TextScene s;
    CTextEdit* e = s.edit({20, 30, 120, 50}, "abc");
    CPoint at{30, 40};
    e->onMouseDown(at, kMouseLeft, 0);
    TQTextFieldMorvelin* f = s.field(e);
    f->setSelection(3, 0);
    s.input.keyDown(U"a", pv::kKeyCodeA, pv::kCommandKeyMask);
    EXPECT_EQ(f->selectionLength(), 3u);
    s.input.keyDown(U"c", pv::kKeyCodeC, pv::kCommandKeyMask);
    EXPECT_EQ(pv::generalPasteboard(), "abc");
    s.input.keyDown(U"x", pv::kKeyCodeX, pv::kCommandKeyMask);
    EXPECT_EQ(f->string(), "");
    s.input.keyDown(U"v", pv::kKeyCodeV, pv::kCommandKeyMask);
    s.input.keyDown(U"v", pv::kKeyCodeV, pv::kCommandKeyMask);
    EXPECT_EQ(f->string(), "abcabc");
    // Command-Z is not an editing key: the field leaves it to the views behind.
    const std::size_t unhandled = s.host.unhandledKeyEvents().size();
    s.input.keyDown(U"z", 6, pv::kCommandKeyMask);
    EXPECT_EQ(f->string(), "abcabc");
    EXPECT_GT(s.host.unhandledKeyEvents().size() + s.rec.log.size(), unhandled);
    e->looseFocus();
    EXPECT_EQ(std::string(e->getText()), "abcabc");
}

TEST(CTextEdit, TextsAreCutAtCharacterBoundaries) {
    TextScene s;
    // 4,094 bytes of "a" and a two-byte character: 4,096 bytes do not fit; the cut drops the
    // whole character.
    std::string longText(4094, 'a');
    longText += "é";
    CTextEdit* e = s.edit({20, 30, 120, 50}, longText.c_str());
    EXPECT_EQ(std::strlen(e->getText()), 4094u);
    char small[4];
    e->setText("aé!");
    e->getText(small, sizeof small);
    EXPECT_STREQ(small, "aé");
    e->getText(small, 2);
    EXPECT_STREQ(small, "a");

    CPoint at{30, 40};
    e->onMouseDown(at, kMouseLeft, 0);
    TQTextFieldMorvelin* f = s.field(e);
    f->setString("é");
    char buffer[8] = "keep";
    EXPECT_FALSE(getNSTextFieldText(f, buffer, 2));  // not even one character fits
    EXPECT_STREQ(buffer, "keep");
    EXPECT_TRUE(getNSTextFieldText(f, buffer, 3));
    EXPECT_STREQ(buffer, "é");
    f->setString(longText + "tail");
    e->looseFocus();
    EXPECT_EQ(std::string(e->getText()), std::string(4094, 'a'));
}

TEST(CTextEdit, SizesAndTextsWithoutANativeView) {
    Recorder rec;
    auto* frame = new CFrame({0, 0, 400, 300}, nullptr, &rec);
    auto* e = new CTextEdit({0, 0, 10, 10}, &rec, 1, "t");
    frame->addView(e);
    CRect r{5, 6, 50, 26};
    e->setViewSize(r);  // kept before any native view exists
    EXPECT_EQ(e->getViewSize().right, 50);
    CPoint at{10, 10};
    EXPECT_EQ(e->onMouseDown(at, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_FALSE(e->isEditing());  // no editor without a native view
    e->setDirty(false);
    e->setText("t");
    EXPECT_FALSE(e->isDirty());
    e->setText(nullptr);
    EXPECT_TRUE(e->isDirty());
    EXPECT_STREQ(e->getText(), "");
    frame->forget();
}

TEST(CTextEdit, AMultiLineEditorKeepsEditingUntilTheFocusGoes) {
    TextScene s;
    CTextEdit* e = s.edit({20, 30, 120, 90}, "one");
    e->multiLine = true;
    CPoint at{30, 40};
    e->onMouseDown(at, kMouseLeft, 0);
    auto* v = static_cast<TQTextViewMorvelin*>(e->getPlatformControl());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->scrollView()->documentView(), v);
    EXPECT_EQ(v->scrollView()->layer()->zPosition(), kNativeEditorZPosition);
    s.input.keyDown(U"\r", pv::kKeyCodeReturn);
    s.type("two");
    EXPECT_TRUE(e->isEditing());     // return is a line break here
    EXPECT_TRUE(s.typed.empty());    // no live changes from the text view
    s.frame->setFocusView(nullptr);  // the focus moves away
    EXPECT_FALSE(e->isEditing());
    EXPECT_EQ(std::string(e->getText()), "one\ntwo");
    EXPECT_EQ(s.take(), (std::vector<std::string>{"listenerBegin", "listenerEnd", "valueChanged 0.000000"}));
}
