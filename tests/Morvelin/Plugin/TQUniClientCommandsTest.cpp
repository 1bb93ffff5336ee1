// Editor commands driven as the editor drives them: button values and mouse fields written into
// the engine's cells before each call. Rows, lists and switches are read back from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Platform/runloop/MainQueue.h"
#include "TQEngineRender.h"
#include "TQUniClientTestHost.h"
#include "Plugin/editor/TQUniClientEditor.h"

using rendertest::Render;

namespace {

// The shared generator, independently: x := x * 16807 mod 2^32, value int32(x) * 2^-31.
struct Lcg {
    uint32_t x;
    float next() {
        x = (uint32_t)((uint64_t)x * 16807u);
        return (float)((double)(int32_t)x / 2147483648.0);
    }
};

std::vector<float> row(const float* data) { return std::vector<float>(data, data + 16); }

void press(TQUniClient& e, int id) {
    e.setParameter(id, 1.0f);
    e.setParameter(id, 0.0f);
}

}  // namespace

TEST(TQUniClientCommands, ValueRowButtonsPatternsInvertAndRotate) {
    Render r;
    TQUniClient& e = *r.engine;
    float* valueRow = e.state.sequencers.valueRow.data;

    struct Pattern {
        int id;
        double (*f)(double p);
    };
    const Pattern patterns[] = {
        {260, [](double p) { return p; }},
        {275, [](double p) { return p <= 0.5 ? 2 * p : 2 * (1 - p); }},
        {263, [](double p) { return 0.5 + 0.5 * std::sin(2 * M_PI * p); }},
    };
    for (const Pattern& pt : patterns) {
        press(e, pt.id);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(valueRow[i], pt.f(i / 16.0), 1e-6) << pt.id << " step " << i;
    }

    // Ramp, then two presses of rotate-later move it by two steps; holding moves it once.
    press(e, 260);
    press(e, 264);
    press(e, 264);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueRow[(i + 2) % 16], i / 16.0f);
    press(e, 274);
    for (int k = 0; k < 5; ++k)
        e.setParameter(kCmdValueRowRotateLater2, 1.0f);
    e.setParameter(kCmdValueRowRotateLater2, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueRow[(i + 1) % 16], i / 16.0f);
    // Rotate to earlier steps (other group) brings it back; invert held applies once.
    press(e, 265);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueRow[i], i / 16.0f);
    e.setParameter(kCmdValueRowInvert, 1.0f);
    e.setParameter(kCmdValueRowInvert, 0.7f);
    e.setParameter(kCmdValueRowInvert, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(valueRow[i], 1.0f - i / 16.0f);
    // A value below 0.5 is no press.
    e.setParameter(kCmdValueRowInvert2, 0.4999f);
    EXPECT_FLOAT_EQ(valueRow[0], 1.0f);
}

TEST(TQUniClientCommands, TriggerRandomFollowTogglesAndPanelFlag) {
    Render r;
    TQUniClient& e = *r.engine;
    float* steps = e.state.sequencers.triggerPattern.data;

    // "rand" draws 16 values at the press and writes the same pattern while held.
    Lcg g{e.sysInfo.randomSeed};
    std::vector<float> expected(16);
    for (float& s : expected)
        s = g.next() > 0.0f ? 1.0f : 0.0f;
    e.setParameter(kParamTrigRand, 1.0f);
    EXPECT_EQ(row(steps), expected);
    std::fill(steps, steps + 16, 0.5f);
    e.setParameter(kParamTrigRand, 1.0f);
    EXPECT_EQ(row(steps), expected);
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);
    // Release and a new press: the next 16 draws.
    e.setParameter(kParamTrigRand, 0.0f);
    for (float& s : expected)
        s = g.next() > 0.0f ? 1.0f : 0.0f;
    e.setParameter(kParamTrigRand, 1.0f);
    EXPECT_EQ(row(steps), expected);

    // 258 and 273 toggle the transient-follow switch once per press, each with its own memory.
    float& follow = e.state.sequencers.seqClk.data[0];
    follow = 0.0f;
    e.setParameter(kParamSeqFollowToggle, 1.0f);
    e.setParameter(kParamSeqFollowToggle, 1.0f);
    EXPECT_EQ(follow, 1.0f);
    e.setParameter(kParamSeqFollowToggle2, 1.0f);
    EXPECT_EQ(follow, 0.0f);
    e.setParameter(kParamSeqFollowToggle, 0.0f);
    e.setParameter(kParamSeqFollowToggle, 1.0f);
    EXPECT_EQ(follow, 1.0f);

    // 266 opens the trigger panel, 268 closes it; the mover follows.
    e.setParameter(kParamSeqPanelOpen, 1.0f);
    EXPECT_EQ(e.state.sequencers.closeview.data[0], 1.0f);
    EXPECT_EQ(e.state.sequencers.panelMover.visibility, 1.0f);
    e.setParameter(kParamSeqPanelClose, 1.0f);
    EXPECT_EQ(e.state.sequencers.closeview.data[0], 0.0f);
    EXPECT_EQ(e.state.sequencers.panelMover.visibility, 0.0f);
}

