// The page displays and the animated decorations of the editor's refresh: the GUI-state cells
// computed from a prepared engine state, the grain window shapes, the decorations' clocks, morph,
// dot field and random rows, the cloud tables drawn at initialisation, and the shared generator
// stepped from two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "Platform/runloop/Clock.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQUniClientEditorRefreshPages.h"
#include "Plugin/state/TQUniClientTables.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"

namespace {

using G = TQUniClientGuiState;

// The generator independently: x := x * 16807 mod 2^32, read as a signed integer x 2^-31.
float lcgValue(uint32_t x) { return static_cast<float>(static_cast<double>(static_cast<int32_t>(x)) / 2147483648.0); }

// A neutral state of every input the page displays read.
struct RefreshPageDisplays : ::testing::Test {
    // The inputs hold plain pointers into these arrays. A test can therefore change an element
    // after SetUp and the next refresh sees it, with no need to set the pointer again.
    float marksA[16] = {}, marksB[16] = {}, overview[172] = {};
    float stepsA[16] = {}, stepsB[16] = {}, stepsC[16] = {};
    float moonX[12] = {}, moonY[12] = {}, moonOn[12] = {}, moonActive[12] = {}, moonPhase[12] = {};
    float flightX[12] = {}, flightY[12] = {}, pathOrder[12] = {};
    float assign[3][12] = {}, slotLevel[12] = {};
    float bands[8] = {}, slices[64] = {}, voiceLevel[64] = {}, voicePan[64] = {};
    float shapes[8][333] = {};
    float waveform[333] = {}, waveSource[333] = {}, wavePositions[333] = {};
    // Kept behind a pointer so that a test can swap in a fresh state; refresh looks it up on each
    // call.
    std::unique_ptr<G> g = std::make_unique<G>();
    TQPageDisplayInputs in;

    // The path order starts as the identity, point i at place i, so the flight tests can name
    // points by their place.
    void SetUp() override {
        for (int i = 0; i < 12; ++i)
            pathOrder[i] = static_cast<float>(i);
        in.triggerMarksA = marksA;
        in.triggerMarksB = marksB;
        in.overview = overview;
        in.overviewCount = 172;
        in.stepsA = stepsA;
        in.stepsB = stepsB;
        in.stepsC = stepsC;
        in.moonX = moonX;
        in.moonY = moonY;
        in.moonOn = moonOn;
        in.moonActive = moonActive;
        in.moonPhase = moonPhase;
        in.flightX = flightX;
        in.flightY = flightY;
        in.pathOrder = pathOrder;
        for (int r = 0; r < 3; ++r)
            in.modAssign[r] = assign[r];
        in.slotLevel = slotLevel;
        in.bandLevel = bands;
        in.slicePosition = slices;
        in.voiceLevel = voiceLevel;
        in.voicePan = voicePan;
        in.columnIndex = sPolyvoice345table;
        for (int s = 0; s < 8; ++s)
            in.windowShapeArrays[s] = shapes[s];
        in.windowShapeColumns = 333;
        in.waveform = waveform;
        in.waveformCount = 333;
        in.waveformSource = waveSource;
        in.waveformPositions = wavePositions;
    }
    // Repeated calls write to the same cells, so a later refresh in a test also has to undo what
    // an earlier one left.
    void refresh() { tqRefreshPageReadouts(in, *g); }
};

TEST_F(RefreshPageDisplays, TriggerMarkersAndOverviewColumns) {
    struct Row {
        float source;
        float x, width;
    };
    // The x position drops to a multiple of 4: 7.9 gives 4 and 3 gives 0, while 672 stays. A
    // source of 0 means no marker and gets width 0, which is how it differs from the marker at x 0
    // in the last row.
    const Row rows[] = {{0.0f, 0.0f, 0.0f}, {4.0f * 168.0f, 672.0f, 18.0f}, {7.9f, 4.0f, 18.0f}, {3.0f, 0.0f, 18.0f}};
    for (int i = 0; i < 4; ++i) {
        marksA[i] = rows[i].source;
        // The second row of markers is filled from the other end, so mixing up the two sets would
        // show.
        marksB[15 - i] = rows[i].source;
    }
    overview[0] = 1.5f;  // beyond 1: drawn as 1
    // The lower side is not limited. Height is 61 * v + 2 and y is 32 - 30.5 * v, so -0.5 gives a
    // height of -28.5 and a y of 47.25.
    overview[1] = -0.5f;
    overview[10] = 0.25f;
    in.overviewWritePos = 10.0f;
    refresh();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g->triggerMarkersA.x[i], rows[i].x);
        EXPECT_EQ(g->triggerMarkersA.width[i], rows[i].width);
        EXPECT_EQ(g->triggerMarkersB.x[15 - i], rows[i].x);
        EXPECT_EQ(g->triggerMarkersB.width[15 - i], rows[i].width);
    }
    EXPECT_EQ(g->overviewColumns.height[0], 63.0f);
    EXPECT_EQ(g->overviewColumns.y[0], 1.5f);  // 32 - (61 - 30.5)
    EXPECT_EQ(g->overviewColumns.height[1], -28.5f);
    EXPECT_EQ(g->overviewColumns.y[1], 47.25f);
    // Columns before the write position are grey 156, from it on 88.
    EXPECT_EQ(g->overviewColumns.red[9], 156.0f);
    EXPECT_EQ(g->overviewColumns.green[10], 88.0f);
    EXPECT_EQ(g->overviewColumns.blue[171], 88.0f);
    EXPECT_EQ(g->overviewColumns.count, 172.0f);
}

