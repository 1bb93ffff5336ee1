// The preset browser's lists in the gallery: a drag from the result list into the program list and a
// swap of two slots through the window's own mouse routing, and the golden picture of the three lists
// with a tag selected, a preset selected, filled slots and a drop target. TQ_GOLDEN_UPDATE=1 rewrites
// the picture. The whole panel, scroll bars included: a row chosen, a cloud word clicked and a row
// dragged into a program slot through the window; the description screen's labels and stars.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/support/BrowserPresetFixture.h"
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

TEST(BrowserPanelScene, ARowAWordAndADragReachTheListsBesideTheScrollBars) {
    // Rows are 14 pixels from y = 20: "Bell Keys" is row 3 of the name order; "airy" is the cloud's
    // centre word. Then the first row of the filtered result goes into the program list's third row.
    std::string report;
    ASSERT_EQ(runGallery({"browser", "--png", (tqtest::makeTempDir("png") / "x.png").string(), "--verbose"},
                         "down 40 69\nup 40 69\nwait 30\ndown 671 398\nup 671 398\nwait 30\n"
                         "down 40 27\nmove 60 40\nmove 500 55\nwait 30\nup 500 55\nwait 30\n",
                         report),
              gallery::kRunOk)
        << report;
    // The presets tagged airy, from the demo table, in byte order.
    std::vector<std::string> airy;
    for (const auto& p : toolpresets::browserFixture())
        if (std::find(std::begin(p.tags), std::end(p.tags), std::string("airy")) != std::end(p.tags))
            airy.push_back(p.name);
    std::sort(airy.begin(), airy.end());
    ASSERT_FALSE(airy.empty());
    EXPECT_EQ(lines(report, "state chosen"), std::vector<std::string>{"state chosen Bell Keys"});
    EXPECT_EQ(lines(report, "state tags"), std::vector<std::string>{"state tags airy"});
    EXPECT_EQ(lines(report, "state result"), std::vector<std::string>{"state result " + std::to_string(airy.size())});
    EXPECT_EQ(lines(report, "state slots"), std::vector<std::string>{"state slots 2=" + airy.front() + ";"});
}

TEST(BrowserPanelScene, TheDescriptionScreenShowsItsTagLabelsWholeAndItsStars) {
    const fs::path png = tqtest::makeTempDir("png") / "describe.png";
    std::string report;
    ASSERT_EQ(runGallery({"browser", "--png", png.string(), "--describe", "Glass"}, "", report), gallery::kRunOk)
        << report;
    Pixels p(png);
    ASSERT_TRUE(p.ok());
    // Light text on the dark panel: the lowest and the rightmost row and column with ink in a box.
    auto ink = [&](int x0, int y0, int x1, int y1, int& right, int& bottom) {
        right = bottom = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = p.at(x, y);
                if (((c >> 16) & 255) > 150 && ((c >> 8) & 255) > 150 && (c & 255) > 150)
                    right = std::max(right, x), bottom = std::max(bottom, y);
            }
    };
    // The screen sits at (450, 20); its rows are 15 high. Each "Tag" label (55 wide from y 86, 26
    // apart) ends above its row's last line, so the g is not cut there.
    int right = 0, bottom = 0;
    for (int row = 0; row < 4; ++row) {
        const int top = 86 + 26 * row;
        ink(450, top, 505, top + 15, right, bottom);
        EXPECT_GE(right, 450) << "row " << row;
        EXPECT_LT(bottom, top + 14) << "row " << row;
    }
    // Glass's two stars in the rating menu (100 x 15 at 505, 190).
    ink(505, 190, 605, 205, right, bottom);
    EXPECT_GE(right, 505) << "the stars are light on the dark panel";
}

namespace {

// The description screen of "Glass" (two stars), the screen at (450, 20), after the script.
std::string describeGlass(const std::string& script, const fs::path& png) {
    std::string report;
    EXPECT_EQ(runGallery({"browser", "--png", png.string(), "--describe", "Glass", "--verbose"}, script, report),
              gallery::kRunOk)
        << report;
    return report;
}

constexpr uint32_t kListGround = 0x282e3a, kListOutline = 0x96a0af, kPanel = 0x1a1e26;

}  // namespace

TEST(BrowserPanelScene, TheRatingAndPickListsOpenOnAGroundOfTheirOwn) {
    // The rating menu (100 x 15 at 505, 190) opens its list at its corner: rows 18 high from y 192,
    // the list 113 wide. The pointer then leaves it, so no row is highlighted. Behind each entry,
    // right of its stars and over the UPDATE button below the menu, the list's ground; every row
    // shows its stars in light ink; an outline frames the list.
    const fs::path png = tqtest::makeTempDir("png") / "rating.png";
    describeGlass("down 520 195\nup 520 195\nmove 800 500\nwait 60\n", png);
    Pixels p(png);
    ASSERT_TRUE(p.ok());
    for (int row = 0; row < 5; ++row) {
        const int top = 192 + 18 * row;
        int ink = 0;
        for (int y = top; y < top + 18; ++y) {
            for (int x = 560; x < 610; ++x)
                EXPECT_EQ(p.at(x, y) & 0xffffff, kListGround) << "row " << row << " at " << x << "," << y;
            for (int x = 510; x < 560; ++x)
                ink += (p.at(x, y) & 0xff) > 150;
        }
        EXPECT_GT(ink, 4 * (row + 1)) << "row " << row << ": its stars";
    }
    for (int y = 192; y < 282; y += 10) {
        EXPECT_EQ(p.at(505, y) & 0xffffff, kListOutline) << y;
        EXPECT_EQ(p.at(617, y) & 0xffffff, kListOutline) << y;
    }
    EXPECT_EQ(p.at(620, 230) & 0xffffff, kPanel) << "the panel right of the list";

    // The first tag's pick menu ("<<" at 605, 86) lists the storage's tags on the same ground.
    const fs::path picks = tqtest::makeTempDir("png") / "picks.png";
    describeGlass("down 615 91\nup 615 91\nmove 800 500\nwait 60\n", picks);
    Pixels q(picks);
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q.at(605, 150) & 0xffffff, kListOutline);
    for (int y = 92; y < 280; y += 6)
        EXPECT_EQ(q.at(660, y) & 0xffffff, kListGround) << y;
}

TEST(BrowserPanelScene, ALongTagIsCutInsideItsField) {
    // The first tag's field is 100 x 15 at (505, 86), its pick menu "<<" right beside it from
    // x 605. 300 characters typed into the field stay 2 pixels clear of its right edge, and the
    // "<<" is drawn as with the short tag.
    std::string typed = "down 540 93\nup 540 93\n";
    std::string tag;
    for (int i = 0; i < 300; ++i) {
        tag += char('a' + i % 26);
        typed += std::string("key ") + tag.back() + "\n";
    }
    typed += "key return\nwait 60\n";
    const fs::path shortTag = tqtest::makeTempDir("png") / "short.png",
                   longTag = tqtest::makeTempDir("png") / "long.png";
    describeGlass("", shortTag);
    describeGlass(typed, longTag);
    Pixels before(shortTag), after(longTag);
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(after.ok());
    int ink = 0;
    for (int y = 86; y < 101; ++y) {
        for (int x = 505; x < 603; ++x)
            ink += (after.at(x, y) & 0xff) > 150;
        for (int x = 603; x < 605; ++x)
            EXPECT_EQ(after.at(x, y) & 0xffffff, kPanel) << x << "," << y;
        for (int x = 605; x < 640; ++x)
            EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
    }
    EXPECT_GT(ink, 100) << "the tag is drawn";
}