TEST(TQUniClientCommands, SequencerButtonsAskTheEditorToRedraw) {
    Render r;
    TQUniClient& e = *r.engine;
    // Every button of the sequencer panel redraws on press and on release but the two gate
    // switches.
    const int redraw[] = {254, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266,
                          269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279};
    for (int id : redraw)
        for (float v : {1.0f, 0.0f}) {
            const int updates = e.uniEditor->updateCount();
            e.setParameter(id, v);
            EXPECT_GE(e.uniEditor->updateCount(), updates + 1) << id << " " << v;
        }
    for (int id : {kParamSqEmit, kParamSqDW})
        for (float v : {1.0f, 0.0f}) {
            const int updates = e.uniEditor->updateCount();
            e.setParameter(id, v);
            EXPECT_EQ(e.uniEditor->updateCount(), updates) << id << " " << v;
        }
}

TEST(TQUniClientCommands, SequencerMouseEdits) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& seq = e.state.sequencers;
    auto mouse = [&](int tag, float left, float x, float y) {
        TQMouseAreaCells& m = e.mouseCellsFor(tag);
        m.left = left;
        m.x = x;
        m.y = y;
        e.setParameter(tag, x);
    };

    // Trigger grid: a click toggles one step; a drag paints that state; outside x/y stay in range.
    std::fill(seq.triggerPattern.data, seq.triggerPattern.data + 16, 1.0f);
    mouse(514, 1, 0.30f, 0.60f);  // column 1.2, row 2 -> 9
    EXPECT_EQ(seq.triggerPattern.data[9], 0.0f);
    mouse(514, 1, 0.55f, 0.60f);  // -> 10
    mouse(514, 1, 7.0f, -3.0f);   // -> 3
    mouse(514, 0, 7.0f, -3.0f);
    std::vector<float> expected(16, 1.0f);
    expected[9] = expected[10] = expected[3] = 0.0f;
    EXPECT_EQ(row(seq.triggerPattern.data), expected);
    mouse(514, 1, 1.0f, 1.0f);  // -> 15
    EXPECT_EQ(seq.triggerPattern.data[15], 0.0f);
    mouse(514, 0, 1.0f, 1.0f);

    // Value row: a press right of the last step drags the end, and never below 1.
    seq.valueEndBar.data[0] = 7.0f;
    const float& active = e.sequencer.editActive;
    const float& step = e.sequencer.editStep;
    const float& value = e.sequencer.editValue;
    auto valueRow = [&](float left, float x, float y, float control) {
        e.mouseCellsFor(515).control = control;
        mouse(515, left, x, y);
    };
    valueRow(1, 0.9f, 0.5f, 0);  // c = 15.2 > 7
    valueRow(1, 0.7f, 0.5f, 0);  // 7 + 11.8 - 15.2 = 3.6 -> 3
    EXPECT_EQ(seq.valueEndBar.data[0], 3.0f);
    valueRow(1, -2.0f, 0.5f, 0);
    EXPECT_EQ(seq.valueEndBar.data[0], 1.0f);
    valueRow(0, -2.0f, 0.5f, 0);
    EXPECT_EQ(seq.valueEndBar.data[0], 1.0f);
    EXPECT_EQ(active, 0.0f);

    // A press on a step edits values; with control held the offset is ten times smaller.
    seq.valueEndBar.data[0] = 15.0f;
    seq.valueRow.data[2] = 0.5f;
    valueRow(1, 0.15f, 0.5f, 0);  // step trunc(2.535) = 2
    EXPECT_EQ(active, 1.0f);
    EXPECT_EQ(step, 2.0f);
    valueRow(1, 0.15f, 0.3f, 0);
    EXPECT_NEAR(value, 0.7f, 1e-6);
    EXPECT_NEAR(seq.valueDragOffset.data[0], 0.2f, 1e-6);
    EXPECT_EQ(e.commands.stepCursorX, 176.0f);
    r.run(32);  // the control block writes the edit value
    EXPECT_NEAR(seq.valueRow.data[2], 0.7f, 1e-6);
    valueRow(1, 0.2f, -5.0f, 0);  // offset clamped to 1
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(step, 3.0f);
    valueRow(0, 0.2f, -5.0f, 0);
    valueRow(1, 0.15f, 0.5f, 1);
    valueRow(1, 0.15f, 0.3f, 1);
    EXPECT_NEAR(value, 0.72f, 1e-6);  // from the 0.7 written above
    valueRow(0, 0.15f, 0.3f, 1);

    // Length row: the step of the press is kept while the mouse moves; the command writes it.
    seq.lengthEndBar.data[0] = 15.0f;
    std::fill(seq.lengthRow.data, seq.lengthRow.data + 16, 0.0f);
    mouse(518, 1, 0.30f, 0.8f);  // step trunc(5.07) = 5
    mouse(518, 1, 0.90f, 0.3f);  // 0.5 * 0.2
    EXPECT_NEAR(seq.lengthRow.data[5], 0.1f, 1e-6);
    EXPECT_EQ(seq.lengthRow.data[15], 0.0f);
    mouse(518, 0, 0.90f, 0.3f);
    seq.lengthEndBar.data[0] = 4.0f;
    mouse(518, 1, 0.40f, 0.5f);  // c = 6.7 > 4: end drag
    mouse(518, 1, 0.10f, 0.5f);  // 4 + 1.675 - 6.7 = -1.025 -> 1
    EXPECT_EQ(seq.lengthEndBar.data[0], 1.0f);
    mouse(518, 0, 0.10f, 0.5f);

    // Clock display: a full-height upward drag moves the clock by a quarter.
    seq.sclock.data[0] = 0.5f;
    mouse(519, 1, 0.0f, 1.0f);
    EXPECT_EQ(e.storedValue(kParamModSeqClock), 0.5f);  // the clock reported as parameter 71
    mouse(519, 1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(seq.sclock.data[0], 0.75f);
    mouse(519, 1, 0.0f, -9.0f);
    EXPECT_EQ(seq.sclock.data[0], 1.0f);
    mouse(519, 0, 0.0f, -9.0f);
}

