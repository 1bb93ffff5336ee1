/*
 * Checks a drawing context that turns calls into lines of text, along with its text measuring, its
 * bitmap contexts and the UTF-8 code point count. The recorded lines are compared whole and in
 * order, so a change to the number format or argument order shows up here. Malformed text is
 * reported by a negative result, both as a width and as a count.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/RecordingContext.h"
#include "Platform/graphics/Utf8.h"

using namespace platform::graphics;

TEST(RecordingContext, LogsEveryCallWithItsArguments) {
    RecordingContext context;
    context.saveState();
    context.setFillColor({1.0f, 0.5f, 0.25f, 1.0f});
    const double dash[] = {3, 3};
    context.setLineDash(0, dash, 2);
    context.translate(0.5, -0.5);
    context.fillRect({10, 11, 9, 9});
    const Point segments[] = {{0, 0}, {4, 0}};
    context.strokeLineSegments(segments, 2);
    context.addArc(1, 2, 3, 0, 6.5, true);
    context.drawPath(PathDrawingMode::kFillStroke);
    // The expected line flattens the arguments in order: font name, size 12, traits 1, the text,
    // the point 3 9, then four colour values, the flag as 1 and finally 1.5.
    context.drawText({"Helvetica", 12, kTraitBold}, "0.50", {3, 9}, {{1, 1, 1, 1}, true, 1.5f});
    context.restoreState();
    std::vector<std::string> expected = {
        "saveState",
        "setFillColor 1 0.5 0.25 1",
        "setLineDash 0 3 3",
        "translate 0.5 -0.5",
        "fillRect 10 11 9 9",
        "strokeLineSegments 0 0 4 0",
        "addArc 1 2 3 0 6.5 1",
        "drawPath fillStroke",
        "drawText \"Helvetica\" 12 1 \"0.50\" 3 9 1 1 1 1 1 1.5",
        "restoreState",
    };
    EXPECT_EQ(context.calls(), expected);
    EXPECT_EQ(context.saveDepth(), 0);
}

TEST(RecordingContext, TextModelAndBitmapContexts) {
    RecordingContext context;
    FontChoice font{"Helvetica", 12, kTraitNone};
    FontMetrics m;
    ASSERT_TRUE(context.fontMetrics(font, m));
    EXPECT_DOUBLE_EQ(m.descent, 2.4);
    // The model gives each code point half the font size: four characters at size 12 make 4 * 6 =
    // 24.
    EXPECT_DOUBLE_EQ(context.textWidth(font, "0.50"), 24.0);
    EXPECT_DOUBLE_EQ(context.textWidth(font, "\xc3\xa9t\xc3\xa9"), 18.0);  // three code points
    EXPECT_LT(context.textWidth(font, "\xc3"), 0);
    context.setMissingFont("Nowhere");
    EXPECT_FALSE(context.fontMetrics({"Nowhere", 12, 0}, m));
    EXPECT_LT(context.textWidth({"Nowhere", 12, 0}, "a"), 0);

    Image image;
    EXPECT_FALSE(context.copyBitmapImage(image));
    EXPECT_EQ(context.createBitmapContext(0, 5), nullptr);
    auto bitmap = context.createBitmapContext(3, 2);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(bitmap->copyBitmapImage(image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_TRUE(image.isValid());
}

TEST(Utf8, CountsCodePointsAndRefusesMalformedText) {
    struct Case {
        const char* text;
        long expected;
    };
    // The refused cases are, in order: a lone continuation byte, a lead byte with nothing after
    // it, an overlong slash, the surrogate U+D800, U+110000 just past the Unicode limit, and a
    // sequence cut short after a valid letter, which gives -1 and not 1.
    for (Case c : {Case{"", 0}, Case{"abc", 3}, Case{"\xe2\x80\xa6", 1}, Case{"\xf0\x9f\x8e\xb5x", 2}, Case{"\x80", -1},
                   Case{"\xc3", -1}, Case{"\xc0\xaf", -1}, Case{"\xed\xa0\x80", -1}, Case{"\xf4\x90\x80\x80", -1},
                   Case{"a\xe2\x80", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8CodePointCount(c.text), c.expected);
    }
}
