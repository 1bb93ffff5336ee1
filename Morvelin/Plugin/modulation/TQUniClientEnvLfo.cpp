// Envelope and LFO: trigger selection, time modulation, envelope times, the LFO waves, the linear
// and exponential envelopes and the trigger lamps.
#include "Plugin/modulation/TQUniClientEnvLfo.h"

#include <algorithm>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQRelaxed.h"

namespace {

// Once multiplied by the control period and divided by a time in milliseconds, this is the
// exponent of a per-block factor. It is negative, so the factor stays below 1, and a shorter time
// gives a smaller factor and a faster fall.
constexpr float kDecayExponent = -6899.99951171875f;

// The menu index a trigger or target parameter carries; -1 for a value that is not a number.
int32_t menuIndex(float v) { return v == v ? tqTruncInt(v) : -1; }

// The memory turns a level into an event: only a block where the signal changed counts as an edge,
// so a held trigger does not restart the 100 ms.
void runLamp(TQTriggerLamp& l, float signal, float blocksPerMs) {
    const bool edge = signal != l.memory;
    if (edge)
        l.memory = signal;
    tqHoldStep(l.lamp, l.timer, l.timerStep, edge, signal != 0.0f, 100.0f, blocksPerMs);
}

}  // namespace

// Time and rate parameters are stored raw here. envLfoControl converts them, because the
// modulation offset has to be added before the exponential.
void TQUniClient::setEnvLfoParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    TQEnvLfoState& e = envLfo;
    switch (index) {
    case kParamAttack:
    case kParamHold:
    case kParamDecay:
    case kParamRate: r->value = v; break;
    case kParamEnvShape: tqSetSwitch(*r, v); break;
    case kParamList: {
        tqSetChoice(*r, v, 6);
        break;
    }
    case kParamEnvTrigger:
    case kParamLfoTrigger: {
        r->value = v;
        r->stepped = std::trunc(v);
        r->step = menuIndex(v);
        const bool env = index == kParamEnvTrigger;
        float* markers = env ? e.envMarkers : e.lfoMarkers;
        float* lamps = env ? e.envLampCells : e.lfoLampCells;
        const int n = env ? TQEnvLfoState::kEnvSources : TQEnvLfoState::kLfoSources;
        // An index outside the menu (a damaged preset) marks no entry.
        if (r->step < 0 || r->step >= n)
            break;
        // The other entries lose their lamp at once, since a lamp left lit would have no trigger
        // behind it any more. The chosen entry's lamp cell is left as it is.
        for (int i = 0; i < n; ++i) {
            tqRelaxedStore(markers[i], i == r->step ? 34.0f : 0.0f);
            if (i != r->step)
                lamps[i] = 0.0f;
        }
        break;
    }
    default: break;
    }
}

float TQUniClient::envTriggerSource(int32_t index) const {
    switch (index) {
    case 0: return sequencer.trigger;
    case 1: return rec.transientPulse;
    case 2: return proc.envMidiTrigger;
    case 3: return rec.restart;
    default: return 0.0f;
    }
}

// This menu has a silent entry 0, so the shared sources sit one index higher than in
// envTriggerSource: index 1 is the sequencer here but the transient pulse there.
float TQUniClient::lfoTriggerSource(int32_t index) const {
    switch (index) {
    case 0: return 0.0f;
    case 1: return sequencer.trigger;
    case 2: return rec.transientPulse;
    case 3: return proc.lfoMidiTrigger;
    case 4: return rec.restart;
    default: return 0.0f;
    }
}

