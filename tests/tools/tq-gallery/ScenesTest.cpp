// The gallery's scenes run in process as the tool runs them: the buffer drawer's three styles
// against their golden pictures (TQ_GOLDEN_UPDATE=1 rewrites them), and the table editor driven
// by scripts, its model read back from --verbose and its picture looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/SampleViewFixture.h"
#include "support/TestEnv.h"
#include "tools/tq-gallery/GallerySupport.h"

namespace fs = std::filesystem;
using gallerytest::Picture;
using gallerytest::runGallery;
using gallerytest::script;

namespace {

// The "state values ..." line of a verbose run.
std::string stateValues(const std::string& out) {
    const auto at = out.find("state values ");
    return at == std::string::npos ? out : out.substr(at + 13, out.find('\n', at) - at - 13);
}

// Runs the gallery with args and compares its picture with the golden one named name.
void expectGolden(const std::vector<std::string>& args, const std::string& name) {
    SCOPED_TRACE(name);
    const fs::path made = tqtest::makeTempDir("golden") / name;
    runGallery(args, made);
    gallerytest::expectGolden(made, name);
}

}  // namespace

TEST(GalleryScenes, TheBufferDrawerStylesMatchTheirGoldenPictures) {
    for (const char* style : {"filled", "inverted", "bipolar"})
        expectGolden({"bufferdraw", "--style", style}, std::string("bufferdraw-") + style + ".png");
}

// 16 cells in 400 pixels with the beat grid: 16 bars of 23 pixels with 2-pixel gaps; at 25
// pixels a beat the label strip holds dark text.
TEST(GalleryScenes, TheTableEditorShowsItsBarsAndLabels) {
    const fs::path png = tqtest::makeTempDir("table") / "table.png";
    runGallery({"tableview", "--values", "1", "--loop", "0,0"}, png);
    Picture picture(png);
    ASSERT_TRUE(picture.ok());
    ASSERT_EQ(picture.width(), 400);
    const std::uint32_t bar = 0xe8ac48;  // 232, 172, 72
    // A row through the bars: runs of bar colour.
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < 400; ++x) {
        if (picture.at(x, 100) == bar) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run)
        runs.push_back(run);
    EXPECT_EQ(runs, std::vector<int>(16, 23));
    EXPECT_EQ(picture.at(1, 100), bar);
    EXPECT_NE(picture.at(24, 100), bar);
    EXPECT_NE(picture.at(25, 100), bar);
    EXPECT_EQ(picture.at(26, 100), bar);
    // Labels: dark text pixels in the strip at the first beats.
    int dark = 0;
    for (int y = 1; y < 7; ++y)
        for (int x = 0; x < 90; ++x) {
            const std::uint32_t p = picture.at(x, y);
            dark += ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) < 300;
        }
    EXPECT_GT(dark, 10);
}

// Scripts through the window: each a press and drags with modifiers, its result read back.
TEST(GalleryScenes, ScriptsDrawRampsLiftCellsAndTurnTheWheel) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* steps;
        const char* values;
    };
    // 8 cells over 80 x 100 with the plain cell mapping: cell = x / 10, value = (100 - y) / 100.
    const std::vector<std::string> base{"tableview", "--cells", "8", "--size", "80x100", "--bits", "0x20100"};
    auto with = [&base](std::vector<std::string> more) {
        std::vector<std::string> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    for (const Case& c : {
             Case{"a control drag ramps from the pressed cell (a control press arrives as the right button)",
                  with({"--values", "0"}), "down 25 80 right ctrl\nmove 45 50\nmove 65 0\nup 65 0 right\n",
                  "0 0 0.2 0.4 0.6 0.8 1 0"},
             Case{"alt lifts every cell by 0.1 for 50 pixels up", with({"--values", "0.3,0.95,0.5,0,0.1,0.2,0.3,0.4"}),
                  "down 45 10 alt\nmove 45 -40\nup 45 -40\n", "0.4 1 0.6 0.1 0.2 0.3 0.4 0.5"},
             Case{"shift lowers the pressed cell by 0.2 for 100 pixels down", with({"--values", "0"}),
                  "down 35 30 shift\nmove 35 130\nup 35 130\n", "0 0 0 0.5 0 0 0 0"},
             Case{"a wheel step adds 0.0175", with({"--values", "0.5"}), "wheel 25 50 0 1\n",
                  "0.5 0.5 0.5175 0.5 0.5 0.5 0.5 0.5"},
             Case{"without the editing bit nothing changes",
                  {"tableview", "--cells", "8", "--size", "80x100", "--bits", "0x100", "--values", "0.5"},
                  "down 25 80\nmove 45 50\nup 45 50\nwheel 25 50 0 1\n",
                  "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", script(c.steps).string(), "--verbose"});
        const std::string out = runGallery(args, tqtest::makeTempDir("run") / "x.png");
        EXPECT_EQ(stateValues(out), c.values) << out;
    }
}

