// The layout's views against the pictures they show: every view rectangle, moved by every
// source offset that its frame count or cell range allows, stays inside its picture. The uses
// below are the layout's tables (container backgrounds, images, knobs, displays, buttons, the
// radio matrix, sprite views, the XY frame and the manual link); where the layout leaves a
// sprite's cell size to the sheet, the sheet's layout gives it.
#include <gtest/gtest.h>

#include <vector>

#include "BundleFiles.h"

namespace {

// One way a view shows a picture: a source rectangle of width by height whose top left corner may
// stand at every x in xs paired with every y in ys. The lists are combined crosswise, so {0, 34}
// and {0, 34, 68} mean six positions, not two or three. Both default to a single 0, which is a
// still picture shown from its corner. An empty list would leave expectFits nothing to check.
struct Use {
    const char* file;
    // Only text for the failure trace. The numbers in it take no part in any check.
    const char* view;  // what shows it
    int width, height;
    // Left edges of the source rectangle in picture pixels. Repeated values are harmless, so a
    // table can be written out in full, one entry per index.
    std::vector<int> xs{0};
    std::vector<int> ys{0};
};

// Offsets of evenly spaced frames: steps(3, 34) gives 0, 34, 68. The last offset is the start of
// the last frame, so a picture must reach (count - 1) * step plus the view's size. A count of zero
// gives an empty list.
std::vector<int> steps(int count, int step, int first = 0) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + i * step);
    return v;
}

// The one check behind the tables of this suite. The picture's size comes from the image list, not
// from a decoded file; BitmapPixelsTest.cpp is what ties the list to the files. A name missing
// from the list makes bundlefiles::file throw, which fails the test. The checks don't stop at the
// first failure, so each offset that leaves the picture is reported with its value.
void expectFits(const Use& u) {
    SCOPED_TRACE(std::string(u.file) + " in " + u.view);
    const TQBitmapFile& f = bundlefiles::file(u.file);
    for (int x : u.xs)
        for (int y : u.ys) {
            // Offsets are signed and some are computed, so a table that starts one step too early
            // shows up here as a negative number.
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            // The far edge is exclusive: a rectangle that ends exactly on the picture's border
            // fits. The third state of the 226 x 34 interpolation button starts at 68 and ends at
            // 102, the full height of its picture.
            EXPECT_LE(x + u.width, f.width) << "source x " << x;
            EXPECT_LE(y + u.height, f.height) << "source y " << y;
        }
}

// A button: one frame per state, each as high as the button.
Use button(const char* file, const char* view, int w, int h, int states = 2) {
    // The button's own height doubles as the distance between frames, so this suits only strips
    // whose frames are as high as the view. Views shorter than their frames, such as the 48 tall
    // ones over frames of 50, are written out as a Use with the two numbers apart.
    return {file, view, w, h, {0}, steps(states, h)};
}

Use knob(const char* file, const char* view, int w, int h, int size) {
    return {file, view, w, h, {0}, steps(129, size)};
}

}  // namespace

