// The fading pixel view: the 251 ms fade step on the manual clock, circle mode with its corner
// clear, memory made by the first draw, and the image at the view's rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQRawBlit.h"
#include "gui/TQXYDraw.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

namespace {

uint8_t byte0(uint32_t w) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    return b[0];
}

// A 166 x 166 view at (10, 20) bound to its own buffer, with a fade cell of 0.94.
struct XY {
    ManualTime time;
    TQRawBlit blit{166, 166};
    float fade = 0.94f;
    CColor colour = kWhiteCColor;
    TQXYDraw view{CRect{10, 20, 176, 186}, nullptr, 557, nullptr};
    COffscreenContext screen{nullptr, 200, 200, kBlackCColor};

    explicit XY(bool circle) { view.initalize(&blit, &colour, &fade, circle); }
    uint32_t& at(long x, long y) { return blit.pixels[y * blit.width + x]; }
    void step(int64_t ms) {
        time.clock.skip(ms);
        view.setDirty(false);
        view.update(&screen);
    }
};

}  // namespace

TEST(TQXYDraw, FadesAtMostEvery251MsAndMarksDirtyOnEveryPass) {
    XY xy(false);
    xy.step(300);  // no memory yet: no fade, but the clock and the dirty mark go on
    EXPECT_TRUE(xy.view.isDirty());
    EXPECT_EQ(xy.view.lastFadeTime, xy.time.clock.wallMs());
    xy.view.draw(&xy.screen);
    ASSERT_NE(xy.blit.pixels, nullptr);
    EXPECT_EQ(xy.at(0, 0), 0u) << "transparent memory";
    EXPECT_EQ(static_cast<uint32_t*>(xy.screen.getPixels())[20 * 200 + 10], 0xff000000u) << "nothing drawn";

    xy.blit.fill(kWhiteCColor);
    struct Step {
        int64_t ms;
        uint32_t expected;
    } steps[] = {{100, 0xffffffffu},
                 {150, 0xffffffffu},
                 {1, 0xeeeeeeeeu},  // 251 ms since the last step
                 {100, 0xeeeeeeeeu},
                 {151, 0xdedededeu}};
    for (const Step& s : steps) {
        xy.step(s.ms);
        EXPECT_TRUE(xy.view.isDirty());
        EXPECT_EQ(xy.at(0, 0), s.expected) << s.ms;
        EXPECT_EQ(xy.at(167, 165), s.expected) << "the whole buffer without circle mode";
    }

    xy.view.setVisible(false);
    xy.step(1000);
    EXPECT_FALSE(xy.view.isDirty());
    EXPECT_EQ(xy.at(0, 0), 0xdedededeu);
}

TEST(TQXYDraw, TheFirstStepComesNoEarlierThan251MsAfterConstruction) {
    XY xy(false);
    xy.view.draw(&xy.screen);
    xy.blit.fill(kWhiteCColor);
    xy.step(250);
    EXPECT_EQ(xy.at(5, 5), 0xffffffffu);
    xy.step(1);
    EXPECT_EQ(xy.at(5, 5), 0xeeeeeeeeu);
}

TEST(TQXYDraw, CircleModeFadesTheOctagonAndClearsAllOnceTheFirstPixelIsLit) {
    XY xy(true);
    xy.view.draw(&xy.screen);
    xy.blit.fill(kWhiteCColor);
    uint8_t b[4] = {0, 255, 255, 255};
    std::memcpy(&xy.at(0, 0), b, 4);  // byte 0 of pixel (0, 0) at 0
    xy.step(251);
    EXPECT_EQ(xy.at(83, 83), 0xeeeeeeeeu);
    EXPECT_EQ(xy.at(167, 0), 0xffffffffu) << "corners keep their content";
    EXPECT_EQ(xy.at(1, 1), 0xffffffffu);

    xy.blit.fill(kWhiteCColor);  // byte 0 at 255: octagon x 239/256, then everything x 25/256
    xy.step(251);
    EXPECT_EQ(xy.at(83, 83), 0x17171717u);  // 255 -> 238 -> 23
    EXPECT_EQ(xy.at(167, 0), 0x18181818u);  // 255 -> 24
    const uint8_t decay[] = {2, 0, 0};
    for (uint8_t expected : decay) {
        xy.step(251);
        EXPECT_EQ(byte0(xy.at(0, 0)), expected);
    }
}

TEST(TQXYDraw, TheBufferIsShownAtTheViewsTopLeftClippedToTheView) {
    XY xy(false);
    xy.view.draw(&xy.screen);
    xy.blit.fill(kRedCColor);
    xy.blit.drawPixel(0, 0, kGreenCColor);
    xy.view.draw(&xy.screen);
    const auto* shown = static_cast<uint32_t*>(xy.screen.getPixels());
    EXPECT_EQ(shown[20 * 200 + 10], 0xff00ff00u);
    EXPECT_EQ(shown[185 * 200 + 175], 0xffff0000u);
    EXPECT_EQ(shown[20 * 200 + 176], 0xff000000u) << "the buffer's two spare columns stay outside";
    EXPECT_EQ(shown[19 * 200 + 10], 0xff000000u);

    TQXYDraw unbound(CRect{0, 0, 10, 10}, nullptr, 0, nullptr);
    unbound.setDirty(false);
    unbound.update(&xy.screen);
    unbound.draw(&xy.screen);
    EXPECT_FALSE(unbound.isDirty());
}
