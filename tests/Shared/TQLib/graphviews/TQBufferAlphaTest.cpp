// The alpha-buffer renderer on its pixels: the curve with its spills, the fills and colour
// tables, the over blend, the stamps and the alpha maps, and the glow graphs. Pixels are the
// offscreen's 0xAARRGGBB words; channels are compared by name.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphviews/TQAlphaMaps.h"
#include "graphviews/TQBufferAlpha.h"
#include "graphviews/TQDiscStamp.h"
#include "gui/TQPolyObjectView.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", alpha " << p.a << ")";
}

Px at(const TQBufferAlpha& b, int x, int y) {
    const uint32_t w = b.image[y * b.W + x];
    return {int(w >> 16 & 0xff), int(w >> 8 & 0xff), int(w & 0xff), int(w >> 24)};
}

std::vector<int> alphas(const TQBufferAlpha& b, int x) {
    std::vector<int> out;
    for (int y = 0; y < b.H; ++y)
        out.push_back(at(b, x, y).a);
    return out;
}

// A column of alpha values: rows from `from` on take values, every other row 0.
std::vector<int> column(int h, int from, std::vector<int> values) {
    std::vector<int> out(size_t(h), 0);
    for (size_t i = 0; i < values.size(); ++i)
        out[size_t(from) + i] = values[i];
    return out;
}

void setValues(TQBufferAlpha& b, const std::function<float(int)>& row) {
    for (int x = 0; x < b.W + 4; ++x)
        b.valueBuffer[x] = row(x);
}

}  // namespace

TEST(TQBufferAlpha, ConstructionSizesAndTheEmptyImage) {
    TQBufferAlpha b(30, 20, nullptr);
    ASSERT_NE(b.image, nullptr);
    ASSERT_NE(b.getContext(), nullptr);
    EXPECT_EQ(b.getContext()->getWidth(), 30);
    EXPECT_EQ(b.getBitmap()->getWidth(), 30);
    EXPECT_EQ(b.getBitmap()->getHeight(), 20);
    EXPECT_EQ(b.image, b.getContext()->getPixels());
    EXPECT_EQ(b.fillStyle, 2u);
    EXPECT_EQ(b.graphColor, (CColor{69, 196, 220, 0}));
    EXPECT_FLOAT_EQ(b.lineWeight, 0.5f);
    for (int x = 0; x < 34; ++x)
        EXPECT_EQ(b.valueBuffer[x], 0.0f);

    TQBufferAlpha none(0, 0, nullptr);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(none.getContext(), nullptr);
    none.transferBufferToImage();  // nothing to paint
    none.drawAlphaMap(kWhiteCColor, 0, 0, s_AlphaMap, 14);
    none.createTestBuffer();

    // A new size remakes the image; setDimension alone leaves it, and painting past it is refused.
    b.remakeImage(40, 10, nullptr);
    EXPECT_EQ(b.getContext()->getWidth(), 40);
    EXPECT_EQ(b.image, b.getContext()->getPixels());
    b.setDimension(40, 30);
    b.createInternBuffer();
    setValues(b, [](int) { return 25.0f; });
    b.transferBufferToImage();  // 40 x 30 does not fit a 40 x 10 image: nothing, no overrun
    EXPECT_EQ(at(b, 0, 9).a, 0);
}

TEST(TQBufferAlpha, ColourSettersDropOrSetTheAlpha) {
    TQBufferAlpha b(4, 4, nullptr);
    b.setGraphColor({1, 2, 3, 200});
    EXPECT_EQ(b.graphColor, (CColor{1, 2, 3, 0}));
    CColor c{9, 8, 7, 6};
    TQBufferAlpha::prepareColor(c);
    EXPECT_EQ(c, (CColor{9, 8, 7, 0}));
    b.setFillColor({10, 20, 30, 255}, 40);
    b.setFillColorRight({50, 60, 70, 0}, 80);
    EXPECT_EQ(b.fillColor, (CColor{10, 20, 30, 40}));
    EXPECT_EQ(b.fillColorRight, (CColor{50, 60, 70, 80}));
}

