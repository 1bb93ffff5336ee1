// Sequencer buttons and mouse edits: trigger pattern, transient-follow toggles, value-row
// patterns, invert and rotate, the panel flag, the trigger grid, the row drags and the clock
// display.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"
#include "Plugin/editor/TQUniClientEditor.h"

// Turns sequencer buttons and mouse gestures into edits of the rows in state.sequencers. Buttons
// arrive through setSequencerCommand, and drags through setMouseCommand with the cells copied for
// their tag. Most edits have two stages: an edge memory in commands catches the press and takes a
// snapshot or a draw, then calls made while the button is held write a result computed from it.
// Repeated calls during one press therefore do not compound. sequencerPreviewSetup has to run
// before the pattern buttons, which copy its tables.
void TQUniClient::commandRedraw() {
    if (uniEditor)
        uniEditor->update();
}

void TQUniClient::setSequencerCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    tqSetSwitch(r, v);
    const float b = r.stepped;
    TQCommandState& c = commands;
    TQSequencersBlock& seq = state.sequencers;
    float* row = seq.valueRow.data;
    commandRedraw();

    switch (index) {
    case kParamTrigRand:
        // The draws are made once per press and reused by later calls of the same press, so the
        // pattern does not change while the button is held. A draw of 0.3 switches its step on,
        // -0.3 switches it off.
        if (c.trigRandEdge.rise(b))
            for (float& d : sequencer.randomDraw)
                d = drawRandom();
        if (b > 0.0f)
            for (int i = 0; i < 16; ++i)
                tqRelaxedStore(seq.triggerPattern.data[i], sequencer.randomDraw[i] > 0.0f ? 1.0f : 0.0f);
        return;
    case kParamSeqFollowToggle:
    case kParamSeqFollowToggle2: {
        const int k = index == kParamSeqFollowToggle ? 0 : 1;
        // The target is fixed at the press: from 0 it is 1, and held calls write 1 again.
        // Inverting the live cell on each call would flip it back and forth.
        if (c.followEdge[k].rise(b))
            c.followTarget[k] = 1.0f - seq.seqClk.data[0];
        if (b > 0.0f)
            seq.seqClk.data[0] = c.followTarget[k];
        return;
    }
    case kParamSeqPanelOpen:
    case kParamSeqPanelClose:
        if (b > 0.0f) {
            seq.closeview.data[0] = index == kParamSeqPanelOpen ? 1.0f : 0.0f;
            memoryAfterLoad30(&state);
        }
        return;
    default: break;
    }

    // The value-row buttons: 260 to 265 and 274 to 279 in two groups with their own memories.
    const int group = index >= kCmdValueRowRamp2 ? 1 : 0;
    // Both groups map to 0 to 5, so 262 and 276 both give 2, the invert button. The group number
    // still selects separate edge memories and snapshots.
    const int button = index - (group ? 274 : 260);
    const float* pattern = nullptr;
    int op = -1;
    switch (button) {
    case 0: pattern = rate.previewRamp; break;
    case 1: pattern = rate.previewTriangle; break;
    case 3: pattern = rate.previewSine; break;
    case 2: op = 0; break;
    case 4: op = 1; break;
    case 5: op = 2; break;
    default: return;
    }
    // The sequencer page shows the row: its cells are stored relaxed.
    if (pattern) {
        // A pattern needs no press memory, since writing the same fixed table again changes
        // nothing.
        if (b > 0.0f)
            for (int i = 0; i < 16; ++i)
                tqRelaxedStore(row[i], pattern[i]);
        return;
    }
    float* snap = c.rowSnapshot[group][op];
    // The edge test has to come before the early return: the release must be recorded as 0, or the
    // next press would not count as an edge.
    if (c.rowEdge[group][op].rise(b))
        std::copy(row, row + 16, snap);
    if (!(b > 0.0f))
        return;
    // Reading from the snapshot keeps a cell already overwritten in this loop from feeding a later
    // one. Rotation wraps: to later steps, step 15 goes to step 0; with + 15, step 0 goes to step
    // 15.
    for (int i = 0; i < 16; ++i) {
        switch (op) {
        case 0: tqRelaxedStore(row[i], 1.0f - snap[i]); break;
        case 1: tqRelaxedStore(row[(i + 1) % 16], snap[i]); break;
        default: tqRelaxedStore(row[(i + 15) % 16], snap[i]); break;
        }
    }
}

void TQUniClient::triggerGridEdit(float left, float x, float y) {
    TQCommandState& c = commands;
    float* steps = state.sequencers.triggerPattern.data;
    const float column = clampf(4.0f * x, 0.0f, 3.0f);
    // The row is made whole before it is multiplied, while the column may keep its fraction. For x
    // = 0.6 and y = 0.3 the row is 1 and the column 2.4, giving 6.4 and so step 6; an untruncated
    // row of 1.2 would give step 7.
    float rowf = std::trunc(clampf(4.0f * y, 0.0f, 3.0f));
    float idx = std::trunc(4.0f * rowf + column);
    if (std::isnan(idx))
        idx = 0.0f;
    const int index = std::clamp((int)clampf(idx, 0.0f, 15.0f), 0, 15);
    // The first step touched decides what the whole drag paints: starting on a step at 1 paints 0
    // over the steps crossed until release.
    if (c.gridButtonEdge.rise(left))
        c.gridPaint = 1.0f - steps[index];
    if (left > 0.0f)
        tqRelaxedStore(steps[index], c.gridPaint);
}