TEST(TQUniClientCommands, ModulationPanelCommands) {
    Render r;
    TQUniClient& e = *r.engine;
    float* lists[3] = {e.matrixList(0), e.matrixList(1), e.matrixList(2)};
    auto fillLists = [&](float v) {
        for (float* l : lists)
            std::fill(l, l + 12, v);
    };

    // "Init" released: slots off and sources "Random Unipolar"; amounts and lists stay.
    for (int i = 0; i < 12; ++i) {
        e.setParameter(kParamModOnOff1 + i, 1.0f);
        e.setParameter(kParamModAmount1 + i, 0.9f);
        e.setParameter(kParamModSource1 + i, 3.0f);
    }
    fillLists(2.0f);
    e.setParameter(kParamMatrixInit, 0.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(e.storedValue(kParamModOnOff1 + i), 0.0f);
        EXPECT_EQ(e.storedValue(kParamModAmount1 + i), 0.9f);
        EXPECT_EQ(e.storedValue(kParamModSource1 + i), 0.1f);
        EXPECT_EQ(lists[1][i], 2.0f);
    }
    e.setParameter(kParamMatrixInit, 1.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(e.storedValue(kParamModAmount1 + i), 0.5f);
        for (float* l : lists)
            EXPECT_EQ(l[i], 0.0f);
    }
    fillLists(3.0f);
    e.setParameter(kCmdMatrixListClear, 0.2f);
    EXPECT_EQ(lists[2][5], 3.0f);
    e.setParameter(kCmdMatrixListClear, 1.0f);
    EXPECT_EQ(lists[2][5], 0.0f);
    fillLists(0.0f);

    // Clock buttons select 1..3; pressing the selected clock again deselects it.
    auto clockButton = [&](int tag, float left) {
        e.mouseCellsFor(tag).left = left;
        e.setParameter(tag, 0.0f);
    };
    float& selected = e.state.modMatrix.assign.data[0];
    clockButton(511, 1);
    clockButton(511, 0);
    EXPECT_EQ(selected, 2.0f);
    clockButton(511, 1);
    clockButton(511, 0);
    EXPECT_EQ(selected, 0.0f);
    clockButton(512, 1);
    clockButton(512, 0);
    EXPECT_EQ(selected, 3.0f);

    // Assignment grid: column edges and rows; a click toggles, a drag paints, right clears.
    auto grid = [&](float left, float right, float xPixels, float y) {
        TQMouseAreaCells& m = e.mouseCellsFor(508);
        m.left = left;
        m.right = right;
        m.x = xPixels / 1476.0f;
        m.y = y;
        e.setParameter(kCmdAssignGrid, m.x);
    };
    struct Cell {
        float xPixels, y;
        int list, column;
    };
    const Cell cells[] = {{-40, 0.1f, 0, 0},   {50, 0.1f, 0, 0},    {100, 0.5f, 1, 1},   {300, 0.9f, 2, 2},
                          {1300, 0.2f, 0, 10}, {1400, 0.4f, 1, 11}, {3000, 2.0f, 2, 11}, {700, -1, 0, 6}};
    for (const Cell& c : cells) {
        grid(1, 0, c.xPixels, c.y);
        grid(0, 0, c.xPixels, c.y);
        EXPECT_EQ(lists[c.list][c.column], 3.0f) << c.xPixels;
        grid(1, 0, c.xPixels, c.y);
        grid(0, 0, c.xPixels, c.y);
        EXPECT_EQ(lists[c.list][c.column], 0.0f) << c.xPixels;
    }
    grid(1, 0, 100, 0.1f);  // paints 3 along row 0
    grid(1, 0, 300, 0.1f);
    grid(1, 0, 400, 0.1f);
    grid(0, 0, 400, 0.1f);
    EXPECT_EQ(lists[0][1], 3.0f);
    EXPECT_EQ(lists[0][2], 3.0f);
    EXPECT_EQ(lists[0][3], 3.0f);
    grid(0, 1, 300, 0.1f);
    EXPECT_EQ(lists[0][2], 0.0f);
    selected = 0.0f;
    grid(1, 0, 100, 0.1f);
    grid(0, 0, 100, 0.1f);
    EXPECT_EQ(lists[0][1], 0.0f);

    // Key range: From = trunc(60v + 0.5), Span = trunc(115v + 12.5); the defaults give 36 and 28.
    EXPECT_EQ(e.notes.noteReference, 36.0f);
    EXPECT_EQ(e.notes.noteScale, 28.0f);
    e.setParameter(kParamFrom, 1.0f);
    EXPECT_EQ(e.notes.noteReference, 60.0f);
    e.setParameter(kParamTo, 0.0f);
    EXPECT_EQ(e.notes.noteScale, 12.0f);
    e.setParameter(kParamTo, 1.0f);
    EXPECT_EQ(e.notes.noteScale, 127.0f);
    e.sysInfo.lastNote = 72.0f;
    e.setParameter(kParamFrom, 0.5f);  // From 30: (72 - 30) / 127
    EXPECT_FLOAT_EQ(e.notes.noteOffsetScaled, 42.0f / 127.0f);
    e.setParameter(kParamTo, 0.0f);  // 42 / 12 clamps to 1
    EXPECT_EQ(e.notes.noteOffsetScaled, 1.0f);

    // The MIDI breakpoint switch copies the MIDI input's request, or clears it.
    e.notes.breakpointValue = 0.8f;
    e.setParameter(kParamMidiRead, 1.0f);
    EXPECT_EQ(e.notes.breakpointRequest, 0.8f);
    e.setParameter(kParamMidiRead, 0.2f);
    EXPECT_EQ(e.notes.breakpointRequest, 0.0f);
}

