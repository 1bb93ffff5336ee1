// Modulation panel commands: key range, MIDI breakpoint switch, matrix reset and list clear, the
// assignment grid and its clock buttons, the matrix randomiser, and the panel switch, toggles
// and drag of the modulation pages.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

namespace {

// Left edges of the twelve slot columns of the assignment grid, in a width of 1476.
constexpr float kGridEdges[12] = {0, 96, 272, 368, 464, 560, 656, 832, 1008, 1104, 1280, 1376};

// A list entry from two draws: a clock 1..3 when the gate draw is above 0.5, else none.
float listEntry(float gate, float pick) { return gate > 0.5f ? std::trunc((pick + 1.0f) * 1.99f) : 0.0f; }

}  // namespace

// Places the last note relative to the reference in units of the scale: note 83 with reference 48
// and scale 70 gives 35 / 70 = 0.5. It has to run again whenever either setting changes, as the
// results are stored.
void TQUniClient::keyRangeRefresh() {
    TQNoteState& s = notes;
    s.noteOffset = sysInfo.lastNote - s.noteReference;
    s.keyPosition = s.noteOffset / s.noteScale;
    // 0 / 0 is not a number and counts as 0, while another offset over 0 is infinite and ends at
    // -1 or 1. keyPosition keeps the raw quotient.
    float range = s.keyPosition;
    if (std::isnan(range))
        range = 0.0f;
    s.noteOffsetScaled = clampf(range, -1.0f, 1.0f);
}

void TQUniClient::setModPanelCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    TQModMatrixBlock& mm = state.modMatrix;
    switch (index) {
    case kParamFrom:
    case kParamTo: {
        r.value = v;
        // Adding a half before truncating rounds to the nearest whole number. The first runs from
        // 0 to 60; the second from 12 at v = 0, through 70 at v = 0.5, to 127 at v = 1.
        const float n = index == kParamFrom ? std::trunc(60.0f * v + 0.5f) : std::trunc(115.0f * v + 12.5f);
        r.stepped = std::isnan(n) ? 0.0f : n;
        if (index == kParamFrom)
            notes.noteReference = r.stepped;
        else
            notes.noteScale = r.stepped;
        keyRangeRefresh();
        return;
    }
    case kParamMidiRead:
        tqSetSwitch(r, v);
        // Switching off clears the request to 0, so it does not stay at the last breakpoint.
        tqRelaxedStore(notes.breakpointRequest, r.stepped > 0.0f ? notes.breakpointValue : 0.0f);
        return;
    case kCmdMatrixListClear:
        tqSetSwitch(r, v);
        commandRedraw();
        if (r.stepped > 0.0f)
            for (int l = 0; l < 3; ++l)
                tqRelaxedFill(matrixList(l), 12, 0.0f);
        return;
    case kParamMatrixInit: {
        tqSetSwitch(r, v);
        const bool on = r.stepped > 0.0f;
        commandRedraw();
        // The on/off switches and the sources are set on press and release alike; the amounts and
        // the three lists change only while the switch is on.
        for (int i = 0; i < 12; ++i)
            setParameter(kParamModOnOff1 + i, 0.0f);
        if (on)
            for (int i = 0; i < 12; ++i)
                setParameter(kParamModAmount1 + i, 0.5f);
        for (int i = 0; i < 12; ++i)
            setParameter(kParamModSource1 + i, 0.1f);
        if (on)
            for (int l = 0; l < 3; ++l)
                tqRelaxedFill(matrixList(l), 12, 0.0f);
        return;
    }
    case kParamRndC:
        tqSetSwitch(r, v);
        commandRedraw();
        randomMoonMotion(r.stepped);
        return;
    case kParamMatrixRand: matrixRandomiser(v); return;
    case kParamModPageToggle:
        tqSetSwitch(r, v);
        commandRedraw();
        // The inverse is refreshed on a release as well, but the page itself changes only while
        // the switch is on.
        commands.memoryInverse = 1.0f - mm.modPageState.data[0];
        if (r.stepped > 0.0f)
            tqRelaxedStore(mm.modPageState.data[0], commands.memoryInverse);  // the refresh's first slide
        return;
    case kParamModPanelClose:
        tqSetSwitch(r, v);
        commandRedraw();
        // v does not matter here: closing is expressed as choice 0 of the panel switch, so the
        // panel has a single place where it changes.
        setParameter(kCmdPanelSwitch, 0.0f);
        return;
    case kCmdPanelClose:
        r.value = v;
        setParameter(kCmdPanelSwitch, 0.0f);
        return;
    case kCmdPanelSwitch: panelSwitch(v); return;
    default: r.value = v; return;
    }
}