// One undo step for a drawing press, none for the loop strip's listener call; the listener hears
// the loop drag.
TEST(GalleryScenes, VerboseReportsUndoStepsAndTheListener) {
    const std::string out = runGallery(
        {"tableview", "--cells", "16", "--size", "160x100", "--bits", "0x20180", "--loop", "4,12", "--script",
         script("down 15 50\nup 15 50\ndown 80 95\nmove 100 95\nup 100 95\n").string(), "--verbose"},
        tqtest::makeTempDir("run") / "x.png");
    EXPECT_EQ(out.substr(0, out.find("state")), "undo object\nundo object\nlistener 1 0\n");
    EXPECT_NE(out.find("state loop 6 14\n"), std::string::npos) << out;
}

// The editor's own buttons below it: a click on "randomize" (tag 10060) reaches the editor with
// value 1 and changes the cells; "defaultize" brings them back to the default, 0.
TEST(GalleryScenes, TheCommandButtonsReachTheEditor) {
    const std::vector<std::string> args{"tableview", "--buttons", "--size",   "400x160",
                                        "--cells",   "4",         "--values", "0.5"};
    auto run = [&args](const char* steps) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--script", script(steps).string(), "--verbose"});
        return stateValues(runGallery(all, tqtest::makeTempDir("run") / "x.png"));
    };
    EXPECT_EQ(run("down 20 150\nup 20 150\n"), "0.5 0.5 0.5 0.5") << "copy leaves the table";
    EXPECT_NE(run("down 250 150\nup 250 150\n"), "0.5 0.5 0.5 0.5");
    EXPECT_EQ(run("down 250 150\nup 250 150\ndown 350 150\nup 350 150\n"), "0 0 0 0");
}

namespace {

// The "state NAME ..." line of a verbose run, without its name.
std::string stateLine(const std::string& out, const std::string& name) {
    const std::string head = "state " + name;
    const auto at = out.find(head);
    if (at == std::string::npos)
        return "(none) " + out;
    const std::string line = out.substr(at + head.size(), out.find('\n', at) - at - head.size());
    return line.empty() ? line : line.substr(1);
}

bool near(std::uint32_t pixel, std::uint32_t rgb) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(pixel >> shift & 0xff) - int(rgb >> shift & 0xff)) > 2)
            return false;
    return true;
}

constexpr std::uint32_t kRestWhite = 0xf8f6ee, kPressedWhite = 0x96c0ee, kRestBlack = 0x1c1c20;

}  // namespace

// The bitmap keyboard: a press on C slides to D and lets go, a right click latches G, the engine
// thread takes each note at the next idle and the keys it sounds are drawn pressed; then the
// octave button moves the base up.
TEST(GalleryScenes, TheKeyboardPlaysThroughTheEngineThread) {
    const fs::path dir = tqtest::makeTempDir("keyboard");
    const std::string steps = "down 7 100\nwait 60\npng " + (dir / "pressed.png").string() +
                              "\nmove 30 100\nwait 60\nup 30 100\nwait 60\n"
                              "down 90 100 right\nup 90 100 right\nwait 60\ndown 40 10 right\npng " +
                              (dir / "latched.png").string() +
                              "\nup 40 10 right\nwait 60\ndown 98 130\nup 98 130\nwait 60\n";
    const std::string out = runGallery({"keyboard", "--script", script(steps).string(), "--verbose"}, dir / "end.png");
    EXPECT_EQ(stateLine(out, "base"), "48");
    EXPECT_EQ(stateLine(out, "held"), "39 43") << "D# and G, latched";
    EXPECT_EQ(stateLine(out, "engine"), "started 4 ended 2");
    Picture pressed(dir / "pressed.png"), latched(dir / "latched.png");
    ASSERT_TRUE(pressed.ok() && latched.ok());
    EXPECT_EQ(pressed.width(), 580);
    EXPECT_TRUE(near(pressed.at(7, 100), kPressedWhite)) << std::hex << pressed.at(7, 100);
    EXPECT_TRUE(near(pressed.at(30, 100), kRestWhite));
    EXPECT_TRUE(near(pressed.at(20, 30), kRestBlack));
    EXPECT_TRUE(near(latched.at(7, 100), kRestWhite)) << std::hex << latched.at(7, 100);
    EXPECT_TRUE(near(latched.at(90, 100), kPressedWhite)) << "G";
    EXPECT_TRUE(near(latched.at(40, 30), kRestBlack)) << "D# is pending until the next idle";
}