TEST(TQUniClientCommands, MatrixRandomiser) {
    Render r;
    TQUniClient& e = *r.engine;
    // Slot 0's first draw is exactly 0.25: seed * 16807 = 2^29 (mod 2^32).
    uint32_t inverse = 1;
    for (int i = 0; i < 31; ++i)  // 16807^(2^31 - 1) is its inverse mod 2^32
        inverse = (uint32_t)((uint64_t)inverse * inverse * 16807u);
    const uint32_t seed = (uint32_t)((uint64_t)(1u << 29) * inverse);
    ASSERT_EQ((uint32_t)((uint64_t)seed * 16807u), 1u << 29);
    e.sysInfo.randomSeed = seed;

    Lcg g{seed};
    float d[8][12];
    for (auto& block : d)
        for (float& v : block)
            v = g.next();
    ASSERT_EQ(d[0][0], 0.25f);
    auto entry = [](float gate, float pick) { return gate > 0.5f ? std::trunc((pick + 1.0f) * 1.99f) : 0.0f; };

    e.setParameter(kParamMatrixRand, 1.0f);
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);
    float on[12], amount[12], source[12], list1[12], list2[12], list3[12];
    for (int i = 0; i < 12; ++i) {
        const float a = std::fabs(d[0][i]);
        amount[i] = a <= 0.25f ? 0.5f : a;
        on[i] = amount[i] != 0.5f ? 1.0f : 0.0f;
        source[i] = std::trunc(std::fabs(d[1][i]) * 6.0f + 0.5f);
        list2[i] = entry(d[2][i], d[3][i]);
        const bool k = on[i] == 0.0f && list2[i] == 0.0f;
        list1[i] = k ? 0.0f : entry(d[4][i], d[5][i]);
        list3[i] = entry(d[6][i], d[7][i]);
        EXPECT_EQ(e.storedValue(kParamModOnOff1 + i), on[i]) << i;
        EXPECT_EQ(e.storedValue(kParamModAmount1 + i), amount[i]) << i;
        EXPECT_EQ(e.storedValue(kParamModSource1 + i), source[i]) << i;
        EXPECT_EQ(e.matrixList(0)[i], list1[i]) << i;
        EXPECT_EQ(e.matrixList(1)[i], list2[i]) << i;
        EXPECT_EQ(e.matrixList(2)[i], list3[i]) << i;
    }
    EXPECT_EQ(on[0], 0.0f);
    EXPECT_EQ(amount[0], 0.5f);

    // Release: on/off and sources are sent again; amounts and lists stay as the user left them.
    for (int i = 0; i < 12; ++i) {
        e.setParameter(kParamModOnOff1 + i, 0.7f);
        e.setParameter(kParamModAmount1 + i, 0.3f);
        e.setParameter(kParamModSource1 + i, 6.0f);
        e.matrixList(1)[i] = 9.0f;
    }
    e.setParameter(kParamMatrixRand, 0.0f);
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(e.storedValue(kParamModOnOff1 + i), on[i]);
        EXPECT_EQ(e.storedValue(kParamModAmount1 + i), 0.3f);
        EXPECT_EQ(e.storedValue(kParamModSource1 + i), source[i]);
        EXPECT_EQ(e.matrixList(1)[i], 9.0f);
    }
    // A new press draws eight new blocks.
    e.setParameter(kParamMatrixRand, 1.0f);
    for (int i = 0; i < 96; ++i)
        g.next();
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);
}

