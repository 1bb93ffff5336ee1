// The step and cell editors in the gallery, driven by scripts through the window as a user drives
// them: each case's model read back from --verbose (and its undo steps), a few pictures looked at,
// and the four scenes against their golden pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "tools/tq-gallery/GallerySupport.h"

namespace fs = std::filesystem;
using gallerytest::Picture;
using gallerytest::runGallery;
using gallerytest::script;
using gallerytest::state;

namespace {

// How often line occurs among the lines of out.
int count(const std::string& out, const std::string& line) {
    int n = 0;
    for (std::size_t at = out.find(line + "\n"); at != std::string::npos; at = out.find(line + "\n", at + 1))
        n += at == 0 || out[at - 1] == '\n';
    return n;
}

struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* steps;
    std::vector<std::pair<std::string, std::string>> expected;  // state name, its line
};

// Runs each case's script with --verbose and compares the named state lines.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", script(c.steps).string(), "--verbose"});
        const std::string out = runGallery(args, tqtest::makeTempDir("run") / "x.png");
        for (const auto& [name, line] : c.expected)
            EXPECT_EQ(state(out, name), line) << out;
    }
}

// Runs a scene with a script and reads its picture.
struct Shot {
    fs::path png = tqtest::makeTempDir("shot") / "x.png";
    std::string out;
    Shot(std::vector<std::string> args, const char* steps = "") {
        if (*steps)
            args.insert(args.end(), {"--script", script(steps).string()});
        args.push_back("--verbose");
        out = runGallery(args, png);
    }
};

constexpr std::uint32_t kSlot = 0x282d38;  // the backdrop's empty slot
constexpr std::uint32_t kOff = 0x343a48;   // a step of value 0 drawn
constexpr std::uint32_t kCyan = 0x6edcfa;  // the highlight's edge and the curve
constexpr std::uint32_t kAmber = 0xf0aa3c;

}  // namespace

