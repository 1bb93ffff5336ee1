// The pixel buffer: sizes, memory made by the first draw, byte order of the writing and blending
// operations, lines, the fixed-point fades with their octagonal region, the fading frame and
// memory owned by somebody else.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gui/TQRawBlit.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

using Bytes = std::vector<int>;

// Gives the bytes in memory order, as the blit's byte-wise operations see them. They are returned
// as int, so a failed comparison prints numbers and not characters.
Bytes bytesOf(uint32_t word) {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    return {b[0], b[1], b[2], b[3]};
}

// The reverse of bytesOf: b0 ends up at the lowest address, whatever the machine's byte order.
uint32_t wordOf(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint8_t b[4] = {b0, b1, b2, b3};
    uint32_t w;
    std::memcpy(&w, b, 4);
    return w;
}

// A buffer with memory: the first draw into a scratch context makes it.
struct Live {
    TQRawBlit blit;
    COffscreenContext scratch{nullptr, 4, 4};
    // The draw has to wait for the constructor's body, because scratch is initialised after blit.
    // Its result is not looked at; what counts is that blit.pixels is set afterwards.
    Live(long w, long h) : blit(w, h) { blit.draw(&scratch, CRect{0, 0, 4, 4}, CPoint()); }
    // Rows are blit.width apart, which is the rounded stride and not the width asked for: Live(8,
    // 4) has rows of 12. There is no range check.
    uint32_t& at(long x, long y) { return blit.pixels[y * blit.width + x]; }
};

// The pixels that are not 0 after drawing into a cleared buffer.
std::set<std::pair<long, long>> lit(Live& l) {
    // Scans the full stride, so a stray write into the columns beyond the requested width shows up
    // as well.
    std::set<std::pair<long, long>> out;
    for (long y = 0; y < l.blit.height; ++y)
        for (long x = 0; x < l.blit.width; ++x)
            if (l.at(x, y) != 0)
                out.insert({x, y});
    return out;
}

// Reads the drawn result from the target context, whose rows are exactly its width apart.
uint32_t shown(COffscreenContext& c, long x, long y) {
    return static_cast<uint32_t*>(c.getPixels())[y * c.getWidth() + x];
}

}  // namespace

TEST(TQRawBlit, StrideIsWidthRoundedDownToFourPlusFour) {
    struct Case {
        long w, h;
        int64_t width;
        uint32_t count;
    } cases[] = {{166, 166, 168, 168 * 166}, {160, 10, 164, 1640}, {3, 2, 4, 8}, {0, 0, 0, 0}, {0, 5, 4, 20}};
    // 166 rounds down to 164 and becomes 168; 160 is already a multiple of four and still gains
    // four, giving 164. A size of 0 x 0 keeps the stride at 0, whereas 0 x 5 gets 4 and so 20
    // pixels.
    for (const auto& c : cases) {
        TQRawBlit b(c.w, c.h);
        EXPECT_EQ(b.width, c.width) << c.w;
        EXPECT_EQ(b.height, c.width ? c.h : 0) << c.w;
        EXPECT_EQ(b.pixelCount, c.count) << c.w;
        EXPECT_EQ(b.pixels, nullptr);
        EXPECT_EQ(b.offscreen, nullptr);
    }
    EXPECT_EQ(TQRawBlit(166, 166).pixelCount, 27888u);
}

TEST(TQRawBlit, NothingHappensBeforeTheFirstDrawWhichOnlyMakesTheMemory) {
    TQRawBlit b(6, 4);
    // Without memory these calls must return quietly, and reading a pixel gives 0; none of them
    // allocates.
    b.fill(kRedCColor);
    b.drawPixel(1, 1, kRedCColor);
    b.drawPixel(1, 1, kRedCColor, 0.5f);
    CPoint p1{0, 0}, p2{5, 3};
    b.drawLine(p1, p2, kRedCColor);
    b.fadeAlphaAway(0.5f);
    b.fadeAlphaAwayCircleOptimization(0.5f);
    b.drawFadingFrame(kRedCColor, 2);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.getpixelColor(1, 1), 0u);

    COffscreenContext screen(nullptr, 20, 10, kWhiteCColor);
    // The stride for 6 is 4 + 4 = 8, so the target is 8 x 4, the size of the whole buffer and not
    // of the requested 6 x 4.
    b.draw(&screen, CRect{2, 2, 10, 6}, CPoint());
    ASSERT_NE(b.pixels, nullptr);
    ASSERT_NE(b.offscreen, nullptr);
    EXPECT_EQ(b.offscreen->getWidth(), 8);
    EXPECT_EQ(b.offscreen->getHeight(), 4);
    EXPECT_EQ(b.pixels[0], 0xff000000u) << "new memory is opaque black";
    EXPECT_EQ(shown(screen, 2, 2), 0xffffffffu) << "the first draw shows nothing";

    b.fill(kRedCColor);
    b.drawPixel(1, 0, kGreenCColor);
    b.draw(&screen, CRect{2, 2, 10, 6}, CPoint());
    // The rectangle's corner (2, 2) shows buffer pixel (0, 0), so the green pixel at (1, 0)
    // appears at (3, 2), and (9, 5) is the last one inside.
    EXPECT_EQ(shown(screen, 2, 2), 0xffff0000u);
    EXPECT_EQ(shown(screen, 3, 2), 0xff00ff00u);
    EXPECT_EQ(shown(screen, 9, 5), 0xffff0000u);
    EXPECT_EQ(shown(screen, 10, 5), 0xffffffffu) << "clipped to the rectangle";
    EXPECT_EQ(shown(screen, 1, 2), 0xffffffffu);
}

