/*
 * Holds the measures of the editor's images as a table built at compile time. Small builder
 * functions turn the few numbers that matter for a kind of file into a full row, so sizes and cell
 * counts cannot drift apart. A row's position is its identity: the id follows from it, and the
 * lookup by name returns it. Checks at the end stop the build when the names are out of order or
 * the two ends of the table have moved. The generator reads the rows to choose a painter, step
 * through the cells and pick the file format.
 */
#pragma once
// The editor's image files: the 184 files of the shared bitmap set, in id order (id 1000 + row).
// The order is that of the names compared byte by byte with upper-case ASCII letters folded to
// lower case. One row per file: its size, how it is cut into frames or cells, whether it has an
// alpha channel and what it shows. The resource generator draws every file to these measures
// and the bitmap set loads them by these names.
#include "Resources/TQSpriteSheets.h"

// How a file is divided, which also steers the drawing. Backgrounds and pictures are painted once
// over their whole area, while the other kinds are painted cell by cell. A sheet goes to the
// sprite sheet painter whatever its name, and the remaining kinds find their painter by name.
enum class TQBitmapKind {
    Background,  // a page or panel background
    Picture,     // one picture: an icon, overlay, handle or frame piece
    // With a cell height of 34, frame 3 starts at y = 102.
    Strip,       // equal frames stacked vertically; frame n starts at n x cell height
    // Cells are numbered along the rows: the index is column + row x columns.
    Grid,        // cells addressed by a column and a row
    Sheet,       // a sprite sheet (TQSpriteSheets.h)
};

// A plain aggregate, so that the whole table can be a compile-time constant. The rows are best
// made with the builders below, which derive the total size from the cells: the width is cell
// width x columns and the height cell height x rows.
struct TQBitmapFile {
    // Serves as the file name on disk, as the key that selects the painter and as the sort key of
    // the table. Renaming a file can therefore change its picture and its id. The extension counts
    // too: .bmp in any case selects the BMP writer, everything else is written as PNG.
    const char* name;
    // Size of the whole file in pixels, all frames or cells included. The renderer returns no
    // picture when either measure is zero or less.
    int width;
    int height;
    TQBitmapKind kind;
    int cellWidth;   // a frame or cell; the whole picture for backgrounds and pictures
    // The renderer places frame n at n x this value and clips to it, so frames touch without
    // overlapping.
    int cellHeight;  // the step between the frames of a strip
    // 1 for backgrounds, pictures and strips, which makes the cell index of a strip equal to its
    // row.
    int columns;
    int rows;    // the frames of a strip
    // For a PNG without alpha the generator flattens the picture onto black before writing. For a
    // BMP the flag is not consulted, as that writer is chosen by the extension.
    bool alpha;  // a PNG with an alpha channel; BMP files and opaque PNGs have none
    const char* shows;
};

