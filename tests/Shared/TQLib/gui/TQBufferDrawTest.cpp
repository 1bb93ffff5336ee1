// The buffer drawer pixel for pixel: its fade tables, the column walk of the three styles on
// worked columns, the rows of 0 and 1 at several heights, the edges placed by the fraction, the
// guards (no memory yet, low images, a size change after the first draw) and the drawer of a
// circular source. Expected colours come from the fade rule worked out apart (python, single
// precision).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gui/TQBufferDraw.h"
#include "gui/TQRawBlit.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

uint32_t word(int r, int g, int b) { return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

const CColor kCurve{200, 100, 50, 255}, kBack{0, 0, 0, 255}, kFill{40, 40, 240, 255};
const uint32_t C = word(200, 100, 50), B = word(0, 0, 0), F = word(40, 40, 240);

// A drawer of width x height with the test colours, its pixel memory made by a first draw.
struct Drawn {
    TQBufferDraw d;
    COffscreenContext screen;
    Drawn(long width, long height) : d(CRect{0, 0, width, height}), screen(nullptr, width + 8, height + 8) {
        d.setColors(kCurve, kBack, kFill);
        d.rawBlit->draw(&screen, d.rect, CPoint());
    }
    void fillAll(float v) {
        for (long x = 0; x <= long(d.rect.right - d.rect.left); ++x)
            d.buffer[x] = v;
    }
    uint32_t at(long x, long y) const { return d.rawBlit->pixels[y * d.rawBlit->width + x]; }
    std::vector<uint32_t> column(long x) const {
        std::vector<uint32_t> out;
        for (long y = 0; y < long(d.rect.bottom - d.rect.top); ++y)
            out.push_back(at(x, y));
        return out;
    }
};

std::vector<uint32_t> rows(std::initializer_list<std::pair<int, uint32_t>> runs) {
    std::vector<uint32_t> out;
    for (const auto& [count, colour] : runs)
        out.insert(out.end(), std::size_t(count), colour);
    return out;
}

}  // namespace

TEST(TQBufferDraw, FadeTablesRunFromTheOtherColourToTheCurveAndAreBuiltOnlyOnAChange) {
    TQBufferDraw d(CRect{0, 0, 8, 20});
    EXPECT_EQ(d.fadeToBackground[200], 0u) << "zero until colours are set";
    EXPECT_EQ(d.fadeBuilds, 0u);
    d.setColors(kCurve, kBack, kFill);
    struct Entry {
        int index;
        uint32_t background, fill;
    };
    for (const Entry& e :
         {Entry{0, B, F}, Entry{15, word(12, 6, 3), word(50, 44, 228)},
          Entry{128, word(100, 50, 25), word(120, 70, 145)}, Entry{240, word(188, 94, 47), word(190, 97, 61)},
          Entry{254, word(199, 100, 50), word(199, 100, 51)}, Entry{255, C, C}}) {
        EXPECT_EQ(d.fadeToBackground[e.index], e.background) << e.index;
        EXPECT_EQ(d.fadeToFill[e.index], e.fill) << e.index;
    }
    EXPECT_EQ(d.fadeBuilds, 1u);
    d.setColors(kCurve, kBack, kFill);
    EXPECT_EQ(d.fadeBuilds, 1u) << "the same colours again";
    d.setColors(kCurve, kBack, {40, 40, 241, 255});
    EXPECT_EQ(d.fadeBuilds, 2u);
}

// Height 20, every value 0.5 (row 10): rows 10 to 19 filled, row 10 fill entry 255, row 9
// background entry 255, row 11 fill entry 0. The inverted and bipolar styles at 0.75 (row 6).
TEST(TQBufferDraw, FlatColumnsOfTheThreeStyles) {
    Drawn t(8, 20);
    t.fillAll(0.5f);
    t.d.bufferDrawFillRaw(0);
    for (long x = 0; x < 8; ++x)
        ASSERT_EQ(t.column(x), rows({{9, B}, {1, C}, {1, C}, {1, F}, {8, F}})) << x;

    t.fillAll(0.75f);
    struct Case {
        const char* style;
        void (TQBufferDraw::*render)();
        std::vector<uint32_t> column;
    } cases[] = {
        {"inverted", &TQBufferDraw::bufferDrawFillInvertRaw, rows({{5, F}, {1, C}, {1, C}, {13, B}})},
        // centre row 10 in the curve colour; rows 6 to 9 filled
        {"bipolar", &TQBufferDraw::bufferDrawFillBipolarRaw, rows({{5, B}, {1, C}, {1, C}, {3, F}, {1, C}, {9, B}})},
    };
    for (const Case& c : cases) {
        (t.d.*c.render)();
        for (long x = 0; x < 8; ++x)
            ASSERT_EQ(t.column(x), c.column) << c.style << " column " << x;
    }
    t.d.bufferDrawFillRaw(0);
    EXPECT_EQ(t.column(3), rows({{5, B}, {1, C}, {1, C}, {1, F}, {12, F}}));
}

