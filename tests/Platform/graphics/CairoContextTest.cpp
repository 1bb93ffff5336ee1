/*
 * Checks CairoContext by drawing on small bitmaps and reading the pixels back, and FontLibrary by
 * the families it resolves. The drawing tests create a context, set its state, draw, take a
 * snapshot, and then look at single pixels with at or at the extent of the ink with inkBox. Text
 * is judged by widths, extents and row comparisons rather than by exact glyph shapes. Expected
 * font names, and with them the text results, depend on the font configuration in use and on the
 * installed fonts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/graphics/CairoContext.h"
#include "Platform/graphics/FontLibrary.h"
#include "support/TestEnv.h"

using namespace platform::graphics;

namespace {

// Straight RGBA of one pixel of a bitmap context.
std::array<int, 4> at(const Image& image, int x, int y) {
    // Rows follow each other without padding, four bytes a pixel: in an image 2 wide, pixel (1, 1)
    // starts at byte (1 * 2 + 1) * 4 = 12. There is no range check, so x and y must lie inside the
    // image.
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Uses EXPECT_TRUE because gtest's ASSERT macros work only in functions that return void; after a
// failed copy the test goes on with the image as it stands.
Image snapshot(const CairoContext& context) {
    Image image;
    EXPECT_TRUE(context.copyBitmapImage(image));
    return image;
}

// Bounding box of the pixels with any coverage: left, top, right, bottom (exclusive); all -1 when empty.
std::array<int, 4> inkBox(const Image& image) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (at(image, x, y)[3] != 0) {
                // The first inked pixel sets the box outright; taking the minimum with the initial
                // -1 would pin left and top at -1.
                if (box[0] < 0)
                    box = {x, y, x + 1, y + 1};
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
    return box;
}

// Draws with the baseline start at (10, 60) on a 400 x 100 canvas, which leaves room above for
// capitals and below for underlines. Any non-zero alpha counts as ink, so faint antialiased edges
// widen the box too.
std::array<int, 4> inkOf(const FontChoice& font, const char* text, const TextStyle& style = {{0, 0, 0, 1}, false, 0}) {
    auto context = CairoContext::createBitmap(400, 100);
    context->drawText(font, text, {10, 60}, style);
    return inkBox(snapshot(*context));
}

}  // namespace

TEST(CairoContext, FillsWholePixelsInsideTheClipAndRestoresPaintState) {
    auto context = CairoContext::createBitmap(20, 20);
    ASSERT_TRUE(context);
    context->setShouldAntialias(false);
    context->setFillColor({1, 0, 0, 1});
    context->saveState();
    // The rectangle is x, y, width, height, so it covers columns 2 to 9 and rows 3 to 7. That is
    // why (9, 7) is blue below while (10, 7) and (9, 8) stay empty.
    context->clipToRect({2, 3, 8, 5});
    context->setFillColor({0, 0, 1, 1});
    context->fillRect({0, 0, 20, 20});
    context->restoreState();
    context->fillRect({15, 15, 2, 2});  // red again, unclipped
    const Image image = snapshot(*context);
    // The box spans both fills: the clipped one gives left 2 and top 3, the later square at 15
    // with size 2 gives right and bottom 17.
    EXPECT_EQ(inkBox(image), (std::array<int, 4>{2, 3, 17, 17}));
    EXPECT_EQ(at(image, 2, 3), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 9, 7), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 10, 7)[3], 0);
    EXPECT_EQ(at(image, 9, 8)[3], 0);
    EXPECT_EQ(at(image, 16, 16), (std::array<int, 4>{255, 0, 0, 255}));

    // A translucent fill reads back as straight colour with its coverage.
    auto half = CairoContext::createBitmap(2, 2);
    half->setFillColor({1, 0, 0, 0.5f});
    half->fillRect({0, 0, 2, 2});
    // Half of 255 is 127.5, stored as 128. The red read back is 255, not 128, because the copy
    // undoes the multiplication by alpha.
    EXPECT_EQ(at(snapshot(*half), 1, 1), (std::array<int, 4>{255, 0, 0, 128}));
    EXPECT_FALSE(CairoContext::createBitmap(0, 5));
}

TEST(CairoContext, ImagesScaleWithNearestPixelsAndGlobalAlpha) {
    Image source;
    source.width = 2;
    source.height = 1;
    source.hasAlpha = true;
    source.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    auto context = CairoContext::createBitmap(8, 4);
    context->drawImage(source, {0, 0, 4, 2});  // each pixel becomes a 2 x 2 block
    context->setGlobalAlpha(0.5);
    // The first rectangle selects source pixel (1, 0), the second is the target: columns 4 and 5,
    // rows 2 and 3. So (5, 3) is painted, while (6, 3) and (4, 1) lie just outside.
    context->drawImage(source, {1, 0, 1, 1}, {4, 2, 2, 2});  // the blue pixel only, half covered
    const Image image = snapshot(*context);
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}})
        EXPECT_EQ(at(image, x, y), (std::array<int, 4>{255, 0, 0, 255}));
    for (auto [x, y] : {std::pair{2, 0}, {3, 1}})
        EXPECT_EQ(at(image, x, y), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 5, 3), (std::array<int, 4>{0, 0, 255, 128}));
    EXPECT_EQ(at(image, 6, 3)[3], 0);
    EXPECT_EQ(at(image, 4, 1)[3], 0);
}

TEST(CairoContext, DrawingOverMemoryWritesPremultipliedWords) {
    // Elements of 32 bits give the buffer the alignment cairo's four-byte pixels need, and the
    // zeros make untouched pixels recognizable.
    std::vector<std::uint32_t> memory(3 * 2, 0);
    auto context = CairoContext::createOverMemory(reinterpret_cast<unsigned char*>(memory.data()), 3, 2);
    ASSERT_TRUE(context);
    context->setFillColor({1, 1, 1, 0.5f});
    context->fillRect({1, 1, 1, 1});
    // The words are read straight from memory here, not through copyBitmapImage, so the context is
    // synchronized first.
    context->synchronize();
    // Pixel (1, 1) of a 3 wide image is word 1 * 3 + 1 = 4. White at half alpha is premultiplied
    // to 0x80 in all four channels, so the value is the same in either byte order.
    EXPECT_EQ(memory[4], 0x80808080u);
    EXPECT_EQ(memory[0], 0u);
    EXPECT_FALSE(CairoContext::createOverMemory(nullptr, 3, 2));
}

TEST(CairoContext, FontNamesOfTheInterfaceMapToInstalledFamilies) {
    EXPECT_NE(FontLibrary::configurationFile().find("fonts.conf"), std::string::npos);
    struct Case {
        const char* name;
        bool bold;
        const char* family;
    };
    // These families must be installed for the test to pass. The last case shows that an unknown
    // name still resolves, to DejaVu Sans.
    for (const Case& c : {Case{"TealFont-Regular", false, "Roboto"}, Case{"TealFont-Medium", false, "Roboto Condensed"},
                          Case{"TealFont-Bold", false, "Roboto"}, Case{"Lucida Grande", false, "DejaVu Sans"},
                          Case{"Helvetica", false, "Liberation Sans"}, Case{"Arial", true, "Liberation Sans"},
                          Case{"ArialMT", false, "Liberation Sans"}, Case{"No Such Face", false, "DejaVu Sans"}})
        EXPECT_EQ(FontLibrary::resolvedFamily(c.name, c.bold), c.family) << c.name;

    // The bold member of the product's face sets text wider than the regular one.
    CairoContext measure(nullptr);
    // The context was built on null, so it has nothing to draw on, yet text can be measured with
    // it.
    const double regular = measure.textWidth({"TealFont-Regular", 14, kTraitNone}, "Morvelin Grain");
    EXPECT_GT(measure.textWidth({"TealFont-Bold", 14, kTraitNone}, "Morvelin Grain"), regular);
    EXPECT_GT(measure.textWidth({"TealFont-Regular", 14, kTraitBold}, "Morvelin Grain"), regular);
    // Helvetica and Arial share metrics; width grows with size and text.
    EXPECT_DOUBLE_EQ(measure.textWidth({"Helvetica", 12}, "abc"), measure.textWidth({"Arial", 12}, "abc"));
    // Twice the size should give about twice the width; the factor 1.9 leaves room for glyph
    // widths that do not scale exactly.
    EXPECT_GT(measure.textWidth({"Helvetica", 24}, "abc"), 1.9 * measure.textWidth({"Helvetica", 12}, "abc"));
    EXPECT_LT(measure.textWidth({"Helvetica", 12}, "ab"), measure.textWidth({"Helvetica", 12}, "abc"));
    // A width of -1 reports failure, for malformed text or an empty font name. Empty text is valid
    // and measures 0, so callers must tell the two apart.
    EXPECT_EQ(measure.textWidth({"Helvetica", 12}, "\xc3"), -1);  // cut-off UTF-8
    EXPECT_EQ(measure.textWidth({"", 12}, "abc"), -1);
    EXPECT_EQ(measure.textWidth({"Helvetica", 12}, ""), 0);

    FontMetrics m;
    ASSERT_TRUE(measure.fontMetrics({"Helvetica", 20}, m));
    EXPECT_GT(m.descent, 0);
    EXPECT_GT(m.ascent, m.capHeight);
    // Half and nine tenths of the font size 20: loose bounds that catch a wrong scale without
    // tying the test to exact metrics.
    EXPECT_GT(m.capHeight, 10);
    EXPECT_LT(m.capHeight, 18);
}

TEST(CairoContext, AFontConfigurationThatCannotBeReadChangesNothing) {
    // The configuration is reached through static functions, not through an object of this test,
    // so a failed switch that altered it could affect the tests that run afterwards.
    const std::string before = FontLibrary::configurationFile();
    const auto dir = tqtest::makeTempDir("fonts");
    // The XML ends inside a tag, which makes it a file that exists but cannot be parsed;
    // missing.conf below covers the file that is not there.
    tqtest::writeFile(dir / "broken.conf", "<fontconfig><match");
    std::string error;
    EXPECT_FALSE(FontLibrary::useConfiguration((dir / "broken.conf").string(), &error));
    EXPECT_NE(error.find("broken.conf"), std::string::npos);
    EXPECT_FALSE(FontLibrary::useConfiguration((dir / "missing.conf").string(), &error));
    EXPECT_NE(error.find("not found"), std::string::npos);
    EXPECT_EQ(FontLibrary::configurationFile(), before);
    EXPECT_EQ(FontLibrary::resolvedFamily("Arial"), "Liberation Sans");
}

TEST(CairoContext, TextSitsOnItsBaselineWithUnderlineAndSpacing) {
    const FontChoice font{"Helvetica", 20};
    const auto plain = inkOf(font, "HHHH");
    // Capitals stand on the baseline (y 60) and start near x 10.
    EXPECT_EQ(plain[3], 60);
    // The ink begins slightly to the right of the pen position 10, because the letter H has blank
    // space on its left side.
    EXPECT_NEAR(plain[0], 11, 2);
    EXPECT_LT(plain[1], 50);
    const auto underlined = inkOf(font, "HHHH", {{0, 0, 0, 1}, true, 0});
    EXPECT_GT(underlined[3], plain[3]);  // the underline lies below the baseline
    const auto spaced = inkOf(font, "HHHH", {{0, 0, 0, 1}, false, 5});
    EXPECT_GE(spaced[2] - spaced[0], plain[2] - plain[0] + 15);  // three more gaps of 5
    EXPECT_EQ(inkOf(font, "\xff\xfe")[0], -1);                   // not UTF-8: nothing drawn
}

TEST(CairoContext, WrappedTextStaysInItsRectangle) {
    const FontChoice font{"Helvetica", 12};
    const std::string longText = "grain cloud texture spray pitch scatter density window freeze";
    // The canvas is larger than the text rectangle on every side, so text that spilled out would
    // be seen. The rectangle ends at x 10 + 80 = 90 and y 10 + 30 = 40, and the box edges are
    // exclusive, so both values are still allowed.
    auto context = CairoContext::createBitmap(200, 100);
    context->drawTextInRect(font, longText, {10, 10, 80, 30}, {{0, 0, 0, 1}, false, 0});
    const auto box = inkBox(snapshot(*context));
    EXPECT_GE(box[0], 10);
    EXPECT_LE(box[2], 90);
    EXPECT_LE(box[3], 40);  // the lines that do not fit are dropped
    EXPECT_GT(box[3], 25);  // more than one line was set

    auto oneLine = CairoContext::createBitmap(200, 100);
    oneLine->drawTextInRect(font, "grain", {10, 10, 80, 30}, {{0, 0, 0, 1}, false, 0});
    // Row 25 is 15 pixels below the top of the rectangle: enough for one line at size 12, not for
    // two. The wrapped text above has to pass the same mark.
    EXPECT_LT(inkBox(snapshot(*oneLine))[3], 25);
}

TEST(CairoContext, DashesAndLineWidthsCairoWouldRefuseLeaveTheContextUsable) {
    auto context = CairoContext::createBitmap(20, 4);
    context->setShouldAntialias(false);
    context->setStrokeColor({1, 1, 1, 1});
    // Cairo rejects a dash pattern that is all zeros or has a negative entry, and such an error
    // sticks to the context: everything drawn afterwards would be lost.
    const double zeros[] = {0, 0}, negative[] = {2, -1}, onOff[] = {2, 2};
    for (const double* pattern : {zeros, negative}) {
        context->setLineDash(0, pattern, 2);  // drawn solid
        context->setLineWidth(-3);            // nothing drawn
        const Point nothing[] = {{0, 0.5}, {20, 0.5}};
        context->strokeLineSegments(nothing, 2);
    }
    context->setLineWidth(1);
    // With width 1, a line at y 1.5 covers exactly row 1. The three lines therefore fall in rows
    // 0, 1 and 3 and can be counted separately.
    const Point solid[] = {{0, 1.5}, {20, 1.5}};
    context->strokeLineSegments(solid, 2);
    context->setLineDash(0, onOff, 2);
    const Point dashed[] = {{0, 3.5}, {20, 3.5}};
    context->strokeLineSegments(dashed, 2);
    const Image image = snapshot(*context);
    int row0 = 0, row1 = 0, row3 = 0;
    for (int x = 0; x < 20; ++x) {
        row0 += at(image, x, 0)[3] != 0;
        row1 += at(image, x, 1)[3] != 0;
        row3 += at(image, x, 3)[3] != 0;
    }
    EXPECT_EQ(row0, 0);
    EXPECT_EQ(row1, 20);
    EXPECT_EQ(row3, 10);  // two on, two off
    // Checked last, so it covers both refused patterns and both negative widths as well as the
    // valid strokes.
    EXPECT_EQ(cairo_status(context->cairo()), CAIRO_STATUS_SUCCESS);
}

TEST(CairoContext, TheLastLineThatFitsIsCutWithAnEllipsis) {
    const FontChoice font{"Helvetica", 12};
    const std::string text = "grain cloud texture spray pitch scatter density window freeze";
    FontMetrics m;
    CairoContext measure(nullptr);
    ASSERT_TRUE(measure.fontMetrics(font, m));
    // Rounded up to whole pixels, since it serves below as a row index into the images.
    const int lineHeight = int(std::ceil(m.ascent + m.descent));
    auto render = [&](double height) {
        auto context = CairoContext::createBitmap(120, 200);
        context->drawTextInRect(font, text, {0, 0, 100, height}, {{0, 0, 0, 1}, false, 0});
        return snapshot(*context);
    };
    // The first height has room for two lines and 2 spare pixels but not for a third; 200 lets the
    // whole text be set. Both use the same width, so the lines break alike until the cut.
    const Image cut = render(2 * lineHeight + 2), whole = render(200);
    auto rows = [](const Image& image, int from, int to) {
        return std::vector<std::uint8_t>(image.pixels.begin() + std::ptrdiff_t(from) * image.width * 4,
                                         image.pixels.begin() + std::ptrdiff_t(to) * image.width * 4);
    };
    // Stops 2 rows short of the line height, to keep clear of the second line, whose pixels are
    // expected to differ.
    EXPECT_EQ(rows(cut, 0, lineHeight - 2), rows(whole, 0, lineHeight - 2));  // the first line as it is
    EXPECT_NE(rows(cut, lineHeight, 2 * lineHeight),
              rows(whole, lineHeight, 2 * lineHeight));  // the second one ends early
    // Shows that the full text needs more than three lines, so the short rectangle really had to
    // cut something.
    EXPECT_GT(inkBox(whole)[3], 3 * lineHeight);
    EXPECT_LE(inkBox(cut)[3], 2 * lineHeight + 2);
}