TEST_F(RefreshPageDisplays, ModulationSlotIcons) {
    // Slot 0 unassigned; slot 1 destination 1 in every row; slot 2 destination 5 in every row;
    // slot 3 destination 5 in row 1 only.
    for (int r = 0; r < 3; ++r) {
        // The first index is the row and the second the slot; a destination of 0 means unassigned.
        assign[r][1] = 1.0f;
        assign[r][2] = 5.0f;
    }
    assign[0][3] = 5.0f;
    in.slotSource[0] = 0.0f;
    in.slotSource[1] = 3.0f;
    slotLevel[1] = 0.25f;
    in.sourceReadout[0] = 4.0f;
    in.sourceReadout[1] = 6.0f;
    refresh();

    EXPECT_EQ(g->slotLevels.height[0], 34.0f);  // the unassigned marker
    for (const TQPolyCells<12>* v : {&g->destinationIcons1, &g->destinationIcons2, &g->destinationIcons3,
                                     &g->highlightedIcons[0], &g->highlightedIcons[1], &g->highlightedIcons[2]})
        EXPECT_EQ(v->height[0], 0.0f);
    EXPECT_EQ(g->destinationIcons1.spriteY[0], 34.0f);
    for (const TQPolyCells<12>* v : {&g->destinationIcons1, &g->destinationIcons2, &g->destinationIcons3}) {
        EXPECT_EQ(v->height[1], 34.0f);
        // Sprites are 34 high and a destination takes two of them, plain and lit. Destination 1 is
        // lit at 34 and destination 5 at 8 * 34 + 34 = 306.
        EXPECT_EQ(v->spriteY[1], 34.0f);
        EXPECT_EQ(v->spriteY[2], 306.0f);
    }
    EXPECT_EQ(g->slotLevels.height[1], 0.0f);
    EXPECT_EQ(g->slotLevels.y[1], 108.0f);
    EXPECT_EQ(g->slotLevels.spriteY[0], 34.0f);
    EXPECT_EQ(g->slotLevels.spriteY[1], 0.0f);
    // The cover of an empty slot shows when none of the three rows assigns it, as with slot 0.
    // Slot 1 is assigned in all three and gets height 0.
    EXPECT_EQ(g->emptySlots.height[0], 264.0f);
    EXPECT_EQ(g->emptySlots.height[1], 0.0f);
    EXPECT_EQ(g->sourceIcons.width[0], 50.0f);
    EXPECT_EQ(g->sourceIcons.width[1], 0.0f);
    // Source images are 50 high, so source 3 starts at 3 * 50 = 150.
    EXPECT_EQ(g->sourceIcons.spriteY[1], 150.0f);
    EXPECT_EQ(g->sourceReadouts[0], 4.0f);
    EXPECT_EQ(g->sourceReadouts[1], 0.0f);  // assigned in row 3: no read-out

    // No destination selected: every assigned icon lit (+34).
    EXPECT_EQ(g->highlightedIcons[0].spriteY[1], 34.0f);
    EXPECT_EQ(g->highlightedIcons[0].spriteY[2], 306.0f);
    EXPECT_EQ(g->highlightedIcons[0].spriteY[3], 306.0f);
    // Destination 5 selected: only the fives.
    in.selectedDestination = 5.0f;
    refresh();
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // Slot 1 goes to destination 1, which is no longer the selected one, so its icon falls
        // back from 34 to the plain image at 0.
        EXPECT_EQ(g->highlightedIcons[r].spriteY[1], 0.0f);
        EXPECT_EQ(g->highlightedIcons[r].spriteY[2], 306.0f);
    }
    EXPECT_EQ(g->highlightedIcons[0].spriteY[3], 306.0f);
    EXPECT_EQ(g->highlightedIcons[1].spriteY[3], 0.0f);  // unassigned there: frame 0, not lit
    EXPECT_EQ(g->highlightedIcons[1].height[3], 0.0f);
}

TEST_F(RefreshPageDisplays, FlightHandlesAndPath) {
    // No flight point set: dots of height 0.
    in.flightPathLength = 12.0f;
    refresh();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(g->flightHandles.height[i], 0.0f);

    for (int i = 0; i < 12; ++i) {
        // Each point differs from the others in both coordinates, so a wrong index in the path or
        // the handles cannot pass by chance.
        flightX[i] = 100.0f + 10.0f * static_cast<float>(i);
        flightY[i] = 50.0f + static_cast<float>(i);
    }
    // The length is the last place used and not a count, so 3 shows the four handles 0 to 3.
    in.flightPathLength = 3.0f;
    refresh();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(g->flightHandles.height[i], i <= 3 ? 50.0f : 0.0f) << i;
    // Point 2 is at (120, 52), and its handle starts 16 to the left of it.
    EXPECT_EQ(g->flightHandles.x[2], 104.0f);
    EXPECT_EQ(g->flightHandles.y[2], 960.0f);  // 1006 - 52 + 6
    // Segments 0-1, 1-2, 2-3 and 3-0 (place 4 takes point 0); places 4..11 collapse.
    const TQPolyCells<12>& v = g->flightPath;
    // Each pair names the point for x and y first and the point for width and height second. In
    // these cells width and height hold the line's other end, not a size. Place 3 closes the loop
    // from point 0 to point 3.
    const int ends[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.x[i], flightX[ends[i][0]]);
        EXPECT_EQ(v.y[i], 1054.0f - flightY[ends[i][0]]);
        EXPECT_EQ(v.width[i], flightX[ends[i][1]]);
        EXPECT_EQ(v.height[i], 1054.0f - flightY[ends[i][1]]);
    }
    for (int i = 4; i < 12; ++i) {
        EXPECT_EQ(v.x[i], -1.0f);
        EXPECT_EQ(v.y[i], -1.0f);
        EXPECT_EQ(v.width[i], -1.0f);
        EXPECT_EQ(v.height[i], -1.0f);
    }

    // "midiread" on, no driving note: everything collapses.
    in.midiRead = 1;
    refresh();
    EXPECT_EQ(g->flightFlying, 0.0f);
    // The sum stands for four cells of -1, the same collapsed mark as on the unused places above.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v.x[i] + v.y[i] + v.width[i] + v.height[i], -4.0f) << i;
    // With a driving note: one line from the target to the orbit object, twelve times.
    in.flightDrive = 0.5f;
    in.flightTargetX = 300.0f;
    in.flightTargetY = 54.0f;
    // The line ends 49 beyond this position on both axes: 151 + 49 = 200, and 1054 - (5 + 49) =
    // 1000. The target is used as it is, with y = 1054 - 54 = 1000.
    in.orbitX = 151.0f;
    in.orbitY = 5.0f;
    refresh();
    EXPECT_EQ(g->flightFlying, 1.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(v.x[i], 300.0f);
        EXPECT_EQ(v.y[i], 1000.0f);
        EXPECT_EQ(v.width[i], 200.0f);
        EXPECT_EQ(v.height[i], 1000.0f);
    }
}