TEST(TQUniClientCommands, PanelSwitchTogglesAndDrag) {
    Render r;
    TQUniClient& e = *r.engine;

    // 300 and 523 always close the panel of 332.
    for (int closer : {300, 523})
        for (float v : {0.0f, 1.0f, 0.3f}) {
            e.setParameter(kCmdPanelSwitch, 1.0f);
            EXPECT_EQ(e.recordFor(kCmdPanelSwitch)->step, 1);
            e.setParameter(closer, v);
            EXPECT_EQ(e.recordFor(kCmdPanelSwitch)->step, 0) << closer << " " << v;
            EXPECT_EQ(e.state.modMatrix.aboutMover.visibility, 0.0f);
        }
    // Bit 1 of the editor's visible-key mask: with bit 0 set it follows the switch, with bit 0
    // clear it is cleared. A real change of the bit is reported to the host (opcode 51); every
    // call redraws. The About panel's mover follows the switch alone, and Mod Warp's movers
    // do not follow it. A negative value is off, like any switch's.
    auto hosted = enginetest::makeEngine();
    TQUniClient& h = *hosted;
    uint32_t& mask = h.uniEditor->visibleKeyMask[0];
    const struct {
        uint32_t before;
        float v;
        uint32_t after;
        float about;
    } flags[] = {{1, 1, 3, 1}, {3, 0, 1, 0}, {1, 0, 1, 0}, {3, 1, 3, 1},
                 {2, 1, 0, 1}, {2, 0, 0, 0}, {0, 1, 0, 1}, {7, -7.0f, 5, 0}};
    const float warp[2] = {h.state.modMatrix.warpMovers[0].visibility, h.state.modMatrix.warpMovers[1].visibility};
    for (const auto& f : flags) {
        mask = f.before;
        const int updates = h.uniEditor->updateCount();
        enginetest::host().calls.clear();
        h.setParameter(kCmdPanelSwitch, f.v);
        EXPECT_EQ(mask, f.after) << f.before << " " << f.v;
        EXPECT_EQ(h.uniEditor->updateCount(), updates + 1);
        std::vector<std::pair<int, VstIntPtr>> sent;
        for (const auto& c : enginetest::host().calls)
            if (c.opcode == 51)
                sent.emplace_back(c.index, c.value);
        using Reports = std::vector<std::pair<int, VstIntPtr>>;
        Reports expected;
        if ((f.before & 2u) != (f.after & 2u))
            expected.emplace_back(1, (f.after & 2u) ? 1 : 0);
        EXPECT_EQ(sent, expected) << f.before << " " << f.v;
        EXPECT_EQ(h.state.modMatrix.aboutMover.visibility, f.about) << f.v;
        EXPECT_EQ(h.state.modMatrix.warpMovers[0].visibility, warp[0]);
        EXPECT_EQ(h.state.modMatrix.warpMovers[1].visibility, warp[1]);
    }
    mask = 1;
    // The editor-written value only feeds the timers: a closed panel stays hidden.
    h.commands.panelEditorValue = 3.0f;
    h.setParameter(kCmdPanelSwitch, 0.0f);
    EXPECT_EQ(h.state.modMatrix.aboutMover.visibility, 0.0f);
    h.commands.panelEditorValue = 0.0f;
    // 2v + 0.001: 0.4995 already opens it; a negative value closes it.
    e.setParameter(kCmdPanelSwitch, 0.4995f);
    EXPECT_EQ(e.recordFor(kCmdPanelSwitch)->step, 1);
    e.setParameter(kCmdPanelSwitch, -3.0f);
    EXPECT_LE(e.recordFor(kCmdPanelSwitch)->step, 0);

    // The timers run in the control block while the panel is open.
    e.setParameter(kCmdPanelSwitch, 1.0f);
    r.run(32 * 10);
    const float* t = e.commands.timers;
    const float q = 48000.0f / 44100.0f;
    EXPECT_NEAR(t[0], 1.0f + 9 * 0.00011111111f * q, 1e-5);
    EXPECT_NEAR(t[1], 9 * 0.45f * q, 1e-4);
    EXPECT_NEAR(t[2], 9 * 0.027f * q, 1e-5);
    e.setParameter(kCmdPanelSwitch, 0.0f);
    const float held = t[1];
    r.run(32 * 4);
    EXPECT_EQ(t[1], held);

    // 280 toggles "Memory" once per press.
    float& memory = e.state.modMatrix.modPageState.data[0];
    memory = 0.0f;
    e.setParameter(kParamModPageToggle, 1.0f);
    EXPECT_EQ(memory, 1.0f);
    e.setParameter(kParamModPageToggle, 0.0f);
    e.setParameter(kParamModPageToggle, 1.0f);
    EXPECT_EQ(memory, 0.0f);

    // 513 and 520 toggle their cells per press; 509 closes the one of 513.
    auto button = [&](int tag, float left) {
        e.mouseCellsFor(tag).left = left;
        e.setParameter(tag, left);
    };
    button(513, 1);
    button(513, 1);
    button(513, 0);
    EXPECT_EQ(e.commands.randomAssignToggle.cell, 1.0f);
    button(520, 1);
    button(520, 0);
    button(520, 1);
    button(520, 0);
    EXPECT_EQ(e.commands.panelBToggle.cell, 0.0f);
    button(509, 1);
    EXPECT_EQ(e.commands.randomAssignToggle.cell, 0.0f);

    // The panel drag stops at x = -168 and keeps that position after release.
    auto drag = [&](float left, float x, float y) {
        TQMouseAreaCells& m = e.mouseCellsFor(517);
        m.left = left;
        m.y = y;
        e.setParameter(kCmdPanelDrag, x);
    };
    drag(1, 0.5f, 0.5f);
    EXPECT_EQ(e.state.sequencers.panelX, 0.0f);
    drag(1, 0.45f, 0.5f);  // -28
    EXPECT_EQ(e.state.sequencers.panelX, -28.0f);
    drag(1, 0.0f, 0.5f);
    EXPECT_EQ(e.state.sequencers.panelX, -168.0f);
    drag(0, 0.0f, 0.5f);
    drag(0, 0.9f, 0.5f);
    EXPECT_EQ(e.state.sequencers.panelX, -168.0f);
    // The drag moves the step-length display's mover, not the panel's.
    EXPECT_EQ(e.state.sequencers.stepLengthMover.x, -168.0f);
    EXPECT_EQ(e.state.sequencers.panelMover.x, 0.0f);
    // Positions are published on even pixels.
    drag(1, 0.2f, 0.0f);
    drag(1, 0.2f, 0.017f);  // 1.496
    EXPECT_EQ(e.state.sequencers.panelY, 0.0f);
    drag(0, 0.2f, 0.017f);
}

