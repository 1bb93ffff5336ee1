#pragma once
// The engine's GUI-state cells: what the editor's refresh computes from engine state for the
// views to show (strip frames, pixel positions and sizes, colours, alphas, read-outs) and the
// state of the animated decorations. Views bind pointers to these cells and pick the values up
// on their next update. The refresh (main thread) is the only writer, except where noted; the
// constant cells are set at construction. All values are 32-bit floats.
#include <cstdint>

// The count and the ten attribute arrays of one poly object view, in the view's attribute order:
// x, y, width (end x of a line), height (end y of a line), alpha (or line width), sprite column,
// sprite row, red, green, blue. N is the capacity; count the number of objects drawn.
template <int N>
struct TQPolyCells {
    static constexpr int kCapacity = N;
    float count = static_cast<float>(N);
    float x[N] = {};
    float y[N] = {};
    float width[N] = {};
    float height[N] = {};
    float alpha[N] = {};
    float spriteX[N] = {};
    float spriteY[N] = {};
    float red[N] = {};
    float green[N] = {};
    float blue[N] = {};
};

struct TQUniClientGuiState {
    static constexpr int kWindowColumns = 336;
    static constexpr int kWindowShapes = 8;
    static constexpr int kOverviewColumns = 172;
    static constexpr int kDots = 630;
    static constexpr int kCloudPoints = 128;

    // Sets the constant cells (counts, fixed positions and sizes, colours, levels).
    TQUniClientGuiState();
    TQUniClientGuiState(const TQUniClientGuiState&) = delete;
    TQUniClientGuiState& operator=(const TQUniClientGuiState&) = delete;

    // ---- Page displays: scalar cells (reader in brackets) ----
    float velocityReadout = 0.0f;      // last MIDI velocity x 127 [display 224]
    float invertedPage = 0.0f;         // 1 - page [display 208]
    float sliceBarWidthPage0 = 0.0f;   // [image 405 width]
    float sliceBarWidthPage1 = 0.0f;   // [image 406 width]
    float rateReadout = 0.0f;          // 1 / LFO period [display 156]
    float periodReadouts[2] = {};      // 1 / two clock periods [displays 210, 211]
    float randomClockFrame = 0.0f;     // [image 378 source x]
    float flightSwitchFrame = 0.0f;    // [image 336 source y]
    float triggerSourceLamp = 0.0f;    // [image 333 source x]
    float pageHeight = 0.0f;           // 430 on page 1 [image 446 height]
    float clockDividerFrames[4] = {};  // three host-clock dividers, trigger-sequencer clock
                                       // [images 375, 376, 377, 379 source x]
    float blinkFrame = 0.0f;           // [image 380 source x]
    float endBarBX = 0.0f;             // [image 432 x]
    float endBarCX = 0.0f;             // [image 434 x]
    float endBarCRestX = 0.0f;         // [image 435 x]
    float endBarCRestWidth = 0.0f;     // [image 435 width]
    float clockFrame = 0.0f;           // [images 436, 437 source y]
    // The page-dependent offsets and tab heights live in the refresh cells of the slides.

    // Trigger lamps: one lit lamp of the group the selector chose.
    float envelopeLamps[4] = {};  // [images 381 to 384 source y]
    float lfoLamps[5] = {};       // [images 385 to 389 source y]

    // Meters (one object each).
    TQPolyCells<1> envelopeMeter;  // [view 547]
    TQPolyCells<1> lfoMeter;       // [view 548]

    // ---- Recorder overview and markers ----
    TQPolyCells<16> triggerMarkersA;                   // [view 552]
    TQPolyCells<16> triggerMarkersB;                   // [view 554]
    TQPolyCells<kOverviewColumns> overviewColumns;     // [view 553]
    float overviewColumnIndex[kOverviewColumns] = {};  // constant: 0, 1, 2, ...
    TQPolyCells<64> sliceMarkers;                      // [view 527]
    float sliceMarkerHeight = 0.0f;                    // 102 x the slice-position switch
    TQPolyCells<64> grainVoices;                       // [view 528]

    // ---- Orbit and flight ----
    TQPolyCells<12> flightHandles;  // [view 530]
    float flightDotSize = 50.0f;    // constant
    TQPolyCells<12> flightPath;     // [view 529] line from (x, y) to (width, height)
    float flightActive = 0.0f;      // 1 while a note drives the flight
    float flightFlying = 0.0f;      // active while "midiread" is on
    float flightInPath[12] = {};
    float flightGates[12] = {};
    float flightRestX[12] = {};  // constant -1: a closed segment's ends
    float flightRestY[12] = {};
    float flightOrder[12] = {};         // constant: the path order table minus 1
    TQPolyCells<12> moonLabels;         // [view 534]
    TQPolyCells<12> moonRings;          // [view 532]
    TQPolyCells<12> moonPhaseDots;      // [view 533]
    float moonRadiusFactors[12] = {};   // constant: 0.995 - 0.055 (i + 1)
    float moonImageX[12] = {};          // [images 349..354, 367..372 and 355..366 x]
    float moonImageY[12] = {};          // [the same images, y]
    float moonImageWidth[12] = {};      // moon on x 50 [images 349..354, 367..372 width]
    float moonImageWidthWide[12] = {};  // moon on x 114 [images 355..366 width]
    float moonButtonFrames[12] = {};    // [images 337 to 348 source y]

