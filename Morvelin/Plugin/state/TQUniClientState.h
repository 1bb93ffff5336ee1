#pragma once
// The engine's parameter objects and the state blocks that lie inline in the engine object:
// the first row of 166 parameter objects, then one block per processing stage with the value
// cells, the array parameter groups {array, object, owner}, the control movers, the float
// arrays that the sample-rate set-up sizes and the bindings to constant tables.
//
// Construction creates the 200 objects in declaration order with snapshot id, index and name
// only, builds each owner over its group's array, and puts the blocks' constants, table
// bindings and movers in place. Registration (value cells, table fields, lists, layer, callback)
// is a separate step, `registerParameters`, that the engine runs once.
#include <cstdint>

#include "gui/TQControlMover.h"
#include "Plugin/state/TQEngineHelpers.h"
#include "Plugin/params/TQParameterLists.h"
#include "Plugin/params/TQParameterObject.h"
#include "Plugin/params/TQParameterTable.h"
#include "Plugin/editor/TQUniClientGuiState.h"
#include "gui/TQRawBlit.h"
#include "Plugin/editor/TQUniClientImageCells.h"
#include "Plugin/state/TQUniMemoryChunk.h"
#include "Plugin/editor/TQUniClientSpriteCells.h"
#include "foundation/TQArray.h"
#include "foundation/TQRelaxed.h"

// A parameter's value cell, followed by the values that setting it derives (a stepped or copied
// form, its integer, a previous value). Set on the audio thread or by a restore while the editor
// reads them: each field is read and written as one relaxed atomic access.
struct TQParamRecord {
    TQRelaxed<float> value = 0.0f;
    TQRelaxed<float> stepped = 0.0f;
    TQRelaxed<int32_t> step = 0;
    TQRelaxed<float> previous = 0.0f;
};

// A switch or a choice of n stored with its value, as a float and as an int (tqSwitchOf,
// tqChoiceOf).
inline void tqSetSwitch(TQParamRecord& r, float v, float bias = 0.0f) {
    r.value = v;
    const float stepped = tqSwitchOf(v, bias);
    r.stepped = stepped;
    r.step = (int32_t)stepped;
}
inline void tqSetChoice(TQParamRecord& r, float v, int n) {
    r.value = v;
    const float stepped = tqChoiceOf(v, n);
    r.stepped = stepped;
    r.step = (int32_t)stepped;
}

// One array parameter: its N floats, its object and its owner, in this order.
template <int N>
struct TQArrayParam {
    TQArrayParam() : owner(data) {}
    TQArrayParam(const TQArrayParam&) = delete;
    TQArrayParam& operator=(const TQArrayParam&) = delete;

    float data[N] = {};
    TQParameterObject object;
    TQUniMemoryChunk<float, N> owner;
};

constexpr int kTQRecordLength = 1920000;
constexpr int kTQControlMoverCount = 85;
constexpr int kTQFloatArrayCount = 66;

struct TQEnhanceFilterBlock {
    TQParameterObject enhance;
    TQParameterObject filters;
    TQParamRecord enhanceCell;  // 63
    TQParamRecord filtersCell;  // 331
};

struct TQBufferModesBlock {
    TQParamRecord bufferSize;      // 67
    float lastBufferIndex = 5.0f;  // the last index into bufferBeats
    // Buffer lengths in beats; 1.333333 is kept as written, not as 4/3.
    float bufferBeats[6] = {0.25f, 0.5f, 1.0f, 1.333333f, 2.0f, 4.0f};
    TQParamRecord recTriggerMode, pmm, dwm, rvm, qualityC, lvm, quality, from, to, mgo, mgoC, mgoCC;
    TQParamRecord harvRetrigger, pIso, pIsoC, pIsoCC, ccMapRecallIsolate;
};

