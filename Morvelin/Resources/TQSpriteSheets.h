#pragma once
// Cell layouts of the editor's sprite sheets. The poly object views cut their sprites out of a
// sheet with the engine's arrays (sprite column and row as pixel offsets, width, height); the
// resource generator draws every cell to the layout below and the engine's constant cells take
// their offsets and sizes from it, so the two never drift apart.
//
// Cells are laid out in a grid from the top-left corner: column c starts at c x cell width,
// row r at r x cell height. Offsets handed to a view are pixel offsets (column x cell width).

struct TQSpriteSheet {
    const char* file;
    int cellWidth;
    int cellHeight;
    int columns;
    int rows;

    constexpr int width() const { return cellWidth * columns; }
    constexpr int height() const { return cellHeight * rows; }
    constexpr float columnOffset(int column) const { return float(column * cellWidth); }
    constexpr float rowOffset(int row) const { return float(row * cellHeight); }
};

// The twelve modulation slots and the twelve orbit destinations share five colour groups:
// Density and Mode; Grain Size to Pitch; Mod Time; Filter and Pan (Assign); Reverb and Delay.
constexpr int kTQColourGroups = 5;
constexpr int kTQColourGroupOf[12] = {0, 0, 1, 1, 1, 1, 1, 2, 3, 3, 4, 4};

// Enable switch of a modulation slot: column = the slot's colour group, row = the slot's active
// source (0 none, 1 to 7 the sources of the slot's source menu).
constexpr TQSpriteSheet kTQSheetModEnable{"BTN Mod Enable.png", 50, 50, kTQColourGroups, 8};

// Destination icon of an assignment row: destination d (1 to 12) has row 2 (d - 1) dimmed and
// row 2 (d - 1) + 1 lit, so the refresh's 68 x (d - 1) + 34 picks the lit icon.
constexpr TQSpriteSheet kTQSheetModRnd{"BTN Mod Rnd.png", 34, 34, 1, 24};

// Amount fader handle of a modulation slot: column = colour group, row 0 with a source, row 1
// without one (the refresh's row offset 34).
constexpr TQSpriteSheet kTQSheetFaderAll{"FDR All.png", 66, 34, kTQColourGroups, 2};

// Shade laid over a slot without a source, as tall as the slot views.
constexpr TQSpriteSheet kTQSheetSlotDisabled{"BG Mod Slot Disabled.bmp", 98, 264, 1, 1};

// A step of the trigger sequencer's overview: column 0 off, 1 on, 2 current step off,
// 3 current step on.
constexpr TQSpriteSheet kTQSheetStepOverview{"BTN Seq.png", 58, 42, 4, 1};

// Envelope and LFO meters: column k lights k of 34 segments (the refresh's offsets k x 10).
constexpr TQSpriteSheet kTQSheetEnvMeter{"MTR Env.png", 10, 34, 35, 1};
constexpr TQSpriteSheet kTQSheetLfoMeter{"MTR LFO.png", 10, 34, 35, 1};

// Step fader of the modulation sequencer: column k shows the level k / 121 (the refresh's
// offsets trunc(121 v) x 88), row 1 is the current step.
constexpr TQSpriteSheet kTQSheetStepFader{"FDR Seq Step.png", 88, 258, 122, 2};

// Step length of the trigger sequencer: column k shows the length k + 1 of 16, row 1 is the
// current step (the refresh's row offset 18).
constexpr TQSpriteSheet kTQSheetStepLength{"FDR Seq Length.png", 88, 18, 16, 2};

// A band of the transient detector: drawn from its top as tall as the band's level.
constexpr TQSpriteSheet kTQSheetBandMeter{"MTR Trigger Detector.bmp", 35, 30, 1, 1};

// Trigger marks over the recorder overview: column 0 transients, column 1 restarts.
constexpr TQSpriteSheet kTQSheetTriggerMark{"IND Trigger.png", 18, 82, 2, 1};

// Dots of the About panel: five colours for the dot field (rows 0 to 4), one white dot for the cloud.
constexpr TQSpriteSheet kTQSheetDotColours{"Point 4x4 Colors@2x.png", 4, 4, 1, 5};
constexpr TQSpriteSheet kTQSheetDot{"Point 4x4@2x.png", 4, 4, 1, 1};

// A grain's dot in the pan view.
constexpr TQSpriteSheet kTQSheetPanDot{"MTR Dot Pan2@.png", 17, 17, 1, 1};

// Flight breakpoints: column i is breakpoint i + 1.
constexpr TQSpriteSheet kTQSheetBreakpoint{"Flight Breakpoint.png", 50, 50, 12, 1};

// Trigger ring of a moon: column = the moon's colour group.
constexpr TQSpriteSheet kTQSheetMoon{"Orb Moon@2x.png", 34, 34, kTQColourGroups, 1};

// The harvester, the object the moons orbit.
constexpr TQSpriteSheet kTQSheetOrbiter{"Orb Orbiter@2x.png", 98, 98, 1, 1};

// clang-format off
constexpr const TQSpriteSheet* kTQSpriteSheets[] = {
    &kTQSheetModEnable,  &kTQSheetModRnd,      &kTQSheetFaderAll,    &kTQSheetSlotDisabled,
    &kTQSheetStepOverview, &kTQSheetEnvMeter,  &kTQSheetLfoMeter,    &kTQSheetStepFader,
    &kTQSheetStepLength, &kTQSheetBandMeter,   &kTQSheetTriggerMark, &kTQSheetDotColours,
    &kTQSheetDot,        &kTQSheetPanDot,      &kTQSheetBreakpoint,  &kTQSheetMoon,
    &kTQSheetOrbiter,
};
// clang-format on
