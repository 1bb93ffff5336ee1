// The editor's knobs in the opened window: where they land, the cells they follow and raise, and
// what mouse and wheel do to the engine and the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/graphics/Bundle.h"
#include "Platform/graphics/RecordingContext.h"
#include "Platform/runloop/Clock.h"
#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "TQEditorTestSupport.h"
#include "TQUniClientTestHost.h"
#include "foundation/TQRegistry.h"
#include "gui/TQFrame.h"
#include "gui/TQKnob.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// The tags whose knob raises a touch cell.
const std::set<int> kTouchTags = {67, 2,  60, 59, 0,  89, 47, 48, 46, 49, 71, 13, 4,  5,  6,  9,  7,
                                  10, 11, 12, 14, 15, 8,  65, 66, 53, 54, 55, 51, 50, 52, 56, 57, 58};

// An engine that records the outermost setParameterAutomated and setParameter calls.
class RecordingEngine : public TQUniClient {
public:
    // The base methods may call each other, so depth counts how far in a call is and only the one
    // at depth 0 is logged. Automation that ends in setParameter therefore leaves one "automate"
    // line and no "set" line.
    RecordingEngine() : TQUniClient(enginetest::callback, 1, false) {}
    void setParameter(int index, float value) override {
        if (depth == 0)
            log.push_back("set " + std::to_string(index) + " " + std::to_string(value));
        // Raised only around the base call: the log line is written first, so entries stand in the
        // order the calls began.
        ++depth;
        TQUniClient::setParameter(index, value);
        --depth;
    }
    void setParameterAutomated(int index, float value) override {
        if (depth == 0)
            log.push_back("automate " + std::to_string(index) + " " + std::to_string(value));
        ++depth;
        TQUniClient::setParameterAutomated(index, value);
        --depth;
    }
    std::vector<std::string> log;
    int depth = 0;
};

// Builds an engine with its editor on a manual clock, without opening the window, so a test can
// prepare cells first. Time moves only through tick(), which makes refreshes and wheel timeouts
// repeatable.
class EditorKnobs : public ::testing::Test {
protected:
    void SetUp() override {
        editortest::useProductBundle();
        // Installed before the engine exists, so nothing the engine or editor times starts on the
        // real clock. The previous clock is kept for TearDown.
        previous = platform::runloop::setClock(&clock);
        TQLIB::setApplicationName("Morvelin");
        engine = std::make_unique<RecordingEngine>();
        ed = engine->uniEditor;
    }
    void TearDown() override {
        // The order matters: the window closes while its engine is alive, then the engine goes,
        // and only then is the manual clock, a member of this fixture, taken out of use.
        if (ed->isOpen())
            ed->close();
        engine.reset();
        platform::runloop::setClock(previous);
    }
    void open() {
        // A failed ASSERT leaves only this helper and not the calling test, which would then go on
        // without a window.
        ASSERT_TRUE(ed->open(nullptr, nullptr));
        // Opening may itself reach the engine and the host; clearing both logs leaves only what
        // the test does next.
        engine->log.clear();
        enginetest::host().calls.clear();
    }
    // Returns the first knob with this tag, or null when there is none. The type test comes first
    // because the static_cast is valid for knobs only. The window must be open, since the search
    // goes through the frame.
    TQKnob* knob(int tag) const {
        for (TQControl* c : ed->tqFrame->controls)
            if (c->type == kTQControlKnob && c->getTag() == tag)
                return static_cast<TQKnob*>(c);
        return nullptr;
    }
    std::vector<TQKnob*> allKnobs() const {
        std::vector<TQKnob*> out;
        for (TQControl* c : ed->tqFrame->controls)
            if (c->type == kTQControlKnob)
                out.push_back(static_cast<TQKnob*>(c));
        return out;
    }
    static CPoint centre(const TQKnob* k) {
        const CRect& r = k->getViewSize();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    VSTGUI::MouseResult down(TQKnob* k, CPoint p, long buttons = VSTGUI::kMouseLeft) {
        return k->onMouseDown(p, buttons, 0);
    }
    void move(TQKnob* k, CPoint p, long buttons = VSTGUI::kMouseLeft) { k->onMouseMoved(p, buttons, 0); }
    // The release is sent with the left button, so a test that drags with the right one has to
    // call onMouseUp itself.
    void up(TQKnob* k, CPoint p) { k->onMouseUp(p, VSTGUI::kMouseLeft, 0); }
    // Moves the clock on and then runs a single idle pass. Knobs pick up changed cells and drop
    // expired wheel touches in that pass, so the skipped time alone changes nothing on screen.
    void tick(int64_t ms) {
        clock.skip(ms);
        ed->tqFrame->idle();
    }
    // The host opcodes seen since the last open or clear, as "begin 4", "automate 4", "end 4".
    std::vector<std::string> hostEdits() const {
        std::vector<std::string> out;
        for (const enginetest::HostCall& c : enginetest::host().calls) {
            // Other opcodes map to null and are left out, so a list shows edits and automation in
            // the order the host saw them.
            const char* name = c.opcode == audioMasterBeginEdit  ? "begin"
                               : c.opcode == audioMasterEndEdit  ? "end"
                               : c.opcode == audioMasterAutomate ? "automate"
                                                                 : nullptr;
            if (name)
                out.push_back(std::string(name) + " " + std::to_string(c.index));
        }
        return out;
    }
    // A live reference into the engine's record. Writing to it bypasses setParameter, so neither
    // the engine log nor the host hears of it; tests use this to change a value behind a knob's
    // back.
    TQRelaxed<float>& cell(int tag) { return engine->recordFor(tag)->value; }

    platform::runloop::ManualClock clock{50000};
    platform::runloop::Clock* previous = nullptr;
    std::unique_ptr<RecordingEngine> engine;
    TQUniClientEditor* ed = nullptr;
};

// The container's position in the window.
CPoint originOf(const TQUniClientEditor& ed, int container) {
    // Both container and knob rectangles are in window coordinates, so adding this corner to a
    // container-relative place gives the knob's expected view size.
    const CRect& r = ed.container(container)->getViewSize();
    return {r.left, r.top};
}

}  // namespace