// One case per rule of the curve, the fills and the over blend, each on a fresh renderer.
TEST(TQBufferAlpha, CurveFillAndBlendRules) {
    struct ColumnCheck {
        int x;
        std::vector<int> alphas;
    };
    struct PixelCheck {
        int x, y;
        Px p;
    };
    struct Case {
        const char* name;
        int w, h;
        std::function<void(TQBufferAlpha&)> paint;
        std::vector<ColumnCheck> columns;
        std::vector<PixelCheck> pixels;
    };
    const auto step = [](float k) {
        return [k](TQBufferAlpha& b) {
            b.fillStyle = 0;
            b.lineWeight = k;
            setValues(b, [](int x) { return x <= 9 ? 2.0f : 12.0f; });
            b.transferBufferToImage();
        };
    };
    const std::vector<Case> cases = {
        {"a constant 10.0: 255 in row 10, 127 in row 11",
         20,
         20,
         [](TQBufferAlpha& b) {
             b.fillStyle = 0;
             setValues(b, [](int) { return 10.0f; });
             b.transferBufferToImage();
         },
         {{0, column(20, 10, {255, 127})}, {7, column(20, 10, {255, 127})}, {19, column(20, 10, {255, 127})}},
         // fill style 0 premultiplies: 69 x 255 >> 8 = 68, 69 x 127 >> 8 = 34
         {{7, 10, {68, 195, 219, 255}}, {7, 11, {34, 97, 109, 127}}}},
        {"a step from 2 to 12 spills its full rows to both neighbours",
         20,
         20,
         step(0.5f),
         {{9, column(20, 2, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 127})},
          // the next column: trunc(t x 255) for t = 1 / 10.5 .. 9 / 10.5 above its own 255, 127
          {10, column(20, 3, {24, 48, 72, 97, 121, 145, 170, 194, 218, 255, 127})},
          // the previous column: trunc((1 - t) x 255), its own 255, 127 in rows 2 and 3
          {8, column(20, 2, {255, 255, 206, 182, 157, 133, 109, 84, 60, 36, 12})},
          {7, column(20, 2, {255, 127})},
          {11, column(20, 12, {255, 127})}},
         {}},
        {"line weight 1.0 moves the spills one row",
         20,
         20,
         step(1.0f),
         {{9, column(20, 2, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255})},
          {10, column(20, 2, {23, 46, 69, 92, 115, 139, 162, 185, 208, 231, 255, 255})},
          {8, column(20, 2, {255, 255, 231, 208, 185, 162, 139, 115, 92, 69, 46, 23})}},
         {}},
        {"fill style 1, table mode 0: the premultiplied fill up to the curve",
         20,
         20,
         [](TQBufferAlpha& b) {
             b.fillStyle = 1;
             b.setFillColor({200, 100, 50, 0}, 128);
             setValues(b, [](int) { return 10.0f; });
             b.transferBufferToImage();
         },
         {{3, column(20, 0, {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 255, 127})}},
         {{3, 0, {100, 50, 25, 128}},
          {3, 9, {100, 50, 25, 128}},
          // the rising edge mixes the curve toward the fill: (69 x 255 + 200) >> 8, then x 255 >> 8
          {3, 10, {68, 194, 218, 255}},
          {3, 11, {34, 97, 109, 127}},  // the falling edge is only premultiplied
          {3, 12, {0, 0, 0, 0}}}},
        {"fill style 2: toward the middle row from either side",
         10,
         20,
         [](TQBufferAlpha& b) {
             b.fillStyle = 2;
             b.setFillColor({0, 0, 255, 0}, 255);
             setValues(b, [](int x) { return x < 5 ? 15.0f : 3.0f; });
             b.transferBufferToImage();
         },
         // above the middle: rows 9 (= 20 / 2 - 1) to 14 filled up to the curve on rows 15 and 16;
         // below it the curve on rows 3 and 4, then rows 5 to 8 (= 20 / 2 - 2)
         {{2, column(20, 9, {255, 255, 255, 255, 255, 255, 255, 127})},
          {7, column(20, 3, {255, 255, 255, 255, 255, 255})}},
         {{2, 8, {0, 0, 0, 0}}, {2, 9, {0, 0, 254, 255}}, {7, 9, {0, 0, 0, 0}}, {7, 8, {0, 0, 254, 255}}}},
        {"the over blend of 255 onto a transparent pixel",
         4,
         4,
         [](TQBufferAlpha& b) { b.fillRect({1, 1}, {2, 2}, {255, 100, 0, 255}); },
         {},
         {{1, 1, {254, 99, 0, 255}}, {0, 0, {0, 0, 0, 0}}, {2, 2, {0, 0, 0, 0}}}},
        {"the over blend at half coverage onto a transparent pixel: the colour as it is",
         4,
         4,
         [](TQBufferAlpha& b) { b.fillRect({0, 0}, {1, 1}, {200, 100, 0, 128}); },
         {},
         // alpha 128, channels ((c x 128) AND 0xff00) / 128
         {{0, 0, {200, 100, 0, 128}}}},
        {"the over blend at half coverage onto opaque white",
         4,
         4,
         [](TQBufferAlpha& b) {
             b.drawPix(0, 0, kWhiteCColor);
             b.fillRect({0, 0}, {1, 1}, {0, 0, 0, 128});
         },
         {},
         // white is 254 opaque; alpha (127 x 255 >> 8) + 128, channels ((254 x 255 >> 8) x 127) >> 8
         {{0, 0, {125, 125, 125, 254}}}},
        {"an anti-aliased line across rows",
         8,
         8,
         [](TQBufferAlpha& b) {
             b.setGraphColor(kWhiteCColor);
             b.lineTo({0, 1}, {4, 3});  // y = 1, 1.5, 2, 2.5
         },
         {{0, column(8, 1, {255})}, {1, column(8, 1, {128, 127})}, {2, column(8, 2, {255})}, {4, column(8, 0, {})}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQBufferAlpha b(c.w, c.h, nullptr);
        c.paint(b);
        for (const ColumnCheck& col : c.columns)
            EXPECT_EQ(alphas(b, col.x), col.alphas) << "column " << col.x;
        for (const PixelCheck& p : c.pixels)
            EXPECT_EQ(at(b, p.x, p.y), p.p) << "pixel " << p.x << ", " << p.y;
    }
}

