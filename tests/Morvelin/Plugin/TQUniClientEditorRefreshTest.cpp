// The editor's periodic refresh on a manual clock: its guards, the clamped elapsed time, the two
// slides and the movers it drives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include "Platform/runloop/Clock.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "Plugin/editor/TQMouseAreaState.h"
#include "Plugin/params/TQParamIds.h"
#include "TQEngineRender.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "support/Wait.h"
#include "gui/TQControlMover.h"
#include "gui/TQDisplay.h"
#include "gui/TQImage.h"
#include "gui/TQPolyObjectView.h"
#include "gui/TQFrame.h"

namespace {

class EditorRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        previous = platform::runloop::setClock(&clock);
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<TQUniClient>(enginetest::callback, 1, false);
        editor = engine->uniEditor;
        ASSERT_NE(editor, nullptr);
        movers = TQUniClientEditor::refreshMovers(*engine);
    }
    void TearDown() override {
        if (editor->isOpen())
            editor->close();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    void open() { ASSERT_TRUE(editor->open(nullptr, nullptr)); }
    void tick(int64_t ms) {
        clock.skip(ms);
        editor->idle();
    }

    platform::runloop::ManualClock clock{100000};
    platform::runloop::Clock* previous = nullptr;
    std::unique_ptr<TQUniClient> engine;
    TQUniClientEditor* editor = nullptr;
    TQUniClientEditorMovers movers;
};

TEST_F(EditorRefresh, GuardsLeaveTheEngineAloneAndTheGapIsClampedAfterwards) {
    // Closed: no elapsed time, no slide, but the random-preset request is served.
    editor->randomPresetRequest = true;
    clock.skip(500);
    editor->idle();
    EXPECT_FALSE(editor->randomPresetRequest);
    EXPECT_EQ(engine->editorMs, 0.0f);
    EXPECT_EQ(engine->refreshCells.slide1.target, 0.000123f);

    open();
    // Opening starts the clock: the first refresh counts from the open.
    clock.skip(700);
    editor->idle();
    EXPECT_EQ(engine->editorMs, 700.0f);

    // Stopping: the refresh returns before the clock, the request and the frame's idle.
    engine->engineState = TQUniClient::kEngineStopping;
    editor->randomPresetRequest = true;
    engine->refreshCells.frameRedrawRequest = 1;
    const float position = engine->refreshCells.slide1.position;
    tick(300);
    tick(4000);
    EXPECT_TRUE(editor->randomPresetRequest);
    EXPECT_EQ(engine->refreshCells.frameRedrawRequest.load(), 1);
    EXPECT_EQ(engine->editorMs, 700.0f);
    EXPECT_EQ(engine->refreshCells.slide1.position, position);
    editor->randomPresetRequest = false;

    // Running again: the whole gap of 4300 ms counts as 1000.
    engine->engineState = TQUniClient::kEngineRunning;
    tick(0);
    EXPECT_EQ(engine->editorMs, 1000.0f);
    EXPECT_EQ(engine->refreshCells.frameRedrawRequest.load(), 0);
}

TEST_F(EditorRefresh, TheFirstRefreshAfterOpeningSeesNoTimeAndAClockSteppedBackAdvancesNothing) {
    open();
    editor->idle();
    EXPECT_EQ(engine->editorMs, 0.0f);

    engine->harvesterMode = 1.0f;
    tick(90);
    const float position = engine->refreshCells.slide1.position;
    const float remaining = engine->refreshCells.slide1.remaining;
    ASSERT_GT(position, 0.2f);

    // A clock behind the last refresh: no time passes, the slide stays where it is.
    editor->lastMilliseconds = clock.nowMs() + 5000;
    editor->idle();
    EXPECT_EQ(engine->editorMs, 0.0f);
    EXPECT_EQ(engine->refreshCells.slide1.position, position);
    EXPECT_EQ(engine->refreshCells.slide1.remaining, remaining);
}