TEST(TQUniClientCommands, HeaderButtons) {
    Render r;
    TQUniClient& e = *r.engine;

    // 283 with 1 then 0 undoes once; 0 again does nothing. The command is carried out with the
    // engine held, so the step is taken when the main thread next drains its queue.
    auto drain = [] { platform::runloop::mainQueue().drain(); };
    e.setParameter(kParamRevSize, 0.2f);
    e.undoManager.createUndo();
    e.setParameter(kParamRevSize, 0.9f);
    e.setParameter(kCmdUndo, 0.0f);
    drain();
    EXPECT_EQ(e.storedValue(kParamRevSize), 0.9f);
    e.setParameter(kCmdUndo, 1.0f);
    drain();
    EXPECT_EQ(e.storedValue(kParamRevSize), 0.9f);
    e.setParameter(kCmdUndo, 0.0f);
    drain();
    EXPECT_FLOAT_EQ(e.storedValue(kParamRevSize), 0.2f);
    const auto position = e.undoManager.getPosition();
    e.setParameter(kCmdUndo, 0.0f);
    drain();
    EXPECT_EQ(e.undoManager.getPosition(), position);
    // 284 steps forward again.
    e.setParameter(kCmdRedo, 0.5f);
    e.setParameter(kCmdRedo, 0.0f);
    drain();
    EXPECT_FLOAT_EQ(e.storedValue(kParamRevSize), 0.9f);

    // 285: 1 shows, 1 again keeps it shown, 0 then 1 hides; 0.4999 counts as 0.
    e.settingsPanelShown = 0.0f;
    const struct {
        float v;
        float shown;
    } script[] = {{1, 1}, {1, 1}, {0, 1}, {0.4999f, 1}, {0.5f, 0}, {0.9f, 0}, {0, 0}, {1, 1}};
    for (const auto& s : script) {
        e.setParameter(kCmdSettingsPanel, s.v);
        EXPECT_EQ(e.settingsPanelShown, s.shown) << s.v;
    }
}

