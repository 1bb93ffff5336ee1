// The picture font: widths, the "_" glyph for bytes outside 32..126, alignments, the middle and
// end cuts, glyph placement through the recording backend, and the multi-line helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>
#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQPictureFont.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// A 10 x 950 glyph strip: every glyph 10 pixels wide and high.
struct FontScene : Scene {
    CBitmap* strip = new CBitmap(*frame, 10, 950);
    TQPictureFont font;
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};
    FontScene() { font.bitmap = strip; }
    ~FontScene() { strip->forget(); }
    // "glyph x y": each glyph drawn, at its destination, by the glyph's row in the strip.
    Log glyphs() {
        Log out;
        for (const std::string& blit : blits(recording.calls())) {
            double x, y, w, h, sx, sy;
            std::sscanf(blit.c_str(), "%lf %lf %lf %lf from %lf %lf", &x, &y, &w, &h, &sx, &sy);
            out.push_back(std::string(1, char(32 + int(sy) / 10)) + " " + std::to_string(int(x)) + " " +
                          std::to_string(int(y)));
        }
        recording.clear();
        return out;
    }
    std::string cut(const char* text, unsigned long maxWidth, int mode) {
        char out[128];
        std::snprintf(out, sizeof out, "%s", text);
        font.cutName(text, out, maxWidth, mode);
        return out;
    }
};

}  // namespace

TEST(TQPictureFont, WidthsCountTheSpacingBeforeEveryGlyph) {
    TQPictureFont font;
    EXPECT_EQ(font.getStringWidth(""), 0);
    EXPECT_EQ(font.getStringWidth("0123456789"), 100);
    font.letterSpacing = 2;
    EXPECT_EQ(font.getStringWidth("0123456789"), 120);
    font.glyphWidths['i' - 32] = 3;
    EXPECT_EQ(font.getStringWidth("ii"), 10);
    font.cutReduction = 1;
    font.cutActive = true;  // the spacing shrinks while a cut text is measured
    EXPECT_EQ(font.getStringWidth("ii"), 8);
}

TEST(TQPictureFont, BytesOutsideThePrintableRangeUseTheUnderscoreGlyph) {
    FontScene s;
    s.font.glyphWidths['_' - 32] = 7;
    // A tab, the byte 127 and the two bytes of an e with acute accent.
    EXPECT_EQ(s.font.getStringWidth("\t\x7f\xc3\xa9"), 28);
    s.font.draw(&s.context, {0, 0, 100, 10}, "a\x7f\xc3\xa9", 0, false, 0);
    EXPECT_EQ(s.glyphs(), (Log{"a 0 0", "_ 10 0", "_ 17 0", "_ 24 0"}));
}

TEST(TQPictureFont, AlignmentsPlaceTheText) {
    FontScene s;
    s.font.letterSpacing = 1;  // "ab" is 22 wide, its glyphs 1 pixel after each start
    const struct {
        unsigned align;
        CRect rect;
        long firstX;
    } cases[] = {
        {0, {10, 0, 60, 10}, 11},  // left
        {1, {10, 0, 60, 10}, 25},  // centred: 10 + (50 - 22) / 2, then the spacing
        {2, {10, 0, 60, 10}, 25},  // narrower: centred
        {3, {10, 0, 60, 10}, 39},  // right: 60 - 22, then the spacing
        {2, {10, 0, 32, 10}, 11},  // exactly as wide: left with alignment 2
        {1, {10, 0, 32, 10}, 11},  // ... and centred (offset 0) with 1
        {1, {10, 0, 20, 10}, 11},  // too wide and no cut: left
    };
    for (const auto& c : cases) {
        s.font.draw(&s.context, c.rect, "ab", c.align, false, 0);
        const Log drawn = s.glyphs();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0], "a " + std::to_string(c.firstX) + " 0") << "alignment " << c.align;
    }
    // Vertical centring moves the row by half the spare height.
    s.font.draw(&s.context, {0, 0, 100, 31}, "a", 0, true, 0);
    EXPECT_EQ(s.glyphs(), (Log{"a 1 10"}));
}

TEST(TQPictureFont, MiddleAndEndCuts) {
    FontScene s;
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    s.font.glyphWidths['.' - 32] = 5;
    // Mode 2 first keeps bytes 0..8 and 11..19.
    EXPECT_EQ(s.cut(twenty.c_str(), 199, 2), "ABCDEFGHI..LMNOPQRST");
    EXPECT_EQ(s.cut(twenty.c_str(), 100, 2), "ABCD..QRST");
    EXPECT_EQ(s.cut(twenty.c_str(), 10, 2), "ABC..RST");  // never below 3 + 2 + 3
    s.font.glyphWidths['.' - 32] = 10;
    // The end cut loses one byte a round: abcdef -> abc.. -> ab.. -> a.., which then becomes the
    // first two bytes, or the first alone.
    EXPECT_EQ(s.cut("abcdef", 50, 1), "abc..");
    EXPECT_EQ(s.cut("abcdef", 40, 0), "ab..");
    EXPECT_EQ(s.cut("abcdef", 30, 1), "ab");
    EXPECT_EQ(s.cut("abcdef", 5, 1), "a");
    EXPECT_EQ(s.cut("abc", 100, 1), "ab");  // three bytes always lose one
    EXPECT_EQ(s.cut("ab", 100, 2), "a");
    EXPECT_EQ(s.cut("a", 0, 1), "a");

    char built[32];
    buildCutmode2String("0123456789", built, 3);
    EXPECT_STREQ(built, "012..789");
    buildCutmode2String("0123456789", built, 0);
    EXPECT_STREQ(built, "..");

    // Drawing shortens with the reduced spacing and draws the short text.
    s.font.letterSpacing = 2;
    s.font.cutReduction = 2;
    s.font.draw(&s.context, {0, 0, 50, 10}, "abcdef", 0, false, 1);
    EXPECT_EQ(s.glyphs(), (Log{"a 0 0", "b 10 0", "c 20 0", ". 30 0", ". 40 0"}));
    EXPECT_FALSE(s.font.cutActive);
    // Texts of 128 bytes or more are drawn whole.
    const std::string longText(128, 'x');
    s.font.draw(&s.context, {0, 0, 50, 10}, longText.c_str(), 0, false, 1);
    EXPECT_EQ(s.glyphs().size(), 128u);
}