// The first refresh starts both slides from their start values (slide 1 toward 1 while the
// "Memory" panel of 21 is 0, slide 2 toward the panel of 520, here on). Offsets are handed to
// the movers per 30 ms tick on page 1; each slide is exactly at its end on the tick on which its
// length in milliseconds has passed.
TEST_F(EditorRefresh, SlidesMoveByElapsedTimeAndLandExactlyAfterTheirLength) {
    engine->harvesterMode = 1.0f;
    engine->commands.panelBToggle.cell = 1.0f;
    open();
    editor->idle();
    ASSERT_EQ(engine->refreshCells.slide1.target, 1.0f);
    ASSERT_EQ(engine->refreshCells.slide2.target, 1.0f);

    for (int k = 0; k <= 16; ++k) {
        if (k > 0)
            tick(30);
        SCOPED_TRACE(k);
        const double ms = 30.0 * k;
        // offset = L x (start + ms x (1 - start) / L), then exactly L once L ms have passed.
        const double off1 = ms >= 402 ? 402.0 : 402.0 * 0.000321 + ms * (1.0 - 0.000321);
        const double off2 = ms >= 306 ? 306.0 : 306.0 * 0.000321 + ms * (1.0 - 0.000321);
        for (TQControlMover* m : movers.slide1)
            EXPECT_NEAR(m->y, off1, 2e-3);
        for (TQControlMover* m : movers.slide2)
            EXPECT_NEAR(m->y, off2, 2e-3);
        if (ms >= 402) {
            EXPECT_EQ(movers.slide1[0]->y, 402.0f);
        }
        if (ms >= 306) {
            EXPECT_EQ(movers.slide2[0]->y, 306.0f);
        }
        EXPECT_EQ(engine->editorMs, k == 0 ? 0.0f : 30.0f);
    }
    // Slide 2 away from rest shows the grain page and its knob images on page 1.
    EXPECT_EQ(movers.slide2[2]->visibility, 1.0f);
    EXPECT_EQ(movers.slide2[3]->visibility, 1.0f);
    EXPECT_EQ(movers.slide2[1]->visibility, 1.0f);
}

TEST_F(EditorRefresh, ASlideFlippedHalfwayReversesFromWhereItIsOverTheWholeLength) {
    engine->harvesterMode = 1.0f;
    open();
    editor->idle();
    for (int k = 0; k < 7; ++k)
        tick(30);
    const float halfway = engine->refreshCells.slide1.position;
    ASSERT_NEAR(halfway, 0.000321 + 210.0 * (1.0 - 0.000321) / 402.0, 1e-5);

    engine->state.modMatrix.modPageState.data[0] = 1.0f;  // source 1 - 1 = 0
    tick(30);
    EXPECT_EQ(engine->refreshCells.slide1.target, 0.0f);
    EXPECT_NEAR(engine->refreshCells.slide1.position, halfway * (1.0 - 30.0 / 402.0), 1e-5);
    for (int k = 1; k < 13; ++k)
        tick(30);
    // 390 ms after the flip: still on the way back.
    EXPECT_NEAR(engine->refreshCells.slide1.position, halfway * (1.0 - 390.0 / 402.0), 1e-5);
    EXPECT_GT(engine->refreshCells.slide1.position, 0.0f);
    tick(30);
    EXPECT_EQ(engine->refreshCells.slide1.position, 0.0f);
    EXPECT_EQ(movers.slide1[0]->y, 0.0f);
}

TEST_F(EditorRefresh, OnPageZeroBothSlideOffsetsAreZeroWhereverTheSlidesAre) {
    engine->harvesterMode = 1.0f;
    engine->commands.panelBToggle.cell = 1.0f;
    open();
    editor->idle();
    tick(150);
    ASSERT_GT(movers.slide1[0]->y, 100.0f);
    ASSERT_GT(movers.slide2[0]->y, 100.0f);

    engine->harvesterMode = 0.0f;
    tick(30);
    EXPECT_GT(engine->refreshCells.slide1.position, 0.4f);
    EXPECT_GT(engine->refreshCells.slide2.position, 0.5f);
    for (TQControlMover* m : movers.slide1)
        EXPECT_EQ(m->y, 0.0f);
    for (TQControlMover* m : movers.slide2)
        EXPECT_EQ(m->y, 0.0f);
    EXPECT_EQ(engine->refreshCells.slide1Offset, 0.0f);
    // Page 0: the Orbiter page, its footer and overlay hide, the grain page and the modulation
    // page show.
    EXPECT_EQ(movers.slide2[1]->visibility, 0.0f);
    EXPECT_EQ(movers.slide2[4]->visibility, 0.0f);
    EXPECT_EQ(movers.slide1[2]->visibility, 0.0f);
    EXPECT_EQ(movers.slide2[2]->visibility, 1.0f);
    EXPECT_EQ(movers.modulationPage->visibility, 1.0f);
}