// The rectangle keyboard in hold mode: every press latches; hold off ends the notes. The owner's
// highlighted note turns its black key red.
TEST(GalleryScenes, TheRectangleKeyboardHoldsAndHighlights) {
    const fs::path dir = tqtest::makeTempDir("keyboard3");
    const std::string steps =
        "down 160 130\nup 160 130\ndown 10 100\nup 10 100\ndown 50 100\nup 50 100\nwait 60\npng " +
        (dir / "held.png").string() + "\ndown 160 130\nup 160 130\nwait 60\n";
    const std::string out = runGallery(
        {"keyboard3", "--highlight", "37", "--script", script(steps).string(), "--verbose"}, dir / "end.png");
    EXPECT_EQ(stateLine(out, "hold"), "0");
    EXPECT_EQ(stateLine(out, "held"), "") << out;
    EXPECT_EQ(stateLine(out, "engine"), "started 2 ended 2");
    Picture held(dir / "held.png");
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held.width(), 500);
    EXPECT_TRUE(near(held.at(20, 30), 0xff0000)) << std::hex << held.at(20, 30);
    EXPECT_TRUE(near(held.at(40, 30), 0x00ff00)) << std::hex << held.at(40, 30);
    EXPECT_TRUE(near(held.at(10, 100), 0xffff00)) << "sounding notes are not shown";
}

// The single-touch keyboard shows the note the engine started last, after the release too.
TEST(GalleryScenes, TheSingleTouchKeyboardShowsTheLastNote) {
    const fs::path dir = tqtest::makeTempDir("keyboard2");
    const std::string out = runGallery(
        {"keyboard2", "--script",
         script("down 50 100\nwait 60\nup 50 100\nwait 60\ndown 90 100 right\nwait 60\n").string(), "--verbose"},
        dir / "end.png");
    EXPECT_EQ(stateLine(out, "current"), "40");
    EXPECT_EQ(stateLine(out, "held"), "") << "right clicks latch only when enabled";
    Picture end(dir / "end.png");
    ASSERT_TRUE(end.ok());
    EXPECT_TRUE(near(end.at(50, 100), kPressedWhite)) << std::hex << end.at(50, 100);
    EXPECT_TRUE(near(end.at(90, 100), kRestWhite));
}

// ---- The sample side ----

namespace {

// Short sound files named kick, snare and hat in a folder of their own.
std::vector<std::string> drumFiles() {
    const fs::path dir = tqtest::makeTempDir("drums");
    std::vector<std::string> paths;
    int n = 0;
    for (const char* name : {"kick", "snare", "hat"}) {
        std::vector<float> wave(std::size_t(2000 + 500 * n++));
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = 0.4f * std::sin(0.05f * float(i) * float(n));
        paths.push_back((dir / (std::string(name) + ".wav")).string());
        EXPECT_TRUE(sampleviews::writeWav(paths.back(), wave));
    }
    return paths;
}

// Three files dropped at the top of the map on key 60, the second demo zone dragged past the left
// edge, then the first dropped zone clicked.
std::string mappingSteps() {
    const std::vector<std::string> files = drumFiles();
    return "drop 240 0 " + files[0] + " " + files[1] + " " + files[2] + "\ndown 60 270\nmove 5 200\nup 5 200\n" +
           "down 250 100\nup 250 100\n";
}

// The "state zone ..." lines of a verbose run.
std::vector<std::string> zoneLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("state zone ", 0) == 0)
            lines.push_back(line.substr(11));
    return lines;
}

}  // namespace

TEST(GalleryScenes, TheSampleViewsMatchTheirGoldenPictures) {
    expectGolden({"slicer", "--play", "2", "--highlight", "1"}, "slicer.png");
    expectGolden({"sampleview"}, "sampleview.png");
    expectGolden({"sampleview", "--edit-loop", "--zoom", "0.6", "--scroll", "0.3", "--position", "9000"},
                 "sampleview-loop-zoomed.png");
    expectGolden({"mapping", "--script", script(mappingSteps()).string()}, "mapping-drops.png");
}