// 16 steps over 320 pixels: step i spans x 20 i .. 20 i + 20.
TEST(StepCellScenes, ButtonLineClicksDragsRightButtonMenuAndOneHot) {
    const std::vector<std::string> on{"btnline", "--values", "1"};
    runCases({
        {"on/off: a click toggles at the press (the release leaves it); a drag from a step switched on paints "
         "it over every step passed",
         {"btnline", "--values", "0"},
         "down 10 16\nup 10 16\ndown 50 16\nmove 90 16\nmove 130 16\nup 130 16\n",
         {{"values", "1 0 1 1 1 1 1 0 0 0 0 0 0 0 0 0"}}},
        {"max 3: a click steps 0 to 1 on release; a press on a 2 dragged over three steps paints 2",
         {"btnline", "--max", "3", "--values", "0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0"},
         "down 10 16\nup 10 16\ndown 90 16\nmove 110 16\nmove 130 16\nmove 150 16\nup 150 16\n",
         {{"values", "1 0 0 0 2 2 2 2 0 0 0 0 0 0 0 0"}}},
        {"a right click clears its step, a right drag only the steps under the pointer, a control click too",
         on,
         "down 10 16 right\nup 10 16 right\ndown 50 16 right\nmove 90 16\nmove 130 16\nup 130 16 right\n"
         "down 170 16 ctrl\nup 170 16\n",
         {{"values", "0 1 0 1 0 1 0 1 0 1 1 1 1 1 1 1"}}},
        {"shift and the right button with a menu open it and change nothing",
         {"btnline", "--values", "1", "--menu"},
         "down 50 16 right shift\n",
         {{"values", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"}}},
        {"without a menu shift and the right button clear",
         on,
         "down 50 16 right shift\nup 50 16 right\n",
         {{"values", "1 1 0 1 1 1 1 1 1 1 1 1 1 1 1 1"}}},
        {"one-hot: a click on the only set step clears it; a click elsewhere sets that one, and no drag follows",
         {"btnline", "--one-hot", "--values", "0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"},
         "down 70 16\nup 70 16\ndown 110 16\nmove 170 16\nup 170 16\n",
         {{"values", "0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0"}}},
        {"the wheel steps up and down, wrapping",
         {"btnline", "--max", "3", "--values", "0"},
         "wheel 10 16 0 1\nwheel 30 16 0 -1\nwheel 50 16 0 1\nwheel 50 16 0 1\n",
         {{"values", "1 3 2 0 0 0 0 0 0 0 0 0 0 0 0 0"}}},
    });
}

// The undo steps a gesture takes: one for each press that edits (a release that steps belongs to
// its press), none from the wheel, none with undo mode 0.
TEST(StepCellScenes, ButtonLinePressesTakeOneUndoStepEach) {
    const char* steps = "down 10 16\nup 10 16\ndown 50 16 right\nmove 90 16\nup 90 16 right\nwheel 130 16 0 1\n";
    const Shot undone({"btnline", "--max", "3", "--values", "0"}, steps);
    EXPECT_EQ(count(undone.out, "undo object"), 2) << undone.out;
    EXPECT_EQ(state(undone.out, "values"), "1 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0");
    const Shot none({"btnline", "--max", "3", "--values", "0", "--undo", "0"}, steps);
    EXPECT_EQ(count(none.out, "undo object"), 0) << none.out;
}

// Value 0 leaves the slot behind showing unless frames are zero-based; the owner's transport moves
// the highlighted position and the next refresh redraws it.
TEST(StepCellScenes, ButtonLinePicturesShowTheValuesAndFollowThePosition) {
    const Shot plain({"btnline", "--values", "0,1"});
    const Shot zeroBased({"btnline", "--values", "0,1", "--zero-based"});
    Picture a(plain.png), b(zeroBased.png);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.at(10, 16), kSlot);
    EXPECT_EQ(b.at(10, 16), kOff);
    EXPECT_EQ(a.at(30, 10), kAmber);
    EXPECT_EQ(b.at(30, 10), kAmber);

    const Shot played({"btnline", "--values", "1", "--play", "100"}, "wait 250\n");
    Picture c(played.png);
    ASSERT_TRUE(c.ok());
    // Step 2 (x 40 .. 60) has the cyan edge at x 42; steps 0 and 1 have lost it.
    EXPECT_EQ(c.at(42, 16), kCyan);
    EXPECT_NE(c.at(2, 16), kCyan);
    EXPECT_NE(c.at(22, 16), kCyan);
}

// 8 steps over 320 pixels (40 each) in a band 28 high; the list's cells are 26 x 20 behind a
// 3-pixel border, 4 columns: 110 x 46 for 5 entries, 6 pixels below the pointer.
TEST(StepCellScenes, ListLineValueListDragsFillCommandAndWheel) {
    runCases({
        {"drag mode 0: the list centred on the pointer is kept inside the view; a release over entry 3 "
         "sets the step",
         {"listline", "--values", "0"},
         "down 300 14\nmove 304 33\nup 304 33\n",
         {{"values", "0 0 0 0 0 0 0 3"}, {"list", "closed 210 20 320 66"}}},
        {"the same at the left edge, one-based: entry 0 sets 1",
         {"listline", "--values", "2", "--one-based"},
         "down 10 14\nmove 16 33\nup 16 33\n",
         {{"values", "1 2 2 2 2 2 2 2"}, {"list", "closed 0 20 110 66"}}},
        {"a release off the list leaves it open; a press outside every cell closes it and chooses nothing",
         {"listline", "--values", "0"},
         "down 100 14\nup 100 14\ndown 46 22\nup 46 22\n",
         {{"values", "0 0 0 0 0 0 0 0"}, {"list", "closed 45 20 155 66"}}},
        {"drag mode 2: a click opens the list on release, moved up to fit the window",
         {"listline", "--drag-mode", "2", "--size", "320x60", "--values", "0"},
         "down 100 14\nup 100 14\n",
         {{"values", "0 0 0 0 0 0 0 0"}, {"list", "shown 45 14 155 60"}}},
        {"drag mode 2: a 3-pixel move still opens the list on release",
         {"listline", "--drag-mode", "2", "--values", "2"},
         "down 100 14\nmove 100 11\nup 100 11\n",
         {{"values", "2 2 2 2 2 2 2 2"}, {"list", "shown 45 17 155 63"}}},
        {"drag mode 2: 4 pixels up start a vertical drag; 100 pixels up from the middle entry reach the last",
         {"listline", "--drag-mode", "2", "--values", "2"},
         "down 100 14\nmove 100 10\nmove 100 -86\nup 100 -86\n",
         {{"values", "2 2 4 2 2 2 2 2"}, {"list", "closed 0 0 320 28"}}},
        {"drag mode 2: a horizontal drag paints the pressed step's entry over the steps passed",
         {"listline", "--drag-mode", "2", "--values", "0,4,1,1,1,1,1,1"},
         "down 60 14\nmove 100 14\nmove 140 14\nmove 180 14\nup 180 14\n",
         {{"values", "0 4 4 4 4 1 1 1"}, {"list", "closed 0 0 320 28"}}},
        {"drag mode 1: dragging down lowers the entry",
         {"listline", "--drag-mode", "1", "--values", "4"},
         "down 100 14\nmove 100 64\nup 100 64\n",
         {{"values", "4 4 2 4 4 4 4 4"}}},
        {"a right click writes the fill value, a right drag every step passed over",
         {"listline", "--fill", "2", "--values", "0"},
         "down 20 14 right\nmove 60 14\nmove 100 14\nup 100 14 right\n",
         {{"values", "2 2 2 0 0 0 0 0"}}},
        {"command with the left button wraps the last entry to 0, with the right button 0 to the last",
         {"listline", "--values", "4,0,1,1,1,1,1,1"},
         "down 20 14 cmd\nup 20 14\ndown 60 14 right cmd\nup 60 14 right\n",
         {{"values", "0 4 1 1 1 1 1 1"}}},
        {"the wheel steps entries",
         {"listline", "--values", "0"},
         "wheel 20 14 0 1\nwheel 60 14 0 -1\n",
         {{"values", "1 4 0 0 0 0 0 0"}}},
    });
}

// One-based values show the list from 1 (value offset 1): the entry of value 1 is highlighted, and
// a step of value 0 highlights none.
TEST(StepCellScenes, ListLineHighlightsOnlyEntriesOfTheStepsValue) {
    // Entry 0's cell: x 3 .. 29 of the list, which opens at 45, 20 for a press at 100, 14.
    const Shot one({"listline", "--one-based", "--values", "1"}, "down 100 14\n");
    const Shot zero({"listline", "--one-based", "--values", "0"}, "down 100 14\n");
    Picture a(one.png), b(zero.png);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.at(45 + 6, 20 + 6), kAmber);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(b.at(45 + 6 + 26 * k, 20 + 6), kAmber);
    }
}