void TQUniClient::randomMoonMotion(float b) {
    TQCommandState& c = commands;
    TQMoonState& m = moons;
    // A switch at 1 fills all 2048 points and a switch at 0 fills none, so a release keeps the
    // recorded path.
    const int n = (int)std::min(std::max(2048.0f * b, 0.0f), 2048.0f);
    for (int j = 0; j < n; ++j) {
        // Has to be read before moonR is redrawn, since it is the neighbour used in the average
        // below. The first point continues from the last draw of the previous run.
        const float previous = j == 0 ? c.moonLast : c.moonR;
        // On the first run j = 0 equals the initial moonJ, so the starting moonR is used without a
        // draw. A full run leaves moonJ at 2047, so later runs draw for point 0 too.
        if (j != c.moonJ) {
            c.moonR = drawRandom();
            c.moonJ = j;
        }
        const float r = c.moonR;
        // The mean of two neighbouring squares, so it is not negative and changes less abruptly
        // than single draws: 0.6 and 0.2 give 0.2.
        const float mj = (r * r + previous * previous) / 2.0f;
        // The angle advances by a sixteenth of pi per point, one turn in 32 points and 64 turns in
        // all. Adding 0.5 below puts y a quarter turn ahead of x.
        const float u = (float)j / 16.0f - 0.25f;
        m.recordX[j] = 1200.0f * mj * std::sin(3.1415927f * u);
        m.recordY[j] = 800.0f * mj * std::sin(3.1415927f * (u + 0.5f));
    }
    if (n > 0)
        c.moonLast = c.moonR;
    if (c.moonEdge.rise(b))
        for (float& q : c.moonLengthDraw)
            q = drawRandom();
    // The lengths reuse the draws of the press: 0.3 gives 76, and a draw of 0 or less gives 0.
    if (b > 0.0f)
        for (int i = 0; i < 12; ++i)
            state.orbit.maxx.data[i] = c.moonLengthDraw[i] > 0.0f ? std::trunc(256.0f * c.moonLengthDraw[i]) : 0.0f;
}

void TQUniClient::assignGridEdit(float left, float right, float x, float y) {
    TQCommandState& c = commands;
    const float X = 1476.0f * x;
    int count = 0;
    // The columns differ in width, so the column is found by counting the left edges passed. X =
    // 300 passes 0, 96 and 272 and lands in column 2; X = 0 passes none and is raised to column 0.
    for (float e : kGridEdges)
        if (e < X)
            ++count;
    const int column = std::max(count - 1, 0);
    float rowf = std::trunc(clampf(3.0f * y, 0.0f, 2.0f));
    const int row = std::isnan(rowf) ? 0 : (int)rowf;
    // Rows without the cursor see a released button. Dragging into another row is therefore a new
    // press there, with its own starting entry.
    for (int k = 0; k < 3; ++k) {
        c.gridLeft[k] = k == row ? left : 0.0f;
        c.gridRight[k] = k == row ? right : 0.0f;
    }
    const float selected = state.modMatrix.assign.data[0];
    // The modulation page draws the lists: every entry is stored relaxed.
    for (int k = 0; k < 3; ++k) {
        float* list = matrixList(k);
        // The entry under the press decides for the whole stroke in this row: if it already holds
        // the selected clock, the columns crossed are cleared, otherwise they are set to it.
        if (c.gridRowEdge[k].rise(c.gridLeft[k]))
            c.gridStart[k] = list[column];
        if (c.gridLeft[k] > 0.0f)
            tqRelaxedStore(list[column], c.gridStart[k] == selected ? 0.0f : selected);
        // Comes after the left button, so with both held the entry ends at 0.
        if (c.gridRight[k] > 0.0f)
            tqRelaxedStore(list[column], 0.0f);
    }
}

void TQUniClient::assignClockButton(int clock, float left) {
    TQCommandState& c = commands;
    c.clockButtons[clock - 1] = left;
    const float sum = c.clockButtons[0] + c.clockButtons[1] + c.clockButtons[2];
    // The sum lets the three buttons share one memory of the clock before the press. Pressing
    // clock 2 while 2 is selected gives 0, and held calls give 0 again because they compare with
    // that memory, not with the new value.
    if (c.clockSumEdge.rise(sum))
        c.clockAtPress = state.modMatrix.assign.data[0];
    for (int k = 1; k <= 3; ++k)
        if (c.clockButtons[k - 1] > 0.0f)
            tqRelaxedStore(state.modMatrix.assign.data[0], c.clockAtPress == (float)k ? 0.0f : (float)k);
}