TEST(TQRawBlit, WritingStoresTheCairoWordAndBlendingKeepsByteThree) {
    Live l(8, 4);
    const CColor c{10, 20, 30, 40};
    l.blit.drawPixel(2, 1, c);
    // The colour's red 10, green 20, blue 30 and alpha 40 lie in memory as blue, green, red,
    // alpha.
    EXPECT_EQ(bytesOf(l.at(2, 1)), (Bytes{30, 20, 10, 40}));
    EXPECT_EQ(l.blit.getpixelColor(2, 1), l.blit.charToIntCol(10, 20, 30, 40));

    l.at(3, 1) = wordOf(1, 2, 3, 99);
    // Even at full strength the blending overload differs from the plain one: byte 3 keeps its 99
    // instead of taking the colour's 40.
    l.blit.drawPixel(3, 1, c, 1.0f);
    EXPECT_EQ(bytesOf(l.at(3, 1)), (Bytes{30, 20, 10, 99}));
    l.at(3, 1) = wordOf(100, 200, 50, 99);
    l.blit.drawPixel(3, 1, c, 0.25f);  // trunc(colour x 0.25 + old x 0.75)
    // 30 x 0.25 + 100 x 0.75 = 82.5 is cut to 82; the other two come out whole, at 155 and 40.
    EXPECT_EQ(bytesOf(l.at(3, 1)), (Bytes{82, 155, 40, 99}));

    l.blit.fill(CColor{1, 2, 3, 4});
    for (uint32_t i = 0; i < l.blit.pixelCount; ++i)
        ASSERT_EQ(bytesOf(l.blit.pixels[i]), (Bytes{3, 2, 1, 4})) << i;
    // The fixed coordinate comes first and the end is left out: row 2 from 1 to 4 writes columns
    // 1, 2 and 3, and column 7 from 0 to 2 writes rows 0 and 1.
    l.blit.horizLine(2, 1, 4, c);
    l.blit.vertLine(7, 0, 2, c);
    l.blit.horizLine(3, 5, 5, c);  // empty
    std::set<std::pair<long, long>> written;
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 8; ++x)
            if (bytesOf(l.at(x, y)) == Bytes{30, 20, 10, 40})
                written.insert({x, y});
    EXPECT_EQ(written, (std::set<std::pair<long, long>>{{1, 2}, {2, 2}, {3, 2}, {7, 0}, {7, 1}}));

    // fadeWithColor moves alpha, red and green towards the colour's and leaves blue.
    l.blit.fill(CColor{100, 100, 100, 100});
    l.blit.fadeWithColor(CColor{200, 0, 50, 255}, 0.5f);
    // Halfway from 100: green to 0 gives 50, red to 200 gives 150, alpha to 255 gives 177.5, cut
    // to 177. Byte 0, the blue, stays at 100 although the colour has 50.
    EXPECT_EQ(bytesOf(l.at(0, 0)), (Bytes{100, 50, 150, 177}));

    // fadeWithRawBlit mixes bytes 0, 1, 2 and leaves byte 3.
    Live other(8, 4);
    other.blit.fill(CColor{0, 0, 0, 0});
    other.at(1, 0) = wordOf(200, 100, 0, 7);
    l.at(1, 0) = wordOf(0, 100, 200, 50);
    l.blit.fadeWithRawBlit(&other.blit, 0.25f);
    // A quarter of the other buffer and three quarters of the own one: 200 x 0.25 = 50, 100 stays
    // 100, 200 x 0.75 = 150. The other's byte 3, the 7, has no effect.
    EXPECT_EQ(bytesOf(l.at(1, 0)), (Bytes{50, 100, 150, 50}));
}