TEST_F(EditorRefresh, PanelAndMoonMoversFollowTheirEngineCells) {
    TQUniClientState& st = engine->state;
    st.flight.x.data[3] = 0.5f;  // sum below 1: hint shown
    st.flight.flightState.data[0] = 1.0f;
    engine->matrix.inverse[2][4] = 0.0f;  // source list drives slot 5: its menu hides
    engine->matrix.inverse[0][4] = 1.0f;
    engine->matrix.inverse[1][4] = -1.0f;  // negative hides too
    engine->commands.randomAssignToggle.cell = 1.0f;
    engine->settingsPanelShown = 1.0f;
    for (int i = 0; i < 12; ++i) {
        st.orbit.x.data[i] = 100.0f + 10.0f * i;
        st.orbit.y.data[i] = 200.0f + i;
        st.orbit.orbons.data[i] = i % 2 == 0 ? 1.0f : 0.0f;
    }
    open();
    editor->idle();

    EXPECT_EQ(movers.flightHint->visibility, 1.0f);
    EXPECT_EQ(movers.flightView->visibility, 1.0f);
    EXPECT_EQ(movers.flightButton->visibility, 0.0f);
    EXPECT_EQ(movers.slotSources[4]->visibility, 0.0f);
    EXPECT_EQ(movers.slotSwitches[4]->visibility, 1.0f);
    EXPECT_EQ(movers.slotAmounts[4]->visibility, -1.0f);
    EXPECT_EQ(movers.randomAssign->visibility, 1.0f);
    EXPECT_EQ(movers.settings->visibility, 1.0f);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(movers.moonLabels[i]->x, 100.0f + 10.0f * i);
        EXPECT_EQ(movers.moonLabels[i]->y, 940.0f - (200.0f + i));
        EXPECT_EQ(movers.moonValues[i]->y, 1054.0f - (200.0f + i));
        EXPECT_EQ(movers.moonValues[i]->visibility, i % 2 == 0 ? 1.0f : 0.0f);
    }

    st.flight.x.data[5] = 0.5f;  // sum reaches 1: hint hidden
    st.flight.flightState.data[0] = 0.0f;
    engine->settingsPanelShown = 0.0f;
    editor->idle();
    EXPECT_EQ(movers.flightHint->visibility, 0.0f);
    EXPECT_EQ(movers.flightView->visibility, 0.0f);
    EXPECT_EQ(movers.flightButton->visibility, 1.0f);
    EXPECT_EQ(movers.settings->visibility, 0.0f);
}

TEST_F(EditorRefresh, TailRedrawsServesTheRandomPresetAndAppliesOtherThreadsMoverRequests) {
    open();
    editor->idle();
    engine->refreshCells.frameRedrawRequest = 1;
    editor->randomPresetRequest = true;
    std::thread([&] { engine->state.recorder.mover.checkUpdateVisiblityOnly(0.0f); }).join();
    ASSERT_TRUE(engine->state.recorder.mover.hasPending());

    tick(30);
    EXPECT_EQ(engine->refreshCells.frameRedrawRequest.load(), 0);
    EXPECT_FALSE(editor->randomPresetRequest);
    EXPECT_FALSE(engine->state.recorder.mover.hasPending());
    EXPECT_EQ(engine->state.recorder.mover.visibility, 0.0f);
}

}  // namespace

namespace {

// One note event handed to the engine as a host does before a block.
void playNote(TQUniClient& e, int status, int note, int velocity) {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = 24;
    m.midiData[0] = (char)status;
    m.midiData[1] = (char)note;
    m.midiData[2] = (char)velocity;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&m);
    e.processEvents(&list);
}

// Whether a view and every container above it are visible: only such views poll their cells.
bool shownInFrame(const VSTGUI::CView* v) {
    for (; v; v = v->getParentView())
        if (!v->isVisible())
            return false;
    return true;
}

// The views that poll engine cells: displays, images and sprite views.
bool polls(const TQControl* v) {
    return dynamic_cast<const TQDisplay*>(v) || dynamic_cast<const TQImage*>(v) ||
           dynamic_cast<const TQPolyObjectView*>(v);
}

}  // namespace

