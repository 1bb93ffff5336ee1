/*
 * Checks offscreen contexts, bitmaps and the keying data provider by reading their results back as
 * bytes. Pixel tests draw into a COffscreenContext, take its picture with getCGImage and compare
 * exact RGBA values through at, countOf and boxOf. Bitmap memory is written with alpha first,
 * while images and raw copies are read with alpha last, so byte positions differ between the two
 * sides. Objects made with new are given back with forget.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CFrame.h"
#include "Platform/view/HostView.h"
#include "Support.h"

using namespace VSTGUI;

namespace {

using Rgba = std::array<int, 4>;

// Rows lie end to end with four bytes a pixel, so x and y must be inside the image; the cast makes
// the index arithmetic std::size_t before it multiplies.
Rgba at(const platform::graphics::Image& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Bounding box (left, top, right, bottom exclusive) of the pixels of one colour.
std::array<int, 4> boxOf(const platform::graphics::Image& image, Rgba colour) {
    // -1 marks that no match has been found yet, so an absent colour returns -1 in all four
    // places.
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (at(image, x, y) == colour) {
                if (box[0] < 0)
                    box = {x, y, x + 1, y + 1};
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
    return box;
}

// Only exact matches in all four channels count, so a pixel blended at a soft edge would be
// missing from the total.
int countOf(const platform::graphics::Image& image, Rgba colour) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += at(image, x, y) == colour;
    return n;
}

const Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Sets one pixel of an offscreen through direct drawing.
void paint(COffscreenContext& oc, int x, int y, CColor c) {
    auto* cg = oc.beginCGContext(false);
    cg->setFillColor({c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f});
    cg->fillRect({double(x), double(y), 1, 1});
    oc.releaseCGContext(cg);
}

}  // namespace

TEST(COffscreenContext, IsClearedToItsBackgroundAndKeepsTheRectangleRuleInPixels) {
    auto* oc = new COffscreenContext(nullptr, 30, 24, {0, 255, 0, 255});
    auto image = oc->getCGImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(countOf(*image, kGreen), 30 * 24);
    EXPECT_EQ(oc->getFrameColor(), (CColor{0, 255, 0, 255}));

    // A stroked rectangle outlines exactly its own pixels; the fill lies inside that outline.
    oc->setFrameColor(kRedCColor);
    oc->drawRect({10, 10, 20, 20}, kStyleStroked);
    image = oc->getCGImage();
    EXPECT_EQ(boxOf(*image, kRed), (std::array<int, 4>{10, 10, 20, 20}));
    // An outline one pixel wide around 10 by 10 pixels has 4 * 10 - 4 = 36 of them, as each corner
    // belongs to two sides.
    EXPECT_EQ(countOf(*image, kRed), 36);
    oc->setFillColor(kBlackCColor);
    oc->drawRect({10, 10, 20, 20}, kStyleFilled);
    const auto fill = boxOf(*oc->getCGImage(), kBlack);
    // A span of nine inside 10 to 20 may start at 10 or at 11; the two limits below accept either.
    EXPECT_EQ(fill[2] - fill[0], 9);
    EXPECT_EQ(fill[3] - fill[1], 9);
    EXPECT_GE(fill[0], 10);
    EXPECT_LE(fill[2], 20);
    oc->forget();

    // A size that is not positive gives a context that draws nothing.
    auto* empty = new COffscreenContext(nullptr, 0, 5);
    empty->drawRect({0, 0, 5, 5}, kStyleFilled);
    empty->lineTo({3, 3});
    EXPECT_EQ(empty->getCGImage(), nullptr);
    EXPECT_EQ(empty->getPixels(), nullptr);
    empty->forget();
}

TEST(COffscreenContext, CopiesFromASourceOffsetIntoTheDestinationRectangleOnly) {
    // With alpha 0 behind them, the three painted pixels are the only ones that can show in a
    // copy.
    COffscreenContext source(nullptr, 4, 4, {0, 0, 0, 0});
    paint(source, 0, 0, kRedCColor);
    paint(source, 1, 2, kRedCColor);
    paint(source, 3, 3, kRedCColor);

    struct Case {
        CRect destRect;
        CPoint srcOffset;
        // -1 keeps the row order; with 9, source row 2 lands on 9 - 1 - 2 = 6.
        int flipShift;
        std::vector<std::pair<int, int>> red;
    };
    for (const Case& c : {
             // Pixel (1, 2) lands on (5, 5); (0, 0) and (3, 3) fall outside the rectangle.
             Case{{5, 5, 7, 7}, {1, 2}, -1, {{5, 5}}},
             Case{{0, 0, 10, 10}, {0, 0}, -1, {{0, 0}, {1, 2}, {3, 3}}},
             // Mirrored: row r lands on row flipShift - 1 - r.
             Case{{0, 0, 10, 10}, {0, 0}, 9, {{0, 8}, {1, 6}, {3, 5}}},
         }) {
        // A new destination for each case keeps red pixels of an earlier copy out of the counts.
        COffscreenContext dest(nullptr, 10, 10, kBlackCColor);
        source.copyFrom(&dest, c.destRect, c.srcOffset, false, c.flipShift);
        auto image = dest.getCGImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(countOf(*image, kRed), int(c.red.size()));
        for (auto [x, y] : c.red)
            EXPECT_EQ(at(*image, x, y), kRed) << x << "," << y;
        EXPECT_EQ(countOf(*image, kBlack), 100 - int(c.red.size()));  // transparent source pixels change nothing
    }
}

TEST(CBitmap, PixelBitmapsStartClearKeyExactColoursAndCopyPremultiplied) {
    platform::view::HostView host(100, 100);
    vstguitest::Recorder editor;
    auto* frame = new CFrame({0, 0, 100, 100}, &host, &editor);
    CBitmap bitmap(*frame, 3, 1);
    ASSERT_NE(bitmap.getHandle(), nullptr);
    EXPECT_TRUE(bitmap.isLoaded());
    auto* p = static_cast<std::uint8_t*>(bitmap.getHandle());
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 12), std::vector<std::uint8_t>(12, 0));

    // Alpha, red, green, blue: the key colour with a low alpha, a near miss, a half-covered red.
    const std::uint8_t argb[12] = {10, 255, 0, 255, 255, 255, 0, 254, 128, 255, 0, 0};
    std::memcpy(p, argb, 12);
    bitmap.setTransparentColor({255, 0, 255, 255});
    COffscreenContext oc(nullptr, 3, 3, kBlackCColor);
    CRect row{0, 1, 3, 2};
    bitmap.drawTransparent(&oc, row, CPoint());
    auto image = oc.getCGImage();
    EXPECT_EQ(at(*image, 0, 1), kBlack);  // keyed out whatever its alpha
    // Blue 254 misses the key by one and is drawn, so keying has no tolerance.
    EXPECT_EQ(at(*image, 1, 1), (Rgba{255, 0, 254, 255}));
    EXPECT_EQ(at(*image, 2, 1), (Rgba{128, 0, 0, 255}));  // half red over black

    std::uint8_t raw[12];
    bitmap.setBitsDirty();
    ASSERT_TRUE(bitmap.CopyRawData(raw));  // from the pixel buffer
    // Bytes 8 to 11 are the third pixel: stored as {128, 255, 0, 0}, it comes out with red 255 *
    // 128 / 255 = 128 and its alpha moved to the end.
    EXPECT_EQ((std::vector<std::uint8_t>(raw + 8, raw + 12)), (std::vector<std::uint8_t>{128, 0, 0, 128}));
    EXPECT_EQ((std::vector<std::uint8_t>(raw + 4, raw + 8)), (std::vector<std::uint8_t>{255, 0, 254, 255}));

    // Changed pixels show once the bitmap is told.
    p[9] = 0;
    p[11] = 255;
    bitmap.setBitsDirty();
    // Index 10 is the third pixel's blue. Its alpha in p[8] is still 128, so 255 here means that
    // this image's colours are not multiplied by alpha.
    EXPECT_EQ(bitmap.createCGImage(false)->pixels[10], 255);

    CBitmap nothing;
    EXPECT_FALSE(nothing.CopyRawData(raw));
    CBitmap huge(*frame, -1, 5);
    EXPECT_FALSE(huge.isLoaded());
    EXPECT_EQ(huge.getWidth(), 0);
    frame->forget();
}

TEST(CBitmap, KeyingProviderAdvancesByWhatItIsAskedFor) {
    const std::uint8_t argb[8] = {255, 1, 2, 3, 255, 9, 9, 9};
    CDataProvider provider(argb, sizeof argb, {1, 2, 3, 255});
    std::uint8_t out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(provider.getBytes(out, 3), 3u);  // fewer than a pixel: nothing copied
    EXPECT_EQ(provider.getPosition(), 3u);
    EXPECT_EQ(out[0], 7);
    // Back to position 0, so that the next read starts on a pixel boundary.
    provider.rewind();
    EXPECT_EQ(provider.getBytes(out, 8), 8u);
    // Keying changes only the alpha byte to 0; the colour bytes 1, 2, 3 stay.
    EXPECT_EQ((std::vector<std::uint8_t>(out, out + 8)), (std::vector<std::uint8_t>{0, 1, 2, 3, 255, 9, 9, 9}));
    EXPECT_EQ(provider.skipForward(4), 4u);
    EXPECT_EQ(provider.getPosition(), 12u);
    EXPECT_EQ(provider.getBytes(out, 8), 8u);  // past the end: nothing read
}

TEST(CBitmap, AnOffscreenImageBecomesABitmap) {
    COffscreenContext oc(nullptr, 5, 3, kRedCColor);
    auto* bitmap = new CBitmapForOC(oc.getCGImage());
    EXPECT_EQ(bitmap->getWidth(), 5);
    EXPECT_EQ(bitmap->getHeight(), 3);
    EXPECT_FALSE(bitmap->getNoAlpha());
    COffscreenContext dest(nullptr, 8, 8, kBlackCColor);
    CRect r{2, 2, 4, 4};
    bitmap->drawAlphaBlend(&dest, r, CPoint{1, 1}, 255);
    EXPECT_EQ(countOf(*dest.getCGImage(), kRed), 4);
    CRect negative{0, 0, 4, 4};
    bitmap->drawAlphaBlend(&dest, negative, CPoint{0, -1}, 255);
    // The rectangle reaches beyond the four red pixels, so a draw with the offset clamped to 0
    // would raise the count.
    EXPECT_EQ(countOf(*dest.getCGImage(), kRed), 4);
    bitmap->forget();
}