TEST_F(RefreshPageDisplays, SequencerLevelsColoursAndHighlights) {
    // An end bar names the last step that plays, so B keeps steps 0 to 7 and C steps 0 to 3 at
    // full strength. The current step of B lies inside its range and that of C beyond it, which
    // covers both cases of the highlight.
    in.endBarB = 7.0f;
    in.endBarC = 3.0f;
    in.stepIndexB = 2.0f;
    in.stepIndexC = 12.0f;
    stepsB[1] = 0.5f;
    stepsC[1] = 0.5f;
    refresh();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g->stepLevelsB[i], i <= 7 ? 1.0f : 0.5f);
        EXPECT_EQ(g->stepLevelsC[i], i <= 3 ? 1.0f : 0.55f);
        EXPECT_EQ(g->stepFadersB.alpha[i], i <= 7 ? 254.0f : 64.0f);
        // The two sets dim differently: C falls to level 0.55 and alpha 63.5, B to 0.5 and 64.
        EXPECT_EQ(g->stepFadersC.alpha[i], i <= 3 ? 254.0f : 63.5f);
    }
    // The current step keeps its level and takes the highlight colour.
    EXPECT_EQ(g->stepBarsB.red[2], g->stepHighlightColour[0]);
    EXPECT_EQ(g->stepBarsB.red[3], g->stepColour[0]);
    // Step 12 lies past C's end bar, so its highlight colour is dimmed by 0.55 like the plain
    // colour of step 11 next to it.
    EXPECT_EQ(g->stepCellsC.green[12], g->stepHighlightColour[1] * 0.55f);
    EXPECT_EQ(g->stepCellsC.blue[11], g->stepColour[2] * 0.55f);
    // The highlighted fader image sits one image height below the plain one, so the current step's
    // offset equals the height of a fader.
    EXPECT_EQ(g->stepFadersB.spriteY[2], g->stepFadersB.height[0]);
    EXPECT_EQ(g->stepFadersC.spriteY[12], 18.0f);
    EXPECT_EQ(g->stepFadersB.spriteY[3] + g->stepFadersC.spriteY[11], 0.0f);
    EXPECT_EQ(g->stepBarsB.height[1], 65.0f);
    EXPECT_EQ(g->stepFadersB.spriteX[1], 60.0f * 88.0f);
    EXPECT_EQ(g->stepFadersC.spriteX[1], 7.0f * 88.0f);
    // A value of 0.5 picks image 7 in C, and the read-out shows one more than the image number.
    EXPECT_EQ(g->stepReadoutsC[1], 8.0f);
    // Steps are 88 wide. With the end bar at 3 the rest begins at 4 * 88 = 352 and covers the
    // other 12 steps, 12 * 88 = 1056.
    EXPECT_EQ(g->endBarCRestX, 352.0f);
    EXPECT_EQ(g->endBarCRestWidth, 1056.0f);
}

// Indexes and selectors outside their tables light nothing and write nothing beside them.
TEST_F(RefreshPageDisplays, OutOfRangeIndexesLightNothing) {
    struct Row {
        float step;
        int32_t envelope, lfo;
        float band;
    };
    // The first row is one past each table's end: 16 steps, 4 envelopes, 5 LFOs and 8 bands. Then
    // come -1, large values, and NaN with the integer extremes. NaN fails every comparison, and
    // converting it or 1e9 to an index without a range check could land anywhere.
    const Row rows[] = {
        {16.0f, 4, 5, 8.0f}, {-1.0f, -1, -1, -1.0f}, {1e9f, 1000, 1000, 1e9f}, {NAN, INT32_MIN, INT32_MAX, NAN}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.envelope);
        // A fresh state for each row, so a stray write is seen in the row that caused it and does
        // not carry over.
        g = std::make_unique<G>();
        in.stepIndexB = r.step;
        in.stepIndexC = r.step;
        in.envelopeTrigger = r.envelope;
        in.lfoTrigger = r.lfo;
        in.envelopeLamp = in.lfoLamp = 1.0f;
        in.selectedBand = r.band;
        refresh();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(g->stepFadersB.spriteY[i] + g->stepFadersC.spriteY[i], 0.0f);
        // The cells right after the tables.
        EXPECT_EQ(g->stepFadersB.red[0], 0.0f);
        EXPECT_EQ(g->stepFadersC.red[0], 0.0f);
        EXPECT_EQ(g->envelopeMeter.count, 1.0f);
        EXPECT_EQ(g->detectorBands.spriteX[0], 0.0f);
        for (float lamp : g->envelopeLamps)
            EXPECT_EQ(lamp, 0.0f);
        for (float lamp : g->lfoLamps)
            EXPECT_EQ(lamp, 0.0f);
        for (float alpha : g->detectorBands.alpha)
            EXPECT_EQ(alpha, 128.0f);
    }
    // The last valid index of each table, with the lamp inputs still at 1 from the loop. It shows
    // that the darkness above came from the index and not from a missing lamp value.
    in.envelopeTrigger = 3;
    in.lfoTrigger = 4;
    refresh();
    EXPECT_EQ(g->envelopeLamps[3], 34.0f);
    EXPECT_EQ(g->lfoLamps[4], 34.0f);
    EXPECT_EQ(g->envelopeLamps[0] + g->lfoLamps[0], 0.0f);
}

