// The table graph view: where it samples its source, that it draws exactly the buffer drawer's
// filled curve under its fading frame, when it refreshes, and that the mouse passes it by.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/TQBufferDraw.h"
#include "gui/TQRawBlit.h"
#include "models/views/TQTableFlexView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// n values rising from 0 to 1; remembers every position asked for.
class Ramp : public TQTableFlexSource {
public:
    explicit Ramp(uint32_t n) : n(n) {}
    uint32_t getSize() override { return n; }
    float getValue(float position) override {
        asked.push_back(position);
        return n > 1 ? position / float(n - 1) : 0.0f;
    }
    uint32_t n;
    std::vector<float> asked;
};

const CColor kCurve{250, 200, 100, 255}, kBack{10, 20, 30, 255}, kFill{40, 80, 160, 255};

// Makes the view's pixel memory (its first draw shows nothing) and refreshes the graph.
void render(TQTableFlexView& view, COffscreenContext& target) {
    view.draw(&target);
    view.updateGraphBuffer();
}

std::vector<uint32_t> pixels(const TQRawBlit& image) {
    return std::vector<uint32_t>(image.pixels, image.pixels + image.pixelCount);
}

}  // namespace

TEST(TQTableFlexView, SamplesAsManyEvenPositionsAsItIsWide) {
    TQTableFlexView view({0, 0, 100, 30}, nullptr, 0, nullptr);
    Ramp source(101);
    view.source = &source;
    view.updateGraphBuffer();
    ASSERT_EQ(source.asked.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(source.asked[size_t(i)], float(i)) << "value 100 is never shown";
    EXPECT_FLOAT_EQ(view.drawer.buffer[99], 0.99f);

    Ramp empty(0);
    view.source = &empty;
    view.updateGraphBuffer();
    EXPECT_TRUE(empty.asked.empty());
    view.source = nullptr;
    view.update(nullptr);  // nothing to read: nothing happens
}

TEST(TQTableFlexView, DrawsTheDrawersFilledCurveUnderItsFadingFrame) {
    COffscreenContext target(nullptr, 80, 40, kBlackCColor);
    Ramp source(17);
    TQTableFlexView view({0, 0, 60, 30}, nullptr, 0, nullptr);
    view.drawer.setColors(kCurve, kBack, kFill);
    view.source = &source;
    render(view, target);
    ASSERT_NE(view.drawer.rawBlit->pixels, nullptr);

    // The same curve through a drawer of its own.
    TQBufferDraw alone({0, 0, 60, 30});
    alone.setColors(kCurve, kBack, kFill);
    alone.rawBlit->draw(&target, alone.rect, CPoint());
    float position = 0.0f;  // 16 / 60 apart, added up in single precision
    for (int i = 0; i < 60; ++i, position += 16.0f / 60.0f)
        alone.buffer[i] = position / 16.0f;
    alone.bufferDrawFillRaw(0);
    EXPECT_EQ(pixels(*view.drawer.rawBlit), pixels(*alone.rawBlit)) << "frame width 0";

    // Two rings of frame: the border moves toward the frame colour, the inside stays.
    view.frameWidth = 2;
    view.frameColor = {255, 0, 255, 255};
    view.updateGraphBuffer();
    alone.rawBlit->drawFadingFrame(view.frameColor, 2);
    EXPECT_EQ(pixels(*view.drawer.rawBlit), pixels(*alone.rawBlit));
    const uint32_t corner = view.drawer.rawBlit->getpixelColor(0, 0),
                   inside = view.drawer.rawBlit->getpixelColor(30, 2);
    EXPECT_NE(corner, tqPixelWord(kBack));
    EXPECT_EQ(inside, tqPixelWord(kBack));

    // draw shows the image at the view's place.
    COffscreenContext shown(nullptr, 80, 40, kBlackCColor);
    view.draw(&shown);
    const auto* p = static_cast<const uint32_t*>(shown.getPixels());
    EXPECT_EQ(p[25 * 80 + 30] & 0xffffff, tqPixelWord(kFill) & 0xffffff);
    EXPECT_EQ(p[35 * 80 + 30] & 0xffffff, 0u) << "below the view";
}

TEST(TQTableFlexView, AnInvisibleViewsUpdateChangesNothingButTheRefreshRenders) {
    COffscreenContext target(nullptr, 60, 30, kBlackCColor);
    Ramp source(5);
    TQTableFlexView view({0, 0, 40, 20}, nullptr, 0, nullptr);
    view.drawer.setColors(kCurve, kBack, kFill);
    view.source = &source;
    view.draw(&target);  // the pixel memory, still black
    const std::vector<uint32_t> before = pixels(*view.drawer.rawBlit);
    view.setVisible(false);
    view.setDirty(false);
    view.update(nullptr);
    EXPECT_EQ(pixels(*view.drawer.rawBlit), before);
    EXPECT_TRUE(source.asked.empty());
    EXPECT_FALSE(view.isDirty());
    view.updateGraphBuffer();
    EXPECT_NE(pixels(*view.drawer.rawBlit), before);
    EXPECT_FALSE(view.isDirty());

    view.setVisible(true);
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
}

TEST(TQTableFlexView, TheMouseIsNotHandledAndANewSizeReachesTheDrawer) {
    TQTableFlexView view({0, 0, 40, 20}, nullptr, 0, nullptr);
    CPoint p{5, 5};
    EXPECT_EQ(view.onMouseDown(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(view.onMouseMoved(p, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(view.onMouseUp(p, kMouseLeft, 0), kMouseNotHandled);

    view.mouseMarginLeft = 2;
    view.mouseMarginBottom = 3;
    CRect r{10, 10, 70, 50};
    view.setViewSize(r);
    EXPECT_EQ(view.drawer.rect, r);
    EXPECT_EQ(view.getMouseableArea(), (CRect{8, 10, 70, 53}));
    Ramp source(3);
    view.source = &source;
    view.updateGraphBuffer();
    EXPECT_EQ(source.asked.size(), 60u);
}
