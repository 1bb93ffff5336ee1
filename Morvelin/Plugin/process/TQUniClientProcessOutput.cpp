// The output stage: FX level normalised by the grain count, the transport fade, the dry/wet
// envelope and smoother, the output gains and the mix of wet, dry and reverb.
#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQRelaxed.h"

namespace {

// "FX Level": linear over the points 0, 1, 4 (4 repeated) at 2v.
float fxLevelGain(float v) {
    // The points are an octave apart in s = 2v, so v = 0.75 gives s = 1.5, i = 1, f = 0.5 and a
    // gain of 1 + 3 * 0.5 = 2.5. The repeated 4 is there for v = 1: i is then 2 and the line below
    // still reads kPoints[3].
    static constexpr float kPoints[4] = {0.0f, 1.0f, 4.0f, 4.0f};
    const float s = 2.0f * std::clamp(v, 0.0f, 1.0f);
    const int i = std::clamp(tqTruncInt(s), 0, 2);
    const float f = s - (float)i;
    return kPoints[i] + (kPoints[i + 1] - kPoints[i]) * f;
}

constexpr float kHalfPi = 1.5707964f;

}  // namespace

void TQUniClient::outputControl() {
    TQOutputState& m = mix;
    const TQOutputBlock& o = state.output;

    // FX level.
    float n = 0.0f;
    for (float a : grains.amplitude)
        n += a;
    // The summed grain amplitudes divide the level only between 1 and 8: a sum of 4 quarters it,
    // while a sum below 1 is not boosted.
    const float d = n > 8.0f ? 8.0f : (n < 1.0f ? 1.0f : n);
    float g = fxLevelGain(o.fxLevel.value) / d;
    if (tqSwitchOf(o.fxLevelEnv.value) > 0.0f)
        g *= m.envelopeOutput;

    if (m.fadeValue != m.fadeTarget) {
        m.fadeValue -= m.fadeStep;
        m.fadeCount -= 1.0f;
        // The last step lands exactly on the target, so rounding in the repeated subtraction
        // cannot leave the fade running.
        if (!(m.fadeCount > 0.0f)) {
            m.fadeValue = m.fadeTarget;
            m.fadeStep = 0.0f;
        }
    }
    const bool holdOnStop = tqSwitchOf(state.bufferModes.lvm.value) > 0.0f;
    // The fade counts only while the transport is stopped and the hold switch is off; otherwise
    // the level is g alone.
    m.level = (!holdOnStop && sysInfo.transportRunning == 0.0f) ? m.fadeValue * g : g;
    ramps.aim(TQRampBank::kFxLevel, m.level);

    // Dry/wet envelope.
    m.law = (int32_t)tqSwitchOf(state.bufferModes.dwm.value);
    const int source = (int)tqChoiceOf(o.dwEnvTrgSource.value, 3);
    const float t = o.dwEnvTime.value;
    const float midiGate = notes.dryWetGate;
    const float T = source == 2 ? midiGate : rec.restartPulse;
    m.delayPhase += rate.dryWetEnvStepsInv;
    float G;
    // Compared before previousTrigger is overwritten: only a change to a positive value restarts
    // the delay, a held trigger does not.
    const bool triggerChanged = T != m.previousTrigger;
    m.previousTrigger = T;
    if (triggerChanged && T > 0.0f) {
        m.delayPhase = 0.0f;
        G = 0.0f;
    } else {
        G = m.delayPhase > 1.0f ? midiGate : 0.0f;
    }
    const float E = m.delayPhase > 1.0f ? 1.0f : 0.0f;
    if (E > 0.0f) {
        // Phase per control block: t = 1 takes one beat to reach 1, t = 0 a sixteenth of a beat, t
        // = 0.5 a rate of 4.75 per beat.
        m.envelopePhase += (1.0f + 15.0f * (1.0f - t) * (1.0f - t)) / (sysInfo.samplesPerBeat / sysInfo.controlLength);
        // The first block after the delay starts the envelope at 0, discarding the increment just
        // added.
        if (m.previousElapsed == 0.0f)
            m.envelopePhase = 0.0f;
    }
    m.previousElapsed = E;
    const float e = E > 0.0f ? std::min(1.0f, m.envelopePhase) : 0.0f;
    m.envelope = e;

    const float dryWet = o.dryWet.value;
    float target;
    if (source == 0) {
        target = dryWet;
    } else {
        // With the MIDI source a released gate gives 0, and t = 0 replaces the ramp by an
        // immediate step once the delay is over.
        const float env = source == 1 ? e : (midiGate > 0.0f ? (t == 0.0f ? G : e) : 0.0f);
        // With dryWet 0.8 and env 0.25, law 0 gives 0.2 and law 1 gives 0.6.
        target = dryWet * (m.law == 0 ? env : 1.0f - env);
    }
    if (m.sequencerDryWet >= 0.5f && m.sequencerStep == 0.0f)
        target = 0.0f;
    m.target = target;

    // 9 ms smoother, then the gain targets.
    if (target != m.smoothLast) {
        m.smoothLast = target;
        m.smoothCount = sysInfo.controlStepsPerMs * 9.0f;
        // The step is signed and subtracted, so a rising target has a negative step. A new target
        // in mid-glide starts from the current value and takes the full time again.
        m.smoothStep = (m.smoothCurrent - target) / m.smoothCount;
    }
    if (m.smoothCurrent != target) {
        m.smoothCurrent -= m.smoothStep;
        m.smoothCount -= 1.0f;
        if (!(m.smoothCount > 0.0f)) {
            m.smoothCurrent = target;
            m.smoothStep = 0.0f;
        }
    }
    // Equal-power pair: the squares of both gains sum to 1, and a mix of 0.5 gives about 0.707
    // each.
    m.dryTarget = std::sin((1.0f - m.smoothCurrent) * kHalfPi);
    m.wetTarget = std::sin(m.smoothCurrent * kHalfPi);
}