TEST_F(RefreshPageDisplays, DetectorBandsVoicesMoonsAndSlices) {
    in.selectedBand = 3.0f;
    // Levels are limited to 0..1 and drawn as 28 * v + 2: 2.0 counts as 1 and gives 30, -1 counts
    // as 0 and gives 2, and 0.5 gives 16.
    bands[0] = 2.0f;
    bands[1] = -1.0f;
    bands[2] = 0.5f;
    refresh();
    const float alphas[8] = {128, 128, 128, 254, 128, 128, 128, 128};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g->detectorBands.alpha[i], alphas[i]) << i;
    EXPECT_EQ(g->detectorBands.height[0], 30.0f);
    EXPECT_EQ(g->detectorBands.height[1], 2.0f);
    EXPECT_EQ(g->detectorBands.height[2], 16.0f);

    // Grain voices: a centred voice at the top of the circle, full level 255.
    voiceLevel[0] = 1.0f;
    voicePan[1] = 1.0f / 0.707f;  // (1 - 1) pi: the right end
    // Moons: moon 0 on and triggering, moon 1 off.
    moonOn[0] = 1.0f;
    // Both moons are active but moon 1 is not switched on, and its ring and label must stay at 0:
    // being on decides first.
    moonActive[0] = 1.0f;
    moonActive[1] = 1.0f;
    moonX[0] = 100.0f;
    moonY[0] = 300.0f;
    moonPhase[0] = 0.25f;
    // Slices: R = 332 samples; a marker at 10 samples lands on column 10, x 60.
    in.recordingLength = 332.0f;
    slices[0] = 10.5f;
    // Markers 0 to 2 are shown for a count of 2, and marker 3 is the first one hidden.
    in.sliceCount = 2.0f;
    in.sliceSwitch = 1.0f;
    refresh();
    EXPECT_NEAR(g->grainVoices.x[0], 65.0f, 1e-4f);
    EXPECT_NEAR(g->grainVoices.y[0], 130.0f, 1e-4f);
    EXPECT_EQ(g->grainVoices.alpha[0], 255.0f);
    // Both voices lie at x 65, at the two ends of the vertical diameter: y 130 for pan 0 and y 0
    // for voice 1. A tolerance is needed because pi is not exact in floating point, so its sine is
    // not quite 0.
    EXPECT_NEAR(g->grainVoices.x[1], 65.0f, 1e-3f);
    EXPECT_NEAR(g->grainVoices.y[1], 0.0f, 1e-3f);
    EXPECT_EQ(g->moonLabels.x[0], 150.0f);
    EXPECT_EQ(g->moonLabels.y[0], 700.0f);
    EXPECT_EQ(g->moonLabels.x[1] + g->moonLabels.y[1], 0.0f);
    EXPECT_EQ(g->moonRings.height[0], 34.0f);
    EXPECT_EQ(g->moonRings.height[1], 0.0f);
    EXPECT_EQ(g->moonImageY[0], 640.0f);
    EXPECT_EQ(g->moonImageWidthWide[0], 114.0f);
    // Phase a quarter turn: dot 0 at the right edge of its circle, at mid height.
    const float s0 = 0.94f, e0 = 83.0f - 83.0f * 0.94f;
    EXPECT_NEAR(g->moonPhaseDots.x[0], 2.0f * 83.0f * s0 + e0, 1e-3f);
    EXPECT_NEAR(g->moonPhaseDots.y[0], 83.0f * s0 + e0, 1e-3f);
    // Columns are 6 apart, so column 10 starts at 60; the half sample in 10.5 is dropped.
    EXPECT_EQ(g->sliceMarkers.x[0], 60.0f);
    EXPECT_EQ(g->sliceMarkers.height[2], 102.0f);
    EXPECT_EQ(g->sliceMarkers.height[3], 0.0f);
}

TEST_F(RefreshPageDisplays, ScalarsMetersAndFrames) {
    struct Row {
        int32_t source;
        float lamp;
    };
    in.page = 1.0f;
    in.midiVelocity = 0.5f;
    in.midiSliceSwitch = 1.0f;
    in.lfoPeriod = 0.25f;
    in.readoutPeriods[1] = 0.0f;  // no period yet: 0, not infinity
    in.heldNote = 1.0f;
    in.envelopeTriggerState = 0.0f;
    in.envelope = 0.5f;
    in.lfo = -1.0f;
    in.sequencerClockLamp = 3.0f;
    // Source 2 is the one that lights the lamp. It comes first, so the rows after it also show
    // that the lamp goes out again.
    for (const Row& row : {Row{2, 34.0f}, Row{1, 0.0f}, Row{0, 0.0f}, Row{7, 0.0f}}) {
        in.triggerSource = row.source;
        tqRefreshPageScalars(in, *g);
        EXPECT_EQ(g->triggerSourceLamp, row.lamp) << row.source;
    }
    refresh();
    // The velocity is shown on the MIDI scale, 0.5 * 127.
    EXPECT_EQ(g->velocityReadout, 63.5f);
    EXPECT_EQ(g->invertedPage, 0.0f);
    EXPECT_EQ(g->sliceBarWidthPage0, 0.0f);
    // The slice bar has one width cell per page, and just the cell of the page in view gets a
    // width.
    EXPECT_EQ(g->sliceBarWidthPage1, 123.0f);
    // The rate is the reciprocal of the period, 1 / 0.25.
    EXPECT_EQ(g->rateReadout, 4.0f);
    EXPECT_EQ(g->periodReadouts[1], 0.0f);
    EXPECT_EQ(g->pageHeight, 430.0f);
    EXPECT_EQ(g->envelopeMeter.spriteX[0], 170.0f);
    EXPECT_EQ(g->lfoMeter.spriteX[0], 0.0f);
    EXPECT_EQ(g->blinkFrame, 50.0f);
    // Lamp images are 34 high, so lamp value 3 gives 3 * 34 = 102.
    EXPECT_EQ(g->clockFrame, 102.0f);
}