TEST(GalleryScenes, DroppedFilesBecomeZonesAndADraggedZoneLeavesTheKeyboard) {
    const fs::path png = tqtest::makeTempDir("mapping") / "mapping.png";
    const std::string out = runGallery({"mapping", "--script", script(mappingSteps()).string(), "--verbose"}, png);
    EXPECT_EQ(zoneLines(out),
              (std::vector<std::string>{"0 9 0 40 4 tone1 4000", "-2 7 31 71 2 tone2 4000", "24 33 0 40 28 tone3 4000",
                                        "36 45 0 40 40 empty 0", "60 84 0 127 60 kick 2000 selected",
                                        "85 109 0 127 85 snare 2500", "110 134 0 127 110 hat 3000"}))
        << out;
    Picture picture(png);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.at(2, 175), 0x00ff00u);  // the dragged zone, keys -2 ... 7, still drawn
}

TEST(GalleryScenes, MoreThanThreeHundredZonesAreOnlyOutlined) {
    for (int zones : {300, 301}) {
        SCOPED_TRACE(zones);
        const fs::path png = tqtest::makeTempDir("zones") / "zones.png";
        runGallery({"mapping", "--zones", std::to_string(zones), "--no-scrollbars"}, png);
        Picture picture(png);
        ASSERT_TRUE(picture.ok());
        // Key 15 at velocity 3: inside zone 282 (keys 12 ... 21, velocities 0 ... 40), filled green
        // while there are at most 300.
        EXPECT_EQ(picture.at(63, 292) == 0x00ff00u, zones == 300);
    }
}

TEST(GalleryScenes, SliceViewClicksMoveAMarkerAndAskForASlice) {
    const std::string out = runGallery(
        {"slicer", "--script", script("down 140 110\nup 140 110\ndown 300 60\nup 300 60\n").string(), "--verbose"},
        tqtest::makeTempDir("slicer") / "x.png");
    // The lower strip at frame 30025, nearer marker 0 than marker 1; higher up in slice 2.
    EXPECT_NE(out.find("state markers 30025 44668 66068 88200\n"), std::string::npos) << out;
    EXPECT_NE(out.find("state audition 2\n"), std::string::npos) << out;
}

// ---- The brush animation ----

// 300 steps before the window opens and five more at the one timer period, from the library's
// start state whatever ran before in the process.
TEST(GalleryScenes, TheBrushAnimationMatchesItsGoldenPicture) {
    expectGolden({"brushes", "--steps", "300"}, "brushes.png");
    const std::string out = runGallery({"brushes", "--steps", "300", "--ticks", "2", "--verbose"},
                                       tqtest::makeTempDir("brushes") / "x.png");
    EXPECT_NE(out.find("state count 310\n"), std::string::npos) << out;
    EXPECT_NE(out.find("state nexttrig 417\n"), std::string::npos) << out;
}

// ---- the cable view ------------------------------------------------------------------------------

TEST(GalleryScenes, TheCableViewMatchesItsGoldenPictures) {
    expectGolden({"cables", "--dots"}, "cables-dots.png");
    expectGolden({"cables", "--dotted"}, "cables-dotted.png");
    // Two cables between the same ends and a third; the pointer rests on the third (at height
    // 85 of 200 there), whose cells are outlined in red. The grid's rows run from the top while
    // the map's run from the bottom. Away from the cables the look-up answers -1.
    const fs::path png = tqtest::makeTempDir("cables") / "grid.png";
    const std::vector<std::string> args{
        "cables", "--cables", "30,20,200,80,30,20,200,80,250,180,380,40", "--cells", "10", "--verbose", "--script"};
    auto with = [&args](const std::string& steps) {
        std::vector<std::string> all = args;
        all.push_back(script(steps).string());
        return all;
    };
    EXPECT_EQ(gallerytest::state(runGallery(with("move 330 116\nwait 30\n"), png), "hover"), "2");
    gallerytest::expectGolden(png, "cables-grid.png");
    EXPECT_EQ(gallerytest::state(runGallery(with("move 100 159\nwait 30\n"), png), "hover"), "1");
    EXPECT_EQ(gallerytest::state(runGallery(with("move 100 100\nwait 30\n"), png), "hover"), "-1");
}