TEST_F(EditorKnobs, FiftyNineKnobsLandInTheirContainersFollowingTheirValueCells) {
    // A value in the cell before the window opens shows from the first draw.
    cell(kParamFxLevel) = 0.37f;
    open();
    const std::vector<TQKnob*> knobs = allKnobs();
    ASSERT_EQ(knobs.size(), 59u);
    std::set<int> tags;
    for (TQKnob* k : knobs) {
        tags.insert(k->getTag());
        // These two are hidden placeholders with no visibility mask and no undo mode; they have a
        // test of their own.
        if (k->getTag() == kParamHarvX || k->getTag() == kParamHarvY)
            continue;
        // Compares addresses, not values: the knob must point at the very float the engine uses,
        // or a later change would not show.
        EXPECT_EQ(k->externalValue, cell(k->getTag()).cell()) << k->getTag();
        EXPECT_EQ(k->undoMode, 1u) << k->getTag();
        EXPECT_EQ(k->visibilityMask, ed->visibleKeyMask) << k->getTag();
        EXPECT_TRUE(k->isVisible()) << k->getTag();
    }
    // With 59 knobs found, 59 distinct tags means that no tag occurs twice.
    EXPECT_EQ(tags.size(), 59u) << "one knob per tag";
    EXPECT_EQ(ed->knobs[0], knob(kParamBufferSize)) << "the editor keeps them in creation order";
    EXPECT_EQ(ed->knobs[58], knob(kParamTo));

    // Positions relative to the containers, as a few rows of each kind put them.
    struct Place {
        int tag, container;
        CRect rect;
    };
    // clang-format off
    const Place places[] = {
        {67, 1, {1528, 120, 1722, 170}},   {0, 2, {1832, 360, 1946, 474}},   {34, 52, {278, 470, 348, 668}},
        {45, 63, {1656, 470, 1726, 668}},  {40, 58, {934, 470, 1004, 668}},  {6, 83, {528, 360, 642, 464}},
        {3, 92, {24, 488, 202, 538}},      {94, 106, {442, 592, 542, 642}},  {87, 8, {50, 0, 80, 30}},
    };
    // clang-format on
    for (const Place& p : places) {
        TQKnob* k = knob(p.tag);
        ASSERT_NE(k, nullptr) << p.tag;
        const CPoint o = originOf(*ed, p.container);
        EXPECT_EQ(k->getViewSize(), CRect(o.x + p.rect.left, o.y + p.rect.top, o.x + p.rect.right, o.y + p.rect.bottom))
            << p.tag;
        EXPECT_EQ(k->getParentView(), ed->container(p.container)) << p.tag;
    }

    // 0.37 draws frame trunc(128 x 0.37) = 47 of the 114-pixel strip; the 104-pixel knobs 6 and
    // 8 show the top 104 rows of a frame.
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context(nullptr, &recording, nullptr);
    // Drops anything recorded while the context was set up, so the checks below see the knobs' own
    // drawing.
    recording.clear();
    TQKnob* fx = knob(kParamFxLevel);
    EXPECT_FLOAT_EQ(fx->getValue(), 0.37f);
    fx->draw(&context);
    const CRect r = fx->getViewSize();
    // Returns the lines with this prefix and then clears the whole recording, including lines that
    // did not match. Each call therefore covers only what was drawn since the one before.
    auto drawn = [&](const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : recording.calls())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        recording.clear();
        return out;
    };
    char expected[128];
    // The strip holds 14706 / 114 = 129 frames, numbered 0 to 128. Frame 47 is shown by drawing
    // the whole strip 47 x 114 = 5358 pixels above the knob's top, so that this frame falls inside
    // the view.
    std::snprintf(expected, sizeof expected, "drawImage 114 14706 %d %d 114 14706", int(r.left), int(r.top) - 47 * 114);
    EXPECT_EQ(drawn("drawImage"), std::vector<std::string>{expected});
    TQKnob* grainSize = knob(kParamGrainSize);
    grainSize->draw(&context);
    const CRect g = grainSize->getViewSize();
    std::snprintf(expected, sizeof expected, "clipToRect %d %d", int(g.left), int(g.top));
    const std::vector<std::string> clips = drawn(expected);
    // The prefix already holds the knob's corner, so one match means one clip there; the line must
    // end in the 104-pixel height.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].substr(clips[0].size() - 4), " 104") << clips[0];

    // The fader's 50-pixel handle slides along its 178 pixels: left + trunc(128 x value).
    cell(kParamModMix) = 0.25f;
    // The cell was written directly, so the fader shows the new value only after an idle pass.
    tick(30);
    TQKnob* fader = knob(kParamModMix);
    fader->draw(&context);
    const CRect f = fader->getViewSize();
    // The handle has 178 - 50 = 128 pixels of travel, and 128 x 0.25 puts it 32 pixels from the
    // left edge.
    std::snprintf(expected, sizeof expected, "drawImage 50 50 %d %d 50 50", int(f.left) + 32, int(f.top));
    EXPECT_EQ(drawn("drawImage"), std::vector<std::string>{expected});

    // The refresh follows the cell; drag surfaces draw nothing.
    cell(kParamFxLevel) = 0.5f;
    tick(30);
    EXPECT_EQ(fx->getValue(), 0.5f);
    recording.clear();
    knob(kParamHostClkDiv1)->draw(&context);
    knob(kParamBufferSize)->draw(&context);
    EXPECT_TRUE(recording.calls().empty());
}