namespace {

// The last step a drag beyond the row's end gives: at least 1, at most 15.
float endDragStep(float ePress, float c, float cPress) {
    // The end moves by the distance dragged, not to the cursor: pressed at 9.2 with the end at 7
    // and now at 6, it gives 3.8 and so 3.
    float e = std::trunc(ePress + c - cPress);
    if (std::isnan(e))
        e = 15.0f;
    return clampf(e, 1.0f, 15.0f);
}

}  // namespace

void TQUniClient::valueRowEdit(float left, float x, float y, float control) {
    float& editActive = sequencer.editActive;
    float& editStep = sequencer.editStep;
    float& editValue = sequencer.editValue;
    TQCommandState::RowDrag& d = commands.valueRow;
    TQSequencersBlock& seq = state.sequencers;
    const float c = 16.909092f * x;
    if (d.pressEdge.rise(left)) {
        d.cPress = c;
        d.ePress = seq.valueEndBar.data[0];
        // The kind of drag is chosen at the press and kept until the next one. With the end at 7,
        // x = 0.9 gives 15.2 and so 15, which lies beyond it and starts an end drag.
        d.endDrag = std::trunc(d.cPress) > d.ePress;
    }
    if (d.endDrag) {
        if (left > 0.0f)
            tqRelaxedStore(seq.valueEndBar.data[0], endDragStep(d.ePress, c, d.cPress));
        return;
    }
    editActive = left;
    // x = 1 gives 16, one past the last step, hence the limit of 15 below; x = 0.5 gives step 8.
    float step = std::trunc(clampf(x, 0.0f, 1.0f) * 16.9f);
    if (std::isnan(step))
        step = 0.0f;
    editStep = std::min(step, 15.0f);
    const int s = (int)editStep;
    // Separate from pressEdge because an end drag returns before this point. The modifier is
    // sampled here too, so changing it in mid-drag has no effect.
    if (d.editEdge.rise(editActive)) {
        d.control = control;
        d.yPress = y;
        d.start = seq.valueRow.data[s];
    }
    // A smaller y raises the value. From 0.5, moving y from 0.6 to 0.4 gives 0.7, or 0.52 with the
    // modifier held at the press.
    float offset = d.yPress - y;
    if (d.control > 0.0f)
        offset *= 0.1f;
    offset = clampf(offset, -1.0f, 1.0f);
    // After the release the stored offset stays, so the value computed below keeps the result of
    // the drag.
    if (editActive > 0.0f)
        seq.valueDragOffset.data[0] = offset;
    // The value tag beside the dragged step reads it.
    tqRelaxedStore(editValue, clampf(d.start + seq.valueDragOffset.data[0], 0.0f, 1.0f));
    commands.stepCursorX = 88.0f * editStep;
}

void TQUniClient::lengthRowEdit(float left, float x, float y) {
    TQCommandState::RowDrag& d = commands.lengthRow;
    TQSequencersBlock& seq = state.sequencers;
    const float c = 16.75f * x;
    if (d.pressEdge.rise(left)) {
        d.cPress = c;
        d.ePress = seq.lengthEndBar.data[0];
        d.endDrag = std::trunc(d.cPress) > d.ePress;
        // The step is chosen at the press and kept for the drag, unlike the value row, where it
        // follows x.
        float step = std::trunc(clampf(x, 0.0f, 1.0f) * 16.9f);
        if (std::isnan(step))
            step = 0.0f;
        d.editStep = std::min(step, 15.0f);
    }
    if (d.endDrag) {
        if (left > 0.0f)
            tqRelaxedStore(seq.lengthEndBar.data[0], endDragStep(d.ePress, c, d.cPress));
        return;
    }
    const int s = (int)d.editStep;
    if (d.editEdge.rise(left)) {
        d.yPress = y;
        d.start = seq.lengthRow.data[s];
    }
    // Lengths move at a fifth of the mouse travel: y from 0.8 to 0.3 adds 0.1 to the value at the
    // press.
    const float offset = clampf((d.yPress - y) * 0.2f, -1.0f, 1.0f);
    if (left > 0.0f) {
        seq.lengthDragOffset.data[0] = offset;
        tqRelaxedStore(seq.lengthRow.data[s], clampf(d.start + offset, 0.0f, 1.0f));
    }
}

void TQUniClient::clockDisplayEdit(float left, float y) {
    TQCommandState& c = commands;
    float& clock = state.sequencers.sclock.data[0];
    // The report comes before the move below, so it passes on the clock as the previous call left
    // it. reportedClock starts at -1, outside the range the drag can give, so the first value
    // dragged is not taken as already reported.
    if (left > 0.0f && clock != c.reportedClock) {
        c.reportedClock = clock;
        setParameter(kParamModSeqClock, clock);
    }
    if (c.clockEdge.rise(left)) {
        c.clockStart = clock;
        c.clockYPress = y;
    }
    if (left > 0.0f)
        clock = clampf(c.clockStart + (c.clockYPress - y) * 0.25f, 0.0f, 1.0f);
}

// The value-row patterns of the mod sequencer: ramp, triangle and sine over 16 steps.
void TQUniClient::sequencerPreviewSetup() {
    TQRateDerived& d = rate;
    for (int i = 0; i < 16; ++i) {
        // p runs from 0 to 0.9375. The triangle peaks with 1 at step 8; the sine peaks at step 4
        // and is lowest at step 12.
        const float p = (float)i * 0.0625f;
        d.previewRamp[i] = p;
        d.previewTriangle[i] = 2.0f * (p <= 0.5f ? p : 1.0f - p);
        d.previewSine[i] = 0.5f + 0.5f * std::sin(6.2831855f * p);
    }
}
