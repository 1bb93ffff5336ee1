// The bundle's images decoded through the platform's image decoding: sizes and alpha against
// the list, and what the strips must show frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BundleFiles.h"
#include "Platform/graphics/ImageDecoder.h"

using platform::graphics::Image;
using platform::graphics::ImageDecoder;

namespace {

constexpr double kPi = 3.14159265358979323846;

Image decode(const char* name) {
    Image image;
    std::string error;
    EXPECT_TRUE(ImageDecoder::decodeFile((bundlefiles::resources() / name).string(), image, &error)) << error;
    return image;
}

const std::uint8_t* pixel(const Image& image, int x, int y) {
    return image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
}

// Brightness of a pixel as it shows over black.
double lit(const Image& image, double x, double y) {
    const std::uint8_t* p = pixel(image, int(std::lround(x)), int(std::lround(y)));
    return (p[0] + p[1] + p[2]) * p[3] / 255.0;
}

// The knob angle (degrees clockwise from twelve o'clock) of the brightest spot between two radii
// around the frame's centre: where the pointer stands.
double pointerAngle(const Image& strip, int frame, int size, double r0, double r1) {
    const double cx = size / 2.0 - 0.5, cy = frame * size + size / 2.0 - 0.5;
    double best = -1, bestAngle = 0;
    for (int a = -180; a < 180; ++a) {
        double sum = 0;
        for (double r = r0; r <= r1; r += 1)
            sum += lit(strip, cx + r * std::sin(a * kPi / 180), cy - r * std::cos(a * kPi / 180));
        if (sum > best) {
            best = sum;
            bestAngle = a;
        }
    }
    return bestAngle;
}

bool sameCell(const Image& image, const TQBitmapFile& f, int a, int b) {
    for (int y = 0; y < f.cellHeight; ++y)
        for (int x = 0; x < f.cellWidth; ++x) {
            const std::uint8_t* p = pixel(image, (a % f.columns) * f.cellWidth + x, (a / f.columns) * f.cellHeight + y);
            const std::uint8_t* q = pixel(image, (b % f.columns) * f.cellWidth + x, (b / f.columns) * f.cellHeight + y);
            if (std::memcmp(p, q, 4) != 0)
                return false;
        }
    return true;
}

}  // namespace

TEST(BitmapPixels, EveryFileDecodesToTheSizeAndAlphaOfTheList) {
    for (const TQBitmapFile& f : kTQBitmapFiles) {
        SCOPED_TRACE(f.name);
        const Image image = decode(f.name);
        EXPECT_EQ(image.width, f.width);
        EXPECT_EQ(image.height, f.height);
        EXPECT_EQ(image.hasAlpha, f.alpha);
        if (bundlefiles::isBmp(f.name)) {
            EXPECT_FALSE(image.hasAlpha);
        }
        // Frames and cells tile the picture exactly.
        EXPECT_EQ(f.cellWidth * f.columns, f.width);
        EXPECT_EQ(f.cellHeight * f.rows, f.height);
        // A strip, grid or sheet shows something different in its first and last cell.
        if (f.columns * f.rows > 1 && image.isValid()) {
            EXPECT_FALSE(sameCell(image, f, 0, f.columns * f.rows - 1));
        }
    }
}

TEST(BitmapPixels, TheMeasuresTheLayoutReliesOn) {
    struct Case {
        const char* name;
        int width, height, frames, step;
    };
    for (Case c : {Case{"background.bmp", 2002, 1362, 1, 1362}, Case{"BG Orbiter.bmp", 2002, 1058, 1, 1058},
                   Case{"KNB@2x.png", 114, 14706, 129, 114}, Case{"KNB Small@2x.png", 82, 10578, 129, 82},
                   Case{"KNB Mini@2x.png", 50, 6450, 129, 50}, Case{"MTR Dry-Wet@2x.png", 146, 18834, 129, 146},
                   Case{"MNU Window.png", 66, 272, 8, 34}, Case{"BTN Settings Interpolation.png", 226, 102, 3, 34}}) {
        SCOPED_TRACE(c.name);
        const Image image = decode(c.name);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        const TQBitmapFile& f = bundlefiles::file(c.name);
        EXPECT_EQ(f.rows, c.frames);
        EXPECT_EQ(f.cellHeight, c.step);
    }
    const Image none = decode("no.png");
    ASSERT_TRUE(none.isValid());
    for (std::size_t i = 3; i < none.pixels.size(); i += 4)
        ASSERT_EQ(none.pixels[i], 0) << "pixel " << i / 4;
}