TEST_F(EditorKnobs, TouchCellsAreTheStatedFloatsAndStayLoweredOutsideTheKnobs) {
    // Every touch cell starts at 0 and stays there through a sample-rate set-up, a preset load,
    // host automation and an undo step.
    auto touchCells = [&] {
        std::vector<std::pair<int, float*>> out;
        for (int tag : kTouchTags) {
            // Two touch cells live outside the parameter records, so they are named here; the
            // remaining tags use the stepped cell of their own record.
            float* cellOf = tag == kParamModSeqClock  ? &engine->clocks.modSeqTouch
                            : tag == kParamBufferSize ? &engine->knobTouch.bufferSize
                                                      : engine->recordFor(tag)->stepped.cell();
            out.push_back({tag, cellOf});
        }
        return out;
    };
    auto allLowered = [&](const char* when) {
        for (auto [tag, c] : touchCells())
            EXPECT_EQ(*c, 0.0f) << "tag " << tag << " " << when;
    };
    allLowered("after construction");
    engine->setSampleRate(96000.0f);
    engine->resume();
    allLowered("after a sample-rate set-up");
    void* data = nullptr;
    // Besides checking the touch cells, this leaves Density at 0.7, the value the undo step below
    // has to bring back.
    for (int tag : kTouchTags)
        engine->setParameterAutomated(tag, 0.7f);
    allLowered("after host automation");
    const int size = engine->getChunk(&data, false);
    ASSERT_GT(size, 0);
    // The chunk memory belongs to the engine, so the bytes are copied first and the load does not
    // read from the buffer the engine itself handed out.
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    EXPECT_EQ(engine->setChunk(bytes.data(), size, false), 1);
    allLowered("after a preset load");
    // Taken while the cell holds 0.7. The automation to 0.2 comes after it, so a single undo must
    // return to 0.7.
    engine->undoManager.createUndo(kParamDensity, cell(kParamDensity).cell());
    engine->setParameterAutomated(kParamDensity, 0.2f);
    ASSERT_TRUE(engine->undoManager.doUndo());
    EXPECT_EQ(cell(kParamDensity), 0.7f);
    allLowered("after an undo step");

    open();
    int touching = 0;
    for (TQKnob* k : allKnobs()) {
        if (!k->touchCell)
            continue;
        ++touching;
        EXPECT_EQ(k->wheelTouchTime, 500) << k->getTag();
    }
    // kTouchTags has 34 entries too. Together with the loop below this shows that no knob outside
    // that set has a touch cell.
    EXPECT_EQ(touching, 34);
    for (auto [tag, c] : touchCells())
        EXPECT_EQ(knob(tag)->touchCell, c) << tag;
}

