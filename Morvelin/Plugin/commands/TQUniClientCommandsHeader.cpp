// The header's undo, redo and settings buttons, the mouse areas' input cells and the dispatch of
// the editor's mouse-area tags.
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"
#include "Plugin/editor/TQUniClientEditor.h"

// Works the header switches and carries mouse input to the editor's commands. Undo and redo act on
// release, the settings button on press. For a mouse area, copyMouseArea first stores the button
// and position under the area's tag, then setMouseCommand reads those cells and calls the matching
// edit. That order matters, because a command applied before its copy works with the previous
// position. mouseCellsFor serves both sides, so they agree on where a tag's cells are.
void TQUniClient::setHeaderCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    tqSetSwitch(r, v);
    commandRedraw();
    const float s = r.stepped;
    TQCommandState& c = commands;
    // The three switch ids are consecutive from kCmdUndo, so the difference is 0, 1 or 2.
    float& last = c.lastSwitch[index - kCmdUndo];
    const bool changed = s != last;
    if (changed)
        last = s;
    // The undo history is the main thread's: from the audio thread (or a loader holding the engine)
    // the step is handed to it.
    // A press that waited in the parameter queue is asked for as the history stood when it was
    // pressed.
    const uint32_t askedAt = c.pressStamped ? c.pressStamp : undoManager.stateNow();
    switch (index) {
    case kCmdUndo:
        // A step is requested when the switch returns to 0 after having been on. A repeated 0, or
        // a 0 as the very first value, is no change and asks for nothing.
        if (changed && s == 0.0f)
            undoManager.requestUndo(askedAt);
        break;
    case kCmdRedo:
        if (changed && s == 0.0f)
            undoManager.requestRedo(askedAt);
        break;
    default:
        // The panel state is taken at the press and inverted from that memory, so a hidden panel
        // gets 1 on every held call and does not flicker.
        if (changed && s > 0.0f)
            c.rememberedPanel = settingsPanelShown;
        if (s > 0.0f)
            tqRelaxedStore(settingsPanelShown, 1.0f - c.rememberedPanel);
        break;
    }
}

namespace {

bool in(int tag, int first, int last) { return tag >= first && tag <= last; }

}  // namespace

// The state a mouse area was sent with, into the input cells its command reads.
void TQUniClient::copyMouseArea(int tag, const TQMouseAreaState& s) {
    TQUniClient& e = *this;
    constexpr int kSlots = TQMatrixState::kSlots;
    if (in(tag, kCmdClearList1, kCmdClearList1 + kSlots - 1) || in(tag, kCmdClearList2, kCmdClearList2 + kSlots - 1) ||
        in(tag, kCmdClearList3, kCmdClearList3 + kSlots - 1)) {
        // Testing from the highest base down relies on the three bases rising from list 1 to list
        // 3.
        const int list = tag >= kCmdClearList3 ? 2 : tag >= kCmdClearList2 ? 1 : 0;
        const int first = list == 2 ? kCmdClearList3 : list == 1 ? kCmdClearList2 : kCmdClearList1;
        // The flag follows the right button alone; the left button and the position are dropped.
        e.matrix.clearFlags[list][tag - first] = s.right;
        return;
    }
    switch (tag) {
    case kCmdWaveformMouse: e.waveformMouseState = s.left; return;
    case kCmdHarvesterMouse:
        e.orbiter.mouseButton = s.left;
        e.orbiter.mouseX = s.x;
        e.orbiter.mouseRelY = s.y;
        return;
    case kCmdFlightMouse:
        e.flightPath.leftButton = s.left;
        e.flightPath.rightButton = s.right;
        e.flightPath.mouseX = s.x;
        e.flightPath.relY = s.y;
        e.flightPath.mouseInside = s.inside;
        return;
    case kCmdFlightSpeedDrag:
        e.flightPath.knobButton = s.left;
        e.flightPath.knobRelY = s.y;
        return;
    case kCmdFlightSelectionDrag:
        e.flightPath.selButton = s.left;
        e.flightPath.selRelY = s.y;
        return;
    case kCmdSettingsMouse: e.settingsMouseState = s.left; return;
    case kCmdPanelClose: e.commands.panelCloseCells.left = s.left; return;
    default: break;
    }
    // Other tags must stop here, because mouseCellsFor answers anything outside its range with
    // panelBCells, and an unrelated area would overwrite that button.
    if (!in(tag, kCmdAssignGrid, kCmdPanelToggle2))
        return;
    TQMouseAreaCells& c = e.mouseCellsFor(tag);
    switch (tag) {
    case kCmdAssignGrid:
        c.left = s.left;
        c.right = s.right;
        c.x = s.x;
        c.y = s.y;
        return;
    case kCmdTriggerGrid:
    case kCmdPanelDrag:
        c.left = s.left;
        c.x = s.x;
        c.y = s.y;
        return;
    case kCmdValueRow:
        c.left = s.left;
        c.x = s.x;
        c.y = s.y;
        // The command key's state becomes the modifier that valueRowEdit reads at the press to
        // slow the drag to a tenth.
        c.control = s.command;
        c.inside = s.inside;
        return;
    case kCmdLengthRow:
        c.left = s.left;
        c.x = s.x;
        c.y = s.y;
        c.inside = s.inside;
        return;
    // The clock drag is vertical, so x is not kept.
    case kCmdClockDisplay:
        c.left = s.left;
        c.y = s.y;
        return;
    default:  // 509 to 513, 516, 520
        c.left = s.left;
        return;
    }
}

TQMouseAreaCells& TQUniClient::mouseCellsFor(int tag) {
    // mouseAreas is indexed by the distance from the assignment grid's tag: 508 is entry 0 and 519
    // is entry 11, so the array needs twelve entries.
    if (tag >= kCmdAssignGrid && tag <= kCmdClockDisplay)
        return sequencer.mouseAreas[tag - kCmdAssignGrid];
    return commands.panelBCells;
}

void TQUniClient::setMouseCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    const TQMouseAreaCells& m = mouseCellsFor(index);
    switch (index) {
    case kCmdAssignGrid:
        r.value = v;
        assignGridEdit(m.left, m.right, m.x, m.y);
        break;
    case kCmdPanelToggleClose:
        r.value = v;
        panelToggleClose(m.left);
        break;
    case kCmdAssignClock1:
    case kCmdAssignClock2:
    case kCmdAssignClock3:
        r.value = v;
        // Clocks are numbered from 1, with 0 left to mean none: 511 is clock 2.
        assignClockButton(1 + (index - kCmdAssignClock1), m.left);
        break;
    case kCmdPanelToggle1:
    // panelToggle stores v in the record itself, as panelDrag does, so neither case writes it
    // here.
    case kCmdPanelToggle2: panelToggle(index, v, m.left); break;
    case kCmdTriggerGrid:
        r.value = v;
        triggerGridEdit(m.left, m.x, m.y);
        break;
    case kCmdValueRow:
        r.value = v;
        valueRowEdit(m.left, m.x, m.y, m.control);
        break;
    case kCmdPanelDrag: panelDrag(v, m.left, m.y); break;
    case kCmdLengthRow:
        r.value = v;
        lengthRowEdit(m.left, m.x, m.y);
        break;
    case kCmdClockDisplay:
        r.value = v;
        clockDisplayEdit(m.left, m.y);
        break;
    default:  // 516: stored; nothing reads it
        r.value = v;
        break;
    }
}