// Random values are drawn on the press alone. The release runs the same steps with the kept draws,
// so on/off states and sources are sent again unchanged, while amounts and lists are left as they
// are.
void TQUniClient::matrixRandomiser(float v) {
    TQCommandState& c = commands;
    TQParamRecord& r = *recordFor(kParamMatrixRand);
    tqSetSwitch(r, v);
    const float b = r.stepped;
    const bool on = b > 0.0f;
    commandRedraw();
    auto block = [&](int k) {
        // The test must run on the release too, or the block would miss its next press. The blocks
        // share one random source, so the order of these calls decides which numbers each one
        // gets.
        if (c.randEdge[k].rise(b))
            for (int i = 0; i < 12; ++i)
                c.draws[k][i] = drawRandom();
        return c.draws[k];
    };

    const float* a = block(0);
    for (int i = 0; i < 12; ++i) {
        c.absValues[i] = std::fabs(a[i]);
        // 0.5 doubles as the mark for an unused slot. A draw of -0.2 has size 0.2 and becomes 0.5,
        // which is off; -0.8 becomes 0.8, which is on.
        c.candidates[i] = c.absValues[i] <= 0.25f ? 0.5f : c.absValues[i];
        c.onValues[i] = c.candidates[i] != 0.5f ? 1.0f : 0.0f;
        c.onCopy[i] = c.onValues[i];
    }
    for (int i = 0; i < 12; ++i)
        setParameter(kParamModOnOff1 + i, c.onValues[i]);
    // Amounts equal to the last ones sent are skipped. lastAmount starts at 0, which no candidate
    // can be, so the first press sends all twelve.
    for (int i = 0; i < 12; ++i)
        if (c.lastAmount[i] != c.candidates[i] && on) {
            c.lastAmount[i] = c.candidates[i];
            setParameter(kParamModAmount1 + i, c.candidates[i]);
        }

    const float* bd = block(1);
    for (int i = 0; i < 12; ++i) {
        // Rounds to a whole source number: 0.45 gives 3.2 and so 3.
        c.sources[i] = std::trunc(std::fabs(bd[i]) * 6.0f + 0.5f);
        c.sourceCopy[i] = c.sources[i];
    }
    for (int i = 0; i < 12; ++i)
        setParameter(kParamModSource1 + i, c.sources[i]);
    for (int i = 0; i < 12; ++i)
        c.offFlags[i] = c.candidates[i] == 0.5f ? 1.0f : 0.0f;

    const float* cd = block(2);
    const float* dd = block(3);
    float k[12];
    // List 2 comes first because list 1 depends on it: k is 1 for a slot that is off and has no
    // entry in list 2, and such a slot gets none in list 1. A gate of 0.6 with a pick of 0.2 gives
    // 2.388, clock 2.
    for (int i = 0; i < 12; ++i) {
        c.list2[i] = listEntry(cd[i], dd[i]);
        k[i] = c.offFlags[i] * (c.list2[i] == 0.0f ? 1.0f : 0.0f);
    }
    const float* ed = block(4);
    const float* fd = block(5);
    for (int i = 0; i < 12; ++i)
        c.list1[i] = k[i] != 1.0f ? listEntry(ed[i], fd[i]) : 0.0f;
    if (on)
        tqRelaxedCopy(c.list1, 12, matrixList(0));
    const float* gd = block(6);
    const float* hd = block(7);
    // List 3 ignores the on/off state of the slot.
    for (int i = 0; i < 12; ++i)
        c.list3[i] = listEntry(gd[i], hd[i]);
    if (on) {
        tqRelaxedCopy(c.list3, 12, matrixList(2));
        tqRelaxedCopy(c.list2, 12, matrixList(1));
    }
}

void TQUniClient::panelSwitch(float v) {
    TQParamRecord& r = *recordFor(kCmdPanelSwitch);
    tqSetSwitch(r, v, 0.001f);
    // Bit 1 of the visible-key mask shows the About panel's contents: it follows the choice while
    // bit 0 is set and is cleared while bit 0 is clear. setBit reports a real change to the host.
    if (uniEditor)
        uniEditor->setBit(1, uniEditor->getBit(0) && r.step == 1);
    commandRedraw();
    // The sum only restarts the panel's animation timers; the panel follows the choice alone.
    commands.panelSum = r.stepped + tqRelaxedLoad(commands.panelEditorValue);
    state.modMatrix.aboutMover.checkUpdateVisiblityOnly(r.stepped);
}