// A drag of one cable end: while the button is held the static layer is drawn once without the
// cable, at half strength, and only the overlay follows the pointer; the release draws every
// cable again at full strength.
TEST(GalleryScenes, ADraggedCableIsRedrawnAloneUntilTheRelease) {
    const fs::path dir = tqtest::makeTempDir("cables");
    const std::string steps = "wait 30\npng " + (dir / "before.png").string() +
                              "\ndown 220 21\nmove 250 50\nwait 30\nmove 280 70\nwait 30\npng " +
                              (dir / "during.png").string() + "\nup 280 70\nwait 30\n";
    const std::string out =
        runGallery({"cables", "--dots", "--script", script(steps).string(), "--verbose"}, dir / "after.png");
    // The blue cable's second end followed the pointer: (280, 200 + 1 - 70).
    EXPECT_EQ(gallerytest::state(out, "cables"),
              "40,160,300,60 40,160,300,60 120,30,280,131 60,110,360,110 240,150,440,20");
    // Renders of the static layer and the overlay: the first, the drag's first (one each), its
    // second (the overlay alone), the release (the static layer).
    EXPECT_EQ(gallerytest::state(out, "renders"), "3 2");
    EXPECT_EQ(gallerytest::state(out, "mode"), "0");
    for (const char* name : {"before.png", "during.png", "after.png"})
        gallerytest::expectGolden(dir / name, std::string("cables-drag-") + name);

    // The level yellow cable, away from the dragged one: dimmer during the drag only.
    Picture before(dir / "before.png"), during(dir / "during.png"), after(dir / "after.png");
    ASSERT_TRUE(before.ok() && during.ok() && after.ok());
    auto level = [](std::uint32_t rgb) { return int(rgb >> 16 & 0xff) + int(rgb >> 8 & 0xff) + int(rgb & 0xff); };
    int row = 85;
    for (int y = 85; y < 100; ++y)
        if (level(before.at(100, y)) > level(before.at(100, row)))
            row = y;
    EXPECT_LT(level(during.at(100, row)) + 60, level(before.at(100, row)));
    EXPECT_EQ(after.at(100, row), before.at(100, row));
    // The blue cable's old end is gone after the drag and its new one is drawn.
    EXPECT_NE(before.at(220, 21), after.at(220, 21));
    EXPECT_EQ(after.at(220, 21), 0x181c24u);  // the ground
    EXPECT_NE(after.at(280, 70), 0x181c24u);
}

// The whole preset browser panel: its three looks, and its owner's buttons clicked through the
// window reaching the panel's tag dispatch.
TEST(GalleryScenes, TheBrowserPanelMatchesItsGoldenPictures) {
    expectGolden({"browser"}, "browser-cloud.png");
    expectGolden({"browser", "--view", "tags", "--tag", "PAD,dark"}, "browser-tags.png");
    expectGolden({"browser", "--describe", "Glass"}, "browser-describe.png");
}

TEST(GalleryScenes, TheBrowserPanelSortsFillsSwitchesAndClosesFromItsButtons) {
    // Rating twice (descending), Fill, Authors, CLOSE.
    std::string steps;
    for (const char* at : {"110 9", "110 9", "268 9", "790 9", "470 7"})
        steps += std::string("down ") + at + "\nup " + at + "\nwait 30\n";
    const std::string out = runGallery({"browser", "--verbose", "--script", script(steps).string()},
                                       tqtest::makeTempDir("browser") / "x.png");
    EXPECT_EQ(gallerytest::state(out, "sort"), "2 down");
    EXPECT_EQ(gallerytest::state(out, "view"), "18");
    EXPECT_EQ(gallerytest::state(out, "visible"), "0");
    // The 40 presets fill slots 0 to 39, the eight rated 4 first.
    const std::string slots = gallerytest::state(out, "slots");
    EXPECT_NE(slots.find(" 39="), std::string::npos) << slots;
    EXPECT_EQ(slots.find(" 40="), std::string::npos) << slots;
    for (const char* best :
         {"Drone One", "Ocean Floor", "Zenith", "Deep Sub", "Sub Drop", "E Piano", "Soft Keys", "Marimba"}) {
        const auto at = slots.find(std::string("=") + best + ";");
        ASSERT_NE(at, std::string::npos) << best;
        EXPECT_LT(std::stoi(slots.substr(slots.rfind(' ', at) + 1)), 8) << best;
    }
    EXPECT_NE(out.find("undo object"), std::string::npos) << "the fill takes an undo step";
}