// Covers the pictures that containers and image views show. In the grain band at the end, x = 385
// - g moves against the width g, so the right edge stays at 385 for every g, while the left edge
// runs from 385 down to 1. The picture must therefore be at least 385 wide, and g = 0 is an empty
// rectangle that still has to start inside it.
TEST(LayoutFit, ContainerBackgroundsAndImages) {
    // Fields after the size are the x list, then the y list. A lone value other than 0 is a fixed
    // offset into the picture: the loop count overlay is read from y = 2, so its 40 rows end at
    // 42, and the record overlay from y = 96, ending at 146. The mask strip has two columns of 129
    // frames, which makes 258 positions.
    const std::vector<Use> uses = {
        {"background.bmp", "the frame", 2002, 1362},
        {"background.bmp", "image 450", 2002, 304},
        {"BG Orbiter.bmp", "container 7", 2002, 1058},
        {"BG Random Assign.png", "container 79", 1590, 458},
        {"BG Settings.png", "container 106", 566, 1014},
        {"BG About@2x.png", "container 109", 1970, 626},
        {"BTN Main Dynamic.png", "image 333", 34, 34, {0, 34}, {0, 34, 68}},
        {"BTN Page Flight.png", "image 336", 66, 66, {0}, {0, 66}},
        {"BTN Flight MIDI.png", "image 334", 66, 50, {0}, {0, 50, 100}},
        {"BG Flight.png", "image 335", 1772, 1058},
        {"Orb Speed Frame.png", "image 373", 194, 194},
        {"overtMod.bmp", "image 374", 98, 319},
        {"BTN Filter Radio.png", "images 402-404", 34, 34, {0}, {0, 34}},
        {"KNB Pos Off.bmp", "image 405", 123, 106},
        {"KNB Cover Orb.bmp", "image 406", 123, 106},
        {"IND Anim KNB Mask@2x.png", "images 407-429", 114, 114, {0, 114}, steps(129, 114)},
        {"BG Orbiter Main.png", "image 431", 1538, 318},
        {"FDR Seq Loop Step.png", "image 432", 56, 258},
        {"BG Sequencer.png", "image 433", 1718, 470},
        {"FDR Seq Loop Length.png", "image 434", 56, 66},
        {"OVR Seq Count.bmp", "image 435 (loop length 0)", 88 * 15, 40, {0}, {2}},
        {"OVR KNB.bmp", "image 438", 198, 96, {0}, {0, 144}},
        {"FDR Mod Warp.png", "image 439", 50, 50},
        {"Trigger Detector Select.png", "image 444", 42, 50},
        {"OVR Rec.bmp", "image 445", 114, 50, {0}, {96}},
        {"BG Orbiter Lower.png", "image 446", 2002, 430},
        {"Grain@2x.png", "image 451", 392, 130},
        {"Grain Cut@2x.png", "images 456-462", 392, 130},
        {"Wheel Front@2x.png", "image 453", 146, 146, {0}, steps(30, 146)},
        {"Reel@2x.png", "image 454", 226, 130, {0}, steps(12, 130)},
        {"Wheel Rear@2x.png", "image 455", 122, 122, {0}, steps(30, 122)},
    };
    for (const Use& u : uses)
        expectFits(u);
    // Two states of 50 rows each, so these pictures need at least 100 rows.
    for (const char* f : {"BTN Orb Density.png", "BTN Orb Mode.png", "BTN Orb Size.png", "BTN Orb Direction.png",
                          "BTN Orb Position.png", "BTN Orb Jitter.png", "BTN Orb Pitch.png", "BTN Orb Mod Rate.png",
                          "BTN Orb Filter.png", "BTN Orb Pan.png", "BTN Orb Reverb.png", "BTN Orb Delay.png"})
        expectFits({f, "images 337-348", 50, 50, {0}, {0, 50}});
    for (const char* f : {"ICO Density@2x.png", "ICO Mode@2x.png", "ICO Size@2x.png", "ICO Direction@2x.png",
                          "ICO Position@2x.png", "ICO Jitter@2x.png", "ICO Pitch@2x.png", "ICO Mod Rate@2x.png",
                          "ICO Filter@2x.png", "ICO Pan@2x.png", "ICO Reverb@2x.png", "ICO Delay@2x.png"})
        expectFits({f, "images 349-354, 367-372 at full width", 50, 50});
    // These are other files than the @2x icons above and have to hold the same 50 x 50 rectangle
    // on their own.
    for (const char* f :
         {"ICO Density.png", "ICO Mode.png", "ICO Size.png", "ICO Pitch.png", "ICO Position.png", "ICO Jitter.png",
          "ICO Direction.png", "ICO Mod Rate.png", "ICO Filter.png", "ICO Delay.png", "ICO Pan.png"})
        expectFits({f, "images 390-401", 50, 50});
    // Orbit rings: trunc(64 d + 64) for d in -1..1, frames of 114.
    for (const char* f :
         {"KNB Grains All@2x.png", "KNB Grains@2x.png", "KNB Mod@2x.png", "KNB Filter Pan@2x.png", "KNB FX@2x.png"})
        expectFits({f, "images 355-366 at full width", 114, 114, {0}, steps(129, 114)});
    // The animated indicators step through 129 frames of 114 like the knob strips, but only their
    // first column is checked here; the mask strip in the table above is checked in both of its
    // columns.
    for (const char* f : {"IND Anim KNB Grains All@2x.png", "IND Anim KNB Grains@2x.png", "IND Anim KNB Mod@2x.png",
                          "IND Anim KNB Filter Pan@2x.png", "IND Anim KNB FX@2x.png"})
        expectFits({f, "images 408-430", 114, 114, {0}, steps(129, 114)});
    for (const char* f : {"BTN Clock Clock.png", "BTN Clock Freerun.png", "BTN Clock MIDI.png",
                          "BTN Clock Rec Trig.png", "BTN Clock Transient.png", "BTN Clock Trig Seq.png"})
        expectFits({f, "clock groups (height 34)", 34, 34, {0}, {0, 34}});
    // No offsets are given, so only the top 26 rows of each picture are required.
    for (const char* f : {"BTN Orb Open Main.png", "BTN Orb Close Main.png", "BTN Orb Open Modulators.png",
                          "BTN Orb Close Modulators.png"})
        expectFits({f, "images 440-443 at height 26", 82, 26});
    // Trigger buttons: a lamp column and a switch row of 50 pixels each.
    expectFits({"BTN Trigger Select@2x.png", "images 375-380", 50, 50, {0, 50}, {0, 50}});
    // The About grain band: the wrapping image of width g shows the bitmap from 385 - g.
    for (const char* f : {"Grain@2x.png", "Grain Cut@2x.png"})
        for (int g = 0; g <= 384; g += 2)
            expectFits({f, "wrapping images 452-463", g, 130, {385 - g}, {0}});
}

