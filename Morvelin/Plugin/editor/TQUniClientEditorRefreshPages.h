#pragma once
// The page displays and the animated decorations of the editor's refresh: what the engine
// state turns into in the GUI-state cells. Each step reads its inputs by role from one input
// record, gathered from the engine just before, so that the formulas can be run on any state.
// Main thread only (the audio thread writes the inputs meanwhile; a torn value shows for one
// refresh).
#include <cstdint>

#include "Plugin/editor/TQUniClientGuiState.h"

class TQUniClient;

struct TQPageDisplayInputs {
    float page = 0.0f;
    float midiVelocity = 0.0f;     // 0..1
    float midiSliceSwitch = 0.0f;  // switch of "MIDI Slice"
    float lfoPeriod = 0.0f;        // the rate read-out shows its reciprocal
    float readoutPeriods[2] = {};  // density and grain size read-outs show their reciprocals
    float randomClockLamp = 0.0f;
    float flightState = 0.0f;
    int32_t triggerSource = 0;  // integer of "DW Env TrgSource"
    float heldNote = 0.0f;      // 1 while the last MIDI velocity is above 0
    float envelopeTriggerState = 0.0f;
    float dividerLamps[4] = {};  // host-clock dividers 1..3, trigger-sequencer clock
    float sequencerClockLamp = 0.0f;
    float envelope = 0.0f;  // 0..1
    float lfo = 0.0f;       // -1..1
    float endBarB = 0.0f, endBarC = 0.0f;
    int32_t envelopeTrigger = 0;  // integer of "EnvTrigger"
    int32_t lfoTrigger = 0;       // integer of "LFO Trigger"
    float envelopeLamp = 0.0f, lfoLamp = 0.0f;

    const float* triggerMarksA = nullptr;  // 16
    const float* triggerMarksB = nullptr;  // 16
    const float* overview = nullptr;       // overviewCount points
    int32_t overviewCount = 0;             // at most 172
    float overviewWritePos = 0.0f;
    const float* stepsA = nullptr;  // 16 each
    const float* stepsB = nullptr;
    const float* stepsC = nullptr;
    float stepIndexB = 0.0f, stepIndexC = 0.0f;
    const float* moonX = nullptr;  // 12 each
    const float* moonY = nullptr;
    const float* moonOn = nullptr;
    const float* moonActive = nullptr;
    const float* moonPhase = nullptr;  // turns
    const float* flightX = nullptr;    // 12 each
    const float* flightY = nullptr;
    const float* pathOrder = nullptr;
    float flightPathLength = 0.0f;
    float flightTargetX = 0.0f, flightTargetY = 0.0f;
    float flightDrive = 0.0f;
    int32_t midiRead = 0;                // switch of "midiread"
    float orbitX = 0.0f, orbitY = 0.0f;  // first "Rx" and "Ry"
    const float* modAssign[3] = {};      // 12 each
    float selectedDestination = 0.0f;
    float slotSource[12] = {};     // active source number, 0 = none
    float sourceReadout[12] = {};  // "Mod Source n c" value + 1
    const float* slotLevel = nullptr;
    const float* bandLevel = nullptr;  // 8
    float selectedBand = 0.0f;
    const float* slicePosition = nullptr;  // 64
    float sliceCount = 0.0f;
    float sliceSwitch = 0.0f;           // switch of "Slice Position"
    const float* voiceLevel = nullptr;  // 64 each
    const float* voicePan = nullptr;
    // The grain window on the recording display.
    float recordingLength = 0.0f;  // R
    float grainStart = 0.0f, grainLength = 0.0f, grainFade = 0.0f;
    int32_t windowShape = 0;
    const float* columnIndex = nullptr;                                 // 336 column numbers
    float* windowShapeArrays[TQUniClientGuiState::kWindowShapes] = {};  // windowShapeColumns each
    int32_t windowShapeColumns = 0;
    const float* waveform = nullptr;        // waveformCount values
    int32_t waveformCount = 0;              // at most 336
    const float* waveformSource = nullptr;  // waveformCount values
    float* waveformPositions = nullptr;     // out: waveformCount values
};

struct TQDecorationInputs {
    int32_t animationSwitch = 0;
    float switchValue = 0.0f;  // the switch's float copy
    float animationTime = 0.0f;
    float sceneCounter = 0.0f;
    float sceneTime = 0.0f;
    const float* gridX = nullptr;  // 630 each
    const float* gridY = nullptr;
    const float* scatterX = nullptr;
    const float* scatterY = nullptr;
    const float* dotPatterns = nullptr;  // 6 x 630
    uint32_t* randomState = nullptr;     // the engine's generator, shared with the audio thread
};

// Gathers the inputs from the engine (and points the out-arrays at the editor feed).
TQPageDisplayInputs tqPageDisplayInputs(TQUniClient& e);
TQDecorationInputs tqDecorationInputs(TQUniClient& e);

// The grain window's value of shape s (0..7, else 0) at phase p; k holds the engine's constants
// 1.1111111, 9.999998, 10, 0.9 and 0.1; twoPi is 6.2831855.
float tqWindowShapeValue(int s, float p, const float* k, float twoPi);
// The first block of the page displays: the scalar cells ahead of the slides.
void tqRefreshPageScalars(const TQPageDisplayInputs& in, TQUniClientGuiState& g);
// The rest of the page displays: read-outs, page height, grain window, waveform, markers,
// voices, flight, moons, modulation slots, clock frames, lamps, sequencers, detector, overview.
void tqRefreshPageReadouts(const TQPageDisplayInputs& in, TQUniClientGuiState& g);
// The animated decorations; nothing runs unless the animation switch is 1.
void tqRefreshDecorations(const TQDecorationInputs& in, TQUniClientGuiState& g);