// 8 x 4 cells of 40 x 40 over 320 x 160, 4 values.
TEST(StepCellScenes, DataMatrixEditModesAndTheWheel) {
    const std::vector<std::string> zero{"matrix", "--values", "0"};
    runCases({
        {"mode 2: a right click on 0 gives the last value and the drag paints it",
         zero,
         "down 20 20 right\nmove 60 20\nmove 100 20\nup 100 20 right\n",
         {{"lane 0:", "3 3 3 0 0 0 0 0"}, {"lane 1:", "0 0 0 0 0 0 0 0"}}},
        {"mode 2: a shift click steps the cell and sets its whole lane",
         zero,
         "down 20 60 shift\nup 20 60\n",
         {{"lane 0:", "0 0 0 0 0 0 0 0"}, {"lane 1:", "1 1 1 1 1 1 1 1"}}},
        {"mode 2: a command click sets the whole step",
         zero,
         "down 60 60 cmd\nup 60 60\n",
         {{"lane 0:", "0 1 0 0 0 0 0 0"}, {"lane 3:", "0 1 0 0 0 0 0 0"}}},
        {"shift and the right button step every cell and start no drag",
         {"matrix", "--values", "0,1,2,3,0,1,2,3"},
         "down 20 20 right shift\nmove 100 20\nup 100 20 right\n",
         {{"lane 0:", "1 2 3 0 1 2 3 0"}, {"lane 3:", "1 2 3 0 1 2 3 0"}}},
        {"mode 1: a drag through the lane carries the pressed value; a jump swaps two cells",
         {"matrix", "--edit-mode", "1", "--values", "1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,1,2,3,0,0,0,0,0"},
         "down 20 20\nmove 60 20\nmove 100 20\nmove 140 20\nup 140 20\ndown 20 100\nmove 140 100\nup 140 100\n",
         {{"lane 0:", "2 3 0 1 0 0 0 0"}, {"lane 2:", "0 2 3 1 0 0 0 0"}}},
        {"mode 0: the drag paints the pressed cell's value on the cells under the pointer",
         {"matrix", "--edit-mode", "0", "--values", "2,0,0,0,0,0,0,0"},
         "down 20 20\nmove 60 60\nmove 100 100\nmove 140 140\nup 140 140\n",
         {{"lane 1:", "2 2 0 0 0 0 0 0"}, {"lane 3:", "2 0 0 2 0 0 0 0"}}},
        {"mode 3: the press steps the cell, the drag carries it",
         {"matrix", "--edit-mode", "3", "--values", "0"},
         "down 20 20\nmove 60 20\nup 60 20\n",
         {{"lane 0:", "0 1 0 0 0 0 0 0"}}},
        {"the wheel up steps a cell up, down steps it down",
         zero,
         "wheel 20 20 0 1\nwheel 60 20 0 -1\n",
         {{"lane 0:", "1 3 0 0 0 0 0 0"}}},
    });
}