// Views that pick a frame by value. Where the view is lower than the frame distance, the distance
// still has to be the strip's, or the error would grow with each frame: display 97 shows 33 rows
// of frames 34 apart, so frame 7 starts at 238 and ends at 271, inside the 272 rows of MNU
// Window.png.
TEST(LayoutFit, KnobsDisplaysButtonsAndTheRadioMatrix) {
    // The radio matrix reads four cells side by side, at 0, 54, 108 and 162, and so needs 216
    // columns. The XY view of 166 gets a margin of 14 on each side, 166 + 28 = 194, the same size
    // that image 373 shows of this frame.
    const std::vector<Use> uses = {
        knob("KNB@2x.png", "knobs 0-2 and display 105", 114, 114, 114),
        knob("KNB Mini@2x.png", "knobs 20, 59, 60, 65, 66", 50, 50, 50),
        knob("KNB Small@2x.png", "knob 89", 82, 82, 82),
        knob("KNB Small Mod.png", "knobs 46-49", 82, 82, 82),
        knob("KNB Small FX.png", "knobs 53-58", 82, 82, 82),
        knob("KNB Small Filter.png", "knobs 50-52", 82, 82, 82),
        knob("KNB Grains All@2x.png", "knobs 4, 5", 114, 114, 114),
        knob("KNB Grains@2x.png", "knobs 7, 9, 10", 114, 114, 114),
        knob("KNB Grains@2x.png", "knobs 6, 8 (104 tall)", 114, 104, 114),
        knob("KNB Mod@2x.png", "knob 11", 114, 114, 114),
        knob("KNB Filter Pan@2x.png", "knobs 12, 13", 114, 114, 114),
        knob("KNB FX@2x.png", "knobs 14, 15", 114, 114, 114),
        {"FDR Buffer Size.png", "display 95", 194, 50, {0}, steps(6, 50)},
        {"MNU Window.png", "display 97 (33 tall)", 66, 33, {0}, steps(8, 34)},
        {"MTR Dry-Wet@2x.png", "display 102", 146, 146, {0}, steps(129, 146)},
        {"BTN Page Random Assign.png", "display 152", 82, 82, {0}, steps(2, 82)},
        {"MNU LFO Wave.png", "display 161", 50, 34, {0}, steps(6, 34)},
        {"BTN Env Shape.png", "display 162", 114, 34, {0}, steps(2, 34)},
        {"BTN Filter Type.png", "display 203", 178, 34, {0}, steps(4, 34)},
        {"BTN Page Orbiter.png", "display 207", 66, 66, {0}, steps(2, 66)},
        {"BTN Page Modulation.png", "display 208", 66, 66, {0}, steps(2, 66)},
        {"MTR FX-Level Inner@2x.png", "display 215", 146, 146, {0}, steps(129, 146)},
        {"MTR FX-Level Outer@2x.png", "display 216", 146, 146, {0}, steps(129, 146)},
        {"BTN Record.png", "display 196 (48 tall)", 50, 48, {0}, steps(2, 50)},
        {"BG Value.BMP", "display 192", 80, 34},
        // Radio matrix 331: the cell of each of the four types, 54 x 36.
        {"no.png", "radio matrix 331", 54, 36, steps(4, 54), {0}},
        {"BTN Settings Open Manual.png", "manual link 524", 50, 66, {0}, {0, 66}},
        {"Orb Speed Frame.png", "around the XY view 557", 166 + 2 * 14, 166 + 2 * 14},
    };
    for (const Use& u : uses)
        expectFits(u);
    // Bars have 113 frames, not the 129 of the knobs and rings: the last starts at 112 * 6 = 672
    // and ends at 678.
    for (const char* f : {"MTR Orb Grains All.png", "MTR Orb Grains.png", "MTR Orb Mod.png", "MTR Orb Filter Pan.png",
                          "MTR Orb FX.png"})
        expectFits({f, "displays 108-119", 118, 6, {0}, steps(113, 6)});
    // The view drops the last two rows of each 50-pixel frame; the second state covers rows 50 to
    // 97.
    for (const char* f : {"BTN Random Assign 1.png", "BTN Random Assign 2.png", "BTN Random Assign 3.png"})
        expectFits({f, "displays 149-151 (48 tall)", 50, 48, {0}, steps(2, 50)});
    // The Mod Mix fader draws its handle whole inside its 178 x 50 rectangle.
    const TQBitmapFile& handle = bundlefiles::file("FDR Mod Warp.png");
    // Here the test runs the other way round: the picture must fit in the rectangle, as the handle
    // is drawn whole. Image 439 already requires at least 50 x 50 of the same picture, so together
    // the two checks hold its height at exactly 50.
    EXPECT_LE(handle.width, 178);
    EXPECT_LE(handle.height, 50);

    // The second string lists the numbers of the buttons that share the picture. Two states are
    // the default, and a trailing 3 adds a third. All invisible buttons cut from the one picture
    // no.png, which therefore has to hold the largest of them: 380 columns for button 332, and 2 *
    // 174 = 348 rows for button 266.
    const std::vector<Use> buttons = {
        button("BTN Increment.png", "230", 34, 34),
        button("BTN Decrement.png", "231", 34, 34),
        button("BTN Main FX Env.png", "62", 66, 34),
        button("BTN Main Enhance.png", "63", 66, 34),
        button("BTN Sticky@2x.png", "232", 50, 50),
        button("BTN Reset.png", "233", 34, 34),
        button("BTN Auto Pilot.png", "241", 66, 50),
        button("BTN Randomize.png", "238, 239, 242, 249, 256, 257, 270, 272", 34, 34),
        button("BTN Record Small.png", "243", 34, 34),
        button("BTN Delete.png", "234, 244, 250, 254, 259, 269, 271", 34, 34),
        button("BTN Flight Edit All.png", "237", 114, 34),
        button("BTN Initialize@2x.png", "248", 46, 46),
        button("BTN Seq Emit.png", "253", 114, 34),
        button("BTN Seq Dry-Wet.png", "255", 114, 34),
        button("BTN Seq Preset Up.png", "260, 274", 34, 34),
        button("BTN Seq Preset Up-Down.png", "261, 275", 34, 34),
        button("BTN Seq Invert.png", "262, 276", 34, 34),
        button("BTN Seq Preset Sine.png", "263, 277", 34, 34),
        button("BTN Seq Shift Right.png", "264, 278", 34, 34),
        button("BTN Seq Shift Left.png", "265, 279", 34, 34),
        button("BTN Main Reverb Mix.png", "21", 50, 66),
        button("BTN Main Quantize.png", "17, 18, 19", 50, 34),
        button("BTN Main Slice.png", "85", 50, 34),
        button("BTN Main MIDI.png", "88", 50, 34),
        button("BTN Close.png", "268, 294, 300", 34, 34),
        button("BTN Mod Mix.png", "16", 114, 34),
        button("Trigger Detector BTN Auto.png", "64", 66, 50),
        button("BTN Header Undo.png", "283", 50, 50),
        button("BTN Header Redo.png", "284", 50, 50),
        button("BTN Header Settings.png", "285", 50, 50),
        button("BTN Settings Ignore.png", "286", 98, 34),
        button("BTN Settings Load.png", "287", 98, 34),
        button("BTN Settings Save.png", "288", 98, 34),
        button("BTN Settings Dry-Wet Mode.png", "289", 226, 34),
        button("BTN Settings Reverb Add Mode.png", "290", 226, 34),
        button("BTN Settings MIDI Pitch Mode.png", "291", 226, 34),
        button("BTN Settings Host Stop Behaviour.png", "292", 226, 34),
        button("BTN Settings Interpolation.png", "293", 226, 34, 3),
        button("BTN Settings Waveform-Harvester.png", "295", 226, 34),
        button("BTN Settings MIDI 0-11 To Env.png", "296", 66, 34),
        button("BTN Settings MIDI 0-11 To LFO.png", "297", 66, 34),
        button("BTN Settings MIDI 0-11 To Rec.png", "298", 66, 34),
        button("BTN Settings YesNo.png", "299", 98, 34),
        // The invisible buttons.
        button("no.png", "229", 50, 50, 3),
        button("no.png", "61", 50, 48, 3),
        button("no.png", "73-84, 22-33", 50, 50),
        button("no.png", "235", 66, 54),
        button("no.png", "236, 240", 66, 66),
        button("no.png", "245-247, 251, 252, 258, 273", 50, 50),
        button("no.png", "267", 128, 34),
        button("no.png", "266", 278, 174),
        button("no.png", "280", 82, 48),
        button("no.png", "69", 70, 52),
        button("no.png", "281, 282", 80, 80),
        button("no.png", "332", 380, 78),
    };
    for (const Use& u : buttons)
        expectFits(u);
}