// Runs once per control block, and the order matters: the trigger sets the marker both envelopes
// compare, and the offsets must be ready before the times and the LFO rate are computed.
void TQUniClient::envLfoControl() {
    TQEnvLfoState& e = envLfo;
    const float blocksPerMs = sysInfo.controlStepsPerMs;

    // 1. Envelope trigger.
    const int32_t envSource = menuIndex(recordFor(kParamEnvTrigger)->value);
    if (envSource >= 0 && envSource < TQEnvLfoState::kEnvSources) {
        const float s = envTriggerSource(envSource);
        e.triggerSignal = s;
        // A trigger is any change to a positive value, so a held level fires once. The marker
        // flips between 1 and 0.98, and each envelope compares it with its own copy, so both see
        // the same event and neither has to clear a flag.
        if (s != e.triggerMemory && s > 0.0f) {
            e.retriggerMarker = e.retriggerMarker == 1.0f ? 0.98f : 1.0f;
            tqRelaxedStore(e.gate, 1.0f);
        }
        e.triggerMemory = s;
    } else {
        // Clearing the memory lets a source that is already high count as a fresh trigger when it
        // is selected later.
        e.triggerSignal = 0.0f;
        e.triggerMemory = 0.0f;
    }

    // 2. Time modulation from the previous block's "Mod Time" destination.
    e.modTime = matrix.modTime;
    for (float& o : e.timeOffsets)
        o = 0.0f;
    const int32_t target = menuIndex(recordFor(kParamModTimeTarget)->value);
    // Only the chosen target gets an offset. A modTime of 0.5 is neutral and 0.75 adds 0.5 to the
    // parameter before clamping.
    if (target >= 0 && target < TQEnvLfoState::kTimeTargets)
        e.timeOffsets[target] = 2.0f * e.modTime - 1.0f;

    // 3. Envelope times.
    tqRelaxedStore(
        e.decayMs,
        e.decayExp(5.756462f * std::clamp(recordFor(kParamDecay)->value + e.timeOffsets[3], 0.0f, 1.0f) + 3.4538774f));
    tqRelaxedStore(e.holdMs,
                   e.holdExp(9.2103395f * std::clamp(recordFor(kParamHold)->value + e.timeOffsets[2], 0.0f, 1.0f)));
    tqRelaxedStore(e.attackMs,
                   e.attackExp(9.2103395f * std::clamp(recordFor(kParamAttack)->value + e.timeOffsets[1], 0.0f, 1.0f)));

    // 4. LFO trigger.
    const float t = lfoTriggerSource(menuIndex(recordFor(kParamLfoTrigger)->value));
    e.lfoTrigger = t;

    // 5. LFO.
    const float rateValue = std::clamp(recordFor(kParamRate)->value + e.timeOffsets[4], 0.0f, 1.0f);
    // Rounds to the nearest table entry: a rate of 0.5 gives 13.5, truncated to 13, which is a
    // period of 1 beat.
    const int32_t k = std::clamp(tqTruncInt(rateValue * 26.0f + 0.5f), 0, TQEnvLfoState::kPeriods - 1);
    tqRelaxedStore(e.period, TQEnvLfoState::kPeriodBeats[k]);
    e.increment = 1.0f / (e.period * sysInfo.samplesPerControl);
    e.phase += e.increment;
    // Subtracting 1 rather than resetting keeps the remainder, so 0.98 plus 0.05 continues at 0.03
    // and the period does not drift.
    if (!(e.phase < 1.0f))
        e.phase -= 1.0f;
    // The reset follows the advance, so the block that receives the trigger outputs exactly phase
    // 0, where sine and triangle are at -1 and saw and pulse at 1.
    if (t != e.lfoTriggerMemory && t > 0.0f)
        e.phase = 0.0f;
    e.lfoTriggerMemory = t;
    const float p = e.phase;
    e.sine = std::sin(6.2831855f * (p - 0.25f));
    const float q = 2.0f * p <= 1.0f ? 2.0f * p : 2.0f - 2.0f * p;
    e.triangle = 2.0f * q - 1.0f;
    e.saw = 1.0f - 2.0f * p;
    e.ramp = p;
    e.pulse = p < 0.5f ? 1.0f : 0.0f;
    // Positive in the first block of a cycle and while the trigger is up. A new random value is
    // drawn only when this sum changes to a positive value, and it is held until then.
    const float w = (p < e.increment ? 1.0f : 0.0f) + t;
    if (w != e.randomMemory && w > 0.0f)
        e.random = drawRandom();
    e.randomMemory = w;
    e.wave = recordFor(kParamList)->step;
    switch (e.wave) {
    case 0: tqRelaxedStore(e.lfo, e.sine); break;
    case 1: tqRelaxedStore(e.lfo, e.triangle); break;
    case 2: tqRelaxedStore(e.lfo, e.saw); break;
    case 3: tqRelaxedStore(e.lfo, e.ramp); break;
    case 4: tqRelaxedStore(e.lfo, e.pulse); break;
    case 5: tqRelaxedStore(e.lfo, e.random); break;
    default: tqRelaxedStore(e.lfo, 0.0f); break;
    }

    // 6. Linear envelope; a retrigger restarts the attack from 0.
    if (e.retriggerMarker != e.linearMarker) {
        e.linearMarker = e.retriggerMarker;
        // This block only rearms the stage. The level keeps its old value until the next block
        // overwrites it with counter / n.
        if (e.retriggerMarker > 0.0f) {
            e.stage = 1;
            e.counter = 0.0f;
        }
    } else if (e.stage == 1) {
        e.counter += 1.0f;
        // The attack lasts twice attackMs, as in the exponential envelope: 100 ms at 2 blocks per
        // ms gives 400 blocks. The tiny addend keeps the division below defined.
        const float n = 2.0f * e.attackMs * blocksPerMs + 1e-18f;
        if (e.counter >= n) {
            e.stage = 2;
            e.counter = 0.0f;
            e.level = 1.0f;
        } else {
            e.level = e.counter / n;
        }
    } else if (e.stage == 2) {
        e.counter += 1.0f;
        if (e.counter >= e.holdMs * blocksPerMs) {
            e.stage = 3;
            // From here the counter holds the fall per block instead of a count: a level of 1 over
            // 500 ms at 2 blocks per ms falls by 0.001 each block.
            e.counter = e.level / (e.decayMs * blocksPerMs + 1e-18f);
        }
    } else if (e.stage == 3) {
        e.level -= e.counter;
        if (e.level <= 0.0f) {
            e.level = 0.0f;
            e.stage = 4;
        }
    }

    // 7. Exponential envelope.
    const float x = sysInfo.controlPeriod * kDecayExponent;
    const float fA = e.attackFactorExp(x / (2.0f * e.attackMs));
    const float fD = e.decayFactorExp(x / e.decayMs);
    if (e.retriggerMarker != e.expMarker) {
        e.expMarker = e.retriggerMarker;
        if (e.gate > 0.0f)
            e.attackValue = e.gate;
        else
            e.attackValue *= fA;
    } else {
        e.attackValue *= fA;
    }
    // Rises from 0 toward 2 as attackValue falls from 1. Only the part below 1 is heard as attack;
    // passing 1, when attackValue drops under 0.5, starts the hold. Before the first trigger the
    // gate keeps it at 0.
    const float a = e.gate > 0.0f ? 2.0f - 2.0f * e.attackValue : 0.0f;
    auto countDown = [&e] {
        if (e.holdTimer > 0.0f) {
            e.holdTimer -= e.holdStep;
            if (e.holdTimer < 0.0f)
                e.holdGate = 0.0f;
        }
    };
    if (a > 1.0f) {
        if (e.holdEdge == 0.0f) {
            e.holdEdge = 1.0f;
            e.holdGate = 1.0f;
            e.holdTimer = 1.0f;
            // The timer runs from 1 down to 0, so 100 ms at 2 blocks per ms needs a step of 0.005.
            e.holdStep = 1.0f / (e.holdMs * blocksPerMs + 1e-18f);
        } else {
            countDown();
        }
    } else if (e.holdEdge == 1.0f) {
        e.holdEdge = 0.0f;
        e.holdTimer -= e.holdStep;
        e.holdGate = 1.0f;
        if (e.holdTimer < 0.0f)
            e.holdGate = 0.0f;
    } else {
        countDown();
    }
    // Either change of the gate reloads the decay with 1. The one that matters is the fall at the
    // end of the hold, from where the output follows decayValue.
    if (e.holdGate != e.holdGateMemory) {
        e.holdGateMemory = e.holdGate;
        e.decayValue = 1.0f;
    } else {
        e.decayValue *= fD;
    }
    if (a < 1.0f)
        e.expValue = a;
    else if (a > 1.0f)
        e.expValue = e.holdGate > 0.0f ? 1.0f : e.decayValue;
    else
        e.expValue = a;

    // 8. Output.
    tqRelaxedStore(e.envelope, recordFor(kParamEnvShape)->stepped == 0.0f ? e.level : e.expValue);
    mix.envelopeOutput = e.envelope;
    matrix.envelopeOutput = e.envelope;
    matrix.lfoOutput = e.lfo;
}

// Reads the signals envLfoControl stored, so the lamps show what the envelope and LFO last
// received.
void TQUniClient::envLfoLamps() {
    runLamp(envLfo.envLamp, envLfo.triggerSignal, sysInfo.controlStepsPerMs);
    runLamp(envLfo.lfoLamp, envLfo.lfoTrigger, sysInfo.controlStepsPerMs);
}
