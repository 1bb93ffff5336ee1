/*
 * Checks how bitmaps find their picture in a resource bundle, when they load it, and what drawing,
 * colour keying and tinting do with it. Each test starts with a temporary directory of small
 * generated images, reached through a global bundle pointer. Draw calls go to a context that
 * records them as text, while pixel changes are read from the image itself. Objects made with new
 * are reference counted and end with forget().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/graphics/ImageFixtures.h"
#include "Platform/graphics/RecordingContext.h"
#include "Support.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CView.h"

using namespace VSTGUI;
using platform::graphics::RecordingContext;

namespace {

// gBundleRef points at this object's own member, so TearDown has to clear it before the fixture is
// destroyed, or it would be left dangling.
struct BundleFixture : ::testing::Test {
    platform::graphics::Bundle bundle;
    void SetUp() override {
        auto dir = tqtest::makeTempDir("Resources");
        // 2 x 3 RGB: the top-left pixel is the key colour (255, 0, 255), the rest grey.
        std::string rows;
        // The lengths are explicit because the key colour holds a zero byte, which would end a
        // plain C string after its first byte. The result is 6 pixels x 3 bytes = 18 bytes.
        for (int i = 0; i < 6; ++i)
            rows += i == 0 ? std::string("\xff\x00\xff", 3) : std::string("\x80\x80\x80", 3);
        fixtures::write(dir, "bmp00007.png", fixtures::makePng(2, 3, 2, rows));
        fixtures::write(dir, "bmp00007.jpg", "not looked at");
        fixtures::write(dir, "knob.png", fixtures::makePng(1, 1, 6, std::string("\x01\x02\x03\x04", 4)));
        bundle = platform::graphics::Bundle(dir.string());
        gBundleRef = &bundle;
    }
    void TearDown() override { gBundleRef = nullptr; }
};

}  // namespace

TEST_F(BundleFixture, LoadsNumberedAndNamedResourcesLazily) {
    auto* numbered = new CBitmap(CResourceDescription(7));
    EXPECT_FALSE(numbered->isLoaded());  // late: nothing until first use
    EXPECT_TRUE(numbered->checkInitialization());
    EXPECT_EQ(numbered->getWidth(), 2);
    EXPECT_EQ(numbered->getHeight(), 3);
    EXPECT_TRUE(numbered->getNoAlpha());

    // The second argument 0 makes the bitmap load in its constructor. This PNG has colour type 6,
    // with an alpha channel, while resource 7 has type 2, without one, hence the opposite
    // getNoAlpha() results.
    auto* named = new CBitmap(CResourceDescription("knob.png"), 0);
    EXPECT_TRUE(named->isLoaded());
    EXPECT_FALSE(named->getNoAlpha());

    auto* untouched = new CBitmap(CResourceDescription(7));
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    CRect empty{4, 4, 4, 9};
    untouched->draw(&context, empty, CPoint());
    EXPECT_FALSE(untouched->isLoaded());  // an empty rectangle does not load
    untouched->forget();

    auto* missing = new CBitmap(CResourceDescription(8), 0);
    EXPECT_FALSE(missing->isLoaded());
    gBundleRef = nullptr;
    EXPECT_FALSE(missing->checkInitialization());
    for (CBitmap* b : {numbered, named, missing})
        b->forget();
}

TEST_F(BundleFixture, DrawsTheSourceOffsetOntoTheRectangleOnly) {
    RecordingContext recording;
    CDrawContext context(nullptr, &recording, nullptr);
    CBitmap bitmap(CResourceDescription(7));
    struct Case {
        CRect rect;
        CPoint offset;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             // The image goes to the rectangle's corner minus the offset, (10 - 0, 10 - 1), at its
             // full 2 x 3 size. The clip of 2 x 2 then leaves image rows 1 and 2 visible.
             Case{{10, 10, 12, 12},
                  {0, 1},
                  {"clipToRect 0 0 1000 1000", "clipToRect 10 10 2 2", "drawImage 2 3 10 9 2 3"}},
             Case{{10, 10, 10, 12}, {0, 0}, {}},   // empty rectangle
             Case{{10, 10, 12, 12}, {-1, 0}, {}},  // negative source offset
         }) {
        recording.clear();
        CRect r = c.rect;
        bitmap.draw(&context, r, c.offset);
        EXPECT_EQ(vstguitest::only(recording.calls(), {"clipToRect", "drawImage"}), c.expected);
    }
    recording.clear();
    CRect r{0, 0, 2, 3};
    bitmap.drawAlphaBlend(&context, r, CPoint{}, 128);
    EXPECT_EQ(vstguitest::only(recording.calls(), {"setGlobalAlpha"}),
              std::vector<std::string>{"setGlobalAlpha 0.501960784"});
}

TEST_F(BundleFixture, TransparentColourKeysOutExactlyMatchingPixels) {
    CBitmap bitmap(CResourceDescription(7), 0);
    ASSERT_TRUE(bitmap.getNoAlpha());
    bitmap.setTransparentColor({255, 0, 255, 17});  // alpha plays no part
    EXPECT_FALSE(bitmap.getNoAlpha());              // the image now carries the mask
    auto keyed = bitmap.createCGImage(false);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->pixels[3], 0);
    // With four bytes per pixel, index 3 is the alpha of the keyed pixel, and 7, 11 and so on up
    // to 23 are those of the five grey ones.
    for (std::size_t i = 7; i < keyed->pixels.size(); i += 4)
        EXPECT_EQ(keyed->pixels[i], 255);
    bitmap.setTransparentColor({128, 128, 128, 255});  // the mask is applied once only
    EXPECT_EQ(bitmap.createCGImage(false)->pixels[7], 255);

    CBitmap tinted(CResourceDescription("knob.png"), 0);
    // Tinting replaces the colour bytes 1, 2, 3 by 9, 8, 7 and keeps the pixel's own alpha of 4
    // rather than the 255 passed in.
    tinted.tint({9, 8, 7, 255});
    auto t = tinted.createCGImage(false);
    EXPECT_EQ(std::vector<std::uint8_t>(t->pixels.begin(), t->pixels.end()), (std::vector<std::uint8_t>{9, 8, 7, 4}));
}

TEST_F(BundleFixture, ViewDrawsItsBackgroundAndSharesIt) {
    auto* bitmap = new CBitmap(CResourceDescription(7));
    {
        // The inner scope destroys the view, which drops its reference: the count goes from 2, the
        // test's and the view's, back to 1.
        CView view({5, 5, 7, 8});
        view.setBackground(bitmap);
        view.setBackground(bitmap);  // the same bitmap again keeps one reference
        EXPECT_EQ(bitmap->getNbReference(), 2);
        RecordingContext recording;
        CDrawContext context(nullptr, &recording, nullptr);
        recording.clear();
        view.draw(&context);
        EXPECT_EQ(vstguitest::only(recording.calls(), {"drawImage"}),
                  std::vector<std::string>{"drawImage 2 3 5 5 2 3"});
        EXPECT_FALSE(view.isDirty());
    }
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}
