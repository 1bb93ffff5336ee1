// tq-layers runs as a child process; its PNG is read back with cairo and looked at where each
// case of the test window stands.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

// Owns the surface: the destructor destroys it exactly once, so a copy of a Picture would destroy
// it a second time. When the PNG can't be read, cairo returns a surface in an error state, not
// null, which is why ok() has to be checked before any pixel is read.
struct Picture {
    cairo_surface_t* surface;
    explicit Picture(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    // Steps down y rows by the stride, which is in bytes and may be larger than the width times
    // four, then indexes x as 32-bit pixels. The shifts rely on cairo's native-endian layout with
    // red in bits 16 to 23. The alpha byte is dropped and nothing checks the bounds, so callers
    // must stay inside the picture.
    Rgb at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const std::uint32_t p =
            reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
};

// Joins the channels as "r g b", so one string comparison covers all three and a failure prints
// both colours in full.
std::string text(Rgb c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); }

}  // namespace

TEST(TqLayersTool, EveryCaseOfTheTestWindowShowsWhereItStands) {
    const fs::path dir = tqtest::makeTempDir("layers");
    const fs::path png = dir / "layers.png";
    auto run =
        tqtest::runCommand(tqtest::shellQuote(TQ_LAYERS_TOOL) + " " + tqtest::shellQuote(png.string()) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    Picture picture(png);
    ASSERT_TRUE(picture.ok());
    // These sizes also vouch for the reads below: the furthest points touched are x 629 in the
    // cable scan and y 380 in the first case.
    EXPECT_EQ(cairo_image_surface_get_width(picture.surface), 640);
    EXPECT_EQ(cairo_image_surface_get_height(picture.surface), 400);
    // Expected both where the container itself is sampled and where a case must leave no trace,
    // such as the hidden container or the cut-out corner.
    const std::string fill = "40 48 60";
    struct Case {
        const char* what;
        int x, y;
        std::string colour;
    };
    // The gradient case checks position as well as colour: 92 = 60 + 32 and 52 = 40 + 12, so the
    // pixel at (92, 77) must be bitmap pixel (32, 12), which puts an unscaled bitmap's corner at
    // (60, 65).
    for (const Case& c : {
             Case{"the filled outer container", 20, 380, fill},
             Case{"strip frame 0: white, then one red bar", 285, 50, "250 250 250"},
             Case{"strip frame 0's bar", 305, 50, "230 60 60"},
             Case{"strip frame 1's first bar", 345, 50, "60 200 90"},
             Case{"strip frame 2's first bar", 388, 50, "70 120 240"},
             Case{"strip frame 3's first bar", 436, 50, "240 200 40"},
             Case{"the nested image shows frame 2", 154, 105, "70 120 240"},
             Case{"the background bitmap's gradient (60 + x, 40 + y, 140)", 92, 77, "92 52 140"},
             Case{"the blue image", 285, 105, "40 80 230"},
             Case{"the keyed BMP's disc", 440, 140, "255 220 0"},
             Case{"the keyed BMP's cut-out corner", 412, 112, fill},
             Case{"the hidden container", 520, 140, fill},
             Case{"the image at source offset -1", 560, 130, fill},
             Case{"a tile's left edge", 46, 250, "250 250 250"},
             Case{"below the tiles", 46, 266, fill},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(picture.at(c.x, c.y)), c.colour);
    }
    // Red at alpha 127 over the fill, and over the blue image.
    const Rgb overFill = picture.at(360, 180), overBlue = picture.at(320, 140);
    // Source-over blending by hand: (240 * 127 + 40 * 128) / 255 is about 139.6 for red, and the
    // blue channel comes to about 45.1 over the fill and 130.4 over the blue image. The margin of
    // 2 leaves room for rounding in the blend.
    EXPECT_NEAR(overFill.r, (240 * 127 + 40 * 128) / 255.0, 2);
    EXPECT_NEAR(overFill.b, (30 * 127 + 60 * 128) / 255.0, 2);
    EXPECT_NEAR(overBlue.b, (30 * 127 + 230 * 128) / 255.0, 2);
    // The nine-part panel's shadow darkens the fill beside it; the cables show in their view.
    const Rgb shadow = picture.at(252, 100);
    EXPECT_LT(shadow.r + shadow.g + shadow.b, 40 + 48 + 60);
    // Counts the pixels that differ from the fill in a 260 by 100 area. More than 1000 of the
    // 26000 must differ, which proves something is drawn there without fixing the exact course of
    // the curves.
    int cable = 0;
    for (int y = 210; y < 310; ++y)
        for (int x = 370; x < 630; ++x)
            cable += text(picture.at(x, y)) != fill;
    EXPECT_GT(cable, 1000);

    // Exit codes keep two failures apart: 2 for a call without an output path, 1 for a path that
    // can't be written because its parent folder does not exist.
    auto usage = tqtest::runCommand(tqtest::shellQuote(TQ_LAYERS_TOOL) + " 2>&1");
    EXPECT_EQ(usage.exitCode, 2);
    auto unwritable = tqtest::runCommand(tqtest::shellQuote(TQ_LAYERS_TOOL) + " " +
                                         tqtest::shellQuote((dir / "missing" / "x.png").string()) + " 2>&1");
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.out.find("cannot write"), std::string::npos);
}

// The keyed bitmap is drawn from a scratch file in the spool folder (TMPDIR), which is empty again
// afterwards, and nothing is left beside the output. Without that folder nothing is drawn: exit 1,
// naming the output, the folder and why.
TEST(TqLayersTool, ItsScratchFileIsMadeInTheSpoolFolder) {
    // Two separate folders, so that leftovers of the scratch file and leftovers beside the output
    // can be told apart.
    const fs::path dir = tqtest::makeTempDir("layers"), spool = tqtest::makeTempDir("spool");
    const fs::path png = dir / "layers.png", missing = spool / "missing";
    const auto q = [](const fs::path& p) { return tqtest::shellQuote(p.string()); };
    // The assignment in front of the command sets TMPDIR for this child only; the test process and
    // later runs keep their own value.
    auto run =
        tqtest::runCommand("TMPDIR=" + q(spool) + " " + tqtest::shellQuote(TQ_LAYERS_TOOL) + " " + q(png) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(fs::is_empty(spool));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // The first run's PNG has to go before the failing run, or the last check that the folder is
    // empty could not show that this run wrote nothing.
    fs::remove(png);
    run =
        tqtest::runCommand("TMPDIR=" + q(missing) + " " + tqtest::shellQuote(TQ_LAYERS_TOOL) + " " + q(png) + " 2>&1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "tq-layers: cannot write '" + png.string() + "': no spool file can be made in '" +
                           missing.string() + "': No such file or directory\n");
    EXPECT_TRUE(fs::is_empty(dir));
}