// The release tells the listener once per gesture; value 0 is not drawn with the default offset,
// value 1 takes the strip's first frame.
TEST(StepCellScenes, DataMatrixDrawsValuesFromTheOffsetAndReportsReleases) {
    const Shot shot({"matrix", "--values", "0,1,3"}, "down 300 140\nup 300 140\n");
    EXPECT_EQ(count(shot.out, "listener 1 0"), 1) << shot.out;
    Picture p(shot.png);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.at(5, 5), kSlot);
    EXPECT_EQ(p.at(45, 5), 0xa5722b) << "value 1 of 3: a third of the way from (128, 86, 34) to (240, 170, 60)";
    EXPECT_EQ(p.at(85, 5), kAmber);
}

// Cells of a pixel: 8 x 4 cells draw and take presses in a window of 8 x 4; a pixel less either
// way is refused with the reason. A matrix without cells shows its panel in any window.
TEST(StepCellScenes, DataMatrixTakesWindowsOfAPixelACellAndRefusesSmallerOnes) {
    runCases({{"a press on step 3 of lane 1 in a window of 8 x 4",
               {"matrix", "--values", "0", "--size", "8x4"},
               "down 3 1\nup 3 1\nwheel 7 3 0 1\n",
               {{"lane 0:", "0 0 0 0 0 0 0 0"}, {"lane 1:", "0 0 0 1 0 0 0 0"}, {"lane 3:", "0 0 0 0 0 0 0 1"}}}});
    for (const char* size : {"7x4", "8x3", "1x1"}) {
        SCOPED_TRACE(size);
        const std::string why =
            runGallery({"matrix", "--size", size}, tqtest::makeTempDir("run") / "x.png", gallery::kRunUsageError);
        EXPECT_NE(why.find("a window of " + std::string(size) + " is too small for 8 x 4 cells"), std::string::npos)
            << why;
    }
    for (const char* lanes : {"--size-x", "--size-y"}) {
        SCOPED_TRACE(lanes);
        const Shot empty({"matrix", lanes, "0", "--size", "3x1"});
        Picture p(empty.png);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.at(2, 0), 0x1a1d24) << "the panel";
    }
}

// A value offset of -1: the list's first entry shows -1, its minus sign a bar two pixels high
// across the first glyph (x 6 .. 11, y 9 .. 10 of the 26 x 20 cell).
TEST(StepCellScenes, ListLineShowsNegativeEntries) {
    // The list opens at 45, 20 for a press at 100, 14; its cells start 3 pixels in.
    const Shot shot({"listline", "--value-offset", "-1", "--values", "3"}, "down 100 14\n");
    Picture p(shot.png);
    ASSERT_TRUE(p.ok());
    const std::uint32_t text = 0xd6deec;
    for (int x = 6; x < 12; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(p.at(45 + 3 + x, 20 + 3 + 9), text);
        EXPECT_EQ(p.at(45 + 3 + x, 20 + 3 + 10), text);
        EXPECT_NE(p.at(45 + 3 + x, 20 + 3 + 8), text);
    }
}

