// The curve drawers and the views over them: the envelope curve column by column, the wave
// shapes and rates, the scope's read positions, and the rendered pixels of the three fills.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/TQLIB.h"
#include "gui/TQBufferDraw.h"
#include "gui/TQEnvelopeView.h"
#include "gui/TQRawBlit.h"
#include "gui/TQWaveViews.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// The row where the curve of a drawer with height h is drawn for a value v.
long curveRow(long h, float v) { return long(float(h - 2) - v * float(h - 4)); }

std::vector<float> envelope(long W, std::vector<float> values, bool attackAtLeastOne) {
    std::vector<float> b(size_t(W) + 1, -7.0f);
    tqEnvelopeCurve(b.data(), W, values.data(), attackAtLeastOne);
    return b;
}

}  // namespace

TEST(TQBufferDraw, TheThreeFillsPaintBelowAboveAndFromTheCentre) {
    TQBufferDraw d(CRect{0, 0, 8, 20});
    d.setColors(kRedCColor, kBlackCColor, kBlueCColor);
    COffscreenContext screen(nullptr, 8, 20);
    d.rawBlit->draw(&screen, d.rect, CPoint());
    ASSERT_NE(d.rawBlit->pixels, nullptr);
    for (int c = 0; c < 8; ++c)
        d.buffer[c] = 0.75f;  // row 18 - 12 = 6
    ASSERT_EQ(curveRow(20, 0.75f), 6);
    auto at = [&](long x, long y) { return d.rawBlit->pixels[y * d.rawBlit->width + x]; };
    const uint32_t red = 0xffff0000u, blue = 0xff0000ffu, black = 0xff000000u;
    // The flat curve on row 6 with its edge row 5 (both the curve colour: entry 255 of a fade
    // table), the fill below, above or towards the centre row 10 (drawn in the curve colour).
    struct Case {
        int mode;
        std::vector<uint32_t> column;  // rows 0 to 19 of column 3
    } cases[] = {
        {0, {black, black, black, black, black, red,  red,  blue, blue, blue,
             blue,  blue,  blue,  blue,  blue,  blue, blue, blue, blue, blue}},
        {1, {blue,  blue,  blue,  blue,  blue,  red,   red,   black, black, black,
             black, black, black, black, black, black, black, black, black, black}},
        {2, {black, black, black, black, black, red,   red,   blue,  blue,  blue,
             red,   black, black, black, black, black, black, black, black, black}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.mode == 0)
            d.bufferDrawFillRaw(0);
        if (c.mode == 1)
            d.bufferDrawFillInvertRaw();
        if (c.mode == 2)
            d.bufferDrawFillBipolarRaw();
        for (long y = 0; y < 20; ++y)
            ASSERT_EQ(at(3, y), c.column[size_t(y)]) << y;
    }
    // A step is shaded from the fill or background towards the curve colour, one column to the
    // right of the buffer: value 4 (row 18) is drawn in column 5.
    d.buffer[4] = 0.0f;
    d.bufferDrawFillRaw(0);
    EXPECT_EQ(at(4, 6), red) << "column 4 runs down from value 3 towards value 4";
    EXPECT_EQ(at(4, 7), d.fadeToFill[235]);
    EXPECT_EQ(at(4, 18), d.fadeToFill[19]);
    EXPECT_EQ(at(5, 18), red) << "the dip";
    EXPECT_EQ(at(5, 6), d.fadeToBackground[19]);
    EXPECT_EQ(at(5, 17), d.fadeToBackground[235]);
    EXPECT_EQ(at(6, 6), red) << "the peak after it";
    EXPECT_EQ(at(6, 18), d.fadeToFill[19]);
    EXPECT_EQ(at(6, 7), d.fadeToFill[235]);

    d.setSize(CRect{0, 0, 12, 20});  // new sizes: memory and buffer made anew
    EXPECT_EQ(d.rawBlit->pixels, nullptr);
    EXPECT_EQ(d.buffer[12], 0.0f);
    d.bufferDrawFillRaw(0);  // no memory: nothing
}

TEST(TQBufferDrawAuto, TheScopeReadsFromJustAfterTheWritePositionInWholeSteps) {
    std::vector<float> source(1024);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i) / 2048.0f;
    source[530] = -0.5f;
    source[540] = 1.5f;
    unsigned write = 500;
    TQBufferDrawAuto d(CRect{0, 0, 100, 10}, source.data(), &write, 1024);
    ASSERT_TRUE(d.prepareDraw());
    // Read position 510.24 rounded down to 510, step 10.24, indices truncated.
    EXPECT_EQ(d.buffer[0], 510.0f / 2048.0f);
    EXPECT_EQ(d.buffer[1], 520.0f / 2048.0f);
    EXPECT_EQ(d.buffer[2], 0.0f) << "below 0";
    EXPECT_EQ(d.buffer[3], 0.0f) << "above 1";
    EXPECT_EQ(d.buffer[4], 550.0f / 2048.0f);
    EXPECT_EQ(d.buffer[49], 1011.0f / 2048.0f);  // 510 + 49 x 10.24 = 1011.76
    EXPECT_EQ(d.buffer[51], 0.0f) << "past 1024 the read starts again at 0";
    EXPECT_EQ(d.buffer[52], 10.0f / 2048.0f);

    // A source shorter than the view renders nothing and keeps the buffer.
    TQBufferDrawAuto shortSource(CRect{0, 0, 100, 10}, source.data(), &write, 99);
    shortSource.buffer[0] = 0.25f;
    EXPECT_FALSE(shortSource.prepareDraw());
    EXPECT_EQ(shortSource.buffer[0], 0.25f);
    TQBufferDrawAuto unbound(CRect{0, 0, 100, 10}, nullptr, nullptr, 0);
    EXPECT_FALSE(unbound.prepareDraw());
}