TEST(TQBufferDraw, ValueZeroLiesOnRowHMinus2AndOneOnRow2AtEveryHeight) {
    for (long h : {4L, 20L, 101L}) {
        for (float v : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "height " << h << " value " << v);
            Drawn t(6, h);
            t.fillAll(v);
            t.d.bufferDrawFillRaw(0);
            const long row = v == 0.0f ? h - 2 : 2;
            // The flat curve: the edge above it, its row, the fill below.
            std::vector<uint32_t> expected = rows({{int(row - 1), B}, {1, C}, {1, C}, {int(h - row - 1), F}});
            EXPECT_EQ(t.column(2), expected);
        }
    }
}

// Height 20, 0 everywhere but 1 at index 5: column 5 (value 4 current, value 5 next) fades over
// rows 2 to 17 from the background table with the curve on row 18; column 6 (the peak) fades
// from the fill table over rows 18 up to 3 with the curve on row 2, and no edge pixels.
TEST(TQBufferDraw, ASpikeDrawsItsRunsOneColumnRightOfTheBuffer) {
    Drawn t(10, 20);
    t.fillAll(0.0f);
    t.d.buffer[5] = 1.0f;
    t.d.bufferDrawFillRaw(0);
    std::vector<uint32_t> five = rows({{2, B}});
    for (int k = 1; k <= 16; ++k)
        five.push_back(t.d.fadeToBackground[15 * k]);  // entries 15, 30, ..., 240
    five.push_back(C);
    five.push_back(F);
    EXPECT_EQ(t.column(5), five);
    std::vector<uint32_t> six = rows({{2, B}, {1, C}});
    for (int k = 16; k >= 1; --k)
        six.push_back(t.d.fadeToFill[15 * k]);  // row 3 entry 240 ... row 18 entry 15
    six.push_back(F);
    EXPECT_EQ(t.column(6), six);
    EXPECT_EQ(t.d.fadeToBackground[240], word(188, 94, 47));
    // Column 7 leads in from the peak and runs flat.
    std::vector<uint32_t> seven = rows({{2, B}});
    for (int k = 1; k <= 16; ++k)
        seven.push_back(t.d.fadeToBackground[15 * k]);
    seven.push_back(C);
    seven.push_back(F);
    EXPECT_EQ(t.column(7), seven);
    EXPECT_EQ(t.column(4), rows({{17, B}, {1, C}, {1, C}, {1, F}})) << "value 3 before the spike";
}

// A value half way between rows puts entry 127 on both edges.
TEST(TQBufferDraw, TheEdgesFollowTheFraction) {
    Drawn t(6, 20);
    t.fillAll(0.53125f);  // 18 - 8.5 = 9.5: row 9, fraction 0.5
    t.d.bufferDrawFillRaw(0);
    EXPECT_EQ(t.column(3), rows({{8, B}, {1, word(100, 50, 25)}, {1, C}, {1, word(120, 70, 145)}, {9, F}}));
    EXPECT_EQ(t.d.fadeToBackground[127], word(100, 50, 25));
}

TEST(TQBufferDraw, TheBipolarCentreRowIsUnbrokenOverRunsAndFills) {
    Drawn t(40, 20);
    for (long x = 0; x <= 40; ++x)
        t.d.buffer[x] = float(0.5 + 0.5 * std::sin(double(x) * 0.9));
    t.d.bufferDrawFillBipolarRaw();
    for (long x = 0; x < 40; ++x)
        ASSERT_EQ(t.at(x, 10), C) << x;
    EXPECT_EQ(t.at(40, 10), B) << "the spare columns of the stride are not the curve's";
}

TEST(TQBufferDraw, TheSecondColourTakesOverFromTheSplitColumn) {
    Drawn t(8, 20);
    t.fillAll(0.5f);
    t.d.bufferDrawFillRawSplit(4, {0, 255, 0, 255});
    for (long x = 0; x < 8; ++x)
        EXPECT_EQ(t.at(x, 10), x < 4 ? C : word(0, 255, 0)) << x;
    EXPECT_EQ(t.at(6, 11), F);
    EXPECT_EQ(t.d.curveColor, kCurve) << "the drawer's own colours stay";
    EXPECT_EQ(t.d.fadeToFill[255], C);
}