TEST(BitmapPixels, KnobPointersTurnFromMinus135To135DegreesOver129Frames) {
    struct Strip {
        const char* name;
        int size;
        double r0, r1;  // where the pointer lies, clear of the icon inside the grain knobs
    };
    for (Strip s : {Strip{"KNB@2x.png", 114, 27, 33}, Strip{"KNB Grains@2x.png", 114, 27, 33},
                    Strip{"KNB FX@2x.png", 114, 27, 33}, Strip{"KNB Small FX.png", 82, 17, 22},
                    Strip{"KNB Small@2x.png", 82, 17, 22}, Strip{"KNB Mini@2x.png", 50, 8, 12}}) {
        const Image strip = decode(s.name);
        ASSERT_TRUE(strip.isValid());
        for (int frame : {0, 32, 64, 96, 128}) {
            SCOPED_TRACE(std::string(s.name) + " frame " + std::to_string(frame));
            EXPECT_NEAR(pointerAngle(strip, frame, s.size, s.r0, s.r1), -135.0 + 270.0 * frame / 128, 4.0);
        }
    }
}

TEST(BitmapPixels, MetersFillInProportionToTheFrame) {
    // Bars: 113 frames lighting frame / 112 of the 118-pixel width.
    const Image bar = decode("MTR Orb Grains.png");
    ASSERT_TRUE(bar.isValid());
    for (int frame : {0, 28, 56, 84, 112}) {
        int lastLit = -1;
        for (int x = 0; x < 118; ++x) {
            const std::uint8_t* p = pixel(bar, x, frame * 6 + 3);
            if (std::max({p[0], p[1], p[2]}) > 90 && p[3] > 200)
                lastLit = x;
        }
        EXPECT_NEAR(lastLit + 1, 118.0 * frame / 112, 3.0) << "frame " << frame;
    }
    // Rings: lit up to the frame's knob angle.
    const Image ring = decode("MTR Dry-Wet@2x.png");
    ASSERT_TRUE(ring.isValid());
    for (int frame : {16, 64, 112}) {
        double lastLitAngle = -999;
        for (int a = -135; a <= 135; ++a) {
            const double x = 72.5 + 63 * std::sin(a * kPi / 180), y = frame * 146 + 72.5 - 63 * std::cos(a * kPi / 180);
            const std::uint8_t* p = pixel(ring, int(std::lround(x)), int(std::lround(y)));
            if (p[0] > 120 && p[3] > 200)
                lastLitAngle = a;
        }
        EXPECT_NEAR(lastLitAngle, -135.0 + 270.0 * frame / 128, 6.0) << "frame " << frame;
    }
}

TEST(BitmapPixels, SwitchCaptionsReadAtOneHundredPercent) {
    // At 100 % the window shows at half its design size: a caption reads when its capitals are
    // at least 14 pixels tall here (7 on screen), and it must stay clear of the face's rim. The
    // caption's ink (brighter than the off face) inside the rim, in the off frame: every caption
    // begins with a capital, so its ink is at least a capital high ("MIDI" and "LFO" exactly).
    for (const char* name :
         {"BTN Main MIDI.png", "BTN Settings MIDI 0-11 To LFO.png", "BTN Main Quantize.png", "BTN Main Slice.png",
          "BTN Main Enhance.png", "BTN Main FX Env.png", "Trigger Detector BTN Auto.png", "BTN Settings Ignore.png"}) {
        SCOPED_TRACE(name);
        const Image image = decode(name);
        const int w = image.width, h = image.height / 2;
        int top = h, bottom = -1, left = w, right = -1;
        for (int y = 8; y < h - 7; ++y)  // below and above the rim's rounded corners
            for (int x = 4; x < w - 4; ++x)
                if (lit(image, x, y) > 330) {  // brighter than the rim (channels summed)
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        ASSERT_GE(bottom, top);
        EXPECT_GE(bottom - top + 1, 14);
        EXPECT_GE(left, 5);
        EXPECT_LE(right, w - 6);
    }
}