namespace tqbitmaps {

// One cell covering the whole file. The size is given once and used for both the file and the
// cell, so the two always agree.
constexpr TQBitmapFile background(const char* name, int w, int h, bool alpha, const char* shows) {
    return {name, w, h, TQBitmapKind::Background, w, h, 1, 1, alpha, shows};
}
// Laid out like a background and drawn the same way; the kind is the sole difference between the
// two rows.
constexpr TQBitmapFile picture(const char* name, int w, int h, bool alpha, const char* shows) {
    return {name, w, h, TQBitmapKind::Picture, w, h, 1, 1, alpha, shows};
}
// Takes the height of one frame, not of the file. The reels, with a step of 130 and 12 frames,
// become a file of 226 x 1560.
constexpr TQBitmapFile strip(const char* name, int w, int step, int frames, bool alpha, const char* shows) {
    return {name, w, step * frames, TQBitmapKind::Strip, w, step, 1, frames, alpha, shows};
}
// Takes the size of one cell and the number of cells. The mask over the modulation ring has cells
// of 114 x 114 in 2 columns and 129 rows, which makes a file of 228 x 14706. Grids always carry an
// alpha channel, so there is no parameter for it.
constexpr TQBitmapFile grid(const char* name, int cw, int ch, int columns, int rows, const char* shows) {
    return {name, cw * columns, ch * rows, TQBitmapKind::Grid, cw, ch, columns, rows, true, shows};
}
// Takes name, size and cells from the sheet's own description, so the layout is stated in one
// place and a change there reaches this table, the generator and the file together. Alpha and the
// description text are the parts given here.
constexpr TQBitmapFile sheet(const TQSpriteSheet& s, bool alpha, const char* shows) {
    return {s.file, s.width(), s.height(), TQBitmapKind::Sheet, s.cellWidth, s.cellHeight, s.columns,
            s.rows, alpha,     shows};
}
// A button: one frame per state, each as high as the button.
constexpr TQBitmapFile button(const char* name, int w, int h, int states, const char* shows) {
    // Always with alpha. The first state is the top frame: a button of 66 x 50 with 2 states gives
    // a file of 66 x 100, the second state starting at y = 50.
    return strip(name, w, h, states, true, shows);
}
// Square frames for a value that runs from 0 to 1, used for knobs as well as for the rings around
// them.
constexpr TQBitmapFile knob(const char* name, int size, const char* shows) {
    // 129 frames are 128 steps plus both ends: frame 0 is empty, frame 64 exactly half and frame
    // 128 full. With 128 frames there would be no frame for the exact middle. A knob of 114 pixels
    // makes a strip 14706 high.
    return strip(name, size, size, 129, true, shows);
}

}  // namespace tqbitmaps

// The id of row 0. Row 18 has id 1018 and the last row id 1183. Ids follow from the position
// alone, so a row inserted in the middle raises the id of every row after it.
constexpr int kTQBitmapFirstId = 1000;
// Has to change together with the table. Too many rows do not compile. Too few leave empty rows
// with a null name at the end, and the order check below cannot be evaluated over those, so the
// build stops as well.
constexpr int kTQBitmapCount = 184;