TEST_F(EditorKnobs, DraggingDensityUpEditsTheEngineAndTheHostWithItsTouchCellRaised) {
    open();
    TQKnob* density = knob(kParamDensity);
    // Gives the drag room to rise: 0.3 plus the 0.25 of a 100-pixel drag stays below 1, so no step
    // is cut off. The logs are cleared again because this call adds an entry of its own.
    engine->setParameter(kParamDensity, 0.3f);
    tick(30);
    engine->log.clear();
    enginetest::host().calls.clear();
    const float start = cell(kParamDensity);
    // The drag adds to the value the knob shows, so knob and cell must agree before it starts.
    ASSERT_EQ(density->getValue(), start);
    const CPoint c = centre(density);
    ASSERT_EQ(down(density, c), VSTGUI::kMouseHandled);
    // The touch goes up on the press itself, before any movement.
    EXPECT_EQ(engine->recordFor(kParamDensity)->stepped, 1.0f) << "touch raised while held";
    EXPECT_EQ(engine->undoManager.getCount(), 1u) << "one undo step before the edit";
    // Up the screen means smaller y. Each move gives the absolute position, so the ten moves end
    // 100 pixels above the press.
    for (int dy = 10; dy <= 100; dy += 10)
        move(density, {c.x, c.y - dy});
    // The refresh leaves a held knob alone, even if the cell moves under it.
    const float held = density->getValue();
    cell(kParamDensity) = 0.0f;
    tick(30);
    EXPECT_EQ(density->getValue(), held);
    // Puts back what the drag had reached. Both direct writes leave the engine log alone, so the
    // exact count of entries below still holds.
    cell(kParamDensity) = held;
    up(density, {c.x, c.y - 100});
    EXPECT_EQ(engine->recordFor(kParamDensity)->stepped, 0.0f);
    // 100 pixels at drag factor 0.25: 0.0025 a pixel.
    EXPECT_NEAR(density->getValue(), start + 0.25f, 1e-5f);
    EXPECT_EQ(cell(kParamDensity), density->getValue());
    EXPECT_EQ(engine->getParameter(kParamDensity), density->getValue());
    // Each step of 10 pixels reached the host as automation of parameter 4, 0.025 apart.
    std::vector<std::string> expected = {"automate 4 " + std::to_string(start)};  // touch raised
    for (int i = 1; i <= 10; ++i)
        expected.push_back("automate 4 " + std::to_string(start + 0.025f * float(i)));
    expected.push_back("automate 4 " + std::to_string(start + 0.25f));  // touch lowered
    ASSERT_EQ(engine->log.size(), expected.size());
    // Sixteen characters keep three decimals, as in "automate 4 0.325", so rounding further down
    // does not matter.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(engine->log[i].substr(0, 16), expected[i].substr(0, 16)) << i;
    const std::vector<std::string> host = hostEdits();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.front(), "automate 4") << "the touch notification comes before beginEdit";
    // All ten moves belong to one gesture: the host gets a single beginEdit, and its endEdit comes
    // after the last automation.
    EXPECT_EQ(std::count(host.begin(), host.end(), "begin 4"), 1);
    EXPECT_EQ(host.back(), "end 4");
}

