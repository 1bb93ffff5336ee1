// The 24-bit BMP writer against bytes worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Resources/TQBmpWriter.h"

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(BmpWriter, WritesBottomUpBgrRowsPaddedToFourBytesOverWhite) {
    // 2 x 2 premultiplied words, top row first: opaque red, transparent; half-transparent
    // black (0x80000000), opaque (0x10, 0x20, 0x30).
    const std::uint32_t words[4] = {0xffff0000u, 0x00000000u, 0x80000000u, 0xff102030u};
    std::uint8_t pixels[16];
    std::memcpy(pixels, words, sizeof words);
    const std::vector<std::uint8_t> bmp = tqEncodeBmp24(pixels, 2, 2, 8);
    ASSERT_EQ(bmp.size(), 54u + 2 * 8);  // rows of 6 bytes padded to 8
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 2), 70u);
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 2u);
    EXPECT_EQ(le32(bmp, 22), 2u);
    EXPECT_EQ(bmp[26] | (bmp[27] << 8), 1);
    EXPECT_EQ(bmp[28] | (bmp[29] << 8), 24);
    EXPECT_EQ(le32(bmp, 30), 0u);
    EXPECT_EQ(le32(bmp, 34), 16u);
    // First stored row: the bottom one. Black at alpha 128 over white: 0 + 255 - 128 = 127.
    const std::vector<std::uint8_t> bottom(bmp.begin() + 54, bmp.begin() + 62);
    EXPECT_EQ(bottom, (std::vector<std::uint8_t>{127, 127, 127, 0x30, 0x20, 0x10, 0, 0}));
    const std::vector<std::uint8_t> top(bmp.begin() + 62, bmp.end());
    EXPECT_EQ(top, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 0, 0}));
}

TEST(BmpWriter, RefusesSizesItCannotWrite) {
    std::uint8_t pixels[16] = {};
    EXPECT_TRUE(tqEncodeBmp24(pixels, 0, 2, 8).empty());
    EXPECT_TRUE(tqEncodeBmp24(pixels, 2, -1, 8).empty());
    EXPECT_TRUE(tqEncodeBmp24(pixels, 2, 2, 7).empty());
    EXPECT_TRUE(tqEncodeBmp24(nullptr, 2, 2, 8).empty());
    EXPECT_TRUE(tqEncodeBmp24(pixels, 40000, 1, 160000).empty());
}
