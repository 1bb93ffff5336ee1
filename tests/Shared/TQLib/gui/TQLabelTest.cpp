// The label: one line with the 1-pixel inset, lines at a fixed pitch (newline and backslash-n),
// hidden labels and the mouse left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Platform/graphics/RecordingContext.h"
#include "Shared/TQLib/gui/GuiSupport.h"
#include "Shared/TQLib/vstgui/Support.h"
#include "gui/TQLabel.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using namespace VSTGUI;
using namespace guitest;
using vstguitest::only;

namespace {

// "text x,y" of each drawn string (the baseline's start).
Log strings(platform::graphics::RecordingContext& recording) {
    Log out;
    for (const std::string& line : only(recording.calls(), {"drawText "})) {
        std::size_t q = 0;
        for (int i = 0; i < 3; ++i)
            q = line.find('"', q) + 1;
        const std::size_t end = line.find('"', q);
        double x, y;
        std::sscanf(line.c_str() + end + 1, "%lf %lf", &x, &y);
        out.push_back(line.substr(q, end - q) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    recording.clear();
    return out;
}

struct LabelScene : Scene {
    CFontDesc font{"Helvetica", 12};
    platform::graphics::RecordingContext recording;
    CDrawContext context{nullptr, &recording, nullptr};
    TQLabel* label(const char* text, unsigned lineHeight, CFontDesc* f) {
        return new TQLabel({20, 40, 200, 60}, nullptr, 0, frame, text, f, 10, kRedCColor, lineHeight, kAlignLeft);
    }
};

}  // namespace

TEST(TQLabel, OneLineOrLinesAtAFixedPitch) {
    LabelScene s;
    // Size 10 in the recording model: the baseline of a row {T, T + h} is at trunc(T + h/2 + 3.5).
    TQLabel* one = s.label("first\nsecond", 0, &s.font);
    one->draw(&s.context);
    EXPECT_EQ(strings(s.recording), (Log{"first\nsecond 21,53"}));  // one call, one pixel in
    for (const char* text : {"first\nsecond", "first\\nsecond"}) {
        TQLabel* lines = s.label(text, 14, &s.font);
        lines->draw(&s.context);
        EXPECT_EQ(strings(s.recording), (Log{"first 20,50", "second 20,64"})) << text;
        lines->forget();
    }
    // Lines go on below the view.
    TQLabel* many = s.label("a\nb\nc\nd", 14, &s.font);
    many->draw(&s.context);
    EXPECT_EQ(strings(s.recording), (Log{"a 20,50", "b 20,64", "c 20,78", "d 20,92"}));
    EXPECT_EQ(only(s.recording.calls(), {"setFillColor"}).size(), 0u);
    one->forget();
    many->forget();
}

TEST(TQLabel, HiddenLabelsAndTheMouse) {
    LabelScene s;
    TQLabel* label = s.label("name", 0, &s.font);
    EXPECT_EQ(label->fontSize, 10);
    EXPECT_EQ(label->fontColor, kRedCColor);
    label->setVisible(false);
    label->draw(&s.context);
    EXPECT_TRUE(strings(s.recording).empty());
    // Without a font a hidden label still draws, in the context's font.
    TQLabel* bare = s.label("bare", 0, nullptr);
    bare->setVisible(false);
    s.context.setFont(&s.font);
    bare->draw(&s.context);
    EXPECT_EQ(only(s.recording.calls(), {"drawText "}).size(), 1u);
    // The mouse is off: a container never routes a click to it.
    CPoint p{30, 50};
    label->setVisible(true);
    EXPECT_FALSE(label->hitTest(p));
    EXPECT_EQ(label->onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    label->forget();
    bare->forget();
}

TEST(TQLabel, LongLinesAreCutNotOverrun) {
    LabelScene s;
    const std::string longLine(3000, 'x');
    s.context.setFont(&s.font);
    drawMultiLineRegular(&s.context, (longLine + "\nend").c_str(), 14, {0, 0, 100, 20}, kAlignLeft);
    const Log drawn = strings(s.recording);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].substr(0, drawn[0].find(' ')).size(), 1023u);
    EXPECT_EQ(drawn[1].substr(0, 3), "end");
}