TEST(TQBufferAlpha, ColourTablesAreKeptForTheirModeAndFollowTheSize) {
    const CColor left{0, 0, 0, 255}, right{255, 255, 255, 255};
    TQBufferAlpha b(4, 6, nullptr);
    b.setFillColor(left, 255);
    b.setFillColorRight(right, 255);
    b.setFillMode(1);
    ASSERT_NE(b.colorTable, nullptr);
    // entry i: v = trunc(255 i / 4) of the right colour, 256 - v of the left, >> 8
    EXPECT_EQ(b.colorTable[0], left);
    EXPECT_EQ(b.colorTable[2], (CColor{126, 126, 126, 255}));
    b.setFillColor({255, 0, 0, 255}, 255);
    b.setFillMode(1);  // the same mode keeps the first table
    EXPECT_EQ(b.colorTable[0], left);
    // A new width: the table is made again at the new size, from the colours it was made of.
    b.setDimension(8, 6);
    b.setFillMode(1);
    EXPECT_EQ(b.colorTable[0], left);
    EXPECT_EQ(b.colorTable[7], (CColor{222, 222, 222, 255}));  // v = 223

    // Mode 2 with fill style 2: mirrored about row H / 2, the right colour at both ends.
    b.fillStyle = 2;
    b.setFillColor(left, 255);
    b.setFillMode(2);
    EXPECT_EQ(b.colorTable[3], left);
    EXPECT_EQ(b.colorTable[2], (CColor{84, 84, 84, 255}));  // v = trunc(255 / 3) = 85
    EXPECT_EQ(b.colorTable[4], b.colorTable[2]);
    EXPECT_EQ(b.colorTable[0], right);
    EXPECT_EQ(b.colorTable[5], right);
    // Mode 2 with fill style 1 colours each row of a filled column by its entry.
    TQBufferAlpha ramp(2, 8, nullptr);
    ramp.fillStyle = 1;
    ramp.setFillColor(left, 255);
    ramp.setFillColorRight(right, 255);
    ramp.setFillMode(2);
    setValues(ramp, [](int) { return 6.0f; });
    ramp.transferBufferToImage();  // the curve on rows 6 and 7, the fill below it
    for (int y = 0; y < 6; ++y) {
        const int entry = (255 * y / 8 * 255) >> 8;
        EXPECT_EQ(at(ramp, 0, y), (Px{entry * 255 >> 8, entry * 255 >> 8, entry * 255 >> 8, 255})) << "row " << y;
    }
}

