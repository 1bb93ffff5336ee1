/*
 * Checks that ImageDecoder turns PNG, BMP and JPEG files into straight RGBA, and that it refuses
 * damaged or unreadable ones with an error text. Most inputs are built as bytes by the fixtures,
 * written to a temporary folder and decoded from there; the JPEG files come from gdk-pixbuf's
 * encoder. In the table of bad files and that of unopened paths, each decode starts from a copy of
 * a known image, whose pixels must survive the failure. The last test counts open descriptors
 * before and after decoding.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ImageFixtures.h"
#include "Platform/graphics/ImageDecoder.h"
#include "support/FileModesHold.h"

using platform::graphics::Image;
using platform::graphics::ImageDecoder;

namespace {

std::string rgbRows() {  // 2 x 2: red, green / blue, white
    // The lengths are passed explicitly because the pixel data contains zero bytes, at which a
    // plain C string would end.
    return std::string("\xff\x00\x00\x00\xff\x00", 6) + std::string("\x00\x00\xff\xff\xff\xff", 6);
}

std::vector<std::uint8_t> px(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(ImageDecoder, DecodesPngBmpAndJpegIntoStraightRgba) {
    auto dir = tqtest::makeTempDir("img");
    struct Case {
        std::string name;
        std::string bytes;
        int width, height;
        bool alpha;
        std::vector<std::uint8_t> firstPixel;
    };
    std::string rgba = std::string("\x10\x20\x30\x80", 4) + std::string("\x00\x00\x00\x00", 4);
    // The pixel compared is the top left one, as R, G, B, A. In rgb24.bmp it comes from the second
    // stored row, 0a 0b 0c, reversed to 0c 0b 0a; without alpha in the file the fourth byte is
    // 255.
    std::vector<Case> cases = {
        {"rgb.png", fixtures::makePng(2, 2, 2, rgbRows()), 2, 2, false, px({255, 0, 0, 255})},
        {"rgba.png", fixtures::makePng(2, 1, 6, rgba), 2, 1, true, px({0x10, 0x20, 0x30, 0x80})},
        // palette image whose tRNS makes entry 0 fully transparent
        {"trns.png",
         fixtures::makePng(2, 1, 3, std::string("\x00\x01", 2), std::string("\x11\x22\x33\x44\x55\x66", 6),
                           std::string("\x00", 1)),
         2, 1, true, px({0x11, 0x22, 0x33, 0})},
        // bottom-up rows: the first stored row is the bottom one; pixels B, G, R
        {"rgb24.bmp", fixtures::makeBmp(1, 2, 24, std::string("\x01\x02\x03\x0a\x0b\x0c", 6)), 1, 2, false,
         px({0x0c, 0x0b, 0x0a, 255})},
        {"argb32.bmp", fixtures::makeBmp(1, 1, 32, std::string("\x01\x02\x03\x40", 4)), 1, 1, true,
         px({0x03, 0x02, 0x01, 0x40})},
        // a film strip taller than 16384 pixels, as the editor's meter strips are
        {"strip.png", fixtures::makePng(2, 18834, 2, std::string(2 * 3 * 18834, '\x40')), 2, 18834, false,
         px({0x40, 0x40, 0x40, 255})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = fixtures::write(dir, c.name, c.bytes);
        Image image;
        std::string error;
        ASSERT_TRUE(ImageDecoder::decodeFile(path.string(), image, &error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.hasAlpha, c.alpha);
        // Has to hold before the next line copies the first four bytes of the pixels.
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.begin() + 4), c.firstPixel);
    }

    // JPEG written by the system encoder: lossy, so only the layout and a rough colour are checked.
    GdkPixbuf* source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 3);
    gdk_pixbuf_fill(source, 0x808080ff);
    auto jpeg = dir / "grey.jpg";
    // The first null stands for the error result, which is not wanted; the last one ends the list
    // of option names and values.
    ASSERT_TRUE(gdk_pixbuf_save(source, jpeg.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
    g_object_unref(source);
    Image image;
    ASSERT_TRUE(ImageDecoder::decodeFile(jpeg.string(), image));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_FALSE(image.hasAlpha);
    // JPEG does not keep exact values, so grey may come back up to 3 away from 0x80. Alpha is not
    // stored in the file and must be exactly 255.
    EXPECT_NEAR(image.pixels[0], 0x80, 3);
    EXPECT_EQ(image.pixels[3], 255);
}

TEST(ImageDecoder, RefusesBadFilesAndKeepsTheImage) {
    auto dir = tqtest::makeTempDir("bad");
    // 4 x 4 pixels of 3 bytes make the 48 bytes of raw rows.
    std::string png = fixtures::makePng(4, 4, 2, std::string(48, '\x7f'));
    struct Case {
        std::string name;
        std::string bytes;
    };
    // The cuts hit different places. 40 bytes of the PNG hold the signature and IHDR (8 + 25 = 33)
    // and 7 bytes of the IDAT chunk's start; 60 bytes of the BMP hold its 54 header bytes and two
    // pixels. In huge.bmp the width, which starts at byte 18, becomes 0x00FFFFFF = 16777215 while
    // one pixel is stored.
    std::vector<Case> cases = {
        {"empty.png", ""},
        {"text.png", "not an image at all"},
        {"truncated.png", png.substr(0, 40)},
        {"truncated.bmp", fixtures::makeBmp(8, 8, 24, std::string(192, '\1')).substr(0, 60)},
        // rows of 9 pixel bytes padded to 12: 4 bytes short of 54 + 4 x 12
        {"short.bmp", fixtures::makeBmp(3, 4, 24, std::string(36, '\1')).substr(0, 54 + 48 - 4)},
        {"huge.bmp", fixtures::makeBmp(1, 1, 24, std::string(3, '\1')).replace(18, 4, "\xff\xff\xff\x00", 4)},
        // beyond what an image surface can hold
        {"tall.png", fixtures::makePng(1, 32768, 2, std::string(3 * 32768, '\1'))},
    };
    // A one-pixel image with recognizable values, copied before each decode, so that a decoder
    // writing to its output before it fails is caught.
    Image kept;
    kept.width = 1;
    kept.height = 1;
    kept.pixels = {1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = fixtures::write(dir, c.name, c.bytes);
        Image image = kept;
        std::string error;
        EXPECT_FALSE(ImageDecoder::decodeFile(path.string(), image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.pixels, kept.pixels);
        EXPECT_EQ(image.width, 1);
    }
    // A file that cannot be opened says so, with the system's reason or with what stands there.
    const auto unreadable = fixtures::write(dir, "unreadable.png", png);
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    std::filesystem::create_directory(dir / "folder.png");
    // Neither link can be opened, but for different reasons: the target gone.png is never created,
    // while loop.png points to itself.
    std::filesystem::create_symlink("gone.png", dir / "nothing.png");
    std::filesystem::create_symlink("loop.png", dir / "loop.png");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        const char* reason;
    } unopened[] = {
        {dir / "missing.png", "No such file or directory"},
        {unreadable, "Permission denied"},
        {dir / "folder.png", "is a folder"},
        {dir / "nothing.png", "links to nothing"},
        {dir / "loop.png", "Too many levels of symbolic links"},
        // no writer ever comes: a blocking read would wait for ever
        {dir / "pipe.png", "not a regular file"},
    };
    for (const auto& c : unopened) {
        Image image = kept;
        std::string error;
        {
            tqtest::FileModesHold modes;
            EXPECT_FALSE(ImageDecoder::decodeFile(c.path.string(), image, &error));
        }
        // The whole message is compared, so its wording, the quoted path and the reason are all
        // fixed by this test.
        EXPECT_EQ(error, "cannot read '" + c.path.string() + "': " + c.reason);
        EXPECT_EQ(image.pixels, kept.pixels);
    }
    Image image;

    // A JPEG cut inside its scan data decodes to grey without complaint unless checked.
    GdkPixbuf* source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 64);
    gdk_pixbuf_fill(source, 0x204060ff);
    auto full = dir / "full.jpg";
    ASSERT_TRUE(gdk_pixbuf_save(source, full.c_str(), "jpeg", nullptr, nullptr));
    g_object_unref(source);
    std::string bytes = tqtest::readFile(full);
    ASSERT_TRUE(ImageDecoder::decodeFile(full.string(), image));
    // A JPEG ends with the two-byte marker FF D9, so cutting 2 bytes removes just that marker; the
    // other cuts also take away data before it.
    for (std::size_t cut : {std::size_t(2), std::size_t(40), bytes.size() / 2}) {
        auto path = fixtures::write(dir, "cut.jpg", bytes.substr(0, bytes.size() - cut));
        std::string error;
        EXPECT_FALSE(ImageDecoder::decodeFile(path.string(), image, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
}

// Every file the decoder opens is closed again, whether its image decodes or not.
TEST(ImageDecoder, ClosesEveryFileItOpens) {
    auto dir = tqtest::makeTempDir("fds");
    std::filesystem::create_directory(dir / "folder.png");
    // Two images that decode, one file that is no image and a folder, so descriptors are counted
    // over success and failure alike.
    const std::filesystem::path files[] = {
        fixtures::write(dir, "rgb.png", fixtures::makePng(2, 2, 2, rgbRows())),
        fixtures::write(dir, "rgb24.bmp", fixtures::makeBmp(1, 2, 24, std::string(6, '\x40'))),
        fixtures::write(dir, "text.png", "not an image at all"),
        dir / "folder.png",
    };
    // Listing /proc/self/fd opens a descriptor of its own, which is counted too. Both calls
    // include it, so the comparison still holds.
    auto open = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    const auto before = open();
    // The result of the decode does not matter here. Over three rounds, a descriptor left open for
    // each file would add up.
    for (int round = 0; round < 3; ++round)
        for (const auto& file : files) {
            Image image;
            ImageDecoder::decodeFile(file.string(), image);
        }
    EXPECT_EQ(open(), before);
}