TEST_F(EditorKnobs, CommandClickRestoresEachKnobsDefault) {
    open();
    for (TQKnob* k : allKnobs()) {
        const int tag = k->getTag();
        if (tag == kParamHarvX || tag == kParamHarvY)
            continue;
        const float expected = tag == 70 || tag == 71 || tag == 72 || (tag >= 90 && tag <= 92) ? 0.45f
                               : tag == 68                                                     ? 0.0f
                               : tag == 93                                                     ? 0.6f
                               : tag == 94                                                     ? 0.42f
                                                                                               : 0.5f;
        // No default is 0.9, so a knob that ignored the click would fail the comparison.
        k->setValue(0.9f);
        // A reset is finished on the press. No tracking starts and no release follows, so the
        // touch cell must already be down when the call returns.
        EXPECT_EQ(down(k, centre(k), VSTGUI::kMouseLeft | VSTGUI::kKeyCommand), VSTGUI::kMouseHandledNoTracking) << tag;
        EXPECT_EQ(k->getValue(), expected) << tag;
        if (k->touchCell) {
            EXPECT_EQ(*k->touchCell, 0.0f) << tag;
        }
    }
}

TEST_F(EditorKnobs, PositionKnobsJumpToTheClickEvenOnADoubleClick) {
    open();
    // The fader and Buffer Size: x across the rectangle, double click or not; Buffer Size takes
    // clicks 11 pixels above and below and reads only x.
    for (int tag : {kParamModMix, kParamBufferSize}) {
        TQKnob* k = knob(tag);
        const CRect r = k->getViewSize();
        const CPoint quarter{r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2};
        const CPoint p{quarter.x, tag == kParamBufferSize ? r.top - 11 : quarter.y};
        ASSERT_EQ(down(k, p, VSTGUI::kMouseLeft | VSTGUI::kMouseDoubleClick), VSTGUI::kMouseHandled) << tag;
        // The value is the click's share of the width: a quarter of the way across gives about
        // 0.25, whatever the knob held before.
        EXPECT_FLOAT_EQ(k->getValue(), float(double(quarter.x - r.left) / double(r.right - r.left))) << tag;
        move(k, {r.right - 1, r.bottom + 11});
        up(k, {r.right - 1, r.bottom + 11});
        // The last pixel inside the rectangle does not reach 1: on the 178-pixel fader it gives
        // 177 / 178, about 0.994. For Buffer Size this position also lies 11 pixels below the
        // view, which shows that y is not read.
        EXPECT_FLOAT_EQ(k->getValue(), float(double(r.right - 1 - r.left) / double(r.right - r.left))) << tag;
        // Command still resets.
        down(k, p, VSTGUI::kMouseLeft | VSTGUI::kKeyCommand);
        EXPECT_EQ(k->getValue(), 0.5f) << tag;
    }
    TQKnob* buffer = knob(kParamBufferSize);
    const CRect b = buffer->getViewSize();
    // One pixel beyond the 11 that still count, above and then below, which fixes the edge of the
    // mouse area.
    EXPECT_EQ(down(buffer, {b.left + 5, b.top - 12}), VSTGUI::kMouseNotHandled);
    EXPECT_EQ(down(buffer, {b.left + 5, b.bottom + 12}), VSTGUI::kMouseNotHandled);

    // A double click on a relative knob resets it instead.
    TQKnob* density = knob(kParamDensity);
    density->setValue(0.9f);
    EXPECT_EQ(down(density, centre(density), VSTGUI::kMouseLeft | VSTGUI::kMouseDoubleClick),
              VSTGUI::kMouseHandledNoTracking);
    EXPECT_EQ(density->getValue(), 0.5f);
}