TEST(TQBufferAlpha, AlphaMapsAndStampPlacement) {
    // The listed round stamp, three of its rows.
    const std::array<unsigned char, 14> row1{0, 0, 0, 29, 112, 183, 234, 234, 183, 112, 29, 0, 0, 0};
    const std::array<unsigned char, 14> row3{0, 29, 176, 255, 255, 255, 255, 255, 255, 255, 255, 176, 29, 0};
    for (int c = 0; c < 14; ++c) {
        EXPECT_EQ(s_AlphaMap[14 + c], row1[size_t(c)]);
        EXPECT_EQ(s_AlphaMap[3 * 14 + c], row3[size_t(c)]);
        EXPECT_EQ(s_AlphaMap[12 * 14 + c], row1[size_t(c)]);
        EXPECT_EQ(s_AlphaMap[13 * 14 + c], 0);
    }

    // A 14 x 14 map at (0, 0) lands from (-6, -8): only its cells from column 6 and row 8 on.
    TQBufferAlpha b(12, 10, nullptr);
    b.drawAlphaMap({255, 255, 255, 0}, 0, 0, s_AlphaMap, 14);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const int expected = x < 8 && y < 6 ? s_AlphaMap[(y + 8) * 14 + x + 6] : 0;
            ASSERT_EQ(at(b, x, y).a, expected) << x << ", " << y;
        }
    EXPECT_EQ(at(b, 0, 0), (Px{254, 254, 254, 255}));

    // Stamps of a grid whose stamp (fx, fy) is all 1 + fx + 10 fy: the alpha names the stamp.
    std::vector<unsigned char> grid(70 * 70);
    for (int fy = 0; fy < 10; ++fy)
        for (int fx = 0; fx < 10; ++fx)
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 7; ++c)
                    grid[size_t((7 * fy + r) * 70 + 7 * fx + c)] = (unsigned char)(1 + fx + 10 * fy);
    struct Case {
        float x, y;
        int stamp;      // 1 + fx + 10 fy
        int left, top;  // where the stamp's first cell lands
    };
    for (const Case& c : {Case{10.0f, 5.0f, 1, 9, 2}, Case{10.95f, 5.0f, 10, 9, 2}, Case{10.0f, 5.5f, 41, 9, 2},
                          Case{-0.05f, 3.0f, 10, -2, 0}, Case{3.0f, -1.95f, 1, 2, -5}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        TQBufferAlpha s(20, 12, nullptr);
        s.drawAlphaMap2(kWhiteCColor, c.x, c.y, grid.data(), 7, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= c.left && x < c.left + 7 && y >= c.top && y < c.top + 7;
                ASSERT_EQ(at(s, x, y).a, inside ? c.stamp : 0) << x << ", " << y;
            }
    }
    // The ring form draws 24 of the 49 cells, halved on request; it clips at the edges.
    TQBufferAlpha ring(9, 9, nullptr);
    ring.drawAlphaMap7x7(kWhiteCColor, 2.0f, 3.0f, grid.data(), true);  // 1 >> 1: nothing
    int drawn = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            drawn += at(ring, x, y).a != 0;
    EXPECT_EQ(drawn, 0);
    ring.drawAlphaMap7x7(kWhiteCColor, 2.0f, 3.9f, grid.data(), false);  // fy 8: stamp 81, columns 1 to 7
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            drawn += at(ring, x, y).a == 81;
    EXPECT_EQ(drawn, 24);
    EXPECT_EQ(at(ring, 4, 3).a, 0) << "the middle is not drawn";
    EXPECT_EQ(at(ring, 1, 3).a, 81);
    ring.drawAlphaMap7x7(kWhiteCColor, -1.0f, -2.0f, grid.data(), false);  // partly outside: clipped

    // The stroke and the cross.
    TQBufferAlpha line(6, 10, nullptr);
    line.drawAlphaLine(kWhiteCColor, 2.25f, 1.0f, nullptr, 0);
    EXPECT_EQ(at(line, 2, 1).a, 15);  // trunc(20 x 0.75)
    EXPECT_EQ(at(line, 3, 1).a, 5);   // trunc(20 x 0.25)
    EXPECT_EQ(at(line, 3, 8).a, 56);  // trunc(224.75 x 0.25)
    EXPECT_EQ(at(line, 2, 9).a, 0);
    TQBufferAlpha cross(7, 7, nullptr);
    const unsigned char ramp[3] = {100, 50, 0};
    cross.drawGradient(kWhiteCColor, 3.0f, 3.0f, ramp, 3);
    EXPECT_EQ(at(cross, 4, 3).a, 50);
    EXPECT_EQ(at(cross, 2, 3).a, 50);
    EXPECT_EQ(at(cross, 3, 4).a, (((255 - 50) * 50 >> 8) + 50));  // two blends
    EXPECT_EQ(at(cross, 3, 2).a, 0);
    EXPECT_EQ(at(cross, 5, 3).a, 0);
}