TEST(TQUniClientCommands, RandomizeMovesOnlyRangedParameters) {
    EXPECT_EQ(TQUniClient::randomizeOffset(0), -1.0f);
    EXPECT_EQ(TQUniClient::randomizeOffset(2147483647), 1.0f);
    EXPECT_EQ(TQUniClient::randomizedValue(0.5f, -1.0f, 1.0f), 0.0f);
    EXPECT_EQ(TQUniClient::randomizedValue(0.5f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(TQUniClient::randomizedValue(0.5f, 0.3f, 0.0f), 0.5f);

    auto engine = enginetest::makeEngine();
    TQUniClient& e = *engine;
    EXPECT_EQ(e.notes.noteReference, 36.0f);
    EXPECT_EQ(e.notes.noteScale, 28.0f);
    float before[TQUniClient::kNumParams];
    for (int i = 0; i < TQUniClient::kNumParams; ++i)
        before[i] = e.getParameter(i);

    // The draws the six ranged parameters get, from the same generator state.
    std::srand(4242);
    float expected[TQUniClient::kNumParams];
    for (int i = 0; i < TQUniClient::kNumParams; ++i) {
        if (!e.lists.hostParameter(i))
            continue;
        const double dd = (double)std::rand() / 1073741824.0 - 1.0;
        const bool ranged = i >= 53 && i <= 58;
        expected[i] = ranged ? (float)std::min(std::max((double)before[i] + dd, 0.0), 1.0) : before[i];
    }
    std::srand(4242);
    const size_t callsBefore = enginetest::host().calls.size();
    const size_t undoBefore = e.undoManager.getCount();
    e.randomize();
    int automated = 0;
    for (size_t c = callsBefore; c < enginetest::host().calls.size(); ++c)
        if (enginetest::host().calls[c].opcode == audioMasterAutomate) {
            ++automated;
            EXPECT_GE(enginetest::host().calls[c].index, 53);
            EXPECT_LE(enginetest::host().calls[c].index, 58);
        }
    for (int i = 0; i < TQUniClient::kNumParams; ++i) {
        if (!e.lists.hostParameter(i))
            continue;
        EXPECT_NEAR(e.getParameter(i), expected[i], 1e-6) << i;
    }
    EXPECT_GE(automated, 1);
    // One undo step takes the whole change back.
    EXPECT_EQ(e.undoManager.getCount(), undoBefore + 1);
    e.undoManager.doUndo();
    for (int i = 53; i <= 58; ++i)
        EXPECT_FLOAT_EQ(e.getParameter(i), before[i]) << i;
}

// Asked for on another thread, randomising waits for the main thread, which takes its undo step and
// moves the parameters when it drains its queue.
TEST(TQUniClientCommands, RandomizeAskedOnAnotherThreadIsCarriedOutOnTheMainThread) {
    auto engine = enginetest::makeEngine();
    TQUniClient& e = *engine;
    platform::runloop::mainQueue().drain();
    const size_t undoBefore = e.undoManager.getCount();
    float before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = e.getParameter(53 + i);
    std::thread([&] { e.randomize(); }).join();
    EXPECT_EQ(e.undoManager.getCount(), undoBefore);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.getParameter(53 + i), before[i]) << 53 + i;
    EXPECT_EQ(platform::runloop::mainQueue().drain(), 1u);
    EXPECT_EQ(e.undoManager.getCount(), undoBefore + 1);
    int moved = 0;
    for (int i = 0; i < 6; ++i)
        moved += e.getParameter(53 + i) != before[i];
    EXPECT_GT(moved, 0);
    e.undoManager.doUndo();
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(e.getParameter(53 + i), before[i]) << 53 + i;
}

TEST(TQUniClientCommands, RandomMoonMotion) {
    Render r;
    TQUniClient& e = *r.engine;
    const float* x = e.moons.recordX;
    const float* y = e.moons.recordY;
    float* lengths = e.state.orbit.maxx.data;
    // Independent paths: every iteration draws, except the first of all, which reads the seed that
    // the engine's start left as a value.
    auto expectPaths = [&](Lcg& g, double first, double& last, bool firstCall) {
        double prev = last, rj = 0.0;
        for (int j = 0; j < 2048; ++j) {
            rj = (firstCall && j == 0) ? first : g.next();
            const double m = ((float)(rj * rj) + (float)(prev * prev)) / 2.0;
            const double u = j / 16.0 - 0.25;
            ASSERT_NEAR(x[j], 1200.0 * m * std::sin(M_PI * u), 0.05) << j;  // float sin of up to 400 rad
            ASSERT_NEAR(y[j], 800.0 * m * std::sin(M_PI * (u + 0.5)), 0.05) << j;
            prev = rj;
        }
        last = rj;
    };

    // The start's pools take 192 draws from the seed; the first moon value reads the seed there;
    // the drifting cloud's four tables of 128 take the next 512.
    Lcg g{12345u};
    for (int i = 0; i < 192; ++i)
        g.next();
    const double first = (double)(int32_t)g.x / 2147483648.0;
    for (int i = 0; i < 512; ++i)
        g.next();
    ASSERT_EQ(e.sysInfo.randomSeed, g.x);

    double last = 0.0;
    e.setParameter(kParamRndC, 1.0f);
    expectPaths(g, first, last, true);
    float q[12];
    for (float& v : q)
        v = g.next();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lengths[i], q[i] > 0.0f ? std::trunc(256.0f * q[i]) : 0.0f) << i;
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);

    // Held: new paths at every call, lengths kept. Released: nothing drawn, nothing changed.
    const std::vector<float> kept(lengths, lengths + 12);
    e.setParameter(kParamRndC, 1.0f);
    expectPaths(g, first, last, false);
    EXPECT_EQ(std::vector<float>(lengths, lengths + 12), kept);
    const std::vector<float> xs(x, x + 2048);
    e.setParameter(kParamRndC, 0.0f);
    EXPECT_EQ(e.sysInfo.randomSeed, g.x);
    EXPECT_EQ(std::vector<float>(x, x + 2048), xs);
    // The paths circle with a period of 32 steps: step 4 is at the top of the circle (x 0).
    EXPECT_EQ(x[4], 0.0f);
    EXPECT_GT(y[4], 0.0f);
}