// Advances the timers by one block, using the increments from panelAnimationRateSetup, which has
// to run first. The record is read straight from commandCells, which matches recordFor only while
// the state has no cell for this id.
void TQUniClient::panelTimers() {
    TQCommandState& c = commands;
    const TQParamRecord& r = commandCells[kCmdPanelSwitch];
    // With the panel closed, the timers and their edge memories stand still.
    if (r.step != 1)
        return;
    const float s = r.stepped;
    // The editor reads the timers: each is stored once.
    tqRelaxedStore(c.timers[2], s != c.timerSwitchMemory ? 0.0f : c.timers[2] + rate.rateScaled[2]);
    c.timerSwitchMemory = s;
    // This timer restarts at 1, the other two at 0.
    tqRelaxedStore(c.timers[0], c.timerRiseEdge.rise(s) ? 1.0f : c.timers[0] + rate.rateScaled[0]);
    tqRelaxedStore(c.timers[1], c.timerSumEdge.rise(c.panelSum) ? 0.0f : c.timers[1] + rate.rateScaled[1]);
}

void TQUniClient::panelToggle(int index, float v, float button) {
    recordFor(index)->value = v;
    TQCommandState::Toggle& t = index == kCmdPanelToggle1 ? commands.randomAssignToggle : commands.panelBToggle;
    if (t.edge.rise(button))
        t.remembered = t.cell;
    // Inverting the remembered state and not the cell gives the same answer for as long as the
    // button is held: pressed at 0, the cell stays at 1.
    t.inverse = 1.0f - t.remembered;
    // The editor's refresh and its lamp read the cell.
    if (button > 0.0f)
        tqRelaxedStore(t.cell, t.inverse);
}

// Clearing the cell is enough: the next press of the toggle remembers that 0 and sets 1.
void TQUniClient::panelToggleClose(float left) {
    if (left > 0.0f)
        tqRelaxedStore(commands.randomAssignToggle.cell, 0.0f);
}

void TQUniClient::panelDrag(float v, float button, float y) {
    TQCommandState& c = commands;
    TQSequencersBlock& seq = state.sequencers;
    recordFor(kCmdPanelDrag)->value = v;
    c.dragValue[0] = c.dragValue[1] = v;
    // The old button state has to be saved before it is overwritten; it tells the first call of a
    // drag from later ones.
    c.dragPrevious = c.dragStored;
    c.dragStored = button;
    const bool press = c.dragEdge.rise(button);
    const bool down = button > 0.0f;

    if (press)
        c.grabX = v;
    // On the first call of a drag the reference is the current position, so the offset is 0 and
    // the panel does not jump. Later, 0.52 against a grab point of 0.5 adds 11.2.
    const float refX = c.dragPrevious == 0.0f ? v : c.grabX;
    c.offsetX = (v - refX) * 560.0f;
    const float posX = clampf(c.offsetX + c.accumulatedX, -168.0f, 831.0f);
    // The limited position is what accumulates, so dragging past the edge builds up no distance
    // that would have to be dragged back.
    if (down && !std::isnan(posX))
        c.accumulatedX = posX;
    // Positions are made even, toward zero: 57 gives 56 and -57 gives -56.
    seq.panelX = 2.0f * std::trunc(c.accumulatedX / 2.0f);

    if (press)
        c.grabY = y;
    const float refY = c.dragPrevious == 0.0f ? y : c.grabY;
    c.offsetY = (y - refY) * 88.0f;
    const float posY = clampf(c.offsetY + c.accumulatedY, -720.0f, 560.0f);
    if (down && !std::isnan(posY))
        c.accumulatedY = posY;
    seq.panelY = 2.0f * std::trunc(c.accumulatedY / 2.0f);

    // Runs after both coordinates are final, and on a release as well.
    seq.stepLengthMover.checkUpdate(seq.panelX, seq.panelY, seq.closeview.data[0]);
}

// The panel animation increments per control block for the rate.
void TQUniClient::panelAnimationRateSetup(float rateUsed) {
    // Increments shrink as the rate rises: at 96000 q is 0.5 and 0.45 becomes 0.225. rateUsed must
    // be above 0.
    const float q = 48000.0f / rateUsed;
    rate.rateScaled[0] = 0.00011111111f * q;
    rate.rateScaled[1] = 0.45f * q;
    rate.rateScaled[2] = 0.027f * q;
}