void TQUniClient::outputGainRamps() {
    ramps.aim(TQRampBank::kWet, mix.wetTarget);
    ramps.aim(TQRampBank::kDry, mix.dryTarget);
    // This ramp follows the smoothed mix itself, not its sine.
    ramps.aim(TQRampBank::kDryLaw1, mix.smoothCurrent);
    ramps.aim(TQRampBank::kReverbAdd, mix.reverbAddTarget);
}

void TQUniClient::outputAudio(float& left, float& right) { tqstages::output(*this, left, right); }

void TQUniClient::setOutputParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    if (!r)
        return;
    r->value = v;
    if (index == kCmdDryWetIsolate) {
        // The isolate switch of "Dry Wet": a load that is not an apply-all load keeps "Dry Wet"
        // while it is on (an undo snapshot's load passes it). Loaders read it on their threads.
        const float on = tqSwitchOf(v);
        r->stepped = on;
        r->step = (int32_t)on;
        tqRelaxedStore(state.output.dryWetIsolate, on);
        return;
    }
    if (index == kParamDWEnvDelay) {
        dryWetEnvDelaySteps();
        return;
    }
    // Any index not handled above is treated as the three-way trigger source: 0, 1 or 2.
    tqSetChoice(*r, v, 3);
    const float source = r->stepped;
    state.output.mover.checkUpdateVisiblityOnly(source > 0.0f ? 1.0f : 0.0f);
    const float indicator = source == 2.0f ? notes.dryWetGate : (source == 1.0f ? feed.restartLamp : 0.0f);
    mix.sourceCells[0] = indicator;
    mix.sourceCells[1] = indicator * 34.0f;
    tqRelaxedStore(mix.sourceCells[2], source * 34.0f);
}

void TQUniClient::dryWetEnvDelaySteps() {
    const float v = storedValue(kParamDWEnvDelay);
    // Delay in control blocks, cached, so it must be recomputed when the tempo or control length
    // changes. With 24000 samples per beat and blocks of 32, v = 0.5 gives 377. The added 2 keeps
    // the reciprocal finite at v = 0.
    rate.dryWetEnvSteps = v * (sysInfo.samplesPerBeat / sysInfo.controlLength) + 2.0f;
    rate.dryWetEnvStepsInv = 1.0f / rate.dryWetEnvSteps;
}
