// The header's undo, redo and settings buttons, and the dispatch of the editor's mouse-area tags.
#include "Plugin/TQUniClient.h"
#include "Plugin/TQUniClientEditor.h"

void TQUniClient::setHeaderCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    commandSwitch(r, v);
    commandRedraw();
    const float s = r.stepped;
    TQCommandState& c = commands;
    float& last = c.lastSwitch[index - 283];
    const bool changed = s != last;
    if (changed)
        last = s;
    switch (index) {
    case 283:
        if (changed && s == 0.0f)
            undoManager.doUndo();
        break;
    case 284:
        if (changed && s == 0.0f)
            undoManager.doRedo();
        break;
    default:
        if (changed && s > 0.0f)
            c.rememberedPanel = settingsPanelShown;
        if (s > 0.0f)
            settingsPanelShown = 1.0f - c.rememberedPanel;
        break;
    }
}

TQMouseAreaCells& TQUniClient::mouseCellsFor(int tag) {
    if (tag >= 508 && tag <= 519)
        return sequencer.mouseAreas[tag - 508];
    return commands.cells520;
}

void TQUniClient::setMouseCommand(int index, float v) {
    TQParamRecord& r = *recordFor(index);
    const TQMouseAreaCells& m = mouseCellsFor(index);
    switch (index) {
    case 508:
        r.value = v;
        assignGridEdit(m.left, m.right, m.x, m.y);
        break;
    case 509:
        r.value = v;
        panelToggleClose(m.left);
        break;
    case 510:
    case 511:
    case 512:
        r.value = v;
        assignClockButton(index - 509, m.left);
        break;
    case 513:
    case 520:
        panelToggle(index, v, m.left);
        break;
    case 514:
        r.value = v;
        triggerGridEdit(m.left, m.x, m.y);
        break;
    case 515:
        r.value = v;
        valueRowEdit(m.left, m.x, m.y, m.control);
        break;
    case 517:
        panelDrag(v, m.left, m.y);
        break;
    case 518:
        r.value = v;
        lengthRowEdit(m.left, m.x, m.y);
        break;
    case 519:
        r.value = v;
        clockDisplayEdit(m.left, m.y);
        break;
    default:  // 516: stored; nothing reads it
        r.value = v;
        break;
    }
}