TEST(TQRawBlit, LinesTouchOnePixelPerStepFromTheNearEndpoint) {
    using Pixels = std::set<std::pair<long, long>>;
    struct Case {
        CPoint a, b;
        Pixels pixels;
    } cases[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}}},
        {{3, 0}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}}},
        {{2, 2}, {2, 2}, {}},
        {{4, 0}, {0, 2}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}}},
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},  // steep: x = 0.5, 0.83, 1.17
        {{1, 3}, {0, 0}, {{0, 0}, {0, 1}, {1, 2}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}}},  // a tie is steep
    };
    // A line starts at its end with the smaller x, or the smaller y when steep, and leaves out the
    // far end, so both directions give the same pixels and two equal points give none. From (0, 2)
    // to (4, 0) y falls by 0.5 a step: 2, 1.5, 1, 0.5 round to 2, 2, 1, 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y);
        Live plain(6, 4), blended(6, 4);
        // Fresh memory is opaque black, which is not 0, so it has to be cleared or lit would
        // report the whole buffer.
        plain.blit.fill(CColor{0, 0, 0, 0});
        blended.blit.fill(CColor{0, 0, 0, 0});
        CPoint a = c.a, b = c.b;
        plain.blit.drawLine(a, b, kWhiteCColor);
        // Blending leaves byte 3 at 0, but white sets the other three bytes, so lit still finds
        // the pixel.
        blended.blit.drawLineBlended(a, b, kWhiteCColor, 1.0f);
        EXPECT_EQ(lit(plain), c.pixels);
        EXPECT_EQ(lit(blended), c.pixels);
    }
}

TEST(TQRawBlit, ScalingFadesWorkOnEveryByteInFixedPoint) {
    struct Case {
        float amount;
        Bytes from, to;
    } cases[] = {
        {1.0f, {255, 255, 255, 255}, {254, 254, 254, 254}},
        {0.94f, {255, 128, 64, 1}, {238, 119, 59, 0}},
        {0.94f, {238, 238, 238, 238}, {222, 222, 222, 222}},
        {0.0f, {255, 255, 255, 255}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Live l(4, 2);
        const uint32_t w = wordOf(uint8_t(c.from[0]), uint8_t(c.from[1]), uint8_t(c.from[2]), uint8_t(c.from[3]));
        for (uint32_t i = 0; i < l.blit.pixelCount; ++i)
            l.blit.pixels[i] = w;
        l.blit.fadeAlphaAway(c.amount);
        for (uint32_t i = 0; i < l.blit.pixelCount; ++i)
            ASSERT_EQ(bytesOf(l.blit.pixels[i]), c.to) << i;
    }
}

TEST(TQRawBlit, TheCircleFadeCoversTheOctagonOnly) {
    Live l(166, 166);
    l.blit.fill(kWhiteCColor);
    // q is a quarter of the 166 rows, cut to 41. In the top rows the span runs from q - row to 122
    // + row, growing by one pixel on either side; rows 42 to 123 take the whole stride of 168, and
    // below them the span shrinks again, from 1 to 166 in row 124.
    l.blit.fadeAlphaAwayCircleOptimization(0.94f);
    // (row, first faded column, last faded column); q = 41
    const int rows[][3] = {{0, 41, 122},  {1, 40, 123},  {41, 0, 163},  {42, 0, 167},
                           {123, 0, 167}, {124, 1, 166}, {165, 42, 125}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        for (long x = 0; x < 168; ++x) {
            const bool inside = x >= r[1] && x <= r[2];
            // 0xee is 238, what 255 becomes after one fade at 0.94; outside the octagon the white
            // is untouched.
            ASSERT_EQ(l.at(x, r[0]), inside ? 0xeeeeeeeeu : 0xffffffffu) << x;
        }
    }
    // A quarter of 3 rows is 0, which leaves no slanted edge to work with.
    Live small(8, 3);  // below 4 rows nothing changes
    small.blit.fill(kWhiteCColor);
    small.blit.fadeAlphaAwayCircleOptimization(0.5f);
    EXPECT_EQ(small.at(0, 0), 0xffffffffu);
    EXPECT_EQ(small.at(5, 1), 0xffffffffu);
}

TEST(TQRawBlit, TheFadingFrameBlendsRingsStrongestOutside) {
    const CColor colour{50, 100, 200, 255};  // bytes 0, 1, 2 blend with 200, 100, 50
    // Zero rings must leave even the outermost pixels alone; (11, 5) is the last pixel, as a width
    // of 8 has a stride of 12.
    Live none(8, 6);
    none.blit.fill(CColor{0, 0, 0, 77});
    none.blit.drawFadingFrame(colour, 0);
    EXPECT_EQ(bytesOf(none.at(0, 0)), (Bytes{0, 0, 0, 77}));
    EXPECT_EQ(bytesOf(none.at(11, 5)), (Bytes{0, 0, 0, 77}));

    // Width 12 (8 rounded), height 6; ring 0 at weight 2/3, ring 1 at 1/3, the rest untouched.
    Live l(8, 6);
    l.blit.fill(CColor{0, 0, 0, 77});
    l.blit.drawFadingFrame(colour, 2);
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 12; ++x) {
            // The ring number is the distance to the nearest edge. With n rings, ring i has the
            // weight (n - i) / (n + 1): 200 x 2 / 3 is cut to 133 and 200 / 3 to 66. Byte 3 keeps
            // its 77 throughout.
            const long ring = std::min(std::min(x, 11 - x), std::min(y, 5 - y));
            const Bytes expected = ring == 0   ? Bytes{133, 66, 33, 77}
                                   : ring == 1 ? Bytes{66, 33, 16, 77}
                                               : Bytes{0, 0, 0, 77};
            ASSERT_EQ(bytesOf(l.at(x, y)), expected) << x << "," << y;
        }

    Live one(8, 6);
    one.blit.fill(CColor{0, 0, 0, 77});
    one.blit.drawFadingFrame(colour, 1);
    // A single ring has weight 1 / 2, so 200, 100 and 50 over black give 100, 50 and 25.
    EXPECT_EQ(bytesOf(one.at(0, 0)), (Bytes{100, 50, 25, 77}));
    EXPECT_EQ(bytesOf(one.at(11, 5)), (Bytes{100, 50, 25, 77}));
    EXPECT_EQ(bytesOf(one.at(1, 1)), (Bytes{0, 0, 0, 77}));

    Live many(8, 6);  // more rings than fit stop in the middle
    many.blit.fill(CColor{0, 0, 0, 77});
    many.blit.drawFadingFrame(colour, 40);
    // With six rows the deepest ring is number 2, and (5, 2) lies in it; the other 37 rings have
    // no pixels left.
    EXPECT_NE(bytesOf(many.at(5, 2)), (Bytes{0, 0, 0, 77}));
}

