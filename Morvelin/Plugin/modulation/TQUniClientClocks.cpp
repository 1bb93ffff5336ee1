// Clock units, the transient interval meter, the randomize clock and the host clock dividers.
#include "Plugin/modulation/TQUniClientClocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

float tqClockValue(float v) {
    const int32_t k = tqTruncInt(v * 11.0f + 0.5f);
    return (k >= 0 && k < TQClockState::kTableSize) ? TQClockState::kClockValues[k] : 0.0f;
}

namespace {

void fillDisplay(TQClockDisplay& d, float v) {
    d.value = v;
    d.scaled = 11.0f * v;
    d.rounded = d.scaled + 0.5f;
    d.index = (float)tqTruncInt(d.rounded);
    d.clockValue = tqClockValue(v);
}

// A whole step starts a 50 ms pulse; a floor of 0 only lets a running pulse count down.
void stepPulse(TQClockUnit& u, float position, float blocksPerMs) {
    const float floor = std::trunc(position);
    const bool edge = floor != u.lastFloor;
    if (edge)
        u.lastFloor = floor;
    tqHoldStep(u.pulse, u.timer, u.timerStep, edge, tqTruncInt(position) != 0, 50.0f, blocksPerMs);
}

}  // namespace

void TQUniClient::runClockUnit(int unit, float x, float follow) {
    TQClockUnit& u = clocks.units[unit];
    u.x = x;
    u.follow = follow;
    const float increment = x > 1.0f ? x / clocks.transientInterval : rec.transientPulse;
    u.accumulator += increment;
    const float playing = sysInfo.transportRunning;
    if (playing != u.lastPlaying && playing > 0.0f)
        u.accumulator = 0.0f;
    u.lastPlaying = playing;
    u.position = follow == 0.0f ? x * sysInfo.songPosition : u.accumulator;
    stepPulse(u, u.position, sysInfo.controlStepsPerMs);
}

void TQUniClient::setClockParameter(int index, float v) {
    TQParamRecord* r = recordFor(index);
    switch (index) {
    case kParamTrigSeqClock:
    case kParamHostClkDiv1:
    case kParamHostClkDiv2:
    case kParamHostClkDiv3: {
        // 70 keeps display 0 and 71 display 1; the host clock dividers 2 to 4, where their clocks read them.
        TQClockDisplay& d = clocks.displays[index == kParamTrigSeqClock ? 0 : 2 + (index - kParamHostClkDiv1)];
        fillDisplay(d, v);
        r->value = v;
        r->stepped = d.clockValue;
        r->step = tqTruncInt(d.index);
        break;
    }
    case kParamModSeqClock: {
        r->value = v;
        // Only the held knob moves the clock; host automation and presets move the display.
        // The knob writes the touch on the main thread; this case runs on any thread.
        if (std::atomic_ref<float>(clocks.modSeqTouch).load(std::memory_order_relaxed) > 0.0f)
            state.sequencers.sclock.data[0] = v;
        TQClockDisplay& d = clocks.displays[1];
        fillDisplay(d, v);
        r->stepped = d.clockValue;
        r->step = tqTruncInt(d.index);
        break;
    }
    case kParamRandomizeClock:
        r->value = v;
        // The clock value for the editor's display; the clock itself reads it in the control block.
        r->stepped = tqClockValue(v);
        break;
    case kParamRandomizeClockButton:
    case kParamTrigSeqClockButton:
    case kParamHostClkDivButton1:
    case kParamHostClkDivButton2:
    case kParamHostClkDivButton3: {
        tqSetSwitch(*r, v);
        const int slot = index == kParamRandomizeClockButton ? 0
                         : index == kParamTrigSeqClockButton ? 1
                                                             : 2 + (index - kParamHostClkDivButton1);
        tqRelaxedStore(clocks.followOffsets[slot], 50.0f * r->stepped);
        break;
    }
    default: break;
    }
}

void TQUniClient::clockTempoChanged() {
    TQClockState& c = clocks;
    c.quarterBeat = 0.25f * sysInfo.samplesPerControl;
    c.fourBeats = 4.0f * sysInfo.samplesPerControl;
    c.transientInterval = c.meterRaw > c.fourBeats ? c.fourBeats : std::max(c.meterRaw, c.quarterBeat);
}

void TQUniClient::transientMeter() {
    TQClockState& c = clocks;
    const float t = rec.transientPulse;
    c.meterCounter += 1.0f;
    if (t != c.meterEdgeA && t > 0.0f)
        c.meterCounter = 0.0f;
    c.meterEdgeA = t;
    const float capped = std::min(c.meterCounter, c.fourBeats);
    if (t != c.meterEdgeB && t > 0.0f) {
        c.meterRaw = c.meterCapped;
        c.transientInterval = c.meterRaw > c.fourBeats ? c.fourBeats : std::max(c.meterRaw, c.quarterBeat);
    }
    c.meterEdgeB = t;
    c.meterCapped = capped;
}

void TQUniClient::modSeqClock() {
    const float x = tqClockValue(state.sequencers.sclock.data[0]) * 0.5f;
    runClockUnit(TQClockState::kModSeq, x, state.sequencers.seqClk.data[0]);
}

void TQUniClient::trigSeqClock() {
    runClockUnit(TQClockState::kTrigSeq, clocks.displays[0].clockValue * 0.5f,
                 recordFor(kParamTrigSeqClockButton)->stepped);
}

void TQUniClient::randomizeClock() {
    const float v = std::clamp(recordFor(kParamRandomizeClock)->value + envLfo.timeOffsets[0], 0.0f, 1.0f);
    runClockUnit(TQClockState::kRandomize, tqClockValue(v) * 0.5f, recordFor(kParamRandomizeClockButton)->stepped);
    const float pulse = clocks.units[TQClockState::kRandomize].pulse;
    if (pulse != clocks.randomPulseMemory && pulse > 0.0f)
        for (float& r : clocks.randomValues)
            r = drawRandom();
    clocks.randomPulseMemory = pulse;
    for (int j = 0; j < 12; ++j)
        matrix.randomValues[j] = clocks.randomValues[j];
}

void TQUniClient::hostClockDividers() {
    for (int k = 0; k < 3; ++k) {
        runClockUnit(TQClockState::kDivider1 + k, clocks.displays[2 + k].clockValue * 0.5f,
                     recordFor(kParamHostClkDivButton1 + k)->stepped);
        matrix.clockPulses[k] = clocks.units[TQClockState::kDivider1 + k].pulse;
    }
}

void TQUniClient::clockDisplayCells() {
    const float s = state.sequencers.seqClk.data[0];
    tqRelaxedStore(clocks.modSeqFollowOffset, 50.0f * s);
    // A damaged preset may hold any float here: the marker index stays within the two cells.
    const int k = std::clamp(tqTruncInt(s), 0, 1);
    tqRelaxedStore(clocks.modSeqFollowMarkers[k], 34.0f);
    tqRelaxedStore(clocks.modSeqFollowMarkers[1 - k], 0.0f);
}
