// The bezier editor in the gallery, driven by scripts as a user drives it: each gesture's path
// read back from --verbose, and its end state against a golden picture. The window is 360 x 240
// with the graph area 20 .. 340 across and 20 .. 220 down, so a unit point (x, y) lies at
// (20 + 320 x, 220 - 200 y).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/view/ViewScript.h"
#include "graphviews/TQBezierPath.h"
#include "graphviews/TQBezierView.h"
#include "gui/TQFrame.h"
#include "support/ChildProcess.h"
#include "support/TestEnv.h"
#include "tools/tq-gallery/GallerySupport.h"
#include "tools/tq-gallery/Player.h"
#include "tools/tq-gallery/Stage.h"

using gallerytest::Picture;
using gallerytest::runGallery;
using gallerytest::script;
using gallerytest::state;

namespace {

struct Case {
    const char* what;
    const char* golden;  // the end state's picture, or empty
    std::vector<std::string> args;
    const char* steps;
    std::vector<std::pair<std::string, std::string>> expected;  // state name, its line
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"bezier"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--script", script(c.steps).string(), "--verbose"});
        const auto png = tqtest::makeTempDir("run") / "x.png";
        const std::string out = runGallery(args, png);
        for (const auto& [name, line] : c.expected)
            EXPECT_EQ(state(out, name), line) << out;
        if (*c.golden)
            gallerytest::expectGolden(png, c.golden);
    }
}

const std::string kFlat = "0,0.2,0.5,0.2,1,0.2";
const std::string kFive = "0,0,0.15,0.4,0.3,0.8,0.65,0.9,1,1";  // an anchor at (116, 60)
// Anchors every quarter from 0.25 to 0.75, the middle one at (180, 120).
const std::string kRamp =
    "0,0.25,0.125,0.3125,0.25,0.375,0.375,0.4375,0.5,0.5,0.625,0.5625,0.75,0.625,0.875,0.6875,1,0.75";
const std::string kStepped =
    "0,0.2 0.125,0.2 0.25,0.2 0.25,0.5 0.25,0.8 0.28125,0.8 0.3125,0.8 0.3125,0.5 0.3125,0.2 0.65625,0.2 1,0.2";

}  // namespace

TEST(BezierScenes, ClicksAddSelectDeleteAndCentre) {
    runCases({
        {"a plain click on empty space adds an anchor there and selects it",
         "bezier-add.png",
         {},
         "down 116 60\n",
         {{"anchors", "0,0 0.3,0.8 1,1"}, {"selected", "0.3,0.8"}, {"changes", "1"}}},
        {"with shift the click adds nothing",
         "",
         {},
         "down 116 60 shift\nup 116 60\n",
         {{"points", "0,0 0.5,0.5 1,1"}, {"selected", "none"}, {"changes", "0"}}},
        {"with command the click adds nothing",
         "",
         {},
         "down 116 60 cmd\nup 116 60\n",
         {{"points", "0,0 0.5,0.5 1,1"}, {"changes", "0"}}},
        {"a right click on the first or the last anchor deletes nothing",
         "",
         {},
         "down 20 220 right\nup 20 220 right\ndown 340 20 right\nup 340 20 right\n",
         {{"points", "0,0 0.5,0.5 1,1"}, {"changes", "0"}}},
        {"a right click on an interior anchor deletes it and its control",
         "bezier-delete.png",
         {"--points", kFive},
         "down 116 60 right\nup 116 60 right\n",
         {{"anchors", "0,0 1,1"}, {"points", "0,0 0.3,0.8 1,1"}, {"selected", "none"}, {"changes", "1"}}},
        {"a double click on a control puts it midway between its anchors",
         "bezier-double.png",
         {"--points", "0,0,0.2,0.7,1,1"},
         "down 84 80 double\nup 84 80\n",
         {{"points", "0,0 0.5,0.5 1,1"}, {"changes", "1"}}},
    });
}