struct TQTransientBlock {
    TQParamRecord trDetSens, trDetHold, bandselect, trDetAutoMode;  // 65, 66, 321, 64
    TQArray<float> delayLines[8];
    float constants[8] = {0.333f, 0.2f, 0.1f, 244.0f, 122.0f, 88.0f, 8.0f, 6.0f};
    const float* bandFrequencies = nullptr;  // sPolyvoice1058table
};

struct TQRecorderBlock {
    // The recording is one zeroed block of its own: fresh pages are zero without being written.
    // Throws std::bad_alloc when it cannot be had.
    TQRecorderBlock();
    ~TQRecorderBlock();
    TQRecorderBlock(const TQRecorderBlock&) = delete;
    TQRecorderBlock& operator=(const TQRecorderBlock&) = delete;
    // Zeros the recording: a fresh zeroed block replaces the old one (which is written over with
    // zeros only when no fresh block can be had).
    void clearRecording();

    TQArrayParam<1> page;                                                  // 123
    TQArrayParam<1> recB;                                                  // 90
    TQParamRecord harvesterOn, harvesterOff, recordButton, recTrigDivide;  // 281, 282, 69, 68
    float before = 96.0f;
    TQControlMover mover;
    float after = 16.0f;
    // kTQRecordLength floats each.
    float* left = nullptr;
    float* right = nullptr;
    float* envelope = nullptr;

private:
    void take(float* block);
};

struct TQGrainParamsBlock {
    // The twelve modulation destinations, host indexes 4 to 15.
    TQParamRecord destinations[12];
    TQParamRecord quantPosition, modTimeTarget, scale, filterModChoice, reverbMode, quantGrainSize, quantSpeed;
    TQParamRecord assignTarget, slicePosition, midiSlice;
    // The slicing controls: Quant Position (shown while Slice Position is off), MIDI Slice (while
    // it is on), the Position knob (unless both Slice Position and MIDI Slice are on) and the
    // slice mouse areas (while both are on).
    TQControlMover movers[4];
};

struct TQSequencersBlock {
    TQArrayParam<1> trigrand;  // 50
    TQArrayParam<1> sclock;    // 51
    TQArrayParam<1> seqClk;    // 54
    float ratios[5] = {0.666666f, 1.3333f, 1.5f, 2.6666f, 3.0f};
    // The length and value rows: their last steps, the steps and the offset of a mouse edit.
    TQArrayParam<1> lengthEndBar;
    TQArrayParam<16> lengthRow;
    float fifteen = 15.0f;
    TQArrayParam<1> lengthDragOffset;
    const float* steps = nullptr;  // sPolyvoice7309table
    TQArrayParam<1> valueEndBar;
    TQArrayParam<16> valueRow;
    TQArrayParam<1> valueDragOffset;
    TQArrayParam<1> flip;       // 78
    TQArrayParam<1> closeview;  // 48
    TQParamRecord followToggle2, seqPanelClose, envTrigger, trigFillInit, trigRand, trigSeqClock;
    TQParamRecord trigSeqClockButton;
    // Position of the panel that "closeview" opens, published by the panel drag.
    float panelX = 0.0f, panelY = 0.0f;
    // The trigger-sequencer panel ("closeview"), shown at the held position.
    TQControlMover panelMover;
    // The step-length display, moved across by the panel drag.
    TQControlMover stepLengthMover;
    TQArrayParam<16> triggerPattern;  // the trigger sequencer's on/off steps
};

struct TQEnvLfoBlock {
    TQParamRecord decay, hold, attack, lfoTrigger, lfoWave, rate;  // 48, 47, 46, 316, 314, 49
    float constants[10] = {12.0f, 1.75f, 1.66f, 1.25f, 0.8f, 0.75f, 0.4f, 0.125f, 0.12f, 0.05f};
    TQParamRecord envShape, sqEmit, sqDW, randomizeClock, randomizeClockButton;  // 267, 253, 255, 72, 251
};

