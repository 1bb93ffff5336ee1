/*
 * Holds the numbers that the rate and tempo set-up hands to the rest of the engine, as two plain
 * structs without methods. TQRateDerived mixes inputs, which parameter handlers set, with results
 * that are computed again at a rate or tempo change, so a lasting change belongs in an input or in
 * the formula. Ring lengths and positions go in pairs, and a position has to stay below its
 * length. TQNoteState keeps the note and transport values, with the last transport state seen so
 * that a change can be detected.
 */
#pragma once
// Values of the engine that the sample-rate set-up derives from the rate, the tempo and fixed
// constants, with the lengths and write positions of the rate-sized buffers and the layout tables
// that the editor draws from.
#include <cstdint>

// The tempo results are built on rate results such as bufferMargin, msPerSample and
// shortCycleScale, so the rate part has to be filled first.
struct TQRateDerived {
    // Recorder and detector.
    int32_t bufferMargin = 0;
    // One control block plus 9 samples, where bufferMargin takes two blocks plus 9. With a control
    // length of 16 that gives 25 and 41.
    int32_t bufferMarginShort = 0;
    float engineSamplesPerMs = 0.0f;
    float msPerSample = 0.0f;
    // One length and one index serve all eight detector lines, so the length is that of the
    // shortest line.
    int32_t detectorDelayLength = 0;
    int32_t detectorDelayIndex = 0;
    // ln 2 divided by a time in control blocks. The time is held at one block or more, so a
    // coefficient cannot exceed 0.693147. recordEnvCoefs does the same in samples.
    float controlEnvCoefs[2] = {};
    float recordEnvCoefs[2] = {};
    float shortCycleScale = 0.0f;
    float controlStepSeconds = 0.0f;

    // Detector band-pass filters, y = b0 x + b2 x2 + a1 y1 + a2 y2.
    float detectorBandB0[8] = {};
    float detectorBandB2[8] = {};
    float detectorBandA1[8] = {};
    float detectorBandA2[8] = {};

    // Reverb line groups 1 to 18 (group 18: power-of-two rings with a mask) and the delay lines.
    int32_t reverbGroupLength[18] = {};
    // One write position per group, shared by its lines.
    int32_t reverbGroupPosition[18] = {};
    // Ring length minus one, or 0 when a ring of group 18 could not be allocated.
    int32_t shimmerMask = 0;
    int32_t fxMaskA = 0;
    int32_t fxMaskB = 0;
    int32_t delayAuxLength = 0;
    int32_t delayAuxPosition = 0;
    int32_t delayRingLength = 0;
    int32_t delayRingPosition = 0;

    // Layout tables and fixed constants.
    float gridX[16] = {}, gridY[16] = {}, gridRowX[16] = {};
    float lfoConstants[5] = {};
    float twoPi = 0.0f;
    float lfoOffset = 0.0f;
    float flightIndexMinusOne[12] = {}, harvesterCircleX[12] = {}, harvesterCircleY[12] = {};
    float flightTop = 0.0f;
    float slotRowA[12] = {}, slotRowB[12] = {}, slotRowC[12] = {}, slotRowWide[12] = {};
    float slotRowOffset = 0.0f;
    float rateScaled[3] = {};
    float dotCount = 0.0f;
    float invTwoPi = 0.0f;
    // 128 dots taken from a path of 127 points, so the last dot repeats the first.
    float logoDotX[128] = {}, logoDotY[128] = {};
    float grainConstA = 0.0f;
    float controlLengthMinusOne = 0.0f;
    float grainConsts[6] = {};

    // Enhance.
    float piOverRateFx = 0.0f;
    float enhanceSplitCoefs[3][2] = {};
    float enhanceEnvCoefs[4][2] = {};
    float enhanceConst = 0.0f;

    // Output stage and shared constants.
    float piOverRateApprox = 0.0f;
    float outputOnePole[2] = {};
    float outputConsts[17] = {};
    float lnTen = 0.0f;
    float lnTwo = 0.0f;

    // Reverb.
    float reverbShelfCoefs[5] = {};
    float reverbConstsA[6] = {};
    float reverbAllpassCoef = 0.0f;
    float reverbConstsB[2] = {};
    float reverbConstsC[5] = {};
    float reverbOnePole142[2] = {};
    float reverbMinusHalf = 0.0f;
    float reverbRate = 0.0f;
    float reverbConstsD[4] = {};
    float reverbConstsE[4] = {};
    float oddSteps[4] = {}, evenSteps[4] = {};
    float tapConsts[3] = {};
    float nyquist = 0.0f;
    float reverbTapGainsA[4] = {};
    float reverbConstsF[2] = {};
    float reverbConstsG[3] = {};
    float reverbTapGainsB[4] = {};
    float reverbConstsH = 0.0f;
    float reverbConstsI[3] = {};
    float shimmerConsts[2] = {};
    float reverbOnePole10[2] = {};
    float delayConsts[3] = {};
    float delayOnePole128[2] = {};