TEST(BezierScenes, StepAndGridGestures) {
    runCases({
        {"with steps on, a click at (0.30, 0.8) makes the cell 0.25 .. 0.3125 a flat step at 0.8",
         "bezier-step.png",
         {"--edit-flags", "2", "--points", kFlat},
         "down 116 60\nup 116 60\n",
         {{"points", kStepped}, {"changes", "1"}}},
        {"shift with option is the step gesture too",
         "",
         {"--points", kFlat},
         "down 116 60 shift alt\n",
         {{"points", kStepped}, {"selected", "0.25,0.8"}}},
        {"a step dragged two cells right, then the last one raised",
         "bezier-stepdrag.png",
         {"--edit-flags", "2", "--points", kFlat},
         "down 116 60\nmove 157 60\nmove 157 40\nup 157 40\n",
         {{"anchors",
           "0,0.2 0.25,0.2 0.25,0.8 0.3125,0.8 0.3125,0.8 0.375,0.8 0.375,0.9 0.4375,0.9 0.4375,0.2 1,0.2"}}},
        {"option places the anchor on the nearest grid column",
         "",
         {},
         "down 116 60 alt\n",
         {{"anchors", "0,0 0.3125,0.8 1,1"}, {"selected", "0.3125,0.8"}}},
        {"a grid drag places an anchor on every column passed",
         "bezier-grid.png",
         {"--edit-flags", "1"},
         "down 116 60\nmove 180 100\nup 180 100\n",
         {{"anchors", "0,0 0.3125,0.8 0.375,0.6 0.4375,0.6 0.5,0.6 1,1"}}},
    });
}

