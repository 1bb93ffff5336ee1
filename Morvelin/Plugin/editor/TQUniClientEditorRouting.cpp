// The editor's control routing: every control change, by tag, to the engine.
#include <climits>
#include <cstdint>

#include "Plugin/params/TQParamIds.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "gui/TQControl.h"
#include "gui/TQFrame.h"
#include "gui/TQMouseArea.h"
#include "gui/TQOptionMenu.h"
#include "gui/TQViewContainer.h"
#include "vstgui/CControl.h"
#include "foundation/TQRelaxed.h"

using VSTGUI::CControl;

namespace {

// Single-precision factors that turn a button state or menu index into the engine's 0..1 range;
// the engine multiplies back, limits and truncates, so every index comes back whole.
constexpr float kThird = 0.33333334f;
constexpr float kSixth = 0.16667667f;
constexpr float kEighth = 0.12501f;

constexpr uint64_t kPresetMenuSaveEntry = 0x80;
constexpr uint64_t kPresetMenuLoadEntry = 0x800;
constexpr int kPathSize = 1024;

bool in(long tag, long first, long last) { return tag >= first && tag <= last; }

// The engine's parameter id of a tag; -1 (which the engine ignores) for tags beyond the int range.
int idOf(long tag) { return tag >= INT_MIN && tag <= INT_MAX ? static_cast<int>(tag) : -1; }

long additionalIdOf(CControl* control) {
    auto* c = dynamic_cast<TQControl*>(control);
    return c ? c->getAdditionalID() : -1;
}

long additionalIdOffsetOf(CControl* control) {
    auto* c = dynamic_cast<TQControl*>(control);
    return c ? c->getAdditionalIDOffset() : -1;
}

// The state of the mouse area that reported (the same object as the layout's area of that tag);
// zeros for a control of another kind.
TQMouseAreaState mouseAreaStateOf(CControl* control) {
    TQMouseAreaState s;
    if (auto* area = dynamic_cast<TQMouseArea*>(control)) {
        s.left = area->leftButton;
        s.right = area->rightButton;
        s.x = area->x;
        s.y = area->y;
        s.command = area->commandKey;
        s.inside = area->pointerInside ? 1.0f : 0.0f;
    }
    return s;
}

// The UI-scale menu's entries carry the index of their factor in the zoom list, which differs
// from the entry's position once a factor before it was left out; other controls send the index.
float zoomIndexOf(CControl* control, float value) {
    auto* menu = dynamic_cast<TQOptionMenu*>(control);
    if (!menu || !(value >= 0.0f && value < static_cast<float>(TQOptionMenu::kMaxEntries)))
        return value;
    auto* data = dynamic_cast<TQOptionMenuUserEntryLong*>(menu->getUserEntry(static_cast<int>(value)));
    return data ? static_cast<float>(data->value) : value;
}

// Whether the table sends tag through setParameter after copying its mouse area.
bool isMouseCommand(long tag) {
    return in(tag, kCmdWaveformMouse, kCmdFlightSpeedDrag) || in(tag, kCmdFlightSelectionDrag, kCmdClearList1 + 11) ||
           in(tag, kCmdClearList2, kCmdPanelToggle2) || tag == kCmdSettingsMouse || tag == kCmdPanelClose;
}

// Tags that take a single-value undo step of their parameter before the change.
bool takesUndoStep(long tag) {
    return tag == kParamEnhance || in(tag, kParamListCC, kParamModSource12) ||
           in(tag, kParamEnvTrigger, kParamFilterModChoice) || tag == kParamReverbModeMenu || tag == kParamDelayModeC ||
           tag == kParamHarvRetrigger || tag == kCmdLearnMenu || tag == kParamFilters || tag == kParamList;
}

}  // namespace

void TQUniClientEditor::valueChanged(CControl* control) {
    if (!control || !engine)
        return;
    const long tag = control->getTag();
    if (control == remoteMenus[0] || control == remoteMenus[1]) {
        routeRemote(control, control->getValue());
        return;
    }
    if (learnMenu && control == learnMenu) {
        routeLearnMenu(learnMenu, control->getValue());
        return;
    }
    if (in(tag, 0, kPresetMenuTag)) {
        routeTableAction(control, tag, control->getValue());
    } else if (tag == kLearnPopupTag) {
        routeLearnPopup(control, control->getValue());
    } else {
        engine->setParameter(idOf(tag), control->getValue());
    }
    control->setDirty(true);
}

void TQUniClientEditor::undoStep(int tag) {
    TQParamRecord* record = engine->recordFor(tag);
    engine->undoManager.createUndo(tag, record ? record->value.cell() : nullptr);
}