TEST(TQPictureFont, AlphaBlendAndMultiLine) {
    FontScene s;
    s.font.drawAlphaBlend(&s.context, {0, 0, 100, 10}, "ab", 0x180, true, false);
    EXPECT_EQ(s.glyphs(), (Log{"a 40 0", "b 50 0"}));
    EXPECT_EQ(only(s.recording.calls(), {"setGlobalAlpha"}).size(), 0u);  // cleared by glyphs()
    s.font.drawAlphaBlend(&s.context, {0, 0, 45, 10}, "abcdef", 255, false, true);
    EXPECT_EQ(s.glyphs(), (Log{"a 0 0", "b 10 0", ". 20 0", ". 30 0"}));

    s.font.drawMultiLine(&s.context, {0, 0, 100, 100}, 14, "a\nb\\nc", 0, false, false);
    EXPECT_EQ(s.glyphs(), (Log{"a 0 0", "b 0 14", "c 0 28"}));
    s.font.bitmap = nullptr;  // nothing without a strip
    s.font.draw(&s.context, {0, 0, 100, 10}, "a", 0, false, 0);
    EXPECT_TRUE(s.glyphs().empty());
}

namespace {

struct Drawn {
    std::string text;
    int x, y;  // the baseline's start
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << '"' << d.text << "\" " << d.x << "," << d.y;
}

// Each drawn string with its baseline.
std::vector<Drawn> strings(platform::graphics::RecordingContext& recording) {
    std::vector<Drawn> out;
    for (const std::string& line : only(recording.calls(), {"drawText "})) {
        // drawText "font" size style "text" x y ...
        std::size_t q = 0;
        for (int i = 0; i < 3; ++i)
            q = line.find('"', q) + 1;
        const std::size_t end = line.find('"', q);
        double x, y;
        std::sscanf(line.c_str() + end + 1, "%lf %lf", &x, &y);
        out.push_back({line.substr(q, end - q), int(x), int(y)});
    }
    recording.clear();
    return out;
}

struct TextScene : Scene {
    CFontDesc font{"Helvetica", 10};  // outlives the context
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};
    TextScene() { context.setFont(&font); }
};

}  // namespace

TEST(TQMultiLineText, FeedbackTellsTheOverflowOrTheSlack) {
    TextScene s;
    // The recording model makes every character 5 pixels wide: "aaaa" is 20.
    EXPECT_EQ(drawMultiLineRegularFeedback(&s.context, "aaaa\naaaaa", 0, {0, 0, 23, 10}, 10), 2);
    EXPECT_EQ(drawMultiLineRegularFeedback(&s.context, "aaa\naaaa", 0, {0, 0, 23, 10}, 10), -3);
    EXPECT_EQ(drawMultiLineRegularFeedback(&s.context, "aaaa", 0, {0, 0, 20, 10}, 10), 0);
    s.recording.clear();
    EXPECT_EQ(drawMultiLineRegularFeedback(&s.context, "ab\\ncd", 0, {0, 0, 100, 10}, 12), -90);
    const std::vector<Drawn> drawn = strings(s.recording);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].y - drawn[0].y, 12);
}

TEST(TQMultiLineText, AutoLineBreakWrapsAtSpacesAndBreaksLongWords) {
    TextScene s;
    // Rows 30 wide hold six characters.
    drawMultiLineAutoLineBreak(&s.context, "one two three abcdefghij", 0, {0, 0, 30, 10}, 10);
    std::vector<Drawn> drawn = strings(s.recording);
    const char* rows[] = {"one ", "two ", "three ", "abcdef", "ghij"};
    ASSERT_EQ(drawn.size(), 5u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].text, rows[i]);
        EXPECT_EQ(drawn[i].y - drawn[0].y, int(i) * 10);
    }
    drawMultiLineAutoLineBreak(&s.context, "a  b", 0, {0, 0, 100, 10}, 10);
    EXPECT_EQ(strings(s.recording), (std::vector<Drawn>{{"a  b", 0, drawn[0].y}}));  // repeated spaces stay
    // A row narrower than any character still ends: one character a row.
    drawMultiLineAutoLineBreak(&s.context, "abc", 0, {0, 0, 2, 10}, 10);
    drawn = strings(s.recording);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].text, "c");
}