TEST(BezierScenes, GridDragsOfPointsOffTheGridReturnAndTheToolExitsZero) {
    // The tool as a child process under a time bound: a drag that never returns fails its row
    // (timeout's 124) instead of hanging the test.
    struct Row {
        const char* what;
        const char* steps;
        const char* anchors;
    };
    for (const Row& r : {
             Row{"the control at (0.5, 0.5) dragged off the grid to 8.25 columns, then with option onto column 8",
                 "down 180 120\nmove 185 120\nmove 186 121 alt\nup 186 121\n", "0,0 0.5,0.495 1,1"},
         }) {
        SCOPED_TRACE(r.what);
        const auto png = tqtest::makeTempDir("run") / "x.png";
        const tqtest::CommandResult done = tqtest::runCommand(
            "timeout -k 10 15 " + tqtest::shellQuote(TQ_GALLERY_TOOL) + " bezier --verbose --script " +
            tqtest::shellQuote(script(r.steps).string()) + " --png " + tqtest::shellQuote(png.string()) + " 2>&1");
        EXPECT_NE(done.exitCode, 124) << "the tool did not return within 15 s";
        EXPECT_EQ(done.exitCode, 0) << done.out;
        EXPECT_EQ(state(done.out, "anchors"), r.anchors);
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

TEST(BezierScenes, FreeDragsSnapAndStretch) {
    // The anchor at (0.3, 0.8) dragged to (0.334375, 0.735); the grid's nearest point is (0.3125, 0.75).
    const char* drag = "down 116 60\nmove 127 73 shift\n";
    runCases({
        {"without snapToGrid, shift snaps", "", {"--points", kFive}, drag, {{"selected", "0.3125,0.75"}}},
        {"with snapToGrid, shift drags freely",
         "",
         {"--points", kFive, "--snap"},
         drag,
         {{"selected", "0.334375,0.735"}}},
        {"with snapToGrid and no shift the drag snaps",
         "bezier-snap.png",
         {"--points", kFive, "--snap"},
         "down 116 60\nmove 127 73\n",
         {{"selected", "0.3125,0.75"}}},
        {"the last anchor keeps x = 1 and the first x = 0",
         "bezier-drag.png",
         {},
         "down 340 20\nmove 300 60\nup 300 60\ndown 20 220\nmove 60 180\nup 60 180\n",
         {{"anchors", "0,0.2 1,0.8"}}},
        {"a control stays within its anchors", "", {}, "down 180 120\nmove 400 0\n", {{"points", "0,0 1,1 1,1"}}},
        {"a command drag of an interior anchor stretches the other interior anchors",
         "bezier-stretch.png",
         {"--points", kRamp},
         "down 180 120 cmd\nmove 220 120 cmd\nmove 220 70 cmd\n",
         {{"points",
           "0,0.25 0.15625,0.40625 0.3125,0.5625 0.46875,0.65625 0.625,0.75 0.71875,0.78125 0.8125,0.8125 0.90625,"
           "0.78125 1,0.75"}}},
        {"without command the neighbours stay and the anchor stops at them",
         "",
         {"--points", kRamp},
         "down 180 120\nmove 320 120\n",
         {{"anchors", "0,0.25 0.25,0.375 0.75,0.5 0.75,0.625 1,0.75"}}},
    });
}

TEST(BezierScenes, HoverCursorModesAndTwoViews) {
    runCases({
        {"over the curve away from the points the cursor is the cross-hair",
         "",
         {},
         "move 100 170\nmove 100 171\n",
         {{"cursor", "crosshair"}}},
        {"over a point it is the default", "", {}, "move 100 170\nmove 180 120\n", {{"cursor", "default"}}},
        {"in mode 1 the mouse does nothing and only the filled graph is drawn",
         "bezier-mode1.png",
         {"--mode", "1", "--snap"},
         "down 116 60\nmove 130 70\nup 130 70\ndown 116 60 alt\n",
         {{"points", "0,0 0.5,0.5 1,1"}, {"changes", "0"}}},
        {"two views on different paths both refresh after an edit in either",
         "bezier-two.png",
         {"--two"},
         "down 116 40\nup 116 40\nwait 30\ndown 260 150\nup 260 150\n",
         {{"anchors", "0,0 0.3,0.75 1,1"},
          {"anchors2", "0,0.9 0.5,0.4 0.75,0.875 1,0.2"},
          {"refreshed", "yes"},
          {"refreshed2", "yes"},
          {"changes", "2"}}},
        {"a display shift moves the drawing; a click is read on the curve as drawn",
         "bezier-shifted.png",
         {"--shift", "48", "--points", "0,0.2,0.125,0.5,0.25,0.8,0.5,0.8,0.75,0.3,0.875,0.1,1,0.2"},
         "down 40 120\n",
         {{"shift", "48"}, {"selected", "0.875,0.5"}}},
        {"with the display shift a drag follows the anchor where it is drawn",
         "",
         {"--shift", "48", "--points", "0,0.2,0.125,0.5,0.25,0.8,0.5,0.8,0.75,0.3,0.875,0.1,1,0.2"},
         "down 240 60\nmove 250 70\n",
         {{"selected", "0.53125,0.75"}}},
    });

    // Mode 1: no grid, no polygon, no points: only white, the orange fill and the curve's edge.
    gallerytest::Picture shown(tqtest::sourceDir() / "tests/tools/tq-gallery/golden/bezier-mode1.png");
    ASSERT_TRUE(shown.ok());
    int blue = 0, magenta = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            blue += shown.at(x, y) == 0x0000ff;
            magenta += shown.at(x, y) == 0xff00ff;
        }
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(magenta, 0);
    EXPECT_EQ(shown.at(30, 30), 0xffffffu);
}

// A window too small for the graph area inside the 20-pixel margins: the view still fills its
// background, so every pixel of the fill (a filled rectangle leaves out its last column and row)
// is white, not the window's black. At 41 x 41 the graph area is one pixel and the points are
// drawn over it: the middle anchor's blue disc at the centre, the corners of the fill white.
TEST(BezierScenes, TheBackgroundIsWhiteInWindowsTooSmallForTheGraph) {
    struct Row {
        int width, height;
        std::vector<std::string> args;
    };
    for (const Row& r : {
             Row{1, 1, {}},
             Row{2, 3, {}},
             Row{7, 7, {"--mode", "1"}},
             Row{20, 20, {}},
             Row{39, 40, {}},
             Row{40, 39, {}},
             Row{40, 40, {}},
             Row{40, 80, {"--two"}},
             Row{41, 41, {}},
         }) {
        const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
        SCOPED_TRACE(size + (r.args.empty() ? "" : " " + r.args[0]));
        std::vector<std::string> args{"bezier", "--size", size};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const auto png = tqtest::makeTempDir("run") / "x.png";
        runGallery(args, png);
        Picture shown(png);
        ASSERT_TRUE(shown.ok());
        ASSERT_EQ(shown.width(), r.width);
        ASSERT_EQ(shown.height(), r.height);
        if (r.width > 40 && r.height > 40) {
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 39}, std::pair{39, 39}})
                EXPECT_EQ(shown.at(x, y), 0xffffffu) << x << ", " << y;
            EXPECT_EQ(shown.at(20, 20), 0x0000ffu);
            continue;
        }
        // The views stacked: one, or two of half the height each.
        const int views = r.args.empty() || r.args[0] != "--two" ? 1 : 2, h = r.height / views;
        int notWhite = 0;
        for (int k = 0; k < views; ++k)
            for (int y = k * h; y < (k + 1) * h - 1; ++y)
                for (int x = 0; x < r.width - 1; ++x)
                    if (shown.at(x, y) != 0xffffffu && notWhite++ == 0)
                        ADD_FAILURE() << "first pixel not white at " << x << ", " << y << ": " << std::hex
                                      << shown.at(x, y);
        EXPECT_EQ(notWhite, 0);
    }
}