// The eight shapes against values computed apart in single precision.
TEST(GrainWindowShapes, ValuesAtFivePhases) {
    // Slopes and edges for a fade of a tenth: about 1 / 0.9, 1 / 0.1 twice, then 0.9 and 0.1.
    // Shape 0 rises by the first, 0.05 * 1.1111111 = 0.0556, reaches 1 at phase 0.9 and falls to
    // 0.5 at 0.95. Shape 1 ramps at both ends and shape 2 mirrors shape 0.
    const float k[5] = {1.1111111f, 9.999998f, 10.0f, 0.9f, 0.1f};
    const float phases[5] = {0.05f, 0.1f, 0.5f, 0.9f, 0.95f};
    // clang-format off
    const float expected[8][5] = {
        {0.0555555522441864f, 0.1111111044883728f, 0.555555522441864f, 1.0f, 0.5f},
        {0.5f, 1.0f, 1.0f, 1.0f, 0.5000001192092896f},
        {0.5f, 1.0f, 0.555555522441864f, 0.11111113429069519f, 0.055555567145347595f},
        {0.02447172999382019f, 0.09549146890640259f, 1.0f, 0.09549158811569214f, 0.024471759796142578f},
        {0.10000000149011612f, 0.20000000298023224f, 1.0f, 0.20000004768371582f, 0.10000002384185791f},
        {0.010000000707805157f, 0.04000000283122063f, 1.0f, 0.04000001773238182f, 0.010000004433095455f},
        {0.00010000000474974513f, 0.001600000075995922f, 1.0f, 0.0016000013565644622f, 0.00010000008478527889f},
        {0.19000005722045898f, 0.35999995470046997f, 1.0f, 0.3600000739097595f, 0.19000005722045898f},
    };
    // clang-format on
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 5; ++j) {
            // Shape 3 is a squared sine. Shape 4 is a triangle, 2 * 0.05 = 0.1, and shapes 5 and 6
            // are its square, 0.01, and fourth power, 0.0001. Shape 7 is 1 - (1 - 0.1)^2 = 0.19 at
            // the same phase. Except for shape 3 the match is exact, so reordering the arithmetic
            // can fail this test.
            const float w = tqWindowShapeValue(s, phases[j], k, 6.2831855f);
            if (s == 3)
                EXPECT_NEAR(w, expected[s][j], 2e-7f) << s << " " << phases[j];  // sinf may differ by an ulp
            else
                EXPECT_EQ(w, expected[s][j]) << s << " " << phases[j];
        }
    // Shape 8 is one past the last and gives 0.
    EXPECT_EQ(tqWindowShapeValue(8, 0.5f, k, 6.2831855f), 0.0f);
}

TEST_F(RefreshPageDisplays, GrainWindowFillsOnlyItsShapeAndWaveformColumns) {
    // R = 332: one column per sample. Window from column 100 for 166 columns, fade over 9.
    in.recordingLength = 332.0f;
    in.grainStart = 100.0f;
    in.grainLength = 166.0f;
    in.grainFade = 9.0f;
    in.windowShape = 4;
    waveform[0] = 0.5f;
    waveform[1] = -2.0f;
    waveSource[5] = 0.25f;
    refresh();
    // The window ends at column 100 + 166 = 266.
    EXPECT_NEAR(g->windowEndColumn, 266.0f, 1e-3f);
    EXPECT_NEAR(g->windowFade[266], 0.0f, 1e-4f);
    EXPECT_EQ(g->windowFade[250], 0.0f);
    // Five columns past the end the fade is half done, so a fade of 9 spans ten columns. Column
    // 280 lies beyond them and stays at 1.
    EXPECT_NEAR(g->windowFade[271], 0.5f, 1e-4f);
    EXPECT_EQ(g->windowFade[280], 1.0f);
    // The fade mixes the two colours: at 1 the column has the target colour, at 0 the base colour.
    EXPECT_EQ(g->windowColours[0][280], g->windowColourTarget[280]);
    EXPECT_EQ(g->windowColours[1][0], g->windowColourBase[1]);
    EXPECT_NEAR(g->windowPhase[100], 0.0f, 1e-5f);
    // The phase runs from 0 to 1 across the window, so column 183 has (183 - 100) / 166 = 0.5.
    EXPECT_NEAR(g->windowPhase[183], 0.5f, 1e-5f);
    EXPECT_NEAR(shapes[4][183], 1.0f, 1e-4f);      // the triangle's top
    EXPECT_NEAR(shapes[4][141], 0.49397f, 1e-4f);  // 2 x 41 / 166
    for (int s = 0; s < 8; ++s) {
        if (s == 4)
            continue;
        // The buffers began as zeros and must still be zeros: the selected shape's array is the
        // one that gets filled.
        EXPECT_EQ(*std::max_element(shapes[s], shapes[s] + 333), 0.0f) << s;
    }
    // Waveform: H = 52; a value of 0.5 -> y 26, height 52; below -1 clamps, height at least 2.
    EXPECT_EQ(g->waveformColumns.y[0], 26.0f);
    EXPECT_EQ(g->waveformColumns.height[0], 52.0f);
    // With y = 52 * (1 - v) and height 104 * v, the value -2 counts as -1. That gives y 104 and a
    // height of -104, which is raised to the minimum of 2.
    EXPECT_EQ(g->waveformColumns.y[1], 104.0f);
    EXPECT_EQ(g->waveformColumns.height[1], 2.0f);
    // A source value is a fraction of the recording, 0.25 * 332 samples = 83.
    EXPECT_EQ(wavePositions[5], 83.0f);

    // No recording length yet: finite cells, no shape values out of a division by 0.
    in.recordingLength = 0.0f;
    refresh();
    for (int i = 0; i < 333; ++i)
        ASSERT_TRUE(std::isfinite(shapes[4][i]) && std::isfinite(g->windowFade[i])) << i;
}