// clang-format off
constexpr TQBitmapFile kTQBitmapFiles[kTQBitmapCount] = {
    tqbitmaps::background("background.bmp", 2002, 1362, false, "the window: header, recorder strip, grain, modulation and effect sections (Modulation page)"),
    tqbitmaps::background("BG About@2x.png", 1970, 626, true, "About panel"),
    tqbitmaps::background("BG Flight.png", 1772, 1058, true, "flight path panel, a translucent layer over the orbit display"),
    tqbitmaps::sheet(kTQSheetSlotDisabled, false, "shade over a modulation slot without a source"),
    tqbitmaps::background("BG Orbiter Lower.png", 2002, 430, true, "lower panel of the Orbiter page behind the sources and effects"),
    tqbitmaps::background("BG Orbiter Main.png", 1538, 318, true, "grain knob panel of the Orbiter page"),
    tqbitmaps::background("BG Orbiter.bmp", 2002, 1058, false, "Orbiter page: the orbit display"),
    tqbitmaps::picture("BG Popup Bottom Left.png", 14, 14, true, "menu list frame: bottom left corner"),
    tqbitmaps::picture("BG Popup Bottom Mid.png", 8, 14, true, "menu list frame: bottom edge"),
    tqbitmaps::picture("BG Popup Bottom Right.png", 14, 14, true, "menu list frame: bottom right corner"),
    tqbitmaps::picture("BG Popup Mid Left.png", 14, 8, true, "menu list frame: left edge"),
    tqbitmaps::picture("BG Popup Mid Right.png", 14, 8, true, "menu list frame: right edge"),
    tqbitmaps::picture("BG Popup Top Left.png", 14, 14, true, "menu list frame: top left corner"),
    tqbitmaps::picture("BG Popup Top Mid.png", 8, 14, true, "menu list frame: top edge"),
    tqbitmaps::picture("BG Popup Top Right.png", 14, 14, true, "menu list frame: top right corner"),
    tqbitmaps::background("BG Random Assign.png", 1590, 458, true, "Random Assign panel"),
    tqbitmaps::background("BG Sequencer.png", 1718, 470, true, "trigger sequencer panel"),
    tqbitmaps::background("BG Settings.png", 566, 1014, true, "Settings panel"),
    tqbitmaps::picture("BG Value.BMP", 80, 34, false, "value tag of the step-length display"),
    tqbitmaps::button("BTN Auto Pilot.png", 66, 50, 2, "flight auto pilot switch: off, on"),
    tqbitmaps::button("BTN Clock Clock.png", 34, 34, 2, "clock source lamp: host clock; dark, lit"),
    tqbitmaps::button("BTN Clock Freerun.png", 34, 34, 2, "clock source lamp: free running; dark, lit"),
    tqbitmaps::button("BTN Clock MIDI.png", 34, 34, 2, "clock source lamp: MIDI gate; dark, lit"),
    tqbitmaps::button("BTN Clock Rec Trig.png", 34, 34, 2, "clock source lamp: recorder trigger; dark, lit"),
    tqbitmaps::button("BTN Clock Transient.png", 34, 34, 2, "clock source lamp: transient; dark, lit"),
    tqbitmaps::button("BTN Clock Trig Seq.png", 34, 34, 2, "clock source lamp: trigger sequencer; dark, lit"),
    tqbitmaps::button("BTN Close.png", 34, 34, 2, "close button: up, pressed"),
    tqbitmaps::button("BTN Decrement.png", 34, 34, 2, "previous preset arrow: up, pressed"),
    tqbitmaps::button("BTN Delete.png", 34, 34, 2, "clear button: up, pressed"),
    tqbitmaps::strip("BTN Env Shape.png", 114, 34, 2, true, "envelope shape: linear, curved"),
    tqbitmaps::button("BTN Filter Radio.png", 34, 34, 2, "filter assign radio: off, on"),
    tqbitmaps::strip("BTN Filter Type.png", 178, 34, 4, true, "filter type selector: low-pass, band-pass, band-reject, high-pass selected"),
    tqbitmaps::button("BTN Flight Edit All.png", 114, 34, 2, "edit all speeds switch: off, on"),
    tqbitmaps::strip("BTN Flight MIDI.png", 66, 50, 3, true, "flight MIDI switch: off, on, on with a driving note"),
    tqbitmaps::button("BTN Header Redo.png", 50, 50, 2, "redo: up, pressed"),
    tqbitmaps::button("BTN Header Settings.png", 50, 50, 2, "settings panel button: up, pressed"),
    tqbitmaps::button("BTN Header Undo.png", 50, 50, 2, "undo: up, pressed"),
    tqbitmaps::button("BTN Increment.png", 34, 34, 2, "next preset arrow: up, pressed"),
    tqbitmaps::button("BTN Initialize@2x.png", 46, 46, 2, "clear the random assignments: up, pressed"),
    tqbitmaps::grid("BTN Main Dynamic.png", 34, 34, 2, 3, "dry/wet envelope trigger lamp: column dark or lit, row the trigger source"),
    tqbitmaps::button("BTN Main Enhance.png", 66, 34, 2, "Enhance switch: off, on"),
    tqbitmaps::button("BTN Main FX Env.png", 66, 34, 2, "FX level envelope switch: off, on"),
    tqbitmaps::button("BTN Main MIDI.png", 50, 34, 2, "MIDI slice switch: off, on"),
    tqbitmaps::button("BTN Main Quantize.png", 50, 34, 2, "quantise switch: off, on"),
    tqbitmaps::button("BTN Main Reverb Mix.png", 50, 66, 2, "reverb routing: send, insert"),
    tqbitmaps::button("BTN Main Slice.png", 50, 34, 2, "slice position switch: off, on"),
    tqbitmaps::sheet(kTQSheetModEnable, true, "enable switch of a modulation slot by colour group and source"),
    tqbitmaps::button("BTN Mod Mix.png", 114, 34, 2, "Mod Warp switch: off, on"),
    tqbitmaps::sheet(kTQSheetModRnd, true, "destination icons of the assignment rows, dimmed and lit"),
    tqbitmaps::picture("BTN Orb Close Main.png", 82, 26, true, "tab closing the grain panel on the Orbiter page"),
    tqbitmaps::picture("BTN Orb Close Modulators.png", 82, 26, true, "tab closing the lower panel on the Orbiter page"),
    tqbitmaps::button("BTN Orb Delay.png", 50, 50, 2, "moon switch Delay: off, on"),
    tqbitmaps::button("BTN Orb Density.png", 50, 50, 2, "moon switch Density: off, on"),
    tqbitmaps::button("BTN Orb Direction.png", 50, 50, 2, "moon switch Speed: off, on"),
    tqbitmaps::button("BTN Orb Filter.png", 50, 50, 2, "moon switch Filter: off, on"),
    tqbitmaps::button("BTN Orb Jitter.png", 50, 50, 2, "moon switch Jitter: off, on"),
    tqbitmaps::button("BTN Orb Mod Rate.png", 50, 50, 2, "moon switch Mod Time: off, on"),
    tqbitmaps::button("BTN Orb Mode.png", 50, 50, 2, "moon switch Mode: off, on"),
    tqbitmaps::picture("BTN Orb Open Main.png", 82, 26, true, "tab opening the grain panel on the Orbiter page"),
    tqbitmaps::picture("BTN Orb Open Modulators.png", 82, 26, true, "tab opening the lower panel on the Orbiter page"),
    tqbitmaps::button("BTN Orb Pan.png", 50, 50, 2, "moon switch Assign: off, on"),
    tqbitmaps::button("BTN Orb Pitch.png", 50, 50, 2, "moon switch Pitch: off, on"),
    tqbitmaps::button("BTN Orb Position.png", 50, 50, 2, "moon switch Position: off, on"),
    tqbitmaps::button("BTN Orb Reverb.png", 50, 50, 2, "moon switch Reverb: off, on"),
    tqbitmaps::button("BTN Orb Size.png", 50, 50, 2, "moon switch Grain Size: off, on"),
    tqbitmaps::strip("BTN Page Flight.png", 66, 66, 2, true, "flight path tab: closed, open"),
    tqbitmaps::strip("BTN Page Modulation.png", 66, 66, 2, true, "Modulation page tab: other page, this page"),
    tqbitmaps::strip("BTN Page Orbiter.png", 66, 66, 2, true, "Orbiter page tab: other page, this page"),
    tqbitmaps::strip("BTN Page Random Assign.png", 82, 82, 2, true, "Random Assign tab: closed, open"),
    tqbitmaps::strip("BTN Random Assign 1.png", 50, 50, 2, true, "random group 1 lamp: off, on"),
    tqbitmaps::strip("BTN Random Assign 2.png", 50, 50, 2, true, "random group 2 lamp: off, on"),
    tqbitmaps::strip("BTN Random Assign 3.png", 50, 50, 2, true, "random group 3 lamp: off, on"),
    tqbitmaps::button("BTN Randomize.png", 34, 34, 2, "randomise button: up, pressed"),
    tqbitmaps::button("BTN Record Small.png", 34, 34, 2, "record the moon paths: off, on"),
    tqbitmaps::strip("BTN Record.png", 50, 50, 2, true, "recording lamp: idle, recording"),
    tqbitmaps::button("BTN Reset.png", 34, 34, 2, "reset the moons: up, pressed"),
    tqbitmaps::button("BTN Seq Dry-Wet.png", 114, 34, 2, "sequencer dry/wet switch: off, on"),
    tqbitmaps::button("BTN Seq Emit.png", 114, 34, 2, "sequencer emit switch: off, on"),
    tqbitmaps::button("BTN Seq Invert.png", 34, 34, 2, "invert the steps: up, pressed"),
    tqbitmaps::button("BTN Seq Preset Sine.png", 34, 34, 2, "sine step preset: up, pressed"),
    tqbitmaps::button("BTN Seq Preset Up-Down.png", 34, 34, 2, "up-down step preset: up, pressed"),
    tqbitmaps::button("BTN Seq Preset Up.png", 34, 34, 2, "rising step preset: up, pressed"),
    tqbitmaps::button("BTN Seq Shift Left.png", 34, 34, 2, "shift the steps left: up, pressed"),
    tqbitmaps::button("BTN Seq Shift Right.png", 34, 34, 2, "shift the steps right: up, pressed"),
    tqbitmaps::sheet(kTQSheetStepOverview, true, "a step of the trigger sequencer overview"),
    tqbitmaps::button("BTN Settings Dry-Wet Mode.png", 226, 34, 2, "caption: Dry / Wet, Dry Level"),
    tqbitmaps::button("BTN Settings Host Stop Behaviour.png", 226, 34, 2, "caption: Fade Out, Keep Playing"),
    tqbitmaps::button("BTN Settings Ignore.png", 98, 34, 2, "caption: Receive, Ignore"),
    tqbitmaps::button("BTN Settings Interpolation.png", 226, 34, 3, "caption: None, Linear, Cubic"),
    tqbitmaps::button("BTN Settings Load.png", 98, 34, 2, "caption: Load; up, pressed"),
    tqbitmaps::button("BTN Settings MIDI 0-11 To Env.png", 66, 34, 2, "caption: Env; off, on"),
    tqbitmaps::button("BTN Settings MIDI 0-11 To LFO.png", 66, 34, 2, "caption: LFO; off, on"),
    tqbitmaps::button("BTN Settings MIDI 0-11 To Rec.png", 66, 34, 2, "caption: Rec; off, on"),
    tqbitmaps::button("BTN Settings MIDI Pitch Mode.png", 226, 34, 2, "caption: Latch Chord, Follow Keys"),
    tqbitmaps::button("BTN Settings Open Manual.png", 50, 66, 2, "manual link: released, pressed"),
    tqbitmaps::button("BTN Settings Reverb Add Mode.png", 226, 34, 2, "caption: Into Chain, Parallel"),
    tqbitmaps::button("BTN Settings Save.png", 98, 34, 2, "caption: Save; up, pressed"),
    tqbitmaps::button("BTN Settings Waveform-Harvester.png", 226, 34, 2, "caption: Off, On"),
    tqbitmaps::button("BTN Settings YesNo.png", 98, 34, 2, "caption: No, Yes"),
    tqbitmaps::button("BTN Sticky@2x.png", 50, 50, 2, "keep dry/wet on preset change: off, on"),
    tqbitmaps::grid("BTN Trigger Select@2x.png", 50, 50, 2, 2, "trigger button: column lamp dark or lit, row switch off or on"),
    tqbitmaps::sheet(kTQSheetFaderAll, true, "amount fader handle of a modulation slot"),
    tqbitmaps::strip("FDR Buffer Size.png", 194, 50, 6, true, "buffer size slider at each of its six steps"),
    tqbitmaps::picture("FDR Mod Warp.png", 50, 50, true, "Mod Mix fader handle"),
    tqbitmaps::sheet(kTQSheetStepLength, true, "step length bars of the trigger sequencer"),
    tqbitmaps::picture("FDR Seq Loop Length.png", 56, 66, true, "loop length marker"),
    tqbitmaps::picture("FDR Seq Loop Step.png", 56, 258, true, "loop end marker"),
    tqbitmaps::sheet(kTQSheetStepFader, true, "step faders of the modulation sequencer"),
    tqbitmaps::sheet(kTQSheetBreakpoint, true, "numbered flight breakpoints"),
    tqbitmaps::picture("Grain Cut@2x.png", 392, 130, true, "About animation: a band of cut grains, repeating every 384 pixels"),
    tqbitmaps::picture("Grain@2x.png", 392, 130, true, "About animation: a band of grains, repeating every 384 pixels"),
    tqbitmaps::picture("ICO Delay.png", 50, 50, true, "icon Delay inside its knob"),
    tqbitmaps::picture("ICO Delay@2x.png", 50, 50, true, "moon icon Delay"),
    tqbitmaps::picture("ICO Density.png", 50, 50, true, "icon Density inside its knob"),
    tqbitmaps::picture("ICO Density@2x.png", 50, 50, true, "moon icon Density"),
    tqbitmaps::picture("ICO Direction.png", 50, 50, true, "icon Speed inside its knob"),
    tqbitmaps::picture("ICO Direction@2x.png", 50, 50, true, "moon icon Speed"),
    tqbitmaps::picture("ICO Filter.png", 50, 50, true, "icon Filter inside its knob"),
    tqbitmaps::picture("ICO Filter@2x.png", 50, 50, true, "moon icon Filter"),
    tqbitmaps::picture("ICO Jitter.png", 50, 50, true, "icon Jitter inside its knob"),
    tqbitmaps::picture("ICO Jitter@2x.png", 50, 50, true, "moon icon Jitter"),
    tqbitmaps::picture("ICO Mod Rate.png", 50, 50, true, "icon Mod Time inside its knob"),
    tqbitmaps::picture("ICO Mod Rate@2x.png", 50, 50, true, "moon icon Mod Time"),
    tqbitmaps::picture("ICO Mode.png", 50, 50, true, "icon Mode inside its knob"),
    tqbitmaps::picture("ICO Mode@2x.png", 50, 50, true, "moon icon Mode"),
    tqbitmaps::picture("ICO Pan.png", 50, 50, true, "icon Assign inside its knob"),
    tqbitmaps::picture("ICO Pan@2x.png", 50, 50, true, "moon icon Assign"),
    tqbitmaps::picture("ICO Pitch.png", 50, 50, true, "icon Pitch inside its knob"),
    tqbitmaps::picture("ICO Pitch@2x.png", 50, 50, true, "moon icon Pitch"),
    tqbitmaps::picture("ICO Position.png", 50, 50, true, "icon Position inside its knob"),
    tqbitmaps::picture("ICO Position@2x.png", 50, 50, true, "moon icon Position"),
    tqbitmaps::picture("ICO Reverb@2x.png", 50, 50, true, "moon icon Reverb"),
    tqbitmaps::picture("ICO Size.png", 50, 50, true, "icon Grain Size inside its knob"),
    tqbitmaps::picture("ICO Size@2x.png", 50, 50, true, "moon icon Grain Size"),
    tqbitmaps::knob("IND Anim KNB Filter Pan@2x.png", 114, "modulation ring, filter colour, filled to frame / 128"),
    tqbitmaps::knob("IND Anim KNB FX@2x.png", 114, "modulation ring, effect colour, filled to frame / 128"),
    tqbitmaps::knob("IND Anim KNB Grains All@2x.png", 114, "modulation ring, density colour, filled to frame / 128"),
    tqbitmaps::knob("IND Anim KNB Grains@2x.png", 114, "modulation ring, grain colour, filled to frame / 128"),
    tqbitmaps::grid("IND Anim KNB Mask@2x.png", 114, 114, 2, 129, "mask over the modulation ring up to row / 128; column 0 Modulation page, 1 Orbiter page"),
    tqbitmaps::knob("IND Anim KNB Mod@2x.png", 114, "modulation ring, modulation colour, filled to frame / 128"),
    tqbitmaps::sheet(kTQSheetTriggerMark, true, "trigger marks over the recorder overview"),
    tqbitmaps::picture("KNB Cover Orb.bmp", 123, 106, false, "cover of the Position knob during MIDI slicing, Orbiter page"),
    tqbitmaps::knob("KNB Filter Pan@2x.png", 114, "knob, filter colour"),
    tqbitmaps::knob("KNB FX@2x.png", 114, "knob, effect colour"),
    tqbitmaps::knob("KNB Grains All@2x.png", 114, "knob, density colour"),
    tqbitmaps::knob("KNB Grains@2x.png", 114, "knob, grain colour"),
    tqbitmaps::knob("KNB Mini@2x.png", 50, "small knob"),
    tqbitmaps::knob("KNB Mod@2x.png", 114, "knob, modulation colour"),
    tqbitmaps::picture("KNB Pos Off.bmp", 123, 106, false, "cover of the Position knob during MIDI slicing, Modulation page"),
    tqbitmaps::knob("KNB Small Filter.png", 82, "knob, filter colour, small"),
    tqbitmaps::knob("KNB Small FX.png", 82, "knob, effect colour, small"),
    tqbitmaps::knob("KNB Small Mod.png", 82, "knob, modulation colour, small"),
    tqbitmaps::knob("KNB Small@2x.png", 82, "knob, motion colour, small"),
    tqbitmaps::knob("KNB@2x.png", 114, "main knob"),
    tqbitmaps::strip("MNU LFO Wave.png", 50, 34, 6, true, "LFO wave: sine, triangle, sawtooth, ramp, pulse, random"),
    tqbitmaps::strip("MNU Window.png", 66, 34, 8, true, "grain window: attack, solid, decay, sine, triangle, spike, notch, parabola"),
    tqbitmaps::sheet(kTQSheetPanDot, true, "a grain's dot in the pan view"),
    tqbitmaps::knob("MTR Dry-Wet@2x.png", 146, "dry/wet level ring, filled to frame / 128"),
    tqbitmaps::sheet(kTQSheetEnvMeter, true, "envelope meter"),
    tqbitmaps::knob("MTR FX-Level Inner@2x.png", 146, "FX level ring, left, filled to frame / 128"),
    tqbitmaps::knob("MTR FX-Level Outer@2x.png", 146, "FX level ring, right, filled to frame / 128"),
    tqbitmaps::sheet(kTQSheetLfoMeter, true, "LFO meter, from the centre"),
    tqbitmaps::strip("MTR Orb Filter Pan.png", 118, 6, 113, true, "moon level bar, filter colour, filled to frame / 112"),
    tqbitmaps::strip("MTR Orb FX.png", 118, 6, 113, true, "moon level bar, effect colour, filled to frame / 112"),
    tqbitmaps::strip("MTR Orb Grains All.png", 118, 6, 113, true, "moon level bar, density colour, filled to frame / 112"),
    tqbitmaps::strip("MTR Orb Grains.png", 118, 6, 113, true, "moon level bar, grain colour, filled to frame / 112"),
    tqbitmaps::strip("MTR Orb Mod.png", 118, 6, 113, true, "moon level bar, modulation colour, filled to frame / 112"),
    tqbitmaps::picture("MTR Pan@2x.png", 254, 14, true, "row of sixteen step cells (its view fills rectangles instead)"),
    tqbitmaps::sheet(kTQSheetBandMeter, false, "band level bar of the transient detector"),
    tqbitmaps::picture("no.png", 380, 348, true, "nothing: fully transparent, for invisible buttons"),
    tqbitmaps::sheet(kTQSheetMoon, true, "trigger ring of a moon by colour group"),
    tqbitmaps::sheet(kTQSheetOrbiter, true, "the harvester"),
    tqbitmaps::picture("Orb Speed Frame.png", 194, 194, true, "frame around the XY view"),
    tqbitmaps::picture("overtMod.bmp", 98, 319, false, "cover of the Position amount during MIDI slicing"),
    tqbitmaps::strip("OVR KNB.bmp", 198, 144, 2, false, "cover of the Mod Mix fader while Mod Warp is off; Modulation page, Orbiter page"),
    tqbitmaps::strip("OVR Rec.bmp", 114, 96, 2, false, "cover of the recorder trigger divider; the layout shows frame 1"),
    tqbitmaps::picture("OVR Seq Count.bmp", 1320, 42, false, "shade over the steps beyond the loop"),
    tqbitmaps::sheet(kTQSheetDotColours, true, "dots of the About dot field in five colours"),
    tqbitmaps::sheet(kTQSheetDot, true, "a dot of the About cloud"),
    tqbitmaps::strip("Reel@2x.png", 226, 130, 12, true, "About animation: turning tape reels"),
    tqbitmaps::button("Trigger Detector BTN Auto.png", 66, 50, 2, "caption: Auto; off, on"),
    tqbitmaps::picture("Trigger Detector Select.png", 42, 50, true, "marker of the selected detector band"),
    tqbitmaps::strip("Wheel Front@2x.png", 146, 146, 30, true, "About animation: turning front wheel"),
    tqbitmaps::strip("Wheel Rear@2x.png", 122, 122, 30, true, "About animation: turning rear wheel"),
};
// clang-format on

