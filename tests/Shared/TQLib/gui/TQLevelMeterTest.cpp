// Level meters: the bar's lines and gradient, the strip frame with its falling peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Shared/TQLib/gui/GuiSupport.h"
#include "gui/TQLevelMeter.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using namespace guitest;

TEST(TQLevelMeter, TheQuickSquareRootIsCloseAndZeroBelowTheNormals) {
    const float values[] = {0.05f, 0.3f, 1.0f, 2.0f, 1e-30f, 12345.0f};
    for (float v : values)
        EXPECT_NEAR(tqQuickSqrt(v), std::sqrt(v), std::sqrt(v) * 1e-5f) << v;
    EXPECT_EQ(tqQuickSqrt(1e-39f), 0.0f);
    EXPECT_EQ(tqQuickSqrt(0.0f), 0.0f);
    EXPECT_EQ(tqQuickSqrt(-1.0f), 0.0f);
    EXPECT_EQ(tqQuickSqrt(NAN), 0.0f);
}

TEST(TQLevelMeter, AVerticalBarIsYellowAtTheBaseAndTurnsRedUpward) {
    float value = 0.05f;  // fourth root 0.4729
    CRect r{0, 0, 10, 100};
    TQLevelMeter meter(r, nullptr, 0, nullptr, &value, false);
    COffscreenContext screen(nullptr, 10, 100, kWhiteCColor);
    meter.update(&screen);
    EXPECT_NEAR(meter.lastLevel, 0.4729f, 1e-4f);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    // The context strokes a one-pixel line at y into pixel row y - 1: lines 52 to 99 fill rows
    // 51 to 98.
    auto red = [&](int y) { return int((px[(y - 1) * 10 + 5] >> 16) & 0xff); };
    auto green = [&](int y) { return int((px[(y - 1) * 10 + 5] >> 8) & 0xff); };
    EXPECT_EQ(px[50 * 10 + 5], 0xff000000u) << "background above the bar";
    for (int y = 52; y < 100; ++y) {
        ASSERT_EQ(red(y), 254 - (y - 52)) << y;
        ASSERT_EQ(px[(y - 1) * 10 + 5] & 0xff, 0u);
        if (y > 52) {
            ASSERT_GE(green(y), green(y - 1)) << y;
        }
    }
    EXPECT_EQ(green(52), 135);  // 133 + 2.55
    EXPECT_EQ(green(99), 255);

    // Unchanged: nothing drawn. A value of 0: only the background.
    COffscreenContext again(nullptr, 10, 100, kWhiteCColor);
    meter.update(&again);
    EXPECT_EQ(static_cast<uint32_t*>(again.getPixels())[98 * 10 + 5], 0xffffffffu);
    value = 0.0f;
    meter.update(&again);
    for (int y = 0; y < 99; ++y)  // the filled background's rows
        ASSERT_EQ(static_cast<uint32_t*>(again.getPixels())[y * 10 + 5], 0xff000000u) << y;
}

TEST(TQLevelMeter, AHorizontalBarGrowsFromTheLeftAndStopsAtTheEdge) {
    float value = 2.0f;  // fourth root 1.19: the whole width
    CRect r{0, 0, 50, 4};
    TQLevelMeter meter(r, nullptr, 0, nullptr, &value, true);
    COffscreenContext screen(nullptr, 60, 4, kWhiteCColor);
    meter.draw(&screen);
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    EXPECT_EQ((px[2 * 60 + 0] >> 16) & 0xff, 254u);
    EXPECT_EQ((px[2 * 60 + 49] >> 16) & 0xff, 205u);
    EXPECT_EQ(px[2 * 60 + 55], 0xffffffffu);
    value = 1e30f;  // far above full scale: the bar stays in the view
    meter.draw(&screen);
    EXPECT_EQ(px[2 * 60 + 55], 0xffffffffu);
}

TEST(TQLevelMeterPic, TheFrameJumpsUpAndThePeakFallsBack) {
    Scene s;
    CBitmap strip(*s.frame, 10, 20 * 8);
    float value = 0.3f;  // square root 0.5477
    TQLevelMeterPic meter({0, 0, 10, 8}, nullptr, 0, s.frame, &strip, 20, &value);
    meter.update(nullptr);
    EXPECT_EQ(meter.shownFrame, 10u);
    EXPECT_EQ(meter.stripOffset.y, 80);
    EXPECT_EQ(value, 0.0f) << "a changed value is taken and cleared";
    std::vector<uint32_t> frames;
    for (int i = 0; i < 12; ++i) {
        meter.update(nullptr);
        frames.push_back(meter.shownFrame);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
    EXPECT_NEAR(meter.peakLevel, 0.0f, 1e-6f);

    value = 4.0f;
    meter.update(nullptr);
    EXPECT_EQ(meter.shownFrame, 19u) << "taken as 1.414";
    // A value giving the frame already shown changes nothing and stays in its cell.
    value = 0.92f;  // square root 0.959: trunc(20 x 0.959) = 19
    meter.setDirty(false);
    meter.update(nullptr);
    EXPECT_EQ(value, 0.92f);
    EXPECT_FALSE(meter.isDirty());
}