// Mouse edits at the edges of the rows: an edit at the value row's last step reaches it, one past
// it does not; the length row's end drag counts steps of 1/16.75 of the area.
TEST(TQUniClientCommands, RowEditsAtTheLastStepAndTheLengthRowScale) {
    Render r;
    TQUniClient& e = *r.engine;
    TQSequencersBlock& seq = e.state.sequencers;
    auto mouse = [&](int tag, float left, float x, float y) {
        TQMouseAreaCells& m = e.mouseCellsFor(tag);
        m.left = left;
        m.x = x;
        m.y = y;
        m.control = 0.0f;
        e.setParameter(tag, x);
    };
    seq.valueEndBar.data[0] = 7.0f;
    std::fill(seq.valueRow.data, seq.valueRow.data + 16, 0.5f);
    const float last = 7.5f / 16.9f;  // step trunc(7.5) = 7, the last step
    mouse(515, 1, last, 0.5f);
    mouse(515, 1, last, 0.3f);  // + 0.2
    ASSERT_EQ(e.sequencer.editStep, 7.0f);
    r.run(32);
    EXPECT_NEAR(seq.valueRow.data[7], 0.7f, 1e-6f);
    mouse(515, 1, 8.5f / 16.9f, 0.3f);  // the edit follows the mouse past the last step
    ASSERT_EQ(e.sequencer.editStep, 8.0f);
    r.run(32);
    EXPECT_EQ(seq.valueRow.data[8], 0.5f);
    mouse(515, 0, 8.5f / 16.9f, 0.3f);

    // Length row: a press at 0.96 (16.08 steps, past the last step 15) drags the end; moving to
    // x gives 15 + 16.75 (x - 0.96), truncated: 7.05 at x = 0.4853731.
    seq.lengthEndBar.data[0] = 15.0f;
    mouse(518, 1, 0.96f, 0.5f);
    mouse(518, 1, 0.4853731f, 0.5f);
    EXPECT_EQ(seq.lengthEndBar.data[0], 7.0f);
    mouse(518, 1, 0.4793731f, 0.5f);  // 6.95
    EXPECT_EQ(seq.lengthEndBar.data[0], 6.0f);
    mouse(518, 0, 0.4793731f, 0.5f);
}

// "From" is trunc(60 v + 0.5), a whole note number also for values between the menu's steps; the
// Key Range value follows it: (last note - From) / Span.
TEST(TQUniClientCommands, KeyRangeFromRoundsFractionalValues) {
    Render r;
    TQUniClient& e = *r.engine;
    e.setParameter(kParamTo, 1.0f);  // span 127
    e.sysInfo.lastNote = 64.0f;
    const struct {
        float v, from;
    } cases[] = {{0.25f, 15.0f}, {0.2583f, 15.0f}, {0.2587f, 16.0f}, {0.1082f, 6.0f}, {0.1085f, 7.0f},
                 {0.0f, 0.0f},   {0.0083f, 0.0f},  {0.0084f, 1.0f},  {0.999f, 60.0f}};
    for (const auto& c : cases) {
        e.setParameter(kParamFrom, c.v);
        EXPECT_EQ(e.notes.noteReference, c.from) << c.v;
        EXPECT_FLOAT_EQ(e.notes.noteOffsetScaled, (64.0f - c.from) / 127.0f) << c.v;
    }
}