TEST(TQBufferAlpha, StampsFarOffTheImageLeaveItUntouched) {
    // Positions whose whole part or tenth no int can hold, and ints at the ends of their range:
    // nothing is painted (and nothing converts out of range).
    const std::vector<unsigned char> grid(70 * 70, 255);
    const unsigned char ramp[3] = {100, 50, 25};
    struct Place {
        float x, y;
    };
    for (const Place& p : {Place{3.0e8f, 2.0f}, Place{2.0f, -3.0e8f}, Place{1.0e30f, 1.0e30f}, Place{-1.0e30f, 3.0f},
                           Place{3.0e38f, -3.0e38f}}) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        TQBufferAlpha b(12, 10, nullptr);
        b.drawAlphaMap2(kWhiteCColor, p.x, p.y, grid.data(), 7, 0);
        b.drawAlphaMap7x7(kWhiteCColor, p.x, p.y, grid.data(), false);
        b.drawAlphaLine(kWhiteCColor, p.x, p.y, nullptr, 0);
        b.drawGradient(kWhiteCColor, p.x, p.y, ramp, 3);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(at(b, x, y).a, 0) << x << ", " << y;
    }
    for (const auto& [x, y] :
         {std::pair{INT_MAX, 3}, std::pair{INT_MIN, 3}, std::pair{3, INT_MAX}, std::pair{3, INT_MIN}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        TQBufferAlpha b(12, 10, nullptr);
        b.drawAlphaMap(kWhiteCColor, x, y, s_AlphaMap, 14);
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 12; ++col)
                ASSERT_EQ(at(b, col, row).a, 0) << col << ", " << row;
    }
}

TEST(TQBufferAlpha, StampsOverTheRightEdgeAreCutThereNotWrappedIntoTheNextRow) {
    // Stamps that reach past the last column: the columns at the left edge, where a pixel past the
    // row's end would land in the next row, stay empty.
    const std::vector<unsigned char> grid(70 * 70, 255);
    for (int stamp = 0; stamp < 2; ++stamp) {
        SCOPED_TRACE(stamp == 0 ? "14-pixel alpha map" : "7x7 map");
        TQBufferAlpha b(12, 10, nullptr);
        if (stamp == 0)
            b.drawAlphaMap(kWhiteCColor, 10, 5, s_AlphaMap, 14);
        else
            b.drawAlphaMap7x7(kWhiteCColor, 11.0f, 5.0f, grid.data(), false);
        EXPECT_GT(at(b, 11, 5).a, 0) << "the stamp shows up to the last column";
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(at(b, x, y).a, 0) << x << ", " << y;
    }
}

TEST(TQBufferAlpha, SubPixelStampGridsHoldTheDrawnStampsAndDiscsElsewhere) {
    using Stamp = std::array<unsigned char, 49>;
    // clang-format off
    const Stamp two00{0,   0,   0,   0,   0,   0, 0,
                      0,  69, 227, 232,  77,   0, 0,
                      0, 227, 255, 255, 242,   9, 0,
                      0, 237, 255, 255, 250,  11, 0,
                      0,  90, 232, 236, 100,   0, 0,
                      0,   0,   0,   0,   0,   0, 0,
                      0,   0,   0,   0,   0,   0, 0};
    const Stamp two99{0,   0,   0,   0,   0,   0, 0,
                      0,   0,   0,  12,   9,   0, 0,
                      0,   0, 100, 250, 242,  77, 0,
                      0,   0, 236, 255, 255, 232, 0,
                      0,   0, 232, 255, 255, 227, 0,
                      0,   0,  90, 237, 227,  69, 0,
                      0,   0,   0,   0,   0,   0, 0};
    const Stamp three00{0,   117, 235, 242, 150,   7, 0,
                        117, 255, 255, 255, 255, 142, 0,
                        233, 255, 255, 255, 255, 237, 0,
                        240, 255, 255, 255, 255, 243, 0,
                        134, 255, 255, 255, 255, 156, 0,
                        3,   130, 237, 243, 161,  13, 0,
                        0,     0,   0,   0,   0,   0, 0};
    // clang-format on
    auto stampOf = [](const unsigned char* grid, int fx, int fy) {
        Stamp s{};
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                s[size_t(r * 7 + c)] = grid[(7 * fy + r) * 70 + 7 * fx + c];
        return s;
    };
    EXPECT_EQ(stampOf(s_AlphaMap2, 0, 0), two00);
    EXPECT_EQ(stampOf(s_AlphaMap2, 9, 9), two99);
    EXPECT_EQ(stampOf(s_AlphaMap3, 0, 0), three00);

    // The construction: the disc's cover of each cell. The drawn stamps came from another
    // rasterizer and lean a little toward higher rows and columns; they stay near it.
    struct Drawn {
        const Stamp& stamp;
        double radius, x, y;
    };
    for (const Drawn& d : {Drawn{two00, 2.0, 3.0, 3.0}, Drawn{two99, 2.0, 3.9, 3.9}, Drawn{three00, 3.0, 3.0, 3.0}}) {
        const Stamp made = tqDiscStamp(d.radius, d.x, d.y);
        int worst = 0, total = 0, madeTotal = 0, drawnTotal = 0;
        for (size_t i = 0; i < 49; ++i) {
            worst = std::max(worst, std::abs(int(made[i]) - int(d.stamp[i])));
            total += std::abs(int(made[i]) - int(d.stamp[i]));
            madeTotal += made[i];
            drawnTotal += d.stamp[i];
        }
        EXPECT_LE(worst, 30) << "radius " << d.radius << " at " << d.x;
        EXPECT_LE(total, 49 * 6) << "radius " << d.radius << " at " << d.x;
        EXPECT_NEAR(madeTotal, drawnTotal, drawnTotal * 0.03);
    }
    // A disc's cover adds up to its area, and a centred one is symmetric.
    const Stamp centred = tqDiscStamp(2.0, 3.5, 3.5);
    int sum = 0;
    for (unsigned char v : centred)
        sum += v;
    EXPECT_NEAR(sum / 255.0, 3.14159265 * 4.0, 0.1);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(centred[size_t(r * 7 + c)], centred[size_t(c * 7 + (6 - r))]);
    // Every other stamp of the grids is the construction's.
    EXPECT_EQ(stampOf(s_AlphaMap2, 4, 7), tqDiscStamp(2.0, 3.4, 3.7));
    EXPECT_EQ(stampOf(s_AlphaMap3, 9, 2), tqDiscStamp(3.0, 3.9, 3.2));
    EXPECT_EQ(stampOf(s_AlphaMap2, 0, 9), tqDiscStamp(2.0, 3.0, 3.9));
}