TEST(TQBufferDraw, NothingIsDrawnWithoutMemoryAnotherStartOrRoom) {
    TQBufferDraw fresh(CRect{0, 0, 8, 20});
    fresh.setColors(kCurve, kBack, kFill);
    fresh.buffer[2] = 0.5f;
    fresh.bufferDrawFillRaw(0);
    fresh.bufferDrawFillInvertRaw();
    fresh.bufferDrawFillBipolarRaw();
    EXPECT_EQ(fresh.rawBlit->pixels, nullptr);
    EXPECT_EQ(fresh.buffer[2], 0.5f);

    Drawn t(8, 20);
    t.fillAll(0.5f);
    t.d.bufferDrawFillRaw(0);
    const auto before = t.column(3);
    t.fillAll(1.0f);
    t.d.bufferDrawFillRaw(2);
    EXPECT_EQ(t.column(3), before) << "only start column 0 is drawn";

    // Three rows leave no room for a curve: the image is cleared only.
    Drawn low(8, 3);
    low.fillAll(0.5f);
    low.d.bufferDrawFillRaw(0);
    for (uint32_t i = 0; i < low.d.rawBlit->pixelCount; ++i)
        ASSERT_EQ(low.d.rawBlit->pixels[i], B) << i;
}

// A size change after the first draw: the memory goes with the old size, the next draw makes it
// anew and the render fills the new size (the sanitizer watches the bounds).
TEST(TQBufferDraw, ASizeChangeRendersAtTheNewSize) {
    Drawn t(8, 20);
    t.fillAll(1.0f);
    t.d.bufferDrawFillRaw(0);
    t.d.setWidthHeight(30, 41);
    EXPECT_EQ(t.d.rect, (CRect{0, 0, 30, 41}));
    EXPECT_EQ(t.d.rawBlit->pixels, nullptr);
    t.d.bufferDrawFillRaw(0);  // no memory yet: nothing
    COffscreenContext bigger(nullptr, 40, 50);
    t.d.rawBlit->draw(&bigger, t.d.rect, CPoint());
    ASSERT_NE(t.d.rawBlit->pixels, nullptr);
    EXPECT_EQ(t.d.rawBlit->pixelCount, 32u * 41u);
    t.fillAll(1.0f);
    t.d.bufferDrawFillRaw(0);
    EXPECT_EQ(t.at(29, 2), C);
    EXPECT_EQ(t.at(29, 40), F);
    t.d.setSize(CRect{5, 5, 9, 9});  // width 4, height 4
    t.d.rawBlit->draw(&bigger, t.d.rect, CPoint());
    t.fillAll(0.0f);
    t.d.bufferDrawFillRaw(0);
    EXPECT_EQ(t.at(3, 2), C);
}

TEST(TQBufferDrawAuto, GreyByDefaultOutOfRangeValuesAsZeroAndTheReadWrapsToTheStart) {
    std::vector<float> source(105);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = float(i) / 1000.0f;
    unsigned write = 40;
    TQBufferDrawAuto d(CRect{0, 0, 10, 20}, source.data(), &write, 105);
    EXPECT_EQ(d.curveColor, (CColor{169, 169, 169, 255}));
    EXPECT_EQ(d.backgroundColor, (CColor{118, 118, 118, 255}));
    EXPECT_EQ(d.fillColor, (CColor{109, 130, 109, 255}));
    EXPECT_EQ(d.fadeToFill[0], word(109, 130, 109));
    ASSERT_TRUE(d.prepareDraw());
    // Step 10.5 from 50.5, on the grid of 10: 50, 60.5, 71, 81.5, 92, 102.5, then past the end
    // the read starts at 0 (not at the remainder 8).
    const float expected[10] = {50, 60, 71, 81, 92, 102, 0, 10, 21, 31};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(d.buffer[c], expected[c] / 1000.0f) << c;

    // Negative values, values above 1 and NaN are drawn on row H - 2.
    std::vector<float> odd(40, -0.5f);
    for (std::size_t i = 0; i < odd.size(); ++i)
        odd[i] = i % 3 == 0 ? -0.5f : i % 3 == 1 ? 1.5f : std::numeric_limits<float>::quiet_NaN();
    TQBufferDrawAuto scope(CRect{0, 0, 10, 20}, odd.data(), &write, unsigned(odd.size()));
    COffscreenContext screen(nullptr, 20, 30);
    scope.rawBlit->draw(&screen, scope.rect, CPoint());
    scope.drawFilledRaw();  // from the zeroed buffer
    ASSERT_TRUE(scope.prepareDraw());
    scope.drawFilledRaw();
    for (long x = 0; x < 10; ++x)
        EXPECT_EQ(scope.rawBlit->pixels[18 * scope.rawBlit->width + x], word(169, 169, 169)) << x;
}