struct TQOrbitBlock {
    TQParamRecord radius;           // 89
    TQArrayParam<16> orbons;        // 10
    const float* layout = nullptr;  // sPolyvoice2193table
    TQArrayParam<16> x;             // 6
    TQArrayParam<16> maxx;          // 11
    TQArrayParam<16> y;             // 7
    TQArrayParam<1> rx;             // 8
    TQArrayParam<1> ry;             // 9
};

struct TQFlightBlock {
    TQParamRecord flightActivate, clearPoints, flightStateOff, randomizePoints, all, randomizeSpeeds;
    TQParamRecord flightStateOn;
    const float* steps = nullptr;       // sPolyvoice7309table
    TQArrayParam<12> x;                 // 13
    TQArrayParam<12> y;                 // 14
    TQArrayParam<1> path;               // 15
    TQArrayParam<1> flightState;        // 1 while the flight path is shown
    float randomMargin = 50.0f;         // distance of random breakpoints from the field's edges
    TQArrayParam<1> select;             // 120
    TQArrayParam<12> speed;             // 16
    const float* speedSteps = nullptr;  // sPolyvoice4211table
    TQControlMover movers[3];           // the first in mode 1
};

struct TQHarvesterBlock {
    TQParamRecord switches[12];  // host indexes 73 to 84
    TQParamRecord recon, orbitInit, deleteCell, moonSpeed, moonRandom, matrixInit,
        matrixRand;                    // 243, 233, 244, 20, 242, 250, 249
    float unreadCell = 98.0f;          // a fixed cell of the block; no code reads it
    const float* positions = nullptr;  // sPolyvoice4522table
    const float* offsets = nullptr;    // sPolyvoice4681table
};

struct TQClockDividersBlock {
    TQParamRecord hostClkDiv[3];     // 90 to 92
    TQParamRecord buttons[3];        // 245 to 247
    const float* offsets = nullptr;  // sPolyvoice5715table
};

struct TQModMatrixBlock {
    TQArrayParam<12> modassign3;  // 114
    TQArrayParam<12> modassign2;  // 113
    TQArrayParam<12> modassign1;  // 112
    TQArrayParam<1> assign;       // 116
    TQParamRecord sources[12];    // 302 to 313
    TQControlMover sourceMovers[12];
    const float* sourceTables[2] = {};  // sPolyvoice5636table, sPolyvoice5655table
    TQParamRecord switches[12];         // 22 to 33
    TQControlMover switchMovers[12];
    const float* switchTables[2] = {};  // sPolyvoice5636table twice
    TQParamRecord amounts[12];          // 34 to 45
    TQControlMover amountMovers[12];
    const float* amountTables[3] = {};  // sPolyvoice5636table, sPolyvoice5454table, sPolyvoice5636table
    TQParamRecord modWarp, modMix;      // 16, 3
    float mixScale = 127.0f;
    // The Mod Mix knob (shown while Mod Warp is on) and the picture in its place (while off).
    TQControlMover warpMovers[2];
    TQParamRecord modPageToggle, modPanelClose;
    TQControlMover randomAssignMover;   // the Random Assign panel
    TQControlMover aboutMover;          // the About panel, shown by the choice of 332
    const float* panelTable = nullptr;  // sPolyvoice5636table
    TQArrayParam<1> modPageState;       // toggled by 280
    // The pages: Orbiter, Modulation, modulation sources, grain page, its knob pictures, Orbiter
    // overlay, Orbiter footer. The 1st, 3rd, 4th, 5th and 7th in mode 1.
    TQControlMover pageMovers[7];
};

