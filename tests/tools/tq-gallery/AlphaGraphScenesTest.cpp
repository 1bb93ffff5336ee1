// The alpha-buffer graph scenes of the gallery: each drawn window is compared with its golden PNG
// (TQ_GOLDEN_UPDATE=1 rewrites them) and a few of its pixels are checked by what they show.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"

namespace fs = std::filesystem;

namespace {

// Draws gallery scenes in this process and inspects the PNG files they leave. draw() turns a Shot
// into a gallery command line, runs it and returns the path of the picture, which is then opened
// as a Png. compare() matches two pictures word by word, while the second test reads single
// colours as Rgb. Drawing goes to a temporary folder, and the golden folder is written only in
// rewrite mode.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Lets both the test framework and compare() print a colour as three numbers.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

// Owns its cairo surface and releases it once, which is why copying is ruled out.
class Png {
public:
    // On a missing or broken file cairo returns a surface in an error state, not null, so the
    // destructor can still release it; ok() tells the two apart.
    explicit Png(const fs::path& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // Coordinates are not checked against the size. The stride counts bytes, so the row is found
    // on the byte pointer before the cast to 32-bit pixels.
    uint32_t word(int x, int y) const {
        // cairo requires a flush before its pixel memory is read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
    }
    Rgb at(int x, int y) const {
        // Red lies in bits 16 to 23, green in 8 to 15, blue in the lowest byte: 0xff12161e gives
        // 18,22,30. The top byte is left out here, though compare() does include it.
        const uint32_t p = word(x, y);
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }

private:
    cairo_surface_t* surface;
};

struct Shot {
    std::string golden;  // file name in the golden folder
    std::vector<std::string> args;
};

// Runs the gallery in process and returns the PNG it wrote.
fs::path draw(const Shot& shot, const fs::path& dir) {
    const fs::path png = dir / shot.golden;
    std::vector<std::string> args = shot.args;
    args.insert(args.end(), {"--png", png.string()});
    gallery::Request request;
    std::string why;
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the path is returned all the same.
    EXPECT_TRUE(gallery::parseCommandLine(args, request, why)) << why;
    std::ostringstream out;
    EXPECT_EQ(gallery::run(request, out, why), gallery::kRunOk) << why;
    return png;
}

// The first pixel that differs, or an empty text.
std::string compare(const Png& got, const Png& want) {
    // Comes first so that the loops stay inside both pictures.
    if (got.width() != want.width() || got.height() != want.height())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.word(x, y) != want.word(x, y)) {
                std::ostringstream text;
                text << "pixel " << x << "," << y << ": " << got.at(x, y) << " instead of " << want.at(x, y);
                return text.str();
            }
    return {};
}

}  // namespace

TEST(AlphaGraphScenes, MatchTheirGoldenPictures) {
    const fs::path golden = tqtest::sourceDir() / "tests/tools/tq-gallery/golden";
    const char* update = std::getenv("TQ_GOLDEN_UPDATE");
    // Only the exact text 1 switches to rewriting; unset or any other value compares.
    const bool rewrite = update && std::string(update) == "1";
    const fs::path dir = tqtest::makeTempDir("alphagraph");
    for (const Shot& shot : {
             Shot{"alphagraph-fill0.png", {"alphagraph", "--fill", "0"}},
             Shot{"alphagraph-fill1-columns.png", {"alphagraph", "--fill", "1", "--table", "1"}},
             Shot{"alphagraph-fill2-rows.png", {"alphagraph", "--fill", "2", "--table", "2", "--weight", "1.2"}},
             Shot{"energy.png", {"energy", "--fill"}},
             Shot{"energy-tails.png", {"energy", "--tails"}},
             Shot{"tablegraph.png", {"tablegraph", "--frame", "5"}},
         }) {
        SCOPED_TRACE(shot.golden);
        const fs::path png = draw(shot, dir);
        // This mode compares nothing: each picture just drawn replaces its golden one.
        if (rewrite) {
            fs::create_directories(golden);
            fs::copy_file(png, golden / shot.golden, fs::copy_options::overwrite_existing);
            continue;
        }
        Png got(png), want(golden / shot.golden);
        ASSERT_TRUE(got.ok());
        ASSERT_TRUE(want.ok()) << "no golden picture; TQ_GOLDEN_UPDATE=1 writes it";
        // A differing picture does not stop the loop, so one run reports every scene that changed,
        // whereas an unreadable picture ends the test.
        EXPECT_EQ(compare(got, want), "");
    }
}

TEST(AlphaGraphScenes, ShowTheCurveTheFillAndTheFrame) {
    const fs::path dir = tqtest::makeTempDir("alphagraph");
    const Rgb backdrop{18, 22, 30};
    {
        // One value of 0.5 over 100 x 40: a flat line on row 0.5 x 39 = 19.5 from the bottom (rows
        // 19 and 20 at alpha 127 and 255), the fill below it.
        Png p(draw({"flat.png", {"alphagraph", "--fill", "1", "--values", "0.5", "--size", "100x40"}}, dir));
        ASSERT_TRUE(p.ok());
        // Row 2 from the top is 37 from the bottom, well above the line.
        EXPECT_EQ(p.at(50, 2), backdrop);
        EXPECT_NE(p.at(50, 38), backdrop) << "the fill";
        // Pictures count rows from the top, so row 20 from the bottom, the one at alpha 255, is
        // row 19 here.
        const Rgb line = p.at(50, 40 - 1 - 20);
        EXPECT_GT(line.g, 150) << line;
        Png none(draw({"none.png", {"alphagraph", "--fill", "0", "--values", "0.5", "--size", "100x40"}}, dir));
        // The same pixel as in the fill check above, which ties the colour seen there to the fill.
        EXPECT_EQ(none.at(50, 38), backdrop) << "no fill";
    }
    {
        Png p(
            draw({"frame.png", {"tablegraph", "--frame", "4", "--frame-colour", "255,0,0,255", "--values", "0"}}, dir));
        ASSERT_TRUE(p.ok());
        // The frame colour is pure red, so its strength can be read from the red channel alone.
        EXPECT_GT(p.at(0, 50).r, p.at(3, 50).r) << "the frame fades inward";
        EXPECT_EQ(p.at(150, 20), (Rgb{22, 26, 34})) << "the drawer's background inside the frame";
    }
}
