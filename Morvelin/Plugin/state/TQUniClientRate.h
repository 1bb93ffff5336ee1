#pragma once
// Values of the engine that the sample-rate set-up derives from the rate, the tempo and fixed
// constants, with the lengths and write positions of the rate-sized buffers and the tables that
// the editor and the command handlers read.
#include <cstdint>

struct TQRateDerived {
    // Recorder and detector.
    int32_t bufferMargin = 0;
    int32_t bufferMarginShort = 0;
    float engineSamplesPerMs = 0.0f;
    float msPerSample = 0.0f;
    int32_t detectorDelayLength = 0;
    int32_t detectorDelayIndex = 0;
    float controlEnvCoefs[2] = {};
    float recordEnvCoefs[2] = {};
    float shortCycleScale = 0.0f;

    // Detector band-pass filters, y = b0 x + b2 x2 + a1 y1 + a2 y2.
    float detectorBandB0[8] = {};
    float detectorBandB2[8] = {};
    float detectorBandA1[8] = {};
    float detectorBandA2[8] = {};

    // Reverb line groups 1 to 18 (group 18: power-of-two rings with a mask) and the delay lines.
    int32_t reverbGroupLength[18] = {};
    int32_t shimmerMask = 0;
    int32_t delayAuxLength = 0;
    int32_t delayAuxPosition = 0;
    int32_t delayRingLength = 0;
    int32_t delayRingPosition = 0;

    // Harvester ring layout, moon recording step cap, panel animation increments.
    float harvesterCircleX[12] = {}, harvesterCircleY[12] = {};
    float flightTop = 0.0f;
    float rateScaled[3] = {};

    // Enhance and the output stage.
    float enhanceSplitCoefs[3][2] = {};
    float enhanceEnvCoefs[4][2] = {};
    float outputOnePole[2] = {};
    float cutoffScale = 0.0f;  // 20 / rate

    // Reverb and delay.
    float reverbShelfCoefs[5] = {};  // "Reverb" low shelf b0, b1, b2, a1, a2
    float reverbLfoStep = 0.0f;      // "Reverb" LFO phase step per sample
    float reverbAllpassCoef = 0.0f;  // "Reverb" quadrature allpass
    float springHighPass[2] = {};    // "Spring" feedback high-pass (142.65 Hz): 1 / (1 + t), t - 1
    float shimmerHighPass[2] = {};   // "Shimmer" feedback high-pass (10 Hz): 1 / (1 + t), t - 1
    float delayHighPass[2] = {};     // delay feedback high-pass (128 Hz): 1 / (1 + t), t - 1

    // Waveform overview, LFO previews, meter decay.
    float waveColumnPos[336] = {};
    float previewRamp[16] = {}, previewTriangle[16] = {}, previewSine[16] = {};
    float smoothStep676 = 0.0f;

    // Inputs that parameter handlers set, and the tempo-derived values.
    int32_t bufferSizeChoice = 0;
    float bufferBeats = 1.0f;
    float bufferSamples = 0.0f, bufferUsable = 0.0f, bufferUsableMs = 0.0f, bufferUsableShort = 0.0f;
    float bufferLastIndex = 0.0f, maxBufferSamples = 0.0f, detectorHoldMax = 0.0f;
    float detectorHoldDivisor = 1.0f;
    float detectorHoldLength = 0.0f, detectorHoldLengthMs = 0.0f;
    float shortCycleStepsInv = 0.0f;
    float beatStepInv2 = 0.0f;
    float recorderFlag = 0.0f, recordPosition = 0.0f, recordFlagIfFits = 0.0f;
    float samplesPerSixteenth = 0.0f, sixteenthStepInv = 0.0f;
    float moonSpeedDivision = 1.0f;
    float orbitLength = 0.0f, orbitSteps = 0.0f, orbitStepsInv = 0.0f, orbitLengthMs = 0.0f;
    float bufferBeatCapped = 0.0f;
    float dryWetEnvSteps = 0.0f, dryWetEnvStepsInv = 0.0f;
    float delayBeats = 1.0f;
    float delaySamples = 0.0f, delayRateRatio = 0.0f, delayQuarterRatio = 0.0f;
    float delayLengthClamped = 0.0f, delayLengthThreeQuarter = 0.0f;
    int32_t tenthSecondSamples = 4410;
    int32_t tenthSecondCounter = 0;
    float bypassRampStep = 1.0f / 512.0f;
};

// The MIDI note sources that the note-source refresh derives from the note slots (run after
// note events, at construction and by the sample-rate set-up), with the inputs it reads.
struct TQNoteState {
    float noteGate = 0.0f;                           // upper-key velocity: velocity when note > 11, else 0
    float noteOnFlag = 0.0f;                         // MIDI gate of notes 12 and above
    float velocityFlag = 0.0f;                       // MIDI gate of all notes
    float lowNoteGate = 0.0f;                        // low-key velocity: velocity when note < 36, else 0
    float noteReference = 60.0f, noteScale = 12.0f;  // key-range start ("From") and span ("To")
    float noteOffset = 0.0f;                         // key offset: note - key-range start
    float keyPosition = 0.0f;                        // key offset / key-range span
    float noteOffsetScaled = 0.0f;                   // Key Range value: key position clamped to -1..+1
    float lastSeenVelocity = 0.0f;                   // upper-key velocity of the previous refresh
    float heldNote = 0.0f;                           // latched key
    float defaultNote = 60.0f;
    float heldOrDefault = 60.0f;
    float heldTranspose = 0.0f;       // free transpose
    float heldTransposeGated = 0.0f;  // held transpose
    float heldChoice = 0.0f;          // MIDI transpose ("PMM" on: held, off: free)
    float voiceTriggers[64] = {};     // held-slot velocities: slot velocity when its note > 11
    float heldWeights[64] = {};
    float voiceWeights[64] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float heldWeightSum = 0.0f;     // number of held slots with notes above 11
    float latchedHeldCount = 0.0f;  // kept by the grain pitch stage
    float voiceNoteCount = 0.0f;
    float voiceNoteDivisor = 1.0f;
    int32_t heldSlotCount = 0;
    float heldSlotOrder[64] = {};          // held slots, ascending slot index; rest 0
    float heldSlotOrderVelocity[64] = {};  // their held velocities
    float heldVelocitySum = 0.0f;
    float defaultNotes[64] = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                              60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
    float slotNotesOrDefault[64] = {};
    float sliceKey = 0.0f;
    float sliceCount = 48.0f;           // kept by the recorder
    const float* sliceTable = nullptr;  // kept by the recorder; sliceCount + 1 entries
    float sliceIndex = 0.0f;
    float slicePosition = 0.0f;
    float dryWetGate = 0.0f;
    float breakpointNumber = 0.0f;
    float breakpointValue = 0.0f;
    float breakpointRequest = 0.0f;
    float transportCell = 0.0f, transportBase = 0.0f, lastTransport = 0.0f;
    float fadeValue = 0.0f, fadeLength = 0.0f, fadeStep = 0.0f;
};