TEST(TQRawBlit, ASizeChangeReleasesTheMemoryAndTheNextDrawMakesItAnew) {
    Live l(8, 4);
    uint32_t* before = l.blit.pixels;
    ASSERT_NE(before, nullptr);
    // 8 and 9 both round to a stride of 12, so 12 x 4 pixels still fit and the pointer may be
    // kept.
    l.blit.setSize(9, 4);  // same stride and count: memory stays
    EXPECT_EQ(l.blit.pixels, before);

    // The stride drops to 8 and the count to 16. The old block is given up together with its
    // offscreen, so a pointer taken earlier, such as before, must not be used from here on.
    l.blit.setSize(4, 2);
    EXPECT_EQ(l.blit.width, 8);
    EXPECT_EQ(l.blit.pixelCount, 16u);
    EXPECT_EQ(l.blit.pixels, nullptr);
    EXPECT_EQ(l.blit.offscreen, nullptr);
    l.blit.fill(kRedCColor);  // no memory: nothing runs past anything
    l.blit.draw(&l.scratch, CRect{0, 0, 4, 4}, CPoint());
    ASSERT_NE(l.blit.offscreen, nullptr);
    EXPECT_EQ(l.blit.offscreen->getWidth(), 8);
    EXPECT_EQ(l.blit.offscreen->getHeight(), 2);

    l.blit.dealloc();
    EXPECT_EQ(l.blit.pixels, nullptr);
    EXPECT_EQ(l.blit.offscreen, nullptr);
}

TEST(TQRawBlit, ForeignMemoryIsCopiedIntoTheOffscreenAtEveryDraw) {
    // Whoever lends memory must size it by the stride: a width of 4 needs 8 pixels a row.
    std::vector<uint32_t> memory(8 * 2, 0xff0000ffu);  // opaque blue
    TQRawBlit b(4, 2);
    // Bound before the first draw, so that draw makes an offscreen to copy into but no pixel
    // memory of its own, and the contents appear straight away.
    b.pixels = memory.data();
    COffscreenContext screen(nullptr, 10, 4, kWhiteCColor);
    b.draw(&screen, CRect{0, 0, 8, 2}, CPoint());
    EXPECT_EQ(b.pixels, memory.data());
    EXPECT_EQ(shown(screen, 3, 1), 0xff0000ffu) << "shown at once";
    b.drawPixel(3, 1, kRedCColor);
    // drawPixel writes directly into the lent memory: row 1, column 3 is index 8 + 3. The screen
    // follows with the next draw.
    EXPECT_EQ(memory[8 + 3], 0xffff0000u);
    b.draw(&screen, CRect{0, 0, 8, 2}, CPoint());
    EXPECT_EQ(shown(screen, 3, 1), 0xffff0000u);
    // The vector still owns its block, so dealloc must not free it or drop the pointer. With
    // memory of the blit's own it clears both.
    b.dealloc();  // the offscreen goes, the memory stays bound
    EXPECT_EQ(b.pixels, memory.data());
    EXPECT_EQ(b.offscreen, nullptr);
}