TEST_F(EditorKnobs, MouseAreasFollowTheMargins) {
    open();
    struct Case {
        int tag;
        int dx, dy;  // from the view's top-left (negative) or bottom-right corner
        bool top;
        bool hits;
    };
    // Speed misses its top and bottom 4 pixels; the mini knobs of 65 take 10 pixels around.
    // clang-format off
    const Case cases[] = {
        {kParamSpeed, 10, 3, true, false},    {kParamSpeed, 10, 4, true, true},
        {kParamSpeed, 10, -3, false, false},  {kParamSpeed, 10, -4, false, true},
        {kParamTrDetSens, -10, -10, true, true}, {kParamTrDetSens, -11, 0, true, false},
        {kParamTrDetSens, 10, 10, false, true},  {kParamDensity, 0, -1, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TQKnob* k = knob(c.tag);
        const CRect r = k->getViewSize();
        // At the bottom-right corner dx is subtracted and dy added, so a positive dx goes inwards
        // while a positive dy goes below the view. For Speed, dy -3 lies in the dead strip and -4
        // is the first row that hits.
        const CPoint p = c.top ? CPoint{r.left + c.dx, r.top + c.dy} : CPoint{r.right - c.dx, r.bottom + c.dy};
        const VSTGUI::MouseResult result = down(k, p);
        EXPECT_EQ(result != VSTGUI::kMouseNotHandled, c.hits) << c.tag << " at " << p.x << "," << p.y;
        // Only a press that began tracking needs its release; without it the knob would still be
        // held when the next case starts.
        if (result == VSTGUI::kMouseHandled)
            up(k, p);
    }
}

TEST_F(EditorKnobs, TheWheelHoldsTheTouchCellFor500MsAfterTheLastStep) {
    open();
    TQKnob* pan = knob(kParamGrainPan);
    const float before = pan->getValue();
    const CPoint c = centre(pan);
    EXPECT_TRUE(pan->onWheel(c, 1.0f, 0));
    // One wheel step is 0.0175; with Shift, further down, it is the finer 0.0055.
    EXPECT_NEAR(pan->getValue(), before + 0.0175f, 1e-6f);
    EXPECT_EQ(cell(kParamGrainPan), pan->getValue());
    // Kept as a reference, so each check below reads the cell's current state.
    auto& touch = engine->recordFor(kParamGrainPan)->stepped;
    EXPECT_EQ(touch, 1.0f);
    tick(300);
    EXPECT_TRUE(pan->onWheel(c, 1.0f, VSTGUI::kKeyShift));  // restarts the hold
    EXPECT_NEAR(pan->getValue(), before + 0.0175f + 0.0055f, 1e-6f);
    tick(300);
    // It is now 600 ms after the first step but only 300 ms after the second. A hold that had not
    // been restarted would have ended already.
    EXPECT_EQ(touch, 1.0f);
    tick(200);
    EXPECT_EQ(touch, 1.0f) << "exactly 500 ms after the last step";
    // At 501 ms the hold is over, while exactly 500 still counted as held: the limit itself
    // belongs to the hold.
    tick(1);
    EXPECT_EQ(touch, 0.0f);
}

TEST_F(EditorKnobs, AReleaseOutsideClearsTheTouchAndEndsTheEdit) {
    open();
    TQKnob* attack = knob(kParamAttack);
    const CPoint c = centre(attack);
    down(attack, c);
    EXPECT_EQ(engine->recordFor(kParamAttack)->stepped, 1.0f);
    // Far outside the knob's rectangle. A held knob keeps following the mouse, so the release out
    // here must still lower the touch and close the edit.
    move(attack, {c.x + 400, c.y - 40});
    up(attack, {c.x + 400, c.y - 40});
    EXPECT_EQ(engine->recordFor(kParamAttack)->stepped, 0.0f);
    const std::vector<std::string> host = hostEdits();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.back(), "end 46");
}