// ---- Animated decorations ----

struct RefreshDecorations : ::testing::Test {
    std::unique_ptr<G> g = std::make_unique<G>();
    // The generator's state lives in the fixture and the inputs point to it, so a test can tell
    // from its value how many draws were made.
    uint32_t state = 12345u;
    TQDecorationInputs in;
    void SetUp() override {
        in.animationSwitch = 1;
        in.switchValue = 1.0f;
        in.gridX = sPolyvoice15929table;
        in.gridY = sPolyvoice17264table;
        in.scatterX = sPolyvoice16600table;
        in.scatterY = sPolyvoice17904table;
        in.dotPatterns = sdotmatrix17924table;
        in.randomState = &state;
    }
};

TEST_F(RefreshDecorations, NothingChangesWhileTheSwitchIsOff) {
    in.animationTime = 100.0f;
    in.sceneCounter = 2.0f;
    in.sceneTime = 1000.0f;
    // The first refresh runs with the switch on, so there are real values that the second one
    // could disturb.
    tqRefreshDecorations(in, *g);
    auto before = std::make_unique<G>();
    std::copy(std::begin(g->dotField.x), std::end(g->dotField.x), before->dotField.x);
    std::copy(std::begin(g->cloud.y), std::end(g->cloud.y), before->cloud.y);
    const float frame = g->spriteFrame;
    in.animationSwitch = 0;
    // Each of these inputs would change a cell if the switch were on: a new sprite frame, a new
    // scene and a later point of the morph.
    in.animationTime = 300.0f;
    in.sceneCounter = 3.0f;
    in.sceneTime = 3000.0f;
    const uint32_t seed = state;
    tqRefreshDecorations(in, *g);
    EXPECT_EQ(g->spriteFrame, frame);
    EXPECT_TRUE(std::equal(std::begin(g->dotField.x), std::end(g->dotField.x), before->dotField.x));
    EXPECT_TRUE(std::equal(std::begin(g->cloud.y), std::end(g->cloud.y), before->cloud.y));
    EXPECT_EQ(g->sceneInteger, 2.0f);
    // An unchanged state means that no random row was drawn either.
    EXPECT_EQ(state, seed);
}

TEST_F(RefreshDecorations, SpriteFramesAndScene) {
    struct Row {
        float t;
        float g, rest385, front, reel, rear;
    };
    // clang-format off
    const Row rows[] = {
        {385.7f, 384.0f, 1.0f, 2.0f * 146.0f, 2.0f * 130.0f, 26.0f * 122.0f},  // n = 122, m = 146
        {386.0f, 0.0f, 385.0f, 2.0f * 146.0f, 2.0f * 130.0f, 27.0f * 122.0f},
        {3.9f, 2.0f, 383.0f, 1.0f * 146.0f, 1.0f * 130.0f, 1.0f * 122.0f},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        in.animationTime = r.t;
        tqRefreshDecorations(in, *g);
        // The frame moves in steps of two and wraps at 386: 385.7 gives 384, 386 gives 0 and 3.9
        // gives 2.
        EXPECT_EQ(g->spriteFrame, r.g);
        for (float c : g->spriteFrameNegated)
            EXPECT_EQ(c, -r.g);
        EXPECT_EQ(g->unreadFrameOffset, 391.0f - r.g);
        // This offset is 385 minus the frame, so it falls as the frame rises and jumps back to 385
        // at the wrap.
        EXPECT_EQ(g->grainWrapX, r.rest385);
        EXPECT_EQ(g->wheelFrontRow, r.front);
        EXPECT_EQ(g->reelRow, r.reel);
        EXPECT_EQ(g->wheelRearRow, r.rear);
    }
    // The pattern index is the scene integer modulo 6.
    for (float counter : {1.5f, 6.0f, 7.9f, 13.0f}) {
        in.sceneCounter = counter;
        tqRefreshDecorations(in, *g);
        const int k = static_cast<int>(counter) % 6;
        EXPECT_EQ(g->sceneIndex, static_cast<float>(k));
        EXPECT_EQ(g->sceneNumber, 1.0f + std::trunc(counter));
        EXPECT_TRUE(
            std::equal(std::begin(g->patternWindow), std::end(g->patternWindow), sdotmatrix17924table + k * 630))
            << counter;
        // A new scene above 0 takes the pattern as its snapshot.
        EXPECT_TRUE(std::equal(std::begin(g->patternSnapshot), std::end(g->patternSnapshot), g->patternWindow));
        // The dots take their width from the snapshot, not from the live window; both are equal
        // here because the scene has just begun.
        for (int i = 0; i < 630; ++i)
            ASSERT_EQ(g->dotField.width[i], 4.0f * g->patternSnapshot[i]);
    }
}