TEST(TQBufferAlpha, OutOfRangePositionsAndLargeWeightsStayInTheColumn) {
    for (float bad : {-5.0f, 1.0e6f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        TQBufferAlpha b(10, 8, nullptr);
        b.fillStyle = 0;
        b.lineWeight = 40.0f;
        setValues(b, [bad](int x) { return x % 2 ? bad : 3.0f; });
        b.transferBufferToImage();
        b.drawBufferLineWidth2Single(0, 10);
        b.updateImage(0, 10);
        b.drawBufferLineWidth2Multi(0, 10, b.valueBuffer);
        // A bad position is held at the nearest edge (NaN at row 0): the curve stays painted.
        EXPECT_NE(at(b, 0, 3).a, 0);
    }
    TQBufferAlpha b(10, 8, nullptr);
    b.setGraphColor(kWhiteCColor);
    b.lineTo({-2, -50}, {3, 60});  // steep, mostly outside
    b.drawVertLine(3, -100, 100, 255);
    EXPECT_EQ(at(b, 3, 0).a, 255);
    EXPECT_EQ(at(b, 3, 7).a, 255);
    b.fillRect({-5, -5}, {50, 50}, {10, 10, 10, 255});
    EXPECT_EQ(at(b, 9, 7).a, 255);
    b.createTestBuffer();  // the pattern stays inside W + 4
}

TEST(TQBufferAlpha, GlowStrips) {
    struct Case {
        const char* name;
        float extent, y, k;
        int startAlpha;
        std::vector<std::pair<int, int>> rows;  // row, alpha; every other row stays 0
        int result;
    };
    // Expected rows computed apart from the renderer, in single precision.
    for (const Case& c : {
             Case{"extent 0.5: one pair", 0.5f, 8.25f, 0.5f, 40, {{9, 159}, {10, 39}}, 10},
             Case{"extent 5: six pairs, the last leaving alpha 0",
                  5.0f,
                  5.5f,
                  0.5f,
                  0,
                  {{6, 127}, {7, 239}, {8, 203}, {9, 157}, {10, 101}, {11, 35}, {12, 0}},
                  12},
             Case{"extent -5: upward",
                  -5.0f,
                  12.5f,
                  0.5f,
                  0,
                  {{6, 0}, {7, 35}, {8, 101}, {9, 157}, {10, 203}, {11, 239}, {12, 127}},
                  6},
             Case{"no strength: nothing", 0.5f, 8.0f, 0.0f, 40, {}, 10},
             Case{"at the top edge: nothing", 1.0f, 18.5f, 0.5f, 40, {}, 20},
         }) {
        SCOPED_TRACE(c.name);
        TQBufferAlpha b(3, 20, nullptr);
        EXPECT_EQ(b.energyGradient(c.extent, c.y, 1, 3, 20, c.k, c.startAlpha), c.result);
        std::vector<int> expected(20, 0);
        for (auto [row, alpha] : c.rows)
            expected[size_t(row)] = alpha;
        EXPECT_EQ(alphas(b, 1), expected);
        EXPECT_EQ(alphas(b, 0), std::vector<int>(20, 0));
        // The accumulator form writes the same values into the first accumulator.
        TQBufferAlpha m(3, 20, nullptr);
        std::fill(m.accumulator[0], m.accumulator[0] + 23, 0);
        EXPECT_EQ(m.energyGradientMulti(c.extent, c.y, 1, 3, 20, c.k, c.startAlpha), c.result);
        for (int y = 0; y < 20; ++y)
            EXPECT_EQ(m.accumulator[0][y], expected[size_t(y)]) << "row " << y;
    }
}

TEST(TQBufferAlpha, GlowGraphs) {
    // A value on the whole row 10 with equal neighbours: 255 on it, 159 around, 0 below that.
    TQBufferAlpha b(3, 21, nullptr);
    b.fillStyle = 0;
    setValues(b, [](int) { return 0.5f; });
    b.updateImage(0, 3);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(alphas(b, x), column(21, 9, {159, 255, 159})) << "column " << x;
    EXPECT_EQ(at(b, 1, 9), (Px{42, 121, 136, 159}));  // premultiplied: 69 x 159 >> 8 ...

    // Without glow (k = 0) the two curve pixels are only ever raised.
    TQBufferAlpha raise(3, 17, nullptr);
    raise.fillStyle = 1;
    raise.lineWeight = 0.0f;
    raise.drawPix(1, 10, {1, 2, 3, 255});
    raise.image[11 * 3 + 1] = 10u << 24;
    setValues(raise, [](int) { return 0.65625f; });  // row 10.5 of 16: 127 on rows 10 and 11
    raise.updateImage(0, 3);
    EXPECT_EQ(at(raise, 1, 10), (Px{0, 1, 2, 255})) << "kept";
    EXPECT_EQ(at(raise, 1, 11), (Px{69, 196, 220, 127})) << "raised";
    EXPECT_EQ(at(raise, 0, 10), (Px{69, 196, 220, 127}));

    // Blended graphs: with fill style 1 and a transparent fill only the rising edge changes.
    const float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    TQBufferAlpha plain(3, 21, nullptr), filled(3, 21, nullptr);
    plain.fillStyle = 0;
    filled.fillStyle = 1;
    filled.setFillColor({255, 0, 0, 0}, 0);
    plain.updateImageMulti(0, 3, values);
    filled.updateImageMulti(0, 3, values);
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(alphas(plain, x), column(21, 9, {159, 255, 159}));
        for (int y = 0; y < 21; ++y) {
            if (y == 9 || y == 10) {
                EXPECT_NE(at(filled, x, y), at(plain, x, y)) << "row " << y;
            } else {
                EXPECT_EQ(at(filled, x, y), at(plain, x, y)) << "row " << y;
            }
        }
    }
    EXPECT_GT(at(filled, 1, 9).r, at(plain, 1, 9).r) << "mixed toward the fill";
    // Row 9 (159): w = 218 mixes (96, 166, 187), blended at 159 over the curve's (67, 194, 218, 159);
    // row 10 (255): w = 255 mixes (69, 195, 219), blended over (68, 195, 219, 255).
    EXPECT_EQ(at(filled, 1, 9), (Px{84, 165, 186, 218}));
    EXPECT_EQ(at(filled, 1, 10), (Px{68, 194, 218, 255}));
    // Over an image the blended graph keeps what lies beside it.
    filled.drawPix(0, 0, kWhiteCColor);
    filled.updateImageMulti(1, 3, values);
    EXPECT_EQ(at(filled, 0, 0).a, 255);
}