TEST_F(EditorKnobs, ModSeqClockMovesTheSequencerClockOnlyWhileHeld) {
    open();
    // The sequencer's own clock value, separate from the parameter's cell. The knob moves both
    // while it is held, and automation reaches only the cell.
    float& clockSelection = engine->state.sequencers.sclock.data[0];
    TQKnob* k = knob(kParamModSeqClock);
    const CPoint c = centre(k);
    down(k, c);
    EXPECT_EQ(engine->clocks.modSeqTouch, 1.0f);
    move(k, {c.x, c.y - 40});
    EXPECT_EQ(clockSelection, k->getValue()) << "held: the change moves the clock";
    up(k, {c.x, c.y - 40});
    EXPECT_EQ(engine->clocks.modSeqTouch, 0.0f);
    // Remembered after the release, so the automation to 0.9 below can be shown to leave the
    // sequencer clock where the drag put it.
    const float kept = clockSelection;
    engine->setParameterAutomated(kParamModSeqClock, 0.9f);
    EXPECT_EQ(cell(kParamModSeqClock), 0.9f);
    EXPECT_EQ(clockSelection, kept) << "host automation does not";
}

TEST_F(EditorKnobs, HiddenPlaceholdersNeverAppearOrTakeTheMouse) {
    open();
    platform::graphics::RecordingContext recording;
    VSTGUI::CDrawContext context(nullptr, &recording, nullptr);
    recording.clear();
    for (int tag : {kParamHarvX, kParamHarvY}) {
        TQKnob* k = knob(tag);
        // Written straight into the cell, followed by an idle pass that would make an ordinary
        // knob show 0.8.
        cell(tag) = 0.8f;
        tick(30);
        EXPECT_FALSE(k->isVisible());
        EXPECT_NE(k->getValue(), 0.8f) << "no refresh";
        k->draw(&context);
        EXPECT_EQ(down(k, centre(k)), VSTGUI::kMouseNotHandled);
        EXPECT_EQ(k->visibilityMask, nullptr);
        EXPECT_EQ(k->undoMode, 0u);
        EXPECT_EQ(k->getDefaultValue(), 0.0f);
        EXPECT_EQ(k->menu, nullptr);
    }
    // Checked after both knobs were told to draw, so the empty recording covers the two of them.
    EXPECT_TRUE(recording.calls().empty());
}

TEST_F(EditorKnobs, RightClickOpensTheLearnMenuForLearnKnobsAndDragsFromAndTo) {
    open();
    // From and To have no menu: a right click drags them.
    TQKnob* from = knob(kParamFrom);
    const CPoint c = centre(from);
    const float before = from->getValue();
    ASSERT_EQ(down(from, c, VSTGUI::kMouseRight), VSTGUI::kMouseHandled);
    // 20 pixels at 0.0025 a pixel add 0.05. The check below caps the sum at 1, in case From starts
    // near its top.
    move(from, {c.x, c.y - 20}, VSTGUI::kMouseRight);
    // Called directly because up() sends the left button. The release is back at the press
    // position, yet the expected value is the one the move reached, so a release must not move the
    // knob. The cast is needed because onMouseUp takes a non-const point.
    from->onMouseUp(const_cast<CPoint&>(c), VSTGUI::kMouseRight, 0);
    EXPECT_NEAR(from->getValue(), std::min(before + 0.05f, 1.0f), 1e-6f);
    EXPECT_EQ(knob(kParamTo)->menu, nullptr);

    // Only the menu checks depend on this; the drag above has been tested by the time the test is
    // skipped.
    if (!ed->learnMenu)
        GTEST_SKIP() << "this build has no MIDI-learn menu";
    int learning = 0;
    for (TQKnob* k : allKnobs())
        learning += k->menu == static_cast<TQControl*>(ed->learnMenu);
    // 59 knobs less From, To and the two hidden placeholders.
    EXPECT_EQ(learning, 55);
    TQKnob* density = knob(kParamDensity);
    const float value = density->getValue();
    EXPECT_EQ(down(density, centre(density), VSTGUI::kMouseRight), VSTGUI::kMouseHandledNoTracking);
    EXPECT_EQ(density->getValue(), value);
    // The menu is shared by the learn knobs, so the press has to leave the tag of the clicked one
    // in it.
    EXPECT_EQ(ed->learnMenu->getAdditionalID(), kParamDensity);
    // The menu shows its list through its helper, the frame's modal control while it is open.
    ASSERT_TRUE(ed->learnMenu->isOpen);
    EXPECT_EQ(ed->tqFrame->getModalControl(), static_cast<TQControl*>(ed->learnMenu->helper));
    // Gives up the modal list before TearDown closes the window.
    ed->learnMenu->looseFocus();
}