// What the editor's commands write is carried out by the audio thread between blocks while the
// refresh reads it: the settings panel (its button, close button and outside click), the page switch
// and the timers it runs, trigger-grid paints, the field's radius, a clock assignment pressed twice
// (which the control path puts back), the two panel toggles, a drag on the harvester field (whose
// position the editor tells the host and whose moons it labels), the flight's state, points and
// random points, the orbit's start positions, the matrix lamps, values whose start the undo
// manager records, and the sequencer rows the sequencer pages show (a value-row drag the blocks
// carry out, the row patterns, fills and random rows, a length-row drag), beside the orbit page's
// percent readouts that every block stores. The assignment grid is pressed with either button, its
// lists cleared slot by slot, as a whole, by the matrix reset and filled by the randomiser; points
// are placed on the flight page, dragged and deleted; the host plays notes before blocks (the
// settings panel's note and velocity readouts, the flight's MIDI breakpoints). Every page and panel
// is shown in turn, so that each display polls its cell while the blocks write it: every cell the
// two threads share is an atomic access (ThreadSanitizer judges the run, scripts/test-tsan, for
// MORVELIN_RACE_SECONDS).
TEST(UniClientEditorCommandThreads, CommandsCarriedOutBetweenBlocksMeetTheRefreshOnlyInAtomicCells) {
    rendertest::Render r;
    TQUniClient& e = *r.engine;
    e.proc.controlObserver = nullptr;
    TQUniClientEditor& ed = *e.uniEditor;
    ASSERT_TRUE(ed.open(nullptr, nullptr));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        // Notes below 12 choose flight breakpoints, from 12 the held note, below 36 a slice; each
        // is released a block later.
        static constexpr int kNotes[] = {2, 60, 30, 72, 5, 64};
        for (int n = 0; !stop.load(); ++n) {
            const int note = kNotes[n / 2 % 6];
            playNote(e, n % 2 == 0 ? 0x90 : 0x80, note, n % 2 == 0 ? 40 + 8 * (n % 11) : 0);
            r.run(256, 256);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // In order: the first part as above; the assignment grid, its clocks and its lists on both pages
    // and both slides; on the orbiter page the flight view without points (its hint), then points
    // placed, pressed again and dragged, then deleted with the right button; the sequencer panel
    // dragged, which shows its value tag, with value-row drags beside it; the panel switch's second
    // choice and the recorder's trigger modes (the divider's readout).
    const struct {
        int index;
        float value;
        float left;  // the mouse buttons the command carries; left -1: a plain set
        float right;
        float y;  // the pointer's height; -1: one that changes from pass to pass
    } commands[] = {
        {kCmdPanelSwitch, 1.0f, -1.0f, 0.0f, -1.0f},      {kCmdSettingsPanel, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdSettingsPanel, 0.0f, -1.0f, 0.0f, -1.0f},    {kCmdSettingsClose, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdSettingsClose, 0.0f, -1.0f, 0.0f, -1.0f},    {kCmdSettingsPanel, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdSettingsMouse, 1.0f, 1.0f, 0.0f, -1.0f},     {kCmdSettingsMouse, 0.0f, 0.0f, 0.0f, -1.0f},
        {kCmdTriggerGrid, 1.0f, 1.0f, 0.0f, -1.0f},       {kCmdTriggerGrid, 0.0f, 0.0f, 0.0f, -1.0f},
        {kParamRadius, 0.3f, -1.0f, 0.0f, -1.0f},         {kParamRadius, 0.8f, -1.0f, 0.0f, -1.0f},
        {kCmdAssignClock1, 1.0f, 1.0f, 0.0f, -1.0f},      {kCmdAssignClock1, 0.0f, 0.0f, 0.0f, -1.0f},
        {kCmdAssignClock1, 1.0f, 1.0f, 0.0f, -1.0f},      {kCmdAssignClock1, 0.0f, 0.0f, 0.0f, -1.0f},
        {kCmdPanelSwitch, 0.0f, -1.0f, 0.0f, -1.0f},      {kCmdPanelToggle1, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdPanelToggle1, 0.0f, 0.0f, 0.0f, -1.0f},      {kCmdPanelToggle2, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdPanelToggle2, 0.0f, 0.0f, 0.0f, -1.0f},      {kCmdPanelToggleClose, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdPanelToggleClose, 0.0f, 0.0f, 0.0f, -1.0f},  {kCmdHarvesterMouse, 0.4f, 1.0f, 0.0f, -1.0f},
        {kCmdHarvesterMouse, 0.6f, 1.0f, 0.0f, -1.0f},    {kCmdHarvesterMouse, 0.6f, 0.0f, 0.0f, -1.0f},
        {kParamReso, 0.3f, -1.0f, 0.0f, -1.0f},           {kParamScale, 2.0f, -1.0f, 0.0f, -1.0f},
        {kParamReso, 0.7f, -1.0f, 0.0f, -1.0f},           {kParamScale, 5.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightButtonC, 1.0f, -1.0f, 0.0f, -1.0f},  {kParamFlightButtonC, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightButton, 1.0f, -1.0f, 0.0f, -1.0f},   {kParamFlightButton, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightRandC, 1.0f, -1.0f, 0.0f, -1.0f},    {kParamFlightRandC, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightInit, 1.0f, -1.0f, 0.0f, -1.0f},     {kParamFlightInit, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamOrbitInit, 1.0f, -1.0f, 0.0f, -1.0f},      {kParamOrbitInit, 0.0f, -1.0f, 0.0f, -1.0f},
        {kCmdValueRow, 1.0f, 1.0f, 0.0f, -1.0f},          {kCmdValueRow, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdValueRow, 0.0f, 0.0f, 0.0f, -1.0f},          {kCmdValueRowRamp, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdValueRowRamp, 0.0f, -1.0f, 0.0f, -1.0f},     {kCmdValueRowInvert, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdValueRowInvert, 0.0f, -1.0f, 0.0f, -1.0f},   {kCmdValueRowFill, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdValueRowFill, 0.0f, -1.0f, 0.0f, -1.0f},     {kCmdValueRowRandom, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdValueRowRandom, 0.0f, -1.0f, 0.0f, -1.0f},   {kCmdLengthRow, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdLengthRow, 0.0f, 0.0f, 0.0f, -1.0f},         {kCmdLengthRowRandom, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdLengthRowRandom, 0.0f, -1.0f, 0.0f, -1.0f},  {kParamTrigFillInit, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamTrigFillInit, 0.0f, -1.0f, 0.0f, -1.0f},   {kParamHarvesterOn, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamHarvesterOn, 0.0f, -1.0f, 0.0f, -1.0f},    {kParamOrbitInit, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamOrbitInit, 0.0f, -1.0f, 0.0f, -1.0f},      {kCmdAssignClock2, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdAssignClock2, 0.0f, 0.0f, 0.0f, -1.0f},      {kCmdAssignGrid, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdAssignGrid, 1.0f, 1.0f, 0.0f, -1.0f},        {kCmdAssignGrid, 0.0f, 0.0f, 0.0f, -1.0f},
        {kCmdAssignClock3, 1.0f, 1.0f, 0.0f, -1.0f},      {kCmdAssignClock3, 0.0f, 0.0f, 0.0f, -1.0f},
        {kCmdAssignGrid, 1.0f, 1.0f, 0.0f, -1.0f},        {kCmdAssignGrid, 0.0f, 0.0f, 0.0f, -1.0f},
        {kParamModPageToggle, 1.0f, -1.0f, 0.0f, -1.0f},  {kParamModPageToggle, 0.0f, -1.0f, 0.0f, -1.0f},
        {kCmdAssignGrid, 1.0f, 0.0f, 1.0f, -1.0f},        {kCmdAssignGrid, 0.0f, 0.0f, 0.0f, -1.0f},
        {kParamHarvesterOff, 1.0f, -1.0f, 0.0f, -1.0f},   {kParamHarvesterOff, 0.0f, -1.0f, 0.0f, -1.0f},
        {kCmdClearList1 + 2, 1.0f, 0.0f, 1.0f, -1.0f},    {kCmdClearList2 + 5, 1.0f, 0.0f, 1.0f, -1.0f},
        {kCmdClearList3 + 7, 1.0f, 0.0f, 1.0f, -1.0f},    {kParamMatrixRand, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamMatrixRand, 0.0f, -1.0f, 0.0f, -1.0f},     {kCmdMatrixListClear, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdMatrixListClear, 0.0f, -1.0f, 0.0f, -1.0f},  {kParamMatrixRand, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamMatrixRand, 0.0f, -1.0f, 0.0f, -1.0f},     {kParamMatrixInit, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamMatrixInit, 0.0f, -1.0f, 0.0f, -1.0f},     {kParamModPageToggle, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamModPageToggle, 0.0f, -1.0f, 0.0f, -1.0f},  {kParamHarvesterOn, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamHarvesterOn, 0.0f, -1.0f, 0.0f, -1.0f},    {kParamFlightButtonC, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightButtonC, 0.0f, -1.0f, 0.0f, -1.0f},  {kParamFlightInit, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamFlightInit, 0.0f, -1.0f, 0.0f, -1.0f},     {kParamRadius, 0.4f, -1.0f, 0.0f, -1.0f},
        {kParamRadius, 0.6f, -1.0f, 0.0f, -1.0f},         {kParamMidiRead, 1.0f, -1.0f, 0.0f, -1.0f},
        {kCmdFlightMouse, 0.5f, 1.0f, 0.0f, 0.5f},        {kCmdFlightMouse, 0.5f, 0.0f, 0.0f, 0.5f},
        {kCmdFlightMouse, 0.3f, 1.0f, 0.0f, 0.3f},        {kCmdFlightMouse, 0.3f, 0.0f, 0.0f, 0.3f},
        {kCmdFlightMouse, 0.5f, 1.0f, 0.0f, 0.5f},        {kCmdFlightMouse, 0.52f, 1.0f, 0.0f, 0.48f},
        {kCmdFlightMouse, 0.52f, 0.0f, 0.0f, 0.48f},      {kCmdFlightMouse, 0.3f, 0.0f, 1.0f, 0.3f},
        {kCmdFlightMouse, 0.3f, 0.0f, 0.0f, 0.3f},        {kParamMidiRead, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamSeqPanelOpen, 1.0f, -1.0f, 0.0f, -1.0f},   {kParamSeqPanelOpen, 0.0f, -1.0f, 0.0f, -1.0f},
        {kCmdPanelDrag, 0.5f, 1.0f, 0.0f, -1.0f},         {kCmdPanelDrag, 0.6f, 1.0f, 0.0f, -1.0f},
        {kCmdPanelDrag, 0.6f, 0.0f, 0.0f, -1.0f},         {kCmdValueRow, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdValueRow, 1.0f, 1.0f, 0.0f, -1.0f},          {kCmdValueRow, 1.0f, 1.0f, 0.0f, -1.0f},
        {kCmdValueRow, 0.0f, 0.0f, 0.0f, -1.0f},          {kCmdPanelSwitch, 1.0f, -1.0f, 0.0f, -1.0f},
        {kParamRecTriggerMode, 0.0f, -1.0f, 0.0f, -1.0f}, {kParamRecTriggerMode, 0.5f, -1.0f, 0.0f, -1.0f},
        {kParamSeqPanelClose, 1.0f, -1.0f, 0.0f, -1.0f},  {kParamSeqPanelClose, 0.0f, -1.0f, 0.0f, -1.0f},
        {kParamRecTriggerMode, 1.0f, -1.0f, 0.0f, -1.0f}, {kCmdPanelSwitch, 0.0f, -1.0f, 0.0f, -1.0f},
    };
    const int count = int(sizeof commands / sizeof commands[0]);
    std::set<const VSTGUI::CView*> shown;
    const auto least = std::chrono::duration<double>(tqtest::raceSeconds());
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    // The block count is read relaxed: it orders nothing the sanitizer would otherwise judge.
    auto blocksRun = [&blocks] { return blocks.load(std::memory_order_relaxed); };
    for (; passes < 10 * count || blocksRun() < 200 || std::chrono::steady_clock::now() - start < least; ++passes) {
        const auto& c = commands[passes % count];
        if (c.left < 0.0f) {
            e.setParameter(c.index, c.value);
        } else {
            TQMouseAreaState mouse;
            mouse.left = c.left;
            mouse.right = c.right;
            mouse.x = float(passes % 4) / 4.0f;
            mouse.y = c.y >= 0.0f ? c.y : float(passes % 16) / 16.0f;
            mouse.inside = 1.0f;
            e.setParameterWithMouse(c.index, c.value, mouse);
        }
        // A command is carried out at the start of the next block: once two more blocks have run,
        // the pages it shows are there for the refreshes.
        const int issued = blocksRun();
        if (!tqtest::waitUntil([&] { return blocksRun() >= issued + 2; })) {
            ADD_FAILURE() << "the audio thread stopped running blocks";
            break;
        }
        // The editor's controls record the value they start from for undo.
        for (int id : {kParamReso, kParamScale})
            e.undoManager.createUndo(id, e.recordFor(id)->value.cell());
        // Two refreshes a pass while the blocks go on; each notes the views that polled their cells.
        for (int k = 0; k < 2; ++k) {
            ed.idle();
            for (const TQControl* v : ed.tqFrame->controls)
                if (polls(v) && shownInFrame(v))
                    shown.insert(v);
        }
    }
    int polling = 0;
    for (const TQControl* v : ed.tqFrame->controls)
        if (polls(v)) {
            ++polling;
            EXPECT_TRUE(shown.count(v)) << "view " << v->getTag() << " never shown";
        }
    stop = true;
    audio.join();
    ed.close();
    EXPECT_GT(polling, 100);
    EXPECT_GE(blocksRun(), 200);
    EXPECT_GE(passes, 10 * count);
}