TEST(TQBufferAlpha, GlowTailedCurves) {
    // A flat curve on row 5.0 at k = 0.5: G = 0, T = 510, so 255 on row 5 and 255 on row 6.
    TQBufferAlpha b(6, 12, nullptr);
    b.fillStyle = 1;
    setValues(b, [](int) { return 5.0f; });
    b.drawBufferLineWidth2Single(0, 6);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(alphas(b, x), column(12, 5, {255, 255})) << "column " << x;

    // A rise of 3 rows from 3.5 at column 2 (k = 0.5): G = 109.29, T = 874, tail step 63.75.
    // Column 2 lays 127, then 747, 492 and 237; the previous column gets 54, 109, 77 and 22 over
    // its own 127, 383, 128; the next column is set to 22, 77, 54 below its own 127, 383, 128.
    TQBufferAlpha rise(6, 14, nullptr);
    rise.fillStyle = 1;
    setValues(rise, [](int x) { return x <= 2 ? 3.5f : 6.5f; });
    rise.drawBufferLineWidth2Single(0, 6);
    EXPECT_EQ(alphas(rise, 0), column(14, 3, {127, 255, 128}));
    EXPECT_EQ(alphas(rise, 1), column(14, 3, {181, 255, 205, 22}));
    EXPECT_EQ(alphas(rise, 2), column(14, 3, {127, 255, 255, 237}));
    EXPECT_EQ(alphas(rise, 3), column(14, 4, {22, 77, 181, 255, 128}));
    EXPECT_EQ(alphas(rise, 4), column(14, 6, {127, 255, 128}));

    // The mirror: a fall of 3 rows from 6.5 at column 2. Column 2 lays 127 on row 8, 255 on row
    // 7, then 492 and 237 toward row 0; the next column is set to 101, 50 and 3 from row 5 up over
    // its own 127, 383, 128 from row 3; the previous one gets 22, 77, 109 and 54 from row 5 up
    // over its own 127, 383, 128 from row 6.
    TQBufferAlpha fall(6, 14, nullptr);
    fall.fillStyle = 1;
    setValues(fall, [](int x) { return x <= 2 ? 6.5f : 3.5f; });
    fall.drawBufferLineWidth2Single(0, 6);
    EXPECT_EQ(alphas(fall, 0), column(14, 6, {127, 255, 128}));
    EXPECT_EQ(alphas(fall, 1), column(14, 5, {22, 204, 255, 182}));
    EXPECT_EQ(alphas(fall, 2), column(14, 5, {237, 255, 255, 127}));
    EXPECT_EQ(alphas(fall, 3), column(14, 3, {127, 255, 229, 50, 3}));
    EXPECT_EQ(alphas(fall, 4), column(14, 3, {127, 255, 128}));

    // The blended form never touches column from - 1 and blends over the image.
    TQBufferAlpha multi(6, 12, nullptr);
    const float positions[5] = {3.0f, 6.0f, 6.0f, 6.0f, 6.0f};  // the first step's tails reach column 1
    multi.drawPix(1, 3, {10, 20, 30, 255});
    multi.drawBufferLineWidth2Multi(2, 6, positions);
    EXPECT_EQ(at(multi, 1, 3), (Px{9, 19, 29, 255}));
    EXPECT_EQ(alphas(multi, 2)[3], 255);
    EXPECT_GT(alphas(multi, 3)[5], 0);
    EXPECT_EQ(alphas(multi, 5), column(12, 6, {255}));
    // The rise lays 255 from row 3 to 6; the tail profile 1, 2 / 3, 1 / 3 sets 255, 169, 84 down
    // from row 6 of the next column, the next column's own 255 on row 6 adding.
    EXPECT_EQ(alphas(multi, 2), column(12, 3, {255, 255, 255, 255}));
    EXPECT_EQ(alphas(multi, 3), column(12, 4, {84, 169, 255}));
    // A fall of 3.25 rows from 7.5: 127 on row 8, then 955 laid from row 7 toward row 0. The tail
    // profile 1, 0.69, 0.38, 0.08 read at row 4.25's fraction sets 196, 117, 39, 4 up from row 5
    // of the next column under its head of 191 on row 4 (its own 191, 63 adding), and adds 235,
    // 157, 78, 14 down from row 8 of the previous column over its own 127, 127 on rows 7 and 8.
    TQBufferAlpha down(6, 12, nullptr);
    const float falling[6] = {7.5f, 7.5f, 4.25f, 4.25f, 4.25f, 4.25f};
    down.drawBufferLineWidth2Multi(1, 6, falling);
    EXPECT_EQ(alphas(down, 0), column(12, 0, {}));
    EXPECT_EQ(alphas(down, 1), column(12, 5, {14, 78, 255, 255}));
    EXPECT_EQ(alphas(down, 2), column(12, 4, {190, 255, 255, 255, 127}));
    EXPECT_EQ(alphas(down, 3), column(12, 4, {255, 255, 117, 39, 4}));
    EXPECT_EQ(alphas(down, 4), column(12, 4, {191, 63}));
}
