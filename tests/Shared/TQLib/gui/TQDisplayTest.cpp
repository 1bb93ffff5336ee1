// The display: value texts by rule with prefix, suffix and off text, bounded texts, the mode
// selector, text placement after the static text, strips driven by a cell, coloured entries,
// polling, and editing by drag, wheel and the attached menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQDisplay.h"
#include "gui/TQPictureFont.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CParamDisplay.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// Counts the notifications a display sends, so a test can tell how many edits reached the
// listener.
struct Counter : CControlListener {
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

// "text x" of each drawn string.
Log strings(platform::graphics::RecordingContext& recording) {
    // Emptying the recording at the end is what lets each call report only the drawing done since
    // the last one.
    Log out;
    for (const std::string& line : only(recording.calls(), {"drawText "})) {
        std::size_t q = 0;
        // Passes three quotation marks, the two round the font name and the one that opens the
        // text, so q lands on the first character of the text.
        for (int i = 0; i < 3; ++i)
            q = line.find('"', q) + 1;
        // The text ends at the next quotation mark, so a drawn string that itself contains one
        // would be cut short here.
        const std::size_t end = line.find('"', q);
        double x = 0;
        std::sscanf(line.c_str() + end + 1, "%lf", &x);
        // x loses its fraction in the cast, so expectations are written in whole pixels.
        out.push_back(line.substr(q, end - q) + " " + std::to_string(int(x)));
    }
    recording.clear();
    return out;
}

// A display 200 wide and 20 high at x = 100, with tag 7, drawing into a recording. Expected
// positions in the tests are therefore absolute: text with no margin starts at 100, not at 0.
struct DisplayScene : Scene {
    CFontDesc font{"Helvetica", 10};  // 5 pixels a character in the recording model
    platform::graphics::RecordingContext recording;
    // Takes the address of the recording, which has to be declared before it.
    CDrawContext context{nullptr, &recording, nullptr};
    Counter listener;
    TQDisplay* display = new TQDisplay({100, 0, 300, 20}, &listener, 7, frame);
    DisplayScene() {
        display->font = &font;
        display->noResizableBackground = true;
    }
    // Runs before the members are destroyed, so the font and the listener that the display points
    // to still exist when it is released.
    ~DisplayScene() { display->forget(); }
    Log drawn() {
        display->draw(&context);
        return strings(recording);
    }
};

// Rounds rather than truncates: 0.5 becomes "50%".
void percent(float v, char* text) { std::snprintf(text, kConverterTextSize, "%d%%", int(std::lround(v * 100))); }
// Writes every byte but the last and adds no terminator, so the caller must have zeroed the buffer
// or must end the text itself.
void huge(float, char* text) {
    std::memset(text, 'w', kConverterTextSize - 1);  // fills the whole buffer, terminator left to the caller
}
// The user pointer has to be a C string. With "g" and 0.5 the result is "g=0.5".
void withUser(float v, char* text, void* user) {
    std::snprintf(text, kConverterTextSize, "%s=%.1f", static_cast<const char*>(user), double(v));
}

}  // namespace

// Pins which parts join in each mode. A plain converter keeps the prefix, without a space, and
// drops the suffix; a converter with user data drops the prefix too. A format keeps the suffix.
// The off text needs a value strictly below the threshold or NaN: -300000.5 gives "off", while
// -300000 is still printed.
TEST(TQDisplay, ValueTextRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float value;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*setup)(TQDisplay&);
        const char* text;
    } cases[] = {
        {"defaults", 0.5f, [](TQDisplay&) {}, "0.500"},
        {"suffix", 0.5f, [](TQDisplay& d) { d.suffix = " %"; }, "0.500 %"},
        {"prefix", 0.5f, [](TQDisplay& d) { d.prefix = "Mix", d.precision = 1; }, "Mix 0.5"},
        {"prefix with a per-cent sign", 0.5f, [](TQDisplay& d) { d.prefix = "50%d"; }, "50%d 0.500"},
        {"integer", 2.7f, [](TQDisplay& d) { d.integerMode = true, d.suffix = "x"; }, "2x"},
        {"format", 0.25f, [](TQDisplay& d) { d.format = "%.1f dB", d.suffix = "!"; }, "0.2 dB!"},
        {"converter and prefix, no suffix", 0.5f,
         [](TQDisplay& d) { d.setstrconvert(percent), d.prefix = "Mix", d.suffix = "?"; }, "Mix50%"},
        {"converter with user data", 0.5f,
         [](TQDisplay& d) { d.setstrconvertwithuser(withUser, const_cast<char*>("g")), d.prefix = "p"; }, "g=0.5"},
        {"below the threshold", -300000.5f, [](TQDisplay& d) { d.offText = "off", d.setstrconvert(percent); }, "off"},
        {"at the threshold", -300000.0f, [](TQDisplay& d) { d.offText = "off"; }, "-300000.000"},
        {"not a number", nan, [](TQDisplay& d) { d.offText = "off"; }, "off"},
        {"raised threshold", 0.5f, [](TQDisplay& d) { d.offThreshold = 0.6f, d.offText = ""; }, ""},
    };
    Scene s;
    for (const auto& c : cases) {
        auto* d = new TQDisplay({0, 0, 100, 20}, nullptr, 0, s.frame);
        // Configures the display before the value is set, so every rule is already in force when
        // the value arrives.
        c.setup(*d);
        d->setValue(c.value);
        EXPECT_EQ(d->getValueText(), c.text) << c.name;
        d->forget();
    }
    // Long texts are cut to 255 bytes, also a converter's that fills its whole buffer.
    auto* d = new TQDisplay({0, 0, 100, 20}, nullptr, 0, s.frame);
    // "0.500" takes 5 bytes, which leaves room for 250 of the 1000 suffix characters.
    d->suffix = std::string(1000, 's');
    EXPECT_EQ(d->getValueText().size(), 255u);
    // The long suffix is still set, but a converter ignores it, so only the prefix and the
    // converter's text compete for the 255 bytes.
    d->setstrconvert(huge);
    d->prefix = "P";
    const std::string cut = d->getValueText();
    EXPECT_EQ(cut, "P" + std::string(254, 'w'));
    d->forget();
}