// Sprite sheets have cells in two directions, so both offset lists matter here. Sizes written as
// numbers are the view's own; those read from a kTQSheet constant follow the sheet, and a changed
// cell size there moves the checked rectangle with it.
TEST(LayoutFit, SpriteViewsCutTheirCellsInsideTheirSheets) {
    // Offsets the layout and the engine's tables give (the sheets' own layout where they leave
    // it): colour groups of the slots, slot sources 0-7, destinations 1-12.
    std::vector<int> destinationLit, destinationBoth;
    // Each destination owns 68 rows, two cells of 34, and this list takes the lower cell. Index 0
    // falls back to the first destination instead of going negative, so 0 and 1 both give 34; 2
    // gives 102 and 12 gives 782.
    for (int m = 0; m <= 12; ++m)
        destinationLit.push_back(68 * (m > 0 ? m - 1 : 0) + 34);
    // Starts at 1 because index 0 would give -68 here. Both cells of each destination are listed,
    // up to 748 and 782 for the twelfth, so the sheet needs 816 rows.
    for (int m = 1; m <= 12; ++m) {
        destinationBoth.push_back(68 * (m - 1));
        destinationBoth.push_back(68 * (m - 1) + 34);
    }
    // Column offsets are asked of the sheet for every colour group, so a new group is checked
    // without touching this test.
    std::vector<int> groups;
    for (int g = 0; g < kTQColourGroups; ++g)
        groups.push_back(int(kTQSheetModEnable.columnOffset(g)));
    // The lists of twelve x values hold one entry per k of the column tables in the next test,
    // with repeats where several share a colour group. Where a view's height varies, as for 551,
    // the largest is used: whatever is lower then fits at the same offset.
    const std::vector<Use> uses = {
        {"MTR Dot Pan2@.png", "528", kTQSheetPanDot.cellWidth, kTQSheetPanDot.cellHeight},
        {"Flight Breakpoint.png", "530 (dot size 50)", 50, 50, steps(12, 50)},
        {"Orb Orbiter@2x.png", "531 (98 pixels)", 98, 98},
        {"Orb Moon@2x.png",
         "532 (rings 34 high)",
         kTQSheetMoon.cellWidth,
         34,
         {0, 0, 34, 34, 34, 34, 34, 68, 102, 102, 136, 136}},
        {"BTN Mod Enable.png", "535 (size cells of 50)", 50, 50, groups, steps(8, 50)},
        {"BTN Mod Rnd.png", "536, 538, 539", kTQSheetModRnd.cellWidth, 34, {0}, destinationLit},
        {"BTN Mod Rnd.png", "540-542", kTQSheetModRnd.cellWidth, 34, {0}, destinationBoth},
        {"FDR All.png", "537", 66, 34, {0, 0, 66, 66, 66, 66, 66, 132, 198, 198, 264, 264}, {0, 34}},
        {"BG Mod Slot Disabled.bmp", "543 (264 high)", kTQSheetSlotDisabled.cellWidth, 264},
        {"BTN Seq.png", "544", kTQSheetStepOverview.cellWidth, kTQSheetStepOverview.cellHeight,
         steps(kTQSheetStepOverview.columns, kTQSheetStepOverview.cellWidth)},
        {"MTR Env.png", "547", 10, 34, steps(35, 10)},
        {"MTR LFO.png", "548", 10, 34, steps(35, 10)},
        {"FDR Seq Step.png",
         "549",
         88,
         kTQSheetStepFader.cellHeight,
         steps(122, 88),
         {0, kTQSheetStepFader.cellHeight}},
        {"FDR Seq Length.png", "550", 88, 18, steps(16, 88), {0, 18}},
        {"MTR Trigger Detector.bmp", "551 (up to 30 high)", kTQSheetBandMeter.cellWidth, 30},
        {"IND Trigger.png", "552, 554", 18, kTQSheetTriggerMark.cellHeight, steps(2, 18)},
        {"Point 4x4 Colors@2x.png", "555", 4, 4, {0}, steps(5, 4)},
        {"Point 4x4@2x.png", "556", 4, 4},
    };
    for (const Use& u : uses)
        expectFits(u);
}