TEST_F(RefreshDecorations, MorphStatesAndDotHeights) {
    const float* gx = sPolyvoice15929table;
    const float* gy = sPolyvoice17264table;
    const float* sx = sPolyvoice16600table;
    const float* sy = sPolyvoice17904table;
    // Start of a scene: the scatter shrunk to 0.12 and shifted; every dot left of the view.
    in.sceneTime = 0.0f;
    tqRefreshDecorations(in, *g);
    // The stride of 37 tests 18 dots spread from the first, 0, to the last, 629.
    for (int i = 0; i < 630; i += 37) {
        EXPECT_NEAR(g->curve1[i], 0.12f * sx[i] - 60.0f, 1e-3f) << i;
        EXPECT_LT(g->dotField.x[i], 0.0f);
        EXPECT_EQ(g->dotField.height[i], 0.0f);
    }
    // qq = 0.5: the plain grid.
    in.sceneTime = (1.0f - std::sqrt(0.5f)) * 5300.0f;
    tqRefreshDecorations(in, *g);
    for (int i = 0; i < 630; i += 37) {
        EXPECT_NEAR(g->curve1[i], 0.56f * gx[i] + 220.0f, 2e-2f) << i;
        EXPECT_NEAR(g->curve2[i], 123.13f - 0.56f * gy[i], 2e-2f) << i;
        // A dot left of the view is hidden by height 0, not removed, so the count of dots stays
        // the same.
        EXPECT_EQ(g->dotField.height[i], g->dotField.x[i] >= 0.0f ? 4.0f : 0.0f);
    }
    // End of the morph, and beyond it nothing moves any more.
    for (float time : {5300.0f, 9000.0f}) {
        // The progress is held at its end, so 9000 must give the same cells as 5300. There the
        // weights are the whole numbers 2 and -1, which allows an exact comparison.
        in.sceneTime = time;
        tqRefreshDecorations(in, *g);
        for (int i = 0; i < 630; i += 37) {
            EXPECT_EQ(g->curve1[i], 2.0f * gx[i] - sx[i] + 500.0f) << time << " " << i;
            EXPECT_EQ(g->curve2[i], -98.0f - (2.0f * gy[i] - sy[i])) << time << " " << i;
            EXPECT_EQ(g->dotField.x[i], 2.0f * g->curve1[i]);
            EXPECT_EQ(g->dotField.y[i], 2.0f * g->curve2[i] + 14.0f);
        }
    }
}

TEST_F(RefreshDecorations, RandomRowsAreRedrawnInIndexOrderOnEachNewStep) {
    in.animationTime = 5.0f;  // trunc(0.159 x 5) = 0: no draw
    tqRefreshDecorations(in, *g);
    EXPECT_EQ(state, 12345u);
    in.animationTime = 7.0f;  // 1: a draw of 630
    tqRefreshDecorations(in, *g);
    uint32_t x = 12345u;
    for (int i = 0; i < 630; ++i) {
        // The state is advanced before it is read, so the starting 12345 is not itself a value of
        // the row. The unsigned product wraps at 2^32, which is the generator's modulus.
        x *= 16807u;
        ASSERT_EQ(g->dotRandom[i], lcgValue(x)) << i;
        // The random value picks one of five sprite rows: 0.9 gives trunc(4.05) = 4 and so 16,
        // while a size below 1 / 4.5 gives 0. The sign does not matter.
        ASSERT_EQ(g->dotField.spriteY[i], 4.0f * std::trunc(4.5f * std::fabs(lcgValue(x))));
    }
    // Exactly 630 draws were taken; one more or fewer would shift every later user of the
    // generator.
    EXPECT_EQ(state, x);
    in.animationTime = 8.0f;  // still 1: nothing drawn
    tqRefreshDecorations(in, *g);
    EXPECT_EQ(state, x);
}

TEST_F(RefreshDecorations, CloudPointsFollowTheirFormula) {
    // Fixed numbers replace the random tables. P and Q weight the sine and the cosine of u, R
    // weights the sine of v, and S at 0 leaves out the remaining term of v.
    for (int i = 0; i < 128; ++i) {
        g->cloudP[i] = 0.5f;
        g->cloudQ[i] = -0.25f;
        g->cloudR[i] = 1.0f;
        g->cloudS[i] = 0.0f;
    }
    in.animationTime = 1000.0f;
    tqRefreshDecorations(in, *g);
    const double t = 1000.0, twoPi = 6.283185307179586;
    // Cuts toward zero and keeps the sign, which matters for the negative rate below: -2.347 turns
    // leave -0.347, not 0.653.
    auto fracd = [](double v) { return v - std::trunc(v); };
    const double size = (std::sin((fracd(-0.0147480313 * t / twoPi) - 0.5) * twoPi) + 1.0) * 40.0;
    const double phase2 = (fracd(0.037 * t / twoPi) - 0.5) * twoPi;
    EXPECT_NEAR(g->cloudSize, size, 1e-3);
    for (int i : {0, 1, 127}) {
        const double u = (-0.25 * std::cos(phase2) + 0.5 * std::sin(phase2)) * size;
        const double v = std::sin(phase2) * size;
        const double pos = std::trunc(g->cloudBase[i] + 1.5 * t);
        // Wraps the drift at 1952: a point with base 600 would be at 600 + 1500 = 2100 and show at
        // 148.
        const double m = pos - std::trunc(pos / 1952.0) * 1952.0;
        EXPECT_NEAR(g->cloud.x[i], m + u, 1e-2) << i;
        EXPECT_NEAR(g->cloud.y[i], 300.0 - (v + g->cloudOffset[i]), 1e-2) << i;
        EXPECT_NEAR(g->cloud.alpha[i], 132.0 - std::fabs(0.5 * (u + v)), 1e-2) << i;
        EXPECT_EQ(g->cloud.height[i], g->cloud.y[i] >= 0.0f ? 4.0f : 0.0f);
    }
    // The count is the last index, 127, although 128 points are computed; point 127 is among those
    // checked.
    EXPECT_EQ(g->cloud.count, 127.0f);
    EXPECT_EQ(g->slowTime, 1.0f);
}

// ---- In the engine ----

class RefreshPagesEngine : public ::testing::Test {
protected:
    void SetUp() override {
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
    }
    std::unique_ptr<TQUniClient> engine;
};

// The cloud tables are the engine's last 512 draws of initialisation, P, Q, R, S in order.
TEST_F(RefreshPagesEngine, CloudTablesAreTheLastDrawsOfInitialisation) {
    const G& g = engine->state.gui;
    // The multiplier's inverse modulo 2^32 steps the generator back.
    uint32_t inverse = 16807u;  // right to 3 bits; each Newton step doubles them
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 16807u * inverse;
    ASSERT_EQ(inverse * 16807u, 1u);
    // The state after the last draw is also the last value drawn, S[127]. From there the loops
    // walk back through S, R, Q and P. A draw added to initialisation after these tables would
    // shift every comparison.
    uint32_t x = engine->sysInfo.randomSeed;
    const float* tables[4] = {g.cloudP, g.cloudQ, g.cloudR, g.cloudS};
    for (int t = 3; t >= 0; --t)
        for (int i = 127; i >= 0; --i) {
            ASSERT_EQ(tables[t][i], lcgValue(x)) << t << " " << i;
            x *= inverse;
        }
    // Before them: the voices' pan pool.
    EXPECT_EQ(engine->voicePanRandom[63], lcgValue(x));
}