TEST(TQEnvelopeCurve, ColumnByColumn) {
    const auto b = envelope(100, {0.5f, 0.25f, 0.5f, 0.5f, 1.0f}, false);
    for (int c = 0; c < 10; ++c)
        EXPECT_NEAR(b[size_t(c)], 0.1f * float(c), 1e-6f) << c;
    for (int c = 10; c < 15; ++c)
        EXPECT_EQ(b[size_t(c)], 1.0f) << c;
    for (int c = 15; c < 25; ++c)
        EXPECT_NEAR(b[size_t(c)], 1.0f - 0.05f * float(c - 15), 1e-6f) << c;
    for (int c = 25; c < 80; ++c)
        EXPECT_EQ(b[size_t(c)], 0.5f) << c;
    for (int c = 80; c < 100; ++c)
        EXPECT_NEAR(b[size_t(c)], 0.5f - 0.025f * float(c - 80), 1e-6f) << c;
    EXPECT_EQ(b[100], -7.0f);

    // No attack: the hold starts at column 0, unless one attack column is asked for.
    EXPECT_EQ(envelope(100, {0, 0.25f, 0.5f, 0.5f, 1.0f}, false)[0], 1.0f);
    const auto one = envelope(100, {0, 0.25f, 0.5f, 0.5f, 1.0f}, true);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(one[1], 1.0f);

    // A + H + D + R above 5: the release runs from the end of the decay with slope S / (W - the
    // sustain end), which lies before it.
    const auto over = envelope(100, {1.0f, 1.0f, 1.0f, 0.5f, 3.0f}, false);
    EXPECT_NEAR(over[59], 0.5f + 0.5f / 20.0f, 1e-6f);  // last decay column
    EXPECT_EQ(over[60], 0.5f);                          // sustain end 60 + trunc(20 x -1) = 40
    EXPECT_NEAR(over[61], 0.5f - 0.5f / 60.0f, 1e-6f);

    // Attack, hold and decay past the width stop there: the buffer's last value is untouched.
    const auto longer = envelope(100, {4.0f, 3.0f, 2.0f, 0.5f, 0.0f}, false);
    EXPECT_NEAR(longer[79], 79.0f / 80.0f, 1e-6f);
    EXPECT_EQ(longer[99], 1.0f);
    EXPECT_EQ(longer[100], -7.0f);
    const auto wild = envelope(100, {NAN, 1e30f, -3.0f, 0.5f, 0.0f}, false);
    EXPECT_EQ(wild[100], -7.0f);
}

TEST(TQEnvelopeView, TheFirstCurveIsRenderedOnceMemoryExistsAndShownOnTheNextDraw) {
    float a = 0.5f, h = 0.25f, d = 0.5f, s = 0.5f, r = 1.0f;
    TQEnvelopeView v(CRect{0, 0, 100, 40}, nullptr, 0, nullptr);
    v.attackCell = &a, v.holdCell = &h, v.decayCell = &d, v.sustainCell = &s, v.releaseCell = &r;
    v.setColors(kRedCColor, kBlackCColor, kBlueCColor);
    COffscreenContext screen(nullptr, 100, 40, kWhiteCColor);
    v.update(&screen);
    EXPECT_EQ(v.drawer.buffer[12], 0.0f) << "no memory: nothing computed";
    v.draw(&screen);  // makes the memory only
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    EXPECT_EQ(px[39 * 100 + 50], 0xffffffffu);
    v.update(&screen);
    EXPECT_EQ(v.drawer.buffer[12], 1.0f);
    EXPECT_EQ(v.drawer.buffer[99], 0.0f);
    v.draw(&screen);
    EXPECT_EQ(px[curveRow(40, 0.5f) * 100 + 50], 0xffff0000u) << "the sustain on the curve row";
    EXPECT_EQ(px[39 * 100 + 50], 0xff0000ffu) << "filled below";
    EXPECT_EQ(px[0 * 100 + 50], 0xff000000u);

    CRect bigger{0, 0, 120, 40};
    v.setViewSize(bigger);
    EXPECT_EQ(v.drawer.rawBlit->pixels, nullptr) << "new sizes: new memory at the next draw";
}

