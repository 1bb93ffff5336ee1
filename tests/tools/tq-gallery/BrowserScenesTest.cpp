// The preset browser's lists in the gallery: a drag from the result list into the program list and a
// swap of two slots through the window's own mouse routing, and the golden picture of the three lists
// with a tag selected, a preset selected, filled slots and a drop target. TQ_GOLDEN_UPDATE=1 rewrites
// the picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/tq-gallery/Gallery.h"

namespace fs = std::filesystem;

namespace {

// Runs the gallery in process; the --verbose report, or the failure, in out.
int runGallery(const std::vector<std::string>& args, const std::string& script, std::string& out) {
    const fs::path dir = tqtest::makeTempDir("browser-scene");
    std::vector<std::string> all = args;
    if (!script.empty()) {
        tqtest::writeFile(dir / "script.txt", script);
        all.insert(all.end(), {"--script", (dir / "script.txt").string()});
    }
    gallery::Request request;
    std::string why;
    if (!gallery::parseCommandLine(all, request, why)) {
        out = why;
        return gallery::kRunUsageError;
    }
    std::ostringstream report;
    const int result = gallery::run(request, report, why);
    out = result == gallery::kRunOk ? report.str() : why;
    return result;
}

// The lines of a report that begin with prefix.
std::vector<std::string> lines(const std::string& report, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

struct Pixels {
    explicit Pixels(const fs::path& png) : surface(cairo_image_surface_create_from_png(png.c_str())) {}
    ~Pixels() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    uint32_t at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    cairo_surface_t* surface;
};

}  // namespace

TEST(BrowserListsScene, APresetDraggedIntoTheProgramListAndTwoSlotsSwapped) {
    // Rows are 14 pixels from y = 10. "Bell Keys" (row 3 of the name order) goes into program row 6;
    // then slot 0 is dragged onto slot 3.
    std::string report;
    ASSERT_EQ(runGallery({"browser-lists", "--png", (tqtest::makeTempDir("png") / "x.png").string(), "--fill", "0,1",
                          "--verbose"},
                         "down 40 59\nmove 60 70\nmove 350 101\nwait 30\nup 350 101\n"
                         "down 350 17\nmove 352 40\nwait 30\nup 350 59\n",
                         report),
              gallery::kRunOk)
        << report;
    EXPECT_EQ(lines(report, "state slots"), std::vector<std::string>{"state slots 1=Bass; 3=Airy Pad; 6=Bell Keys;"});
    EXPECT_EQ(lines(report, "undo").size(), 2u) << report;
    EXPECT_EQ(lines(report, "state selected"), std::vector<std::string>{"state selected -1"})
        << "a drag selects nothing";
}

TEST(BrowserListsScene, TheGoldenPicture) {
    const fs::path golden = tqtest::sourceDir() / "tests/tools/tq-gallery/golden/browser-lists.png";
    const fs::path png = tqtest::makeTempDir("png") / "browser-lists.png";
    std::string report;
    // One tag selected, "Glass" clicked, three slots filled, slot 2 highlighted and slot 5 framed.
    ASSERT_EQ(runGallery({"browser-lists", "--png", png.string(), "--tag", "PAD", "--fill", "0,1,2", "--drop-target",
                          "4", "--selected-slot", "1"},
                         "down 60 45\nup 60 45\n", report),
              gallery::kRunOk)
        << report;
    const char* update = std::getenv("TQ_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        fs::copy_file(png, golden, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }
    Pixels now(png), expected(golden);
    ASSERT_TRUE(now.ok());
    ASSERT_TRUE(expected.ok()) << golden << " is missing: TQ_GOLDEN_UPDATE=1 writes it";
    ASSERT_EQ(now.width(), expected.width());
    ASSERT_EQ(now.height(), expected.height());
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if (now.at(x, y) != expected.at(x, y) && differing++ == 0)
                firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY << "; the picture now: " << png;
}