    // ---- Modulation slots ----
    TQPolyCells<12> sourceIcons;          // [view 535]
    TQPolyCells<12> destinationIcons1;    // [view 536]
    TQPolyCells<12> slotLevels;           // [view 537]
    TQPolyCells<12> destinationIcons2;    // [view 538]
    TQPolyCells<12> destinationIcons3;    // [view 539]
    TQPolyCells<12> highlightedIcons[3];  // [views 540, 541, 542]
    TQPolyCells<12> emptySlots;           // [view 543]
    float sourceReadouts[12] = {};        // slot 0 [display 145], slots 1..11 [displays 134..144]

    // ---- Sequencers and detector ----
    float stepHeightsA[16] = {};   // no view reads them
    TQPolyCells<16> stepBarsB;     // [view 545]
    TQPolyCells<16> stepCellsC;    // [view 546]
    TQPolyCells<16> stepFadersB;   // [view 549]
    TQPolyCells<16> stepFadersC;   // [view 550]
    float stepReadoutsC[16] = {};  // [displays 175 to 190]
    float stepLevelsB[16] = {};
    float stepLevelsC[16] = {};
    float stepColour[3] = {};           // constant red, green, blue of a step
    float stepHighlightColour[3] = {};  // constant colour of the current step
    float stepLevelWithin = 1.0f;       // constant levels within and beyond the end bar
    float stepLevelBeyondB = 0.5f;
    float stepLevelBeyondC = 0.55f;
    float stepAlphaWithinB = 254.0f;
    float stepAlphaBeyondB = 64.0f;
    float stepAlphaBeyondC = 0.25f;  // factor of 254
    TQPolyCells<8> detectorBands;    // [view 551]

    // ---- Grain window curve and waveform columns ----
    float windowStartColumn = 0.0f;
    float windowLengthColumns = 0.0f;
    float windowEndColumn = 0.0f;
    float windowFadeColumns = 0.0f;
    float windowFade[kWindowColumns] = {};
    float windowPhase[kWindowColumns] = {};
    // The window shapes are written into the editor feed's eight window arrays.
    float windowColourBase[3] = {};                 // constant c0 of the three blends
    float windowColourTarget[kWindowColumns] = {};  // constant per-column colour c1
    float windowColours[3][kWindowColumns] = {};
    float windowConstants[5] = {1.1111111f, 9.999998f, 10.0f, 0.9f, 0.1f};
    float twoPi = 6.2831855f;
    TQPolyCells<kWindowColumns> waveformColumns;  // [view 526], 333 drawn
    float waveformHalfHeight = 52.0f;             // constant H
    // The waveform positions (source x recording length) go to the editor feed's envelope positions.

    // ---- Animated decorations ----
    float spriteFrame = 0.0f;          // g [images 451, 456, 458, 460, 462 x; 452, 457, ... width]
    float spriteFrameNegated[5] = {};  // -g [images 451, 456, 458, 460, 462 width]
    float unreadFrameOffset = 0.0f;    // 391 - g (kept; nothing reads it)
    float grainWrapX = 0.0f;           // 385 - g [images 452, 457, 459, 461, 463 source x]
    float wheelFrontRow = 0.0f;        // [image 453 source y]
    float reelRow = 0.0f;              // [image 454 source y]
    float wheelRearRow = 0.0f;         // [image 455 source y]
    float sceneNumber = 0.0f;          // switch + trunc(scene counter)
    float sceneInteger = 0.0f;         // trunc(scene counter)
    float sceneIndex = 0.0f;           // trunc(scene counter) modulo 6
    float morph[7] = {};               // a, b, r, c, d, w, v of the scene morph
    float curve1[kDots] = {};
    float curve2[kDots] = {};
    float patternWindow[kDots] = {};
    float patternSnapshot[kDots] = {};
    float dotRandom[kDots] = {};
    float sceneCopy = 0.0f;   // the scene integer the snapshot was taken at
    float reseedCopy = 0.0f;  // the re-seed clock the random cells were drawn at
    float patternStride = static_cast<float>(kDots);
    TQPolyCells<kDots> dotField;      // [view 555]
    float cloudP[kCloudPoints] = {};  // drawn from the engine's generator at initialisation
    float cloudQ[kCloudPoints] = {};
    float cloudR[kCloudPoints] = {};
    float cloudS[kCloudPoints] = {};
    float cloudBase[kCloudPoints] = {};    // constant horizontal base positions
    float cloudOffset[kCloudPoints] = {};  // constant vertical offsets
    float cloudSize = 0.0f;
    float cloudU[kCloudPoints] = {};
    float cloudV[kCloudPoints] = {};
    TQPolyCells<kCloudPoints> cloud;  // [view 556], 127 drawn
    float phaseScale = 6.2831855f;
    float speedFactor = 0.15915494f;
    float slowTime = 0.0f;   // 0.001 x time (kept)
    float driftTime = 0.0f;  // -0.0157480314 x time (kept)
};