TEST(TQAHDSRView, ComputesOnAChangeAndTakesPressesWithoutTracking) {
    float a = 0, h = 0.25f, d = 0.5f, s = 0.5f, r = 1.0f;
    CRect size{10, 10, 110, 50};
    TQAHDSRView v(size, nullptr, 0, nullptr, true);
    CPoint inside{60, 30}, outside{5, 30};
    EXPECT_EQ(v.onMouseDown(inside, kMouseLeft, 0), kMouseNotHandled) << "no cells yet";
    v.attackCell = &a, v.holdCell = &h, v.decayCell = &d, v.sustainCell = &s, v.releaseCell = &r;
    v.update(nullptr);
    EXPECT_TRUE(v.isDirty());
    EXPECT_EQ(v.drawer.buffer[0], 1.0f);
    v.setDirty(false);
    s = NAN;  // a NaN compares equal
    v.update(nullptr);
    EXPECT_FALSE(v.isDirty());
    EXPECT_EQ(v.onMouseDown(inside, kMouseLeft, 0), kMouseHandledNoTracking);
    EXPECT_EQ(v.lastMouse.x, 60);
    EXPECT_EQ(v.onMouseDown(outside, kMouseLeft, 0), kMouseNotHandled);
    EXPECT_EQ(v.onMouseMoved(inside, kMouseLeft, 0), kMouseHandled);
    EXPECT_TRUE(v.isDirty());
}

TEST(TQWaveFormView, RatesShapesAndTheRandomSteps) {
    const int32_t seed = TQLIB::randStart.load();
    TQWaveFormView v(CRect{0, 0, 100, 30}, nullptr, 0, nullptr);
    // The random steps continue the shared generator.
    int32_t x = seed;
    for (int i = 0; i < 16; ++i) {
        x = TQLIB::randStep(x);
        ASSERT_EQ(v.randomValues[i], float(double(x) / 2147483648.0)) << i;
        ASSERT_GT(v.randomValues[i], -1.0f);
        ASSERT_LT(v.randomValues[i], 1.0f);
    }
    EXPECT_EQ(TQLIB::randStart.load(), x);

    float rate = 0, shape = 0;
    v.rateCell = &rate, v.shapeCell = &shape;
    struct Case {
        float rate;
        double period;  // columns per cycle
    } cases[] = {{0.0f, 95.0}, {1.0f, 5.0}};
    for (const Case& c : cases) {
        rate = c.rate;
        v.update(nullptr);
        for (int col = 0; col < 100; ++col)
            ASSERT_NEAR(v.drawer.buffer[col], 0.5 + 0.5 * std::sin(2 * std::numbers::pi * col / c.period), 0.01)
                << c.rate << " " << col;
    }
    const std::vector<float> before(v.drawer.buffer, v.drawer.buffer + 100);
    for (float bad : {5.0f, -1.0f, NAN}) {
        shape = bad;
        v.update(nullptr);
        EXPECT_EQ(std::vector<float>(v.drawer.buffer, v.drawer.buffer + 100), before) << bad;
    }
    shape = 4.9f;  // the random steps, 16 per cycle of 5 columns at rate 1
    v.update(nullptr);
    EXPECT_EQ(v.drawer.buffer[0], v.randomValues[0] * 0.5f + 0.5f);
    EXPECT_EQ(v.drawer.buffer[1], v.randomValues[3] * 0.5f + 0.5f);  // 16 / 5 = 3.2 per column
    EXPECT_EQ(v.lastShape, 4.9f);
}

TEST(TQScopeView, RendersOncePerDrawAndKeepsItsImageForAShortSource) {
    std::vector<float> source(1024, 0.5f);
    unsigned write = 0;
    TQScopeView v(CRect{0, 0, 100, 20}, nullptr, 0, nullptr);
    v.autoDrawer.source = source.data();
    v.autoDrawer.writePosition = &write;
    v.autoDrawer.length = 1024;
    v.autoDrawer.setColors(kRedCColor, kBlackCColor, kBlueCColor);
    COffscreenContext screen(nullptr, 100, 20, kWhiteCColor);
    v.draw(&screen);  // memory, first frame rendered, shown
    const auto* px = static_cast<uint32_t*>(screen.getPixels());
    EXPECT_EQ(px[curveRow(20, 0.5f) * 100 + 40], 0xffff0000u);

    std::fill(source.begin(), source.end(), 1.0f);
    v.update(&screen);
    EXPECT_EQ(v.autoDrawer.buffer[40], 1.0f);
    std::fill(source.begin(), source.end(), 0.25f);
    v.update(&screen);  // a rendered frame waits: nothing new
    EXPECT_EQ(v.autoDrawer.buffer[40], 1.0f);
    v.draw(&screen);
    EXPECT_EQ(px[curveRow(20, 1.0f) * 100 + 40], 0xffff0000u);
    v.update(&screen);
    EXPECT_EQ(v.autoDrawer.buffer[40], 0.25f);

    v.draw(&screen);
    v.autoDrawer.length = 50;  // shorter than the view: the last image stays
    std::fill(source.begin(), source.end(), 0.0f);
    v.update(&screen);
    EXPECT_EQ(v.autoDrawer.buffer[40], 0.25f);
    EXPECT_FALSE(v.rendered);
}