void TQUniClientEditor::routeTableAction(CControl* control, int tag, float value) {
    if (takesUndoStep(tag))
        undoStep(tag);

    if (in(tag, kParamDryWet, kParamMidiSlice)) {
        engine->setParameterAutomated(tag, tag == kParamDWEnvTrgSource ? value * kThird : value);
        return;
    }
    switch (tag) {
    case kParamRecTriggerMode:
    case kParamQuality: engine->setParameter(tag, value * kThird); return;
    case kParamPIso:
    case kParamPIsoCCIsolate: routeSetting(tag, value); return;
    case kParamPIsoC:
        if (value == 1.0f)
            engine->importMidiCCMap(static_cast<const char*>(nullptr));
        return;
    case kParamPIsoCC:
        if (value == 1.0f)
            engine->exportMidiCCMap(static_cast<const char*>(nullptr));
        return;
    case kParamList: engine->setParameter(kParamList, value * kSixth); return;
    case kParamBandSelect: engine->setParameter(kParamBandSelect, value * kEighth); return;
    case kCmdScaleMenu: routeZoom(zoomIndexOf(control, value)); return;
    case kPresetMenuTag: routePresetMenu(control); return;
    default: break;
    }
    if (isMouseCommand(tag)) {
        engine->setParameterWithMouse(tag, control->getValue(), mouseAreaStateOf(control));
        return;
    }
    engine->setParameter(tag, value);
}

void TQUniClientEditor::copyMouseArea(int tag, const TQMouseAreaState& s) {
    if (engine)
        engine->copyMouseArea(tag, s);
}

void TQUniClientEditor::routeLearnMenu(TQOptionMenu* menu, float value) {
    const long param = menu->getAdditionalID();
    const long id = menu->getAdditionalIDOffset();
    if (value == static_cast<float>(learnMenuFirstItem)) {
        // The old bindings of the target go before learning is armed, so a controller that
        // arrives meanwhile binds itself after the removal, never before it.
        engine->removeControllerBindings(param, id);
        engine->armMidiLearn(param, id);
    } else if (value == static_cast<float>(learnMenuFirstItem) + 1.0f) {
        engine->clearRemote(param, id, false);
    }
}

void TQUniClientEditor::routeLearnPopup(CControl* control, float value) {
    const long param = additionalIdOf(control);
    if (value == 0.0f)
        engine->armMidiLearn(param, 0);
    else if (value == 1.0f)
        engine->removeControllerBindings(param, -1);
}

void TQUniClientEditor::routeRemote(CControl* control, float value) {
    // Truncation of values beyond the int range is undefined: they choose nothing.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return;
    const int n = static_cast<int>(value);
    const long id = additionalIdOf(control);
    if (n <= 1) {
        if (!engine->clearRemote(0, 0, true))
            return;
        auto* c = dynamic_cast<TQControl*>(control);
        auto* box = c && c->type == kTQControlContainer ? dynamic_cast<TQViewContainer*>(c) : nullptr;
        if (box && box->secondValue > 0.0f)
            engine->addMonsterRemote(static_cast<unsigned>(n - 2), static_cast<unsigned long>(id));
    } else if (n == 2) {
        engine->clearRemote(id, -1, false);
        engine->armMidiLearn(id, additionalIdOffsetOf(control));
    } else if (n == 3) {
        engine->clearRemote(id, -1, false);
    }
}

void TQUniClientEditor::routeSetting(int tag, float value) {
    const int s = value != 0.0f ? 1 : 0;
    const unsigned k = tag == kParamPIso ? 0u : 1u;
    // The settings file, then every settings-backed parameter object of that index.
    engine->lists.setRegEntryValue(k, s, true, nullptr);
    // Read by the MIDI input and by loads on other threads.
    tqRelaxedStore(k == 0 ? engine->ignoreProgramChange : engine->keepControllerMap, static_cast<float>(s));
}

void TQUniClientEditor::routeZoom(float value) {
    // An index that is negative, not a number or beyond any list gives factor 0: nothing changes.
    const unsigned long index = value >= 0.0f && value < 4294967296.0f ? static_cast<unsigned long>(value) : ~0ul;
    const float factor = resizeHelper.getFactorScaleforIndex(index);
    if (factor != 0.0f)
        setScaleFactor(factor, false);
}

void TQUniClientEditor::routePresetMenu(CControl* control) {
    auto* menu = dynamic_cast<TQOptionMenu*>(control);
    const uint64_t style = menu ? menu->menuStyle : 0;
    bool pick = true;
    if (control->getValue() == 0.0f && (style & kPresetMenuSaveEntry)) {
        engine->save(nullptr, 0, "tqpe", nullptr, nullptr);
        pick = false;
        // Rescanned whether or not the save succeeded.
        for (TQOptionMenu* m : presetMenus)
            m->ScanFolder(nullptr, "tqpe", -1, true);
    }
    if (control->getValue() == 1.0f && (style & kPresetMenuLoadEntry)) {
        engine->load(nullptr, 0, "tqpe", nullptr, false, nullptr);
    } else if (pick) {
        char path[kPathSize] = {};
        if (menu)
            menu->getFilePath(path, sizeof path, "tqpe");
        // No name: the engine does not read it.
        engine->load(path, 0, nullptr, nullptr, false, nullptr);
        engine->updateDisplay();
    }
    takePresetCaption();
    if (frame)
        frame->setDirty(true);
}