TEST(TQDisplay, ModeSelectorAndTextPlacement) {
    DisplayScene s;
    float mode = 0.0f;
    s.display->text = "ab";
    s.display->setValue(0.5f);
    s.display->modeValue = &mode;
    EXPECT_EQ(s.drawn(), (Log{"ab 100"}));
    mode = 1.0f;
    EXPECT_EQ(s.drawn(), (Log{"0.500 100"}));
    mode = 0.5f;
    EXPECT_EQ(s.drawn(), Log{});
    s.display->modeValue = nullptr;
    // The value goes right of the whole static text ("ab" is 10 wide) and in by the margins twice.
    s.display->marginLeft = 2;
    // The static text starts at 100 + 2. The value starts at 100 + 2 + 10 + 2 = 114, because the
    // margin is applied again after the text's width.
    EXPECT_EQ(s.drawn(), (Log{"ab 102", "0.500 114"}));
    s.display->showValue = false;
    EXPECT_EQ(s.drawn(), (Log{"ab 102"}));
}

// The list is drawn from the cell at draw time, with no update in between. Index 1 picks the
// second entry added, "saw", at 100 + 3.
TEST(TQDisplay, ColouredEntriesByTheExternalIndex) {
    DisplayScene s;
    float index = 1.0f;
    s.display->externalValue = &index;
    s.display->directIndex = true;
    s.display->showValue = false;
    s.display->coloredText.font = &s.font;
    s.display->coloredText.xOffset = 3;
    s.display->coloredText.addEntry("sine", kRedCColor);
    s.display->coloredText.addEntry("saw", kGreenCColor);
    EXPECT_EQ(s.drawn(), (Log{"saw 103"}));
    // 2 is the first index past the two entries. NaN is included because it fails every ordered
    // comparison, so a range check has to be written to reject it.
    for (float outside : {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        index = outside;
        EXPECT_EQ(s.drawn(), Log{}) << outside;
    }
}

TEST(TQDisplay, AStripBoundToACellWalksItsFrames) {
    DisplayScene s;
    float cell = 0.0f;
    auto* strip = new CBitmap(*s.frame, 200, 100);  // five frames of 20
    s.display->stripBitmap = strip;
    s.display->frameHeight = 20;
    s.display->frameCount = 5;
    s.display->externalValue = &cell;
    s.display->showValue = false;
    // Draws once and returns the source offset of the first blit, or "none" when nothing was
    // blitted. It draws only what update has stored, so a changed cell needs an update first.
    auto offset = [&] {
        s.display->draw(&s.context);
        const Log b = blits(s.recording.calls());
        s.recording.clear();
        return b.empty() ? std::string("none") : b[0].substr(b[0].find("from"));
    };
    std::string seen;
    // The frame is the value times 4, the last frame's index, truncated: 0.2 gives 0.8 and stays
    // on frame 0, 0.25 reaches frame 1, and 0.99 gives 3.96 and stays on frame 3. Only 1.0 reaches
    // frame 4, at offset 80.
    for (float v : {0.0f, 0.2f, 0.25f, 0.5f, 0.75f, 0.99f, 1.0f}) {
        cell = v;
        s.display->update(nullptr);
        seen += offset() + "; ";
    }
    EXPECT_EQ(seen, "from 0 0; from 0 0; from 0 20; from 0 40; from 0 60; from 0 60; from 0 80; ");
    // Outside the range: the first or the last frame, never past the strip.
    for (float v : {3.0f, -2.0f, std::numeric_limits<float>::infinity()}) {
        cell = v;
        s.display->update(nullptr);
        // 100 is the offset a sixth frame would have, just below the bitmap's last row.
        EXPECT_NE(offset(), "from 0 100") << v;
    }
    cell = 3.0f;
    s.display->update(nullptr);
    EXPECT_EQ(offset(), "from 0 80");
    // Equal bounds give 0, not a division by zero.
    s.display->externalMin = s.display->externalMax = 1.0f;
    s.display->update(nullptr);
    EXPECT_EQ(s.display->getValue(), 0.0f);
    EXPECT_EQ(offset(), "from 0 0");
    s.display->externalMax = 1.0f;
    s.display->externalMin = 0.0f;

    // update marks the display only when the frame changes.
    cell = 0.5f;
    s.display->update(nullptr);
    // Called only to draw; together with the cleared flag it gives the next check a display with
    // nothing pending.
    offset();
    s.display->setDirty(false);
    cell = 0.55f;  // still frame 2
    s.display->update(nullptr);
    EXPECT_FALSE(s.display->isDirty());
    // The value follows the cell even when the frame, and with it the picture, stays the same.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.55f);
    cell = 0.75f;
    s.display->update(nullptr);
    EXPECT_TRUE(s.display->isDirty());
    // While dragging the cell is not followed.
    s.display->dragging = true;
    cell = 0.0f;
    s.display->update(nullptr);
    // The value stays at 0.75 from before the drag although the cell has dropped to 0, so polling
    // cannot undo an edit in progress.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.75f);
    // Detaches the strip before it is released, since the display outlives this statement.
    s.display->stripBitmap = nullptr;
    strip->forget();
}

// update copies the external text and marks the display only on a difference: the second call
// finds "pad" unchanged and leaves it clean. A change of the selector cell alone also marks it.
TEST(TQDisplay, PollingTextsAndTheSelector) {
    DisplayScene s;
    std::string source = "pad";
    float mode = 0.0f;
    s.display->externalText = &source;
    s.display->modeValue = &mode;
    s.display->setDirty(false);
    s.display->update(nullptr);
    EXPECT_EQ(s.display->text, "pad");
    EXPECT_TRUE(s.display->isDirty());
    s.display->setDirty(false);
    s.display->update(nullptr);
    EXPECT_FALSE(s.display->isDirty());
    mode = 1.0f;
    s.display->update(nullptr);
    EXPECT_TRUE(s.display->isDirty());

    s.display->text = "name";
    // The asterisk goes at the end and only if the text has none at any position. An empty text
    // stays empty and is not marked for redrawing.
    s.display->addAsterixToStringIfNotThere();
    EXPECT_EQ(s.display->text, "name*");
    s.display->text = "na*me";
    s.display->addAsterixToStringIfNotThere();
    EXPECT_EQ(s.display->text, "na*me");
    s.display->text.clear();
    s.display->setDirty(false);
    s.display->addAsterixToStringIfNotThere();
    EXPECT_EQ(s.display->text, "");
    EXPECT_FALSE(s.display->isDirty());
}

namespace {

// A menu that records how it was opened.
class Menu : public TQControl {
public:
    explicit Menu(TQFrame* f) : TQControl({0, 0, 10, 10}, nullptr, 0, f) {}
    // Opens nothing; it stores mode, position, id and rectangle as one string and leaves out the
    // last argument. Each call overwrites the previous record.
    void showModal(TQModalMode mode, CPoint* pos, long id, CRect* rect, bool) override {
        opened = std::to_string(int(mode)) + " " + xy(*pos) + " " + std::to_string(id) + " " + text(*rect);
    }
    std::string opened;
};

}  // namespace

// The steps build on each other: every section starts from the value the previous one left, so
// inserting or reordering edits changes the later numbers.
TEST(TQDisplay, DragWheelAndMenuEdit) {
    DisplayScene s;
    s.display->dragSensitivity = 2.0f;
    s.display->setValue(0.5f);
    CPoint p{150, 10};
    EXPECT_EQ(s.display->onMouseDown(p, kMouseLeft, 0), kMouseHandled);
    p.y = 0;
    EXPECT_EQ(s.display->onMouseMoved(p, kMouseLeft, 0), kMouseHandled);
    // Ten pixels up at sensitivity 2 add 0.2.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.7f);
    p.y = -10;
    s.display->onMouseMoved(p, kMouseLeft | kKeyShift, 0);
    // With shift held the next ten pixels add only 0.01. The distance is counted from the previous
    // move, not from the press, so switching the key in mid-drag causes no jump.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.71f);
    p.y = 500;
    s.display->onMouseMoved(p, kMouseLeft, 0);
    EXPECT_EQ(s.display->getValue(), 0.0f);  // limited
    // One call for each of the three moves; the press itself does not notify.
    EXPECT_EQ(s.listener.calls, 3);
    EXPECT_EQ(s.display->onMouseMoved(p, 0, 0), kMouseNotHandled);  // no button
    EXPECT_EQ(s.display->onMouseUp(p, kMouseLeft, 0), kMouseNotHandled);
    // The same point and button were accepted during the drag, so the refusal comes from the drag
    // having ended.
    EXPECT_EQ(s.display->onMouseMoved(p, kMouseLeft, 0), kMouseNotHandled);

    // Horizontal drags: right raises.
    s.display->horizontalDrag = true;
    s.display->dragSensitivity = 1.0f;
    p = {150, 10};
    s.display->onMouseDown(p, kMouseLeft, 0);
    p.x = 160;
    s.display->onMouseMoved(p, kMouseLeft, 0);
    // The earlier drag left the value at 0, and ten pixels at sensitivity 1 add 0.1.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.1f);
    // Ends the drag but keeps the edited value, which the wheel step below starts from.
    s.display->onMouseCancelled(0);
    EXPECT_FALSE(s.display->dragging);

    EXPECT_TRUE(s.display->onWheel(p, 1.0f, 0));
    // One wheel unit adds 0.0175 here; the later step of two units adds 0.035.
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.1175f);
    // Without a listener the edits still work.
    s.display->setListener(nullptr);
    EXPECT_TRUE(s.display->onWheel(p, 2.0f, 0));
    EXPECT_FLOAT_EQ(s.display->getValue(), 0.1525f);
    // Integer mode truncates at the release.
    s.display->integerMode = true;
    s.display->setValue(0.9f);
    // No press comes before this release, so the truncation does not depend on a running drag.
    s.display->onMouseUp(p, kMouseLeft, 0);
    EXPECT_EQ(s.display->getValue(), 0.0f);

    // A right click opens the attached menu at the click with the display's tag.
    auto* menu = new Menu(s.frame);
    s.display->addMenu(menu);
    p = {120, 5};
    EXPECT_EQ(s.display->onMouseDown(p, kMouseRight, 0), kMouseHandledNoTracking);
    // Mode 2, the click at 120,5, tag 7, then the display's own rectangle.
    EXPECT_EQ(menu->opened, "2 120,5 7 100 0 300 20");
    EXPECT_FALSE(s.display->dragging);
    // One pixel beyond the right edge at 300.
    p = {301, 5};
    EXPECT_EQ(s.display->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    s.display->setVisible(false);
    EXPECT_FALSE(s.display->onWheel(p, 1.0f, 0));
    menu->forget();
}

// Each glyph is one blit, so the left edges alone show both the alignment and the number of
// characters.
TEST(TQDisplay, WithAPictureFont) {
    DisplayScene s;
    auto* strip = new CBitmap(*s.frame, 10, 950);
    TQPictureFont glyphs;  // 10 x 10 glyphs
    glyphs.bitmap = strip;
    s.display->pictureFont = &glyphs;
    s.display->text = "ab";
    s.display->alignment = kAlignRight;  // the font's right alignment
    s.display->showValue = false;
    // Returns the first field of every blit, its left edge, and clears the recording for the next
    // call.
    auto lefts = [&] {
        s.display->draw(&s.context);
        std::string out;
        for (const std::string& b : blits(s.recording.calls()))
            out += b.substr(0, b.find(' ')) + " ";
        s.recording.clear();
        return out;
    };
    // Two glyphs of 10 end at the right edge: 300 - 20 = 280.
    EXPECT_EQ(lefts(), "280 290 ");
    // The list uses its own alignment as it stands, and shows "Err" past its end.
    float index = 0.0f;
    s.display->externalValue = &index;
    s.display->directIndex = true;
    s.display->coloredText.addEntry("x", kRedCColor);
    s.display->coloredText.alignment = 2;  // centred when narrower
    // One glyph centred in 200 pixels: 100 + (200 - 10) / 2 = 195.
    EXPECT_EQ(lefts(), "195 ");
    index = 1.0f;
    // Three glyphs: 100 + (200 - 30) / 2 = 185. With an ordinary font an index past the end draws
    // nothing instead.
    EXPECT_EQ(lefts(), "185 195 205 ");
    // The value follows, cut mode 0, the text rectangle keeping its left edge.
    s.display->coloredText.entries.clear();
    s.display->showValue = true;
    s.display->alignment = kAlignLeft;
    s.display->text = "";
    s.display->setValue(0.5f);
    EXPECT_EQ(lefts(), "100 110 120 130 140 ");
    // glyphs is declared after the scene and so destroyed before it; the display must not keep a
    // pointer to it.
    s.display->pictureFont = nullptr;
    strip->forget();
}
