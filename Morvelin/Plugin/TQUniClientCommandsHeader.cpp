// The header's undo, redo and settings buttons, and the dispatch of the editor's mouse-area tags.
#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"

// Undo and redo act on release: going from 0 to 1 only updates the remembered switch, and going
// back to 0 runs the action once. Repeated equal values do nothing. The index must have a record
// and lie in the run of commands that starts at kCmdUndo, because it also subscripts lastSwitch.
void TQUniClient::setHeaderCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    tqSetSwitch(r, v);
    commandRedraw();
    const float s = r.stepped;
    TQCommandState& c = commands;
    float& last = c.lastSwitch[index - kCmdUndo];
    const bool changed = s != last;
    if (changed)
        last = s;
    switch (index) {
    case kCmdUndo:
        if (changed && s == 0.0f)
            undoManager.doUndo();
        break;
    case kCmdRedo:
        if (changed && s == 0.0f)
            undoManager.doRedo();
        break;
    default:
        // The panel state is captured only on the press, so repeated values while the button is
        // held do not flip it again. With the panel at 0, a press shows 1, the release leaves it,
        // and the next press gives 0.
        if (changed && s > 0.0f)
            c.rememberedPanel = settingsPanelShown;
        if (s > 0.0f)
            settingsPanelShown = 1.0f - c.rememberedPanel;
        break;
    }
}

TQMouseAreaCells& TQUniClient::mouseCellsFor(int tag) {
    if (tag >= kCmdAssignGrid && tag <= kCmdClockDisplay)
        return sequencer.mouseAreas[tag - kCmdAssignGrid];
    return commands.cells520;
}

// The mouse state comes from the tag's cells, not from v, so they must be filled before this call.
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
        assignClockButton(1 + (index - kCmdAssignClock1), m.left);
        break;
    case kCmdPanelToggle1:
    case kCmdPanelToggle2:
        panelToggle(index, v, m.left);
        break;
    case kCmdTriggerGrid:
        r.value = v;
        triggerGridEdit(m.left, m.x, m.y);
        break;
    case kCmdValueRow:
        r.value = v;
        valueRowEdit(m.left, m.x, m.y, m.control);
        break;
    case kCmdPanelDrag:
        panelDrag(v, m.left, m.y);
        break;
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