struct TQGrainSchedulerBlock {
    float dotCount = 630.0f;
    const float* dotX = nullptr;         // sPolyvoice15929table
    const float* dotShade = nullptr;     // sPolyvoice16600table
    const float* dotY = nullptr;         // sPolyvoice17264table
    const float* dotLevel = nullptr;     // sPolyvoice17904table
    const float* dotPatterns = nullptr;  // sdotmatrix17924table
    const float* dotIndex = nullptr;     // sPolyvoice18657table
    const float* dataList = nullptr;     // sDataList18665table
    float dotStep = 0.025f;
    const float* dotIndex2 = nullptr;  // sPolyvoice18657table
    float minusOne = -1.0f;
    float fractions[3] = {0.666f, 0.166666f, 0.08333f};
    float pans[7] = {-0.75f, -0.6666f, -0.5f, -0.333f, -0.25f, -0.125f, 0.6666f};
    TQParamRecord grainWindowList, grainPan;  // 301, 2
};

struct TQOutputBlock {
    TQParamRecord fxLevelEnv, fxLevel, dwEnvTrgSource, dwEnvDelay, dwEnvTime, dryWet;  // 62, 1, 61, 60, 59, 0
    float dryWetIsolate = 0.0f;                                                        // set by command 232
    TQControlMover mover;
};

struct TQFilterBlock {
    TQParamRecord filterDW, cutoff, reso;  // 52, 50, 51
    // Filter curve bindings: four frequency grids, four damping grids, the frequency and damping
    // curve pairs, eight frequency grids.
    const float* curves[18] = {};
};

struct TQReverbBlock {
    TQParamRecord revSize, revTail, revColor, reverbModeMenu;  // 53, 55, 54, 322
    float sizes[2] = {135.0f, 86.0f};
    TQArray<float> group1[14];
    float quarterTurn = 1.5708f;  // kept as written, not pi/2
    TQArray<float> group2[8];
    const float* table13217 = nullptr;
    TQArray<float> group3[4];
    TQArray<float> group4[5];
    const float* table13469 = nullptr;
    TQArray<float> group5[4];
    TQArray<float> group6[5];
    const float* table13882 = nullptr;
    const float* primes7[4] = {};  // getPrime44100, getPrime4590, twice
    TQArray<float> group7[8];
    const float* primes8[4] = {};
    TQArray<float> group8[8];
};

struct TQDelayBlock {
    TQParamRecord delayModeC, delRate;  // 323, 56
    float lengths[4] = {256.0f, 128.0f, 64.0f, 34.0f};
    TQParamRecord delColor, delFeedback;  // 58, 57
    float feedback[2] = {0.9f, 0.727f};
    TQArray<float> buffer;
    float mix[2] = {0.3f, 0.6f};
    TQArray<float> line;
    const float* indexTable = nullptr;  // sPolyvoice345table
};

struct TQDisplayXYBlock {
    float displayConstants[7] = {333.0f, 134.0f, 174.0f, 164.0f, 204.0f, 40.0f, 80.0f};
    const float* sweepIndex = nullptr;  // sPolyvoice345table
    TQParamRecord midiread, harvX, harvY, seqPanelOpen, seqRandomize, seqInit, modSeqClock, followToggle;
    TQArrayParam<1> unreadMemory;  // stored in presets; no code reads it
    float memorySizes[2] = {11.0f, 13.0f};
    const float* pointTables[4] = {};  // sPolyvoice4867table, 4891, _c4898, _c4905
    const float* slotOffsets[3] = {};  // sPolyvoice5636table three times
    float positions[9] = {95.0f, 102.0f, 101.0f, 139.0f, 160.0f, 224.0f, 172.0f, 254.0f, 169.0f};
    const float* nextStep = nullptr;  // sPolyvoice6721table
    const float* prevStep = nullptr;  // sPolyvoice6744table
    float ten = 10.0f;
    float width = 196.0f;
    const float* steps = nullptr;        // sPolyvoice7309table
    const float* sweepIndex2 = nullptr;  // sPolyvoice345table
    TQRawBlit xyPixels{166, 166};
    VSTGUI::CColor xyColour{26, 26, 26, 0};  // kept for the XY view, not drawn with
    float xyFade = 0.94f;                    // the XY view's fade per step
    TQControlMover movers[27];               // the first three in mode 1
};