// 8 steps over 320 x 120: 40 wide, the value area 100 high, the strip from 100 to 120.
TEST(StepCellScenes, GlideTableStripClicksAndDragsAndValueDrags) {
    const std::vector<std::string> flat{"glide", "--plain", "--values", "0.5", "--glides", "0"};
    runCases({
        {"a strip click toggles at the press and not again at the release",
         flat,
         "down 20 110\nup 20 110\n",
         {{"glides", "1 0 0 0 0 0 0 0"}}},
        {"a press in the value area released over the strip toggles the step there",
         flat,
         "down 100 25\nup 140 110\n",
         {{"values", "0.5 0.5 0.75 0.5 0.5 0.5 0.5 0.5"}, {"glides", "0 0 0 1 0 0 0 0"}}},
        {"a strip drag from step 2 to 6 gives steps 6 to 3 the value set at the press",
         flat,
         "down 100 110\nmove 260 110\nup 260 110\n",
         {{"glides", "0 0 1 1 1 1 1 0"}}},
        {"the edge between steps 3 and 4 belongs to step 3",
         flat,
         "down 160 110\nup 160 110\n",
         {{"glides", "0 0 0 1 0 0 0 0"}}},
        {"shift and the right button with a menu change nothing",
         {"glide", "--plain", "--glides", "1", "--menu"},
         "down 60 110 right shift\n",
         {{"glides", "1 1 1 1 1 1 1 1"}}},
        {"shift and the right button without a menu clear the flag",
         {"glide", "--plain", "--glides", "1"},
         "down 60 110 right shift\nup 60 110 right\n",
         {{"glides", "1 0 1 1 1 1 1 1"}}},
        {"a right drag in the strip clears the steps passed",
         {"glide", "--plain", "--glides", "1"},
         "down 20 110 right\nmove 100 110\nmove 180 110\nup 180 110 right\n",
         {{"glides", "0 1 0 1 0 1 1 1"}}},
        {"a value drag draws every step passed; shift also sets the glide",
         flat,
         "down 20 0 shift\nmove 60 50\nmove 100 100\nmove 140 200\nup 140 200\n",
         {{"values", "1 0.5 0 0 0.5 0.5 0.5 0.5"}, {"glides", "1 0 0 0 0 0 0 0"}}},
    });
}

// The last step's piece runs towards step 0's value; values are drawn from the active row, glide
// flags from the current row.
TEST(StepCellScenes, GlideTableCurveClosesOnStepZeroAndReadsItsRows) {
    const Shot shot({"glide", "--values", "0.8,0.5,0.5,0.5,0.5,0.5,0.5,0.2", "--glides", "0,0,0,0,0,0,0,1"});
    Picture p(shot.png);
    ASSERT_TRUE(p.ok());
    // Step 7 (x 280 .. 320) glides from row 80 up to row 20: its middle column is lit near row 50.
    int lit = -1;
    for (int y = 0; y < 100; ++y)
        if (p.at(300, y) == kCyan)
            lit = lit < 0 ? y : lit;
    EXPECT_GE(lit, 45);
    EXPECT_LE(lit, 55);
    EXPECT_EQ(p.at(300, 104), kAmber) << "step 7's glide pill";

    // Two rows: values 0.25 in row 0, 0.75 in row 1; a glide on step 0 in row 0 only.
    const std::string row0 = "0.25,0.25,0.25,0.25,0.25,0.25,0.25,0.25,",
                      row1 = "0.75,0.75,0.75,0.75,0.75,0.75,0.75,0.75";
    const Shot rows({"glide", "--rows", "2", "--active-row", "1", "--current-row", "0", "--values", row0 + row1,
                     "--glides", "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"});
    Picture q(rows.png);
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q.at(60, 24), kCyan) << "row 1's values: the flat piece one row above 25";
    EXPECT_NE(q.at(60, 74), kCyan);
    EXPECT_EQ(q.at(20, 104), kAmber) << "row 0's glide on step 0";
    EXPECT_NE(q.at(60, 104), kAmber);
}

TEST(StepCellScenes, TheScenesMatchTheirGoldenPictures) {
    struct Golden {
        const char* name;
        std::vector<std::string> args;
        const char* steps;
    };
    for (const Golden& g : {
             Golden{"btnline.png", {"btnline", "--max", "3", "--position", "5", "--zero-based"}, ""},
             Golden{"listline.png", {"listline", "--position", "2"}, "down 100 14\nmove 130 40\nwait 60\n"},
             Golden{"matrix.png", {"matrix"}, ""},
             Golden{"glide.png", {"glide"}, ""},
         }) {
        SCOPED_TRACE(g.name);
        const Shot shot(g.args, g.steps);
        gallerytest::expectGolden(shot.png, g.name);
    }
}
