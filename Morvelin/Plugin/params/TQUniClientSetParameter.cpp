// The parameter-setting frame (dispatch through the handling table) and the cases of the settings
// panel and the header switches.
#include <algorithm>
#include <cmath>

#include "Plugin/params/TQParamHandling.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

namespace {}  // namespace

const int* TQUniClient::reapplyIds() { return tqReapplyIds().data(); }

bool TQUniClient::isHandled(int index) { return tqParamHandling(index) != nullptr; }

// Handled indices are bound to their cell in state where one exists and to their own element of
// commandCells otherwise, so null marks exactly the unhandled ones. The loop includes
// kTQHighestParamIndex, so both arrays need one element more than that number.
TQUniClient::RecordTable TQUniClient::bindRecordTable() {
    RecordTable t{};
    for (int index = 0; index <= kTQHighestParamIndex; ++index) {
        if (!isHandled(index))
            t.at[index] = nullptr;
        else if (TQParamRecord* r = state.cell(index))
            t.at[index] = r;
        else
            t.at[index] = &commandCells[index];
    }
    return t;
}

// An index without a record reads as 0, which a caller can't tell from a stored zero; isHandled
// makes the difference.
float TQUniClient::storedValue(int index) {
    const TQParamRecord* r = recordFor(index);
    return r ? r->value.load() : 0.0f;
}

// An index without a table row is dropped here, before a record is touched. That is why the cases
// below can use their record unchecked: bindRecordTable gives each handled index one.
void TQUniClient::applyParameter(int index, float v) {
    const TQParamHandling* row = tqParamHandling(index);
    if (!row)
        return;
    switch (row->section) {
    case TQParamSection::Plain: recordFor(index)->value = v; break;
    case TQParamSection::Settings: setSettingsParameter(index, v); break;
    case TQParamSection::Recorder: setRecorderParameter(index, v); break;
    case TQParamSection::Output: setOutputParameter(index, v); break;
    case TQParamSection::Detector: setDetectorParameter(index, v); break;
    case TQParamSection::Clock: setClockParameter(index, v); break;
    case TQParamSection::EnvLfo: setEnvLfoParameter(index, v); break;
    case TQParamSection::Sequencer: setSequencerParameter(index, v); break;
    case TQParamSection::SequencerCommand: setSequencerCommand(index, v); break;
    case TQParamSection::ModPanel: setModPanelCommand(index, v); break;
    case TQParamSection::Header: setHeaderCommand(index, v); break;
    case TQParamSection::Mouse: setMouseCommand(index, v); break;
    case TQParamSection::Matrix: setMatrixParameter(index, v); break;
    case TQParamSection::Orbiter: setOrbiterParameter(index, v); break;
    case TQParamSection::Flight: setFlightParameter(index, v); break;
    case TQParamSection::Moon: setMoonParameter(index, v); break;
    case TQParamSection::MainKnobs: setMainKnobParameter(index, v); break;
    case TQParamSection::Filter: setFilterParameter(index, v); break;
    case TQParamSection::Reverb: setReverbParameter(index, v); break;
    case TQParamSection::Delay: setDelayParameter(index, v); break;
    case TQParamSection::EditorFeed: setEditorFeedParameter(index, v); break;
    }
}

// Each case updates the record first and then runs its side effects, which mostly test the
// record's resulting step and not the raw v.
void TQUniClient::setSettingsParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    // The redraw is skipped while no editor exists, so these parameters can also be set with the
    // window closed.
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };
    switch (index) {
    case kCmdHeaderIncrement:
    case kCmdHeaderDecrement:
    case kParamPIsoC:
    case kParamPIsoCC:
        tqSetSwitch(*r, v);
        refresh();
        break;
    case kParamHarvesterOn:
        tqSetSwitch(*r, v);
        refresh();
        // On and Off are separate switches sharing harvesterMode: this one writes 1, the other 0.
        // A value that leaves step at zero or below updates the record but keeps the mode.
        if (r->step > 0)
            tqRelaxedStore(harvesterMode, 1.0f);
        break;
    case kParamHarvesterOff:
        tqSetSwitch(*r, v);
        refresh();
        if (r->step > 0)
            tqRelaxedStore(harvesterMode, 0.0f);
        break;
    case kParamPIso:
    case kParamMgo:
    case kParamMgoC:
    case kParamMgoCC:
    case kParamPIsoCCIsolate: tqSetSwitch(*r, v); break;
    case kParamQuality:
        tqSetChoice(*r, v, 3);
        // Must follow tqSetChoice: the interpolation command receives the resolved choice in
        // stepped, not the raw v.
        setParameter(kCmdInterpolation, r->stepped);
        break;
    case kCmdSettingsClose:
        tqSetSwitch(*r, v);
        refresh();
        if (r->step > 0)
            tqRelaxedStore(settingsPanelShown, 0.0f);
        break;
    case kParamQualityC:
        tqSetSwitch(*r, v);
        // Switching on copies the current mouse state into recordingFreeze; switching off leaves
        // the last copy in place.
        if (r->step > 0)
            recordingFreeze = waveformMouseState;
        break;
    case kCmdScaleMenu: tqSetChoice(*r, v, 1); break;
    case kCmdWaveformMouse:
        r->value = v;
        // Counterpart of the kParamQualityC case: while that switch is on, each mouse change
        // renews the copy, so recordingFreeze follows whichever of the two arrives last.
        if (recordFor(kParamQualityC)->stepped > 0.0f)
            recordingFreeze = waveformMouseState;
        break;
    case kCmdSettingsMouse:
        r->value = v;
        // The condition is settingsMouseState, not v; at zero or below the panel stays as it is.
        if (settingsMouseState > 0.0f)
            tqRelaxedStore(settingsPanelShown, 0.0f);
        break;
    default: r->value = v; break;
    }
}