namespace tqbitmaps {

// Folds A to Z and passes other bytes through unchanged. It does not depend on the locale, and
// being constexpr it can run inside the checks at the end. Without folding, "background.bmp" would
// sort after all names in capitals instead of standing in row 0.
constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Byte order of the names with ASCII letters folded to lower case.
constexpr bool foldedLess(const char* a, const char* b) {
    // Walks both names in step and has no bound of its own; it ends at the first difference or at
    // the closing zero, so both names must be zero-terminated.
    for (;; ++a, ++b) {
        // Compared as unsigned bytes, because char may be signed: a byte above 127 would then be
        // negative and sort before the letters, and the order would depend on the platform.
        const unsigned char x = (unsigned char)fold(*a), y = (unsigned char)fold(*b);
        if (x != y)
            return x < y;
        // Both names ended together, so they are equal, and equal is not less. This keeps the
        // order strict.
        if (!x)
            return false;
    }
}

// Comparing neighbours is enough, since the order carries over from one pair to the next. As the
// comparison is strict, two rows with the same name fail too, even if they differ merely in upper
// and lower case. Names in the table are therefore unique.
constexpr bool inIdOrder() {
    // Starts at 1 because each step looks back at the row before.
    for (int i = 1; i < kTQBitmapCount; ++i)
        if (!foldedLess(kTQBitmapFiles[i - 1].name, kTQBitmapFiles[i].name))
            return false;
    return true;
}

// Exact comparison, upper and lower case being different, unlike the order above. A lookup for "BG
// Value.bmp" does not find "BG Value.BMP". Written out by hand so that it can run at compile time.
constexpr bool sameName(const char* a, const char* b) {
    // Stops at the first difference or at the end of a. If b is the shorter one, its closing zero
    // differs from the character in a and the loop ends there, so neither name is read past its
    // end.
    for (; *a && *a == *b; ++a, ++b) {}
    // True when both stopped at their closing zero; a name that is merely the beginning of the
    // other one fails here.
    return *a == *b;
}

// The row of a file name, -1 when it is none of the set.
constexpr int rowOf(const char* name) {
    // A plain search from the top, at most 184 comparisons. The names are sorted, but by the
    // folded order, whereas this match is exact. The name must not be null.
    for (int i = 0; i < kTQBitmapCount; ++i)
        if (sameName(kTQBitmapFiles[i].name, name))
            return i;
    // Test for this before using the result as an index, as tqArtPainterFor does; a name outside
    // the table is an ordinary case there and can still match a family by its prefix.
    return -1;
}

}  // namespace tqbitmaps

// Runs in every source file that includes this header, so a misplaced row stops the build instead
// of shifting ids unnoticed. To add a file, put its row where the folded order wants it and raise
// the count.
static_assert(tqbitmaps::inIdOrder(), "the image files must stay in the order of their ids");
// Pins both ends of the table, and with them the ids 1000 and 1183. The order check alone would
// accept a table with a row added or taken away and the count adjusted; this one then fails,
// because the last name is no longer in row 183. A deliberate change of the set has to update the
// number here too.
static_assert(tqbitmaps::rowOf("background.bmp") == 0 && tqbitmaps::rowOf("Wheel Rear@2x.png") == 183);
