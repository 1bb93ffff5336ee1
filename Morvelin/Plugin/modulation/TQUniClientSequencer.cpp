// The mod sequencer and the trigger sequencer, their request flags, and the order in which the
// modulation sources run inside a control block.
#include "Plugin/modulation/TQUniClientSequencer.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/modulation/TQUniClientClocks.h"
#include "Plugin/editor/TQUniClientEditor.h"
#include "foundation/TQRelaxed.h"

namespace {

// A stored last step from a preset may be anything: keep it inside the 16 steps.
int32_t lastStepOf(float v) { return std::clamp(tqTruncInt(v), 0, 15); }

bool rises(float value, float& memory) {
    const bool edge = value != memory && value > 0.0f;
    memory = value;
    return edge;
}

}  // namespace

void TQUniClient::setSequencerParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    tqSetSwitch(*r, v);
    // The randomize button's state is the persisted request itself.
    if (index == kParamSeqRandomize)
        state.sequencers.trigrand.data[0] = r->stepped;
    // The two gate switches change no row the editor shows; every other request does.
    if (index != kParamSqEmit && index != kParamSqDW && uniEditor)
        uniEditor->update();
}

void TQUniClient::modulationControl() {
    transientMeter();
    modSeqClock();
    modSequencer();
    trigSeqClock();
    trigSequencer();
    envLfoControl();
    randomizeClock();
    hostClockDividers();
}

void TQUniClient::modSourcesEndOfBlock() {
    envLfoLamps();
    valueRowRandomize();
    clockDisplayCells();
}

void TQUniClient::modSequencer() {
    TQSequencerState& s = sequencer;
    TQSequencersBlock& b = state.sequencers;
    float* lengths = b.lengthRow.data;
    float* values = b.valueRow.data;

    // 1, 2. Advance on a rising clock pulse; transport start rewinds.
    const float pulse = clocks.units[TQClockState::kModSeq].pulse;
    if (pulse > s.pulseMemory)
        s.stepCounter += 1.0f / s.currentLength;
    s.pulseMemory = pulse;
    if (rises(sysInfo.transportRunning, s.playingMemory))
        s.stepCounter = 0.0f;

    // 3, 4.
    const int32_t c = std::max(tqTruncInt(s.stepCounter), 0);
    const int32_t lengthStep = c % (lastStepOf(b.lengthEndBar.data[0]) + 1);
    const int32_t valueStep = c % (lastStepOf(b.valueEndBar.data[0]) + 1);
    tqRelaxedStore(s.lengthStep, (float)lengthStep);
    tqRelaxedStore(s.valueStep, (float)valueStep);
    s.lengthRead = lengths[lengthStep];

    // 5. Clear.
    const bool clear = recordFor(kCmdLengthRowClear)->stepped > 0.0f || recordFor(kParamSeqInitC)->stepped > 0.0f;
    // The three rows are shown by the sequencer pages: every store is a relaxed one.
    if (clear)
        tqRelaxedFill(lengths, 16, 0.0f);

    // 6. Length-row randomize.
    const float r = b.trigrand.data[0] + recordFor(kCmdLengthRowRandom)->stepped;
    if (rises(r, s.lengthRandomMemory))
        for (float& d : s.lengthDraw)
            d = drawRandom();
    if (r > 0.0f)
        for (int i = 0; i < 16; ++i)
            tqRelaxedStore(lengths[i], std::fabs(s.lengthDraw[i]) > 0.2f ? std::fabs(s.lengthDraw[i]) : 0.0f);

    // 7.
    s.currentLength = std::trunc(15.0f * s.lengthRead + 1.0f);
    if (!(s.currentLength >= 1.0f))
        s.currentLength = 1.0f;
    if (clear)
        tqRelaxedStore(b.lengthEndBar.data[0], 15.0f);

    // 8. The output is the value before any change in this block.
    s.output = values[valueStep];
    matrix.modSequencerOutput = s.output;

    // 9. Edit.
    if (s.editActive > 0.0f) {
        const int32_t e = tqTruncInt(s.editStep);
        if (e >= 0 && e <= lastStepOf(b.valueEndBar.data[0]))
            tqRelaxedStore(values[e], s.editValue);
    }

    // 10. Fill, alternating.
    const float f = recordFor(kParamSeqInitC)->stepped + recordFor(kCmdValueRowFill)->stepped;
    if (rises(f, s.fillMemory))
        s.fillNew = 1.0f - b.flip.data[0];
    if (f > 0.0f) {
        tqRelaxedFill(values, 16, s.fillNew);
        b.flip.data[0] = s.fillNew;
        tqRelaxedStore(b.valueEndBar.data[0], 15.0f);
    }
}

void TQUniClient::valueRowRandomize() {
    TQSequencerState& s = sequencer;
    TQSequencersBlock& b = state.sequencers;
    const float r = b.trigrand.data[0] + recordFor(kCmdValueRowRandom)->stepped;
    if (rises(r, s.valueRandomMemory))
        for (float& d : s.valueDraw)
            d = drawRandom();
    if (r > 0.0f)
        for (int i = 0; i < 16; ++i)
            tqRelaxedStore(b.valueRow.data[i], std::fabs(s.valueDraw[i]) > 0.2f ? std::fabs(s.valueDraw[i]) : 0.0f);
}

void TQUniClient::trigSequencer() {
    TQSequencerState& s = sequencer;
    float* steps = state.sequencers.triggerPattern.data;

    const int32_t step = tqTruncInt(clocks.units[TQClockState::kTrigSeq].position) & 15;
    s.stepValue = steps[step];
    s.trigger = (float)step != s.lastStep ? steps[step] : 0.0f;
    s.lastStep = (float)step;
    // Only this loop writes the markers, so they are set at step exactly when the step's marker is.
    if (s.marker[step] != 100.0f) {
        for (int i = 0; i < 16; ++i) {
            s.marker[i] = i == step ? 100.0f : 0.0f;
            tqRelaxedStore(s.markerDisplay[i], s.marker[i] + s.displayBase[i]);
        }
    }

    if (rises(recordFor(kParamTrigFillInit)->stepped, s.fillRequestMemory)) {
        s.fillToggle += 1.0f;
        if (s.fillToggle >= 2.0f)
            s.fillToggle = 0.0f;
        tqRelaxedFill(steps, 16, s.fillToggle);
    }

    // Gates of grain emission and of the dry/wet envelope.
    mix.sequencerStep = s.stepValue;
    mix.sequencerEmit = recordFor(kParamSqEmit)->stepped;
    mix.sequencerDryWet = recordFor(kParamSqDW)->stepped;
}
