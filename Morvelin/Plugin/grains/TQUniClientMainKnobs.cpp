// The main knobs and the options of the grain engine: their parameter cases, the slice refresh
// and the per-block routing of the "Assign" destination.
#include "Plugin/grains/TQUniClientMainKnobs.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

namespace {

// Menu entry sent as the index itself: value, copy, integer part.
void indexRecord(TQParamRecord& r, float v) {
    r.value = v;
    r.stepped = v;
    float t = std::trunc(v);
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(t))
        t = 0.0f;
    // The upper limit is the largest float below 2^31; the next float up would not fit in int32_t.
    r.step = (int32_t)std::clamp(t, -2147483648.0f, 2147483520.0f);
}

}  // namespace

int32_t tqMenuIndex(float v, int32_t top, int32_t fallback) {
    if (std::isnan(v))
        return fallback;
    // Limiting before the conversion keeps infinities and huge values in range: with top = 2, -0.5
    // gives 0 and 2.9 gives 2.
    const float t = std::trunc(std::clamp(v, 0.0f, (float)top));
    return (int32_t)t;
}

// Stores the value in its record and then updates what is derived from it; an index without a
// record is ignored.
void TQUniClient::setMainKnobParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    TQMainKnobState& k = knobs;
    TQGrainParamsBlock& gp = state.grainParams;
    auto refresh = [this] {
        if (uniEditor)
            uniEditor->update();
    };

    if (index >= kParamDensity && index <= kParamDelay) {
        r->value = v;
        for (int i = 0; i < 12; ++i)
            k.knobs[i] = gp.destinations[i].value;
        return;
    }
    switch (index) {
    case kParamGrainPan: r->value = v; break;
    case kParamQuantGrainSize:
    case kParamQuantSpeed:
    case kParamQuantPosition: tqSetSwitch(*r, v); break;
    case kParamReverbMode:
        tqSetSwitch(*r, v);
        // The kParamRVM case applies the same rule from its side, so the target comes out the same
        // whichever of the two switches changes last.
        mix.reverbAddTarget = r->step == 0 ? state.bufferModes.rvm.stepped.load() : 0.0f;
        break;
    case kParamSlicePosition:
        tqSetSwitch(*r, v);
        sliceRefresh(true);
        break;
    case kParamMidiSlice:
        tqSetSwitch(*r, v);
        k.midiSliceOffset = 123.0f * r->stepped * harvesterMode;
        sliceRefresh(false);
        break;
    case kParamRVM:
        tqSetSwitch(*r, v);
        k.reverbReturnTarget = 1.0f - r->stepped;
        mix.reverbAddTarget = gp.reverbMode.step == 0 ? r->stepped.load() : 0.0f;
        break;
    case kParamPMM: {
        tqSetSwitch(*r, v);
        TQNoteState& n = notes;
        const bool live = r->stepped > 0.0f;
        n.heldChoice = live ? n.heldTransposeGated : n.heldTranspose;
        n.voiceNoteCount = live ? n.heldWeightSum : n.latchedHeldCount;
        // The floor of 1 keeps the divisor usable when no note is held.
        n.voiceNoteDivisor = std::max(n.voiceNoteCount, 1.0f);
        // The pitch stage picks the live or frozen slot order and the gated or plain offsets
        // from this switch at its next block.
        break;
    }
    case kParamListCC:
        indexRecord(*r, v);
        // Only a changed choice is forwarded. It goes to the window the voices use and to the one
        // displayed, both limited to 0..7, so the two agree.
        if (v != r->previous) {
            r->previous = v;
            setParameter(kCmdGrainWindow, v);
            r->previous = v;
            setParameter(kCmdWindowDisplay, v);
        }
        break;
    case kParamScale:
        indexRecord(*r, v);
        // Values 0 to 6 are selections; anything above, such as 7, keeps selector 6 and turns arp
        // on.
        pitch.selector = tqMenuIndex(v, 6, 0);
        pitch.arp = v > 6.0f;
        break;
    case kParamModTimeTarget:
    case kParamFilterModChoice: indexRecord(*r, v); break;
    case kParamAssignTarget:
        indexRecord(*r, v);
        // Reverses the order: 0 gives target 2, 1 gives 1 and 2 gives 0. NaN falls back to 2 and
        // so to target 0.
        k.assignTarget = 2 - tqMenuIndex(v, 2, 2);
        // Clearing all markers first leaves just the chosen one at 34.
        for (float& m : k.assignMarkers)
            tqRelaxedStore(m, 0.0f);
        tqRelaxedStore(k.assignMarkers[k.assignTarget], 34.0f);
        break;
    case kCmdWindowDisplay:
        r->value = v;
        k.windowDisplay = tqMenuIndex(v, 7, 0);
        r->step = k.windowDisplay;
        refresh();
        break;
    case kCmdInterpolation:
        r->value = v;
        grains.interpolation = tqMenuIndex(v, 2, 0);
        r->step = grains.interpolation;
        refresh();
        break;
    case kCmdGrainWindow:
        r->value = v;
        // grainAudio compares this with passWindow and picks another pass at its next call.
        tqRelaxedStore(grains.window, tqMenuIndex(v, 7, 0));
        r->step = grains.window;
        r->stepped = (float)grains.window;
        refresh();
        break;
    case kCmdReverbAlgorithm:
        r->value = v;
        k.reverbAlgorithm = tqMenuIndex(v, 2, 0);
        r->step = k.reverbAlgorithm;
        refresh();
        break;
    default: r->value = v; break;
    }
}

// The first part depends on both slice switches and runs each time; the rest depends on Slice
// Position alone and is skipped when only MIDI Slice changed.
void TQUniClient::sliceRefresh(bool slicePositionChanged) {
    TQMainKnobState& k = knobs;
    TQGrainParamsBlock& gp = state.grainParams;
    const float flag = gp.slicePosition.step != 0 && gp.midiSlice.step != 0 ? 1.0f : 0.0f;
    k.midiSliceFlag = flag;
    k.recorderMidiSlice = flag;
    k.midiSliceOff = 1.0f - flag;
    gp.movers[2].checkUpdateVisiblityOnly(1.0f - flag);  // the Position knob
    tqRelaxedStore(k.midiSliceGroupOffset, 98.0f * flag);
    gp.movers[3].checkUpdateVisiblityOnly(flag);  // the slice mouse areas
    if (!slicePositionChanged)
        return;
    const float s = gp.slicePosition.stepped;
    k.sliceOff = 1.0f - s;
    gp.movers[0].checkUpdateVisiblityOnly(1.0f - s);  // Quant Position
    gp.movers[1].checkUpdateVisiblityOnly(s);         // MIDI Slice
    k.sliceOffset = 102.0f * s;
    // The comparison includes sliceCount itself: a count of 3 lights lamps 0 to 3. With Slice
    // Position off every lamp gets 0.
    for (int i = 0; i < 64; ++i)
        k.sliceLamps[i] = (float)i <= rec.sliceCount ? 102.0f * s : 0.0f;
}

// Rebuilds the targets from zero on each call, so a destination that is no longer selected returns
// to neutral. For the pan this means a target of 0, to which grainVoiceControl then glides.
void TQUniClient::grainAssign() {
    TQMainKnobState& k = knobs;
    for (float& t : k.assignTargets)
        t = 0.0f;
    const int target = 2 - tqMenuIndex(state.grainParams.assignTarget.value, 2, 2);
    // Maps the destination from 0..1 to -1..1, so 0.5 has no effect.
    k.assignTargets[target] = 2.0f * grains.destinations[9] - 1.0f;
    grains.panCentreTarget = k.assignTargets[0];
}