struct alignas(32) TQUniClientState {
    static constexpr int kRowCount = 166;

    TQUniClientState();
    TQUniClientState(const TQUniClientState&) = delete;
    TQUniClientState& operator=(const TQUniClientState&) = delete;

    // The object at a registration position (0 to 199), or null.
    TQParameterObject* objectAt(int order);
    // The owner of the array parameter at array position 0 to 31 (registration order), or null.
    TQChunkableClass* ownerAt(int arrayOrder);
    // The value record of a value parameter, or null for any other identifier.
    TQParamRecord* cell(int index);

    // Registration: attaches value cells, the table's fields, the isolate cell of "Dry Wet" and
    // the owners; builds the lists and layer 0; installs the "closeview" callback; writes the
    // parameters' defaults into cells and arrays and clears the recording arrays.
    void registerParameters(TQParameterLists& lists);

    // Walks every control mover / float array in declaration order.
    template <typename F>
    void forEachMover(F f);
    template <typename F>
    void forEachFloatArray(F f);
    // The reverb's float arrays in declaration order: the rate-sized lines first, then the fixed ones.
    template <typename F>
    void forEachReverbArray(F f);

    TQParameterObject row[kRowCount];
    TQEnhanceFilterBlock enhanceFilter;
    TQBufferModesBlock bufferModes;
    TQTransientBlock transient;
    TQRecorderBlock recorder;
    TQGrainParamsBlock grainParams;
    TQSequencersBlock sequencers;
    TQEnvLfoBlock envLfo;
    TQOrbitBlock orbit;
    TQFlightBlock flight;
    TQHarvesterBlock harvester;
    TQClockDividersBlock clockDividers;
    TQModMatrixBlock modMatrix;
    TQGrainSchedulerBlock grainScheduler;
    TQOutputBlock output;
    TQFilterBlock filter;
    TQUniClientSpriteCells sprites;  // constant cells of the sprite views
    TQReverbBlock reverb;
    TQDelayBlock delay;
    TQDisplayXYBlock display;
    TQUniClientGuiState gui;  // what the editor's refresh computes for the views
    TQUniClientImageCells imageCells;

private:
    TQCallbackRecord closeviewCallback{};
};

// The "closeview" owner's changed callback: shows or hides the panel's mover at its stored
// position with the "closeview" value as visibility. The argument is the state.
void memoryAfterLoad30(void* state);

template <typename F>
void TQUniClientState::forEachMover(F f) {
    f(recorder.mover);
    for (auto& m : grainParams.movers)
        f(m);
    f(sequencers.panelMover);
    f(sequencers.stepLengthMover);
    for (auto& m : flight.movers)
        f(m);
    for (auto& m : modMatrix.sourceMovers)
        f(m);
    for (auto& m : modMatrix.switchMovers)
        f(m);
    for (auto& m : modMatrix.amountMovers)
        f(m);
    for (auto& m : modMatrix.warpMovers)
        f(m);
    f(modMatrix.randomAssignMover);
    f(modMatrix.aboutMover);
    for (auto& m : modMatrix.pageMovers)
        f(m);
    f(output.mover);
    for (auto& m : display.movers)
        f(m);
}

template <typename F>
void TQUniClientState::forEachReverbArray(F f) {
    for (auto& a : reverb.group1)
        f(a);
    for (auto& a : reverb.group2)
        f(a);
    for (auto& a : reverb.group3)
        f(a);
    for (auto& a : reverb.group4)
        f(a);
    for (auto& a : reverb.group5)
        f(a);
    for (auto& a : reverb.group6)
        f(a);
    for (auto& a : reverb.group7)
        f(a);
    for (auto& a : reverb.group8)
        f(a);
}

template <typename F>
void TQUniClientState::forEachFloatArray(F f) {
    for (auto& a : transient.delayLines)
        f(a);
    forEachReverbArray(f);
    f(delay.buffer);
    f(delay.line);
}