// Guards the link between two sources of the same fact: fixed offsets per k, and the sheet's cell
// width with the group mapping. Changing the order of the groups, a column or a cell width on one
// side alone fails here, even if every rectangle would still fit its picture.
TEST(LayoutFit, TheEnginesColumnTablesAreTheSheetsCells) {
    // The engine's constant column tables pick cells by colour group: the sheets put the groups
    // in the same columns.
    const int moons[12] = {0, 0, 34, 34, 34, 34, 34, 68, 102, 102, 136, 136};
    // Both tables follow the same column numbers, 0 0 1 1 1 1 1 2 3 3 4 4, times the cell width of
    // 34 or 66. For k = 8 that is column 3, so 102 above and 198 here.
    const int faders[12] = {0, 0, 66, 66, 66, 66, 66, 132, 198, 198, 264, 264};
    for (int k = 0; k < 12; ++k) {
        // k is first turned into its colour group, and the group picks the column; several k share
        // one.
        EXPECT_EQ(kTQSheetMoon.columnOffset(kTQColourGroupOf[k]), moons[k]) << k;
        EXPECT_EQ(kTQSheetFaderAll.columnOffset(kTQColourGroupOf[k]), faders[k]) << k;
        // The breakpoint sheet is indexed by k itself, with a column for each of the twelve: k =
        // 11 starts at 550.
        EXPECT_EQ(kTQSheetBreakpoint.columnOffset(k), 50 * k) << k;
    }
}