TEST_F(RefreshPagesEngine, GatheredInputsReachTheCells) {
    TQUniClient& e = *engine;
    // Each input gets its own slot or index, so a pointer wired to the wrong array shows up as a
    // wrong cell.
    e.feed.transientMarkers[3] = 672.0f;
    e.feed.sweep = 5.0f;
    e.state.sequencers.valueEndBar.data[0] = 7.0f;
    e.state.modMatrix.modassign2.data[4] = 5.0f;
    e.detector.bandShown = 6.0f;
    e.recordFor(kParamEnvTrigger)->step = 2;
    e.envLfo.envLamp.lamp = 1.0f;
    // Slot sources: the menu's number, or the random choice while the source list draws.
    e.state.modMatrix.sources[4].step = 2;
    // Slot 5 has a destination in the source list's row, so its image follows randomSource, 3 * 50
    // = 150. Slot 4 is assigned in another row and keeps the menu's 2, giving 100.
    e.state.modMatrix.modassign3.data[5] = 1.0f;
    e.matrix.randomSource[5] = 3.0f;
    // The inputs are gathered after all the writes above, because the single numbers among them
    // are copied at this moment.
    tqRefreshPageReadouts(tqPageDisplayInputs(e), e.state.gui);
    const G& g = e.state.gui;
    EXPECT_EQ(g.triggerMarkersA.x[3], 672.0f);
    EXPECT_EQ(g.overviewColumns.red[4], 156.0f);
    EXPECT_EQ(g.overviewColumns.red[5], 88.0f);
    EXPECT_EQ(g.stepLevelsB[8], 0.5f);
    EXPECT_EQ(g.destinationIcons2.spriteY[4], 306.0f);
    EXPECT_EQ(g.detectorBands.alpha[6], 254.0f);
    EXPECT_EQ(g.envelopeLamps[2], 34.0f);
    EXPECT_EQ(g.sourceIcons.spriteY[4], 100.0f);
    EXPECT_EQ(g.sourceIcons.spriteY[5], 150.0f);
    EXPECT_EQ(g.emptySlots.height[4], 0.0f);
    EXPECT_EQ(g.emptySlots.height[6], 264.0f);
}

// The editor's refresh runs the decorations only while the panel switch is on, and then hands
// the scene number to the switch's sum.
TEST_F(RefreshPagesEngine, EditorRefreshRunsTheDecorationsWhileTheSwitchIsOn) {
    platform::runloop::ManualClock clock{100000};
    // The manual clock is a local object, so the previous clock is put back at the end, after the
    // editor has closed.
    platform::runloop::Clock* previous = platform::runloop::setClock(&clock);
    TQUniClientEditor* editor = engine->uniEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->open(nullptr, nullptr));
    TQUniClient& e = *engine;
    // The first timer feeds the scene counter and the third the animation time. They are set while
    // the switch is still off, so the zeros below show that the refresh skipped the decorations,
    // not that it had nothing to draw.
    e.commands.timers[0] = 4.7f;
    e.commands.timers[2] = 385.7f;
    clock.skip(25);
    editor->idle();
    EXPECT_EQ(e.state.gui.spriteFrame, 0.0f);
    EXPECT_EQ(e.commands.panelEditorValue, 0.0f);

    // Sets both the step and its float copy directly, without sending the command, so nothing but
    // the switch's state changes between the two refreshes.
    e.commandCells[kCmdPanelSwitch].step = 1;
    e.commandCells[kCmdPanelSwitch].stepped = 1.0f;
    clock.skip(25);
    editor->idle();
    EXPECT_EQ(e.state.gui.spriteFrame, 384.0f);
    EXPECT_EQ(e.state.gui.sceneNumber, 5.0f);
    // The whole part of 4.7; the scene number shown is one higher.
    EXPECT_EQ(e.commands.panelEditorValue, 4.0f);
    editor->close();
    platform::runloop::setClock(previous);
}

// Refreshes that re-seed the dot rows against a thread drawing from the same generator, as the
// audio path does: no lock, no report from the thread checker, every value in -1..1.
TEST(TQUniClientDecorationThreads, RefreshesAndAudioDrawsShareTheGenerator) {
    TQLIB::setApplicationName("Morvelin");
    auto engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
    TQUniClient& e = *engine;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float sum = 0.0f;
        // Relaxed order is enough because the flag just ends the loop and guards no data; join
        // does the synchronising.
        while (!stop.load(std::memory_order_relaxed))
            for (int i = 0; i < 64; ++i)
                sum += e.drawRandom();
        EXPECT_TRUE(std::isfinite(sum));
    });
    // The refreshes write to a state of their own, so the generator is what the two threads share.
    auto g = std::make_unique<G>();
    TQDecorationInputs in = tqDecorationInputs(e);
    in.animationSwitch = 1;
    for (int pass = 1; pass <= 200; ++pass) {
        // The step is trunc(0.159 * 7 * pass), and 0.159 * 7 = 1.113 is more than 1, so it rises
        // on each pass and all 630 values are drawn again.
        in.animationTime = 7.0f * static_cast<float>(pass);  // a new re-seed step every pass
        tqRefreshDecorations(in, *g);
        for (float v : g->dotRandom)
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
    }
    // Has to come before join, since the drawing thread leaves its loop on nothing else.
    stop = true;
    audio.join();
}

}  // namespace