    // Waveform overview, level tables, previews, pixel rows.
    float waveColumnX[336] = {}, waveColumnPos[336] = {};
    float waveConst = 0.0f;
    float levelFrac[12] = {}, levelY[12] = {}, slotRowD[12] = {};
    float stepX16[16] = {};
    int32_t stepIndex16[16] = {};
    float displayPairs[6][2] = {};
    float previewRamp[16] = {}, previewTriangle[16] = {}, previewSine[16] = {};
    float pixelRows88a[16] = {}, pixelRows88b[16] = {}, pixelRows40[8] = {}, pixelRows4[172] = {};
    float smoothStep676 = 0.0f, smoothStep676Copy = 0.0f;

    // Inputs that parameter handlers set, and the tempo-derived values.
    int32_t bufferSizeChoice = 0;
    float bufferBeats = 1.0f;
    float bufferSamples = 0.0f, bufferUsable = 0.0f, bufferUsableMs = 0.0f, bufferUsableShort = 0.0f;
    float bufferLastIndex = 0.0f, maxBufferSamples = 0.0f, detectorHoldMax = 0.0f;
    // This divisor, like beatDivisor, delayBeats and moonSpeedDivision, starts at 1 because the
    // tempo set-up divides by it or by a product of it. A handler must not set any of them to 0.
    float detectorHoldDivisor = 1.0f;
    float detectorHoldLength = 0.0f, detectorHoldLengthMs = 0.0f;
    float shortCycleLength = 0.0f, shortCycleSteps = 0.0f, shortCycleStepsInv = 0.0f;
    float stepsPerBeat = 0.0f, beatStepInv = 0.0f, beatStepInv2 = 0.0f;
    float recorderFlag = 0.0f, recordPosition = 0.0f, recordFlagIfFits = 0.0f;
    float stepsPerBar = 0.0f, samplesPerSixteenth = 0.0f, stepsPerSixteenth = 0.0f, stepsPerBarCopy = 0.0f;
    // The request, in control blocks, and the same value held between a sixteenth and a bar.
    float stepLengthRequest = 0.0f, clampedStepLength = 0.0f;
    float beatDivisor = 1.0f, beatDivLength = 0.0f, beatDivLengthMs = 0.0f, sixteenthStepInv = 0.0f;
    float moonSpeedDivision = 1.0f;
    float orbitLength = 0.0f, orbitSteps = 0.0f, orbitStepsInv = 0.0f, orbitLengthMs = 0.0f;
    float halfBeatSamples = 0.0f, bufferBeatCappedA = 0.0f, bufferBeatCapped = 0.0f;
    float dryWetEnvSteps = 0.0f, dryWetEnvStepsInv = 0.0f;
    float delayBeats = 1.0f;
    float delaySamples = 0.0f, delayRateRatio = 0.0f, delayQuarterRatio = 0.0f;
    float delayLengthClamped = 0.0f, delayLengthThreeQuarter = 0.0f;
    float sixteenBeats = 0.0f;
    // 4410 is a tenth of a second at 44.1 kHz. The counter restarts only when this length changes.
    int32_t tenthSecondSamples = 4410;
    int32_t tenthSecondCounter = 0;
    float bypassRampStep = 1.0f / 512.0f;
};

// The MIDI note state that the sample-rate set-up and the event handling refresh.
struct TQNoteState {
    float noteGate = 0.0f, noteOnFlag = 0.0f, velocityFlag = 0.0f, lowNoteGate = 0.0f;
    float noteReference = 60.0f, noteScale = 12.0f, noteOffset = 0.0f, noteOffsetScaled = 0.0f;
    float lastSeenVelocity = 0.0f, heldNote = 0.0f, defaultNote = 60.0f;
    float heldOrDefault = 60.0f, heldMinus60 = 0.0f, heldMinus60Gated = 0.0f, heldChoice = 0.0f;
    float modeCell = 0.0f;
    float voiceTriggers[64] = {};
    float voiceSum = 0.0f, alternativeSum = 0.0f, chosenSum = 0.0f, chosenSumMax1 = 1.0f;
    int32_t sortedCount = 0;
    float sortedValue[64] = {}, sortedVelocity[64] = {};
    float keyTrackMax = 48.0f, keyTrackIndex = 0.0f, keyTrackValue = 0.0f;
    const float* keyTable = nullptr;
    float position = 0.0f, positionFallback = 0.0f;
    // lastTransport is compared with the current transport state, so that the fade is set up once
    // per change.
    float transportCell = 0.0f, transportBase = 0.0f, lastTransport = 0.0f;
    float fadeValue = 0.0f, fadeLength = 0.0f, fadeStep = 0.0f;
};
