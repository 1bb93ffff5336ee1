// The recorder: restarts at host boundaries, transients or MIDI notes, arming with the record
// button, the recording writes, the envelope follower and the slice table.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

void TQUniClient::setRecorderParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    switch (index) {
    case kParamBufferSize:
        r->stepped = tqChoiceOf(v, 6);
        r->step = (int32_t)r->stepped;
        rate.bufferSizeChoice = r->step;
        computeTempoValues();
        break;
    case kParamRecTrigDivide: {
        rec.divide = (int32_t)tqChoiceOf(v, 8) + 1;
        r->stepped = (float)rec.divide;
        r->step = rec.divide;
        break;
    }
    case kParamRecordButton:
        r->stepped = tqChoiceOf(v, 2);
        r->step = (int32_t)r->stepped;
        rec.button = r->stepped;
        if (uniEditor)
            uniEditor->update();
        // Before any toggle there is no value to restore: the armed state stays as loaded.
        if (rec.button == 1.0f && rec.toggled)
            state.recorder.recB.data[0] = rec.armedAfterToggle;
        rec.requestSum = rec.button + sysInfo.transportRunning;
        break;
    case kParamRecTriggerMode:
        r->stepped = tqChoiceOf(v, 3);
        r->step = (int32_t)r->stepped;
        rec.mode = r->stepped;
        state.recorder.mover.checkUpdateVisiblityOnly(r->step < 2 ? 1.0f : 0.0f);
        tqRelaxedStore(rec.displayOffset, r->step == 2 ? 50.0f : 0.0f);
        for (int m = 0; m < 3; ++m)
            tqRelaxedStore(rec.modeCells[m], m == r->step ? 34.0f : 0.0f);
        break;
    default: break;
    }
}

void TQUniClient::recorderControl() {
    TQRecorderState& s = rec;
    TQRateDerived& d = rate;
    float& armed = state.recorder.recB.data[0];
    const float L = d.bufferSamples;

    // 1. Recording gate: one pulse of the record length less 73 samples per rising detector gate.
    const float G = s.detectorGate;
    if (G == s.gatePrevInput || s.gateRemaining > 0.0f) {
        if (s.gateRemaining > 0.0f) {
            s.gateRemaining -= s.gateStep;
            if (s.gateRemaining < 0.0f)
                s.gate = 0.0f;
        }
    } else {
        s.gatePrevInput = G;
        if (G == 1.0f) {
            s.gate = 1.0f;
            s.gateRemaining = 1.0f;
            s.gateStep = 1.0f / (sysInfo.controlStepsPerMs * d.bufferUsableMs + 1e-18f);
        } else {
            s.gate = 0.0f;
        }
    }

    // 2. Complete once the write index of the previous block has passed L - 41.
    s.completion = d.recordPosition > d.bufferUsableShort ? 1.0f : 0.0f;

    // 4. Trigger source.
    const int mode = (int)s.mode;
    float S;
    if (mode < 2)
        S = s.gate;
    else if (knobs.recorderMidiSlice > 0.0f)
        S = notes.lowNoteGate;
    else
        S = proc.recMidiTrigger;

    // 6. Record button: each press toggles the armed state.
    if (s.button != s.prevButton) {
        s.prevButton = s.button;
        if (s.button == 1.0f) {
            s.armedBeforeToggle = armed;
            armed = 1.0f - armed;
            s.armedAfterToggle = armed;
            s.toggled = true;
            s.ledCounter = 0.0f;
        }
    }

    // 7, 8. Accepted trigger and divider.
    const float Sg = s.completion > 0.0f ? S : 0.0f;
    if (Sg != s.prevGated) {
        s.prevGated = Sg;
        if (Sg > 0.0f)
            ++s.count;
    }
    if (s.count >= s.divide)
        s.count = 0;
    const bool requestChanged = s.requestSum != s.prevRequestSum;
    s.prevRequestSum = s.requestSum;
    if (requestChanged && s.requestSum > 0.0f) {
        s.count = 0;
        s.dividedTrigger = 0.0f;
    } else {
        s.dividedTrigger = s.count == 1 ? 1.0f : 0.0f;
    }

    // 9. Boundary: the recording state takes the armed state.
    const float beats = d.bufferBeats;
    const float position = sysInfo.songPosition;
    const float X = mode == 0 ? std::trunc(position / beats) : Sg;
    if (X != s.prevBoundary) {
        s.prevBoundary = X;
        if (X > 0.0f) {
            d.recorderFlag = armed;
            d.recordFlagIfFits = s.writeIndex < L ? armed : 0.0f;
            grains.maskChoice = armed == 1.0f ? 2 : 1;
        }
    }

    // 10, 11. Restart.
    float Z;
    if (mode == 0)
        Z = sysInfo.transportRunning + d.recorderFlag + std::trunc(position / ((float)s.divide * beats));
    else if (mode == 1)
        Z = s.divide == 1 ? Sg : s.dividedTrigger;
    else
        Z = Sg;
    if (recordingFreeze != 0.0f)
        Z = 0.0f;
    s.restart = Z;
    if (Z != s.prevRestart) {
        s.prevRestart = Z;
        if (Z > 0.0f) {
            s.writeIndex = 0.0f;
            s.transientsSinceRestart = 0.0f;
            ++s.restarts;
        }
    }

    // 12. Restart pulse.
    s.restartPulse = Z > s.prevRestartPulse ? 1.0f : 0.0f;
    s.prevRestartPulse = Z;
    recorderDisplay();

    // 14.
    d.recordPosition = s.writeIndex;
    d.recordFlagIfFits = s.writeIndex < L ? d.recorderFlag : 0.0f;

    // 15. The LED blinks every half beat while a change of the armed state is pending.
    s.ledCounter += d.beatStepInv2;
    if (d.recorderFlag == armed)
        tqRelaxedStore(s.led, armed);
    else
        tqRelaxedStore(s.led, ((int64_t)s.ledCounter & 1) ? 2.0f : 0.0f);

    // 16. Slices: the write index at the last transient, per transient since the restart.
    if (s.transientPulse > s.prevTransientBlock)
        s.transientsSinceRestart += 1.0f;
    s.prevTransientBlock = s.transientPulse;
    const float slot = std::min(s.transientsSinceRestart, (float)(TQRecorderState::kSlices - 1));
    s.sliceSlot = slot * d.recorderFlag;
    if (d.recordFlagIfFits > 0.0f) {
        const int k = std::clamp((int)s.sliceSlot, 0, TQRecorderState::kSlices - 1);
        tqRelaxedStore(s.slices[k], s.lastTransientWrite);
    }
    // MIDI slicing reads the table and the count here.
    notes.sliceTable = s.slices;
    notes.sliceCount = s.sliceCount;
}

void TQUniClient::recorderAudio() { tqstages::recorder(*this); }

// The recorder's part of the sample-rate set-up: margins, ms per sample, envelope coefficients.
void TQUniClient::recorderRateSetup(float rateUsed) {
    TQRateDerived& d = rate;
    const float C = sysInfo.controlLength;
    d.bufferMargin = (int32_t)(2.0f * C + 9.0f);
    d.bufferMarginShort = (int32_t)(C + 9.0f);
    d.engineSamplesPerMs = 0.001f * rateUsed;
    d.msPerSample = (1.0f / rateUsed) * 999.99994f;
    d.recordEnvCoefs[0] = 0.693147f / std::max(9.998611e-6f * rateUsed, 1.0f);
    d.recordEnvCoefs[1] = 0.693147f / std::max(0.00794282f * rateUsed, 1.0f);
}