namespace {

// Whether p is null or one of the path's points.
bool heldPointIsOfThePath(const TQBezierPoint* p, const TQBezierPath& path) {
    if (!p)
        return true;
    for (const TQBezierPoint* q = path.firstPoint; q; q = q->next)
        if (q == p)
            return true;
    return false;
}

}  // namespace

TEST(BezierScenes, AfterEveryStepTheSelectedAndHoverPointsArePointsOfThePathOrNone) {
    // Step edits that delete the selected point and then stop early (the anchor above the cell
    // cannot be added at x = 1, or the cell lies outside the curve); a drag, a right press or a
    // command drag then used the point the edit had freed. A grid press deletes the anchors
    // within a column of its own, the hovered one among them, and a right press the hovered
    // anchor. Each script runs in a child process under a time bound and checks every view after
    // every step: the child ends with 0 when the held points are points of their paths (or none),
    // 100 + the step's line when one is not, and 1 on a sanitizer report.
    struct Row {
        const char* what;
        int width, height;
        std::vector<std::pair<std::string, std::string>> options;
        const char* steps;
    };
    // Anchors at 0, 0.53 (drawn at 189.6, 100) and 1; controls at 0.26 and 0.75 (260, 60).
    const std::string kBeside = "0,0,0.26,0.4,0.53,0.6,0.75,0.8,1,1";
    const std::vector<std::pair<std::string, std::string>> twoSnappedSteps{
        {"--two", ""}, {"--snap", ""}, {"--edit-flags", "3"}};
    const std::vector<Row> rows{
        {"an option press, a drag with command, then shift with option, then an option press",
         360,
         240,
         {},
         "down 226 50 alt\nup 226 50\ndown 180 86\nmove 231 200\nmove 15 30 cmd\nmove 10 30 shift alt\n"
         "move 12 40\nup 12 40\ndown 200 60 alt\nup 200 60\n"},
        {"a step press in the upper view, then a right press in the lower one", 120, 240, twoSnappedSteps,
         "down 82 144\ndown 80.99 236 right\n"},
        {"an option step press, a step press, then a drag left of the view", 180, 120, twoSnappedSteps,
         "down 47.95 91 alt\ndown 47 79\nmove -4 102 ctrl\n"},
        {"the hovered anchor at 0.53 goes when an option press puts one on column 9 right of it",
         360,
         240,
         {{"--points", kBeside}},
         "move 189 100\nmove 190 100\ndown 200 60 alt\nup 200 60\n"},
        {"the hovered control after it goes with it when the option press is on column 8 left of it",
         360,
         240,
         {{"--points", kBeside}},
         "move 259 60\nmove 260 60\ndown 180 60 alt\nup 180 60\n"},
        {"a right press deletes the hovered anchor",
         360,
         240,
         {{"--points", kBeside}},
         "move 189 100\nmove 190 100\ndown 190 100 right\nup 190 100 right\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<platform::view::ViewStep> steps;
        std::string error;
        ASSERT_TRUE(platform::view::parseViewScript(r.steps, steps, error)) << error;
        const tqtest::ChildEnd end = tqtest::runInChild(20, [&] {
            gallery::SceneOptions options;
            for (const auto& [name, value] : r.options)
                options.set(name, value);
            std::unique_ptr<gallery::Scene> scene = gallery::sceneRegistry().find("bezier")->make();
            gallery::Stage stage(r.width, r.height, 30, nullptr);
            std::string why;
            if (!scene->build(stage, options, why))
                return 2;
            stage.display();
            gallery::Player player(stage);
            std::vector<TQBezierView*> views;
            for (long i = 0; i < stage.frame()->getNbViews(); ++i)
                if (auto* view = dynamic_cast<TQBezierView*>(stage.frame()->getView(i)))
                    views.push_back(view);
            if (views.empty())
                return 3;
            for (const platform::view::ViewStep& step : steps) {
                if (!player.run(step, why))
                    return 4;
                for (const TQBezierView* view : views)
                    if (!heldPointIsOfThePath(view->selectedPoint, *view->path) ||
                        !heldPointIsOfThePath(view->hoverPoint, *view->path))
                        return 100 + step.line;
            }
            return 0;
        });
        if (!end.exited) {
            ADD_FAILURE() << "ended by signal " << end.signal << " (" << SIGALRM << ": no return in 20 s)";
            continue;
        }
        EXPECT_EQ(end.code, 0) << (end.code > 100 ? "a held point is not a point of its path after line "
                                                  : "the run failed or a sanitizer reported: ")
                               << (end.code > 100 ? end.code - 100 : end.code);
    }
}
