// Sample-rate set-up, coefficient rebuild, suspend and resume.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/TQUniClient.h"
#include "foundation/TQDSPHelpers.h"

namespace {

constexpr float kMinRate = 11050.0f;
constexpr float kMaxRate = 196000.0f;

// Both limits are accepted. NaN fails both comparisons and is refused.
bool rateAccepted(float r) { return r >= kMinRate && r <= kMaxRate; }

// Lines per reverb group, groups 1 to 18.
constexpr int kGroupLines[18] = {1, 1, 4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 4, 4, 4, 4};
// Base length of each group at 44.1 kHz.
// clang-format off
constexpr float kGroupBase[18] = {22000.0f,  22000.0f,  4410.0f,   44100.0f, 44100.0f,  192000.0f,
                                  192000.0f, 44100.0f,  4410.0f,   44100.0f, 44100.0f,  192000.0f,
                                  192000.0f, 44100.0f,  44100.0f,  44100.0f, 44100.0f,  192000.0f};
// clang-format on
constexpr int kRateLines = 36;
// Together with kRateLines, the sum of kGroupLines, this sizes the pointer table in applyCalcInit.
// The total of 56 has to cover every array that forEachReverbArray visits.
constexpr int kFixedLines = 20;
constexpr int kFixedLength = 22000;

// The logo drawn as dots: 127 points in pixels, about 1120 x 144.
struct LogoPath {
    float x[127];
    float y[127];
    LogoPath() {
        for (int k = 0; k < 127; ++k) {
            // x runs from 40 to 1111 and y swings 64 around 72, with one wave every 32 points.
            x[k] = 40.0f + 8.5f * (float)k;
            y[k] = 72.0f + 64.0f * std::sin(0.19634954f * (float)k);
        }
    }
};
// Built on the first call and kept for the life of the program.
const LogoPath& logoPath() {
    static const LogoPath path;
    return path;
}

}  // namespace

// Until an audio thread has been recorded, every thread counts as being off it.
bool TQUniClient::onAudioThread() const {
    return audioThreadKnown.load() && audioThreadId.load() == threadNumber();
}

// Takes engineLock first and then waits for audioBusy to fall to 0, so that the wait covers a
// block already running. Each phase sleeps at most kHoldTries times 1 ms. Only a true result holds
// the lock and calls for releaseProcessing. The hold does not nest: a second call while it is held
// waits until the tries run out.
bool TQUniClient::holdProcessing() {
    for (int i = 0;; ++i) {
        uint8_t open = 0;
        if (engineLock.compare_exchange_strong(open, 1))
            break;
        if (i >= kHoldTries)
            return false;
        platform::runloop::sleepMs(1);
    }
    for (int i = 0; audioBusy.load() != 0; ++i) {
        if (i >= kHoldTries) {
            // The lock is given back on this path, since the caller will not release it after
            // false.
            engineLock = 0;
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    return true;
}

// Stores 0 without checking who holds the lock, so only the caller whose holdProcessing succeeded
// may use it.
void TQUniClient::releaseProcessing() { engineLock = 0; }

// Raises the waiting request but does not lower it: with 2 stored, a request for 1 changes
// nothing. A failed exchange reloads seen, so the comparison is made again with the newer value.
void TQUniClient::deferRebuild(int kind) {
    int seen = deferredRebuild.load();
    while (seen < kind && !deferredRebuild.compare_exchange_weak(seen, kind)) {
    }
}

// A rebuild can sleep and allocate, so on the audio thread the request stays where it is.
// Elsewhere the exchange hands it to a single caller, and a rebuild that cannot get the hold
// stores it again.
void TQUniClient::runDeferredRebuild() {
    if (onAudioThread())
        return;
    const int kind = deferredRebuild.exchange(0);
    if (kind == 2)
        setSampleRate(sampleRate);
    else if (kind == 1)
        CalcInit(false);
}

// Allocates only when the capacity is too small; otherwise just the size changes and the old
// samples stay in the buffer. A count of 0 or less gives size 0.
void TQUniClient::sizeArray(TQArray<float>& array, int32_t n) {
    const unsigned long want = n > 0 ? (unsigned long)n : 0ul;
    if (array.capacity < want) {
        ++bufferAllocations;
        array.alloc(want);  // a failed allocation keeps the old buffer; lengths are clamped below
        return;
    }
    array.size = want;
}

// Sizes lines that share one length and one position. The length becomes that of the shortest
// array, so a failed allocation shortens the whole group, and a position beyond it goes back to 0.
void TQUniClient::sizeGroup(TQArray<float>* arrays, int count, int32_t n, int32_t& length, int32_t& position) {
    int32_t usable = n;
    for (int i = 0; i < count; ++i) {
        sizeArray(arrays[i], n);
        usable = std::min<int32_t>(usable, (int32_t)std::min<unsigned long long>(arrays[i].size, (unsigned long long)n));
    }
    length = usable;
    if (position >= length)
        position = 0;
}

void TQUniClient::setBlockSize(int size) {
    AudioEffect::setBlockSize(size);
    runDeferredRebuild();
    // On the audio thread the pending size is left in place for a later call.
    if (!onAudioThread()) {
        const int32_t pending = pendingInputCapacity.exchange(0);
        if (pending > inputBufferCapacity)
            growInputCopies(pending);
    }
}

// Both new buffers, filled with zeros, exist before the old ones are deleted. When either
// allocation fails, the old pair and its capacity stay in use and the result is false.
bool TQUniClient::growInputCopies(int32_t n) {
    float* left = new (std::nothrow) float[(size_t)n]();
    float* right = left ? new (std::nothrow) float[(size_t)n]() : nullptr;
    if (!left || !right) {
        delete[] left;
        return false;
    }
    bufferAllocations += 2;
    delete[] inputBufferLeft;
    delete[] inputBufferRight;
    inputBufferLeft = left;
    inputBufferRight = right;
    inputBufferCapacity = n;
    return true;
}

// Stores the rate before asking for the hold, so that a set-up that had to be deferred finds the
// latest value in sampleRate. The steps under the hold keep their order: the rate, the
// coefficients and buffers, then the tempo values.
void TQUniClient::setSampleRate(float newRate) {
    sampleRate = newRate;
    if (!holdProcessing()) {
        deferRebuild(2);
        return;
    }
    // This set-up covers any rebuild that waited.
    deferredRebuild = 0;
    std::optional<WriterScope> writer(std::in_place, *this);
    // Read before applySampleRate replaces it, so that the tempo clients are told only of a
    // change.
    const float oldRate = sysInfo.sampleRate;
    sysInfo.applySampleRate(newRate);
    if (newRate != oldRate)
        tempoChangeManager.informClientsSRate();
    applyCalcInit();
    // Has to follow applyCalcInit, which provides msPerSample, the margins and shortCycleScale.
    computeTempoValues();
    // The 10 ms bypass crossfade, from the rate passed in even when it was refused. A rate below
    // 100 Hz would give a divisor of 0: at least one sample.
    float steps = std::trunc(0.01f * newRate);
    // The negated test also turns NaN into 1. At 44100 the ramp takes 441 samples.
    if (!(steps >= 1.0f))
        steps = 1.0f;
    rate.bypassRampStep = 1.0f / steps;
    // Ends the writer scope while processing is still held; the lock opens only after that.
    writer.reset();
    releaseProcessing();
    const int32_t pending = pendingInputCapacity.exchange(0);
    if (pending > inputBufferCapacity)
        growInputCopies(pending);
}

// Rebuilds the coefficients and buffers for the current rate. Unlike setSampleRate, it neither
// informs the tempo clients nor calls computeTempoValues itself.
void TQUniClient::CalcInit(bool /*flag*/) {
    if (!holdProcessing()) {
        deferRebuild(1);
        return;
    }
    // Taking the request under the hold means that a waiting plain rebuild is covered by this one
    // and does not run twice.
    int kind = deferredRebuild.exchange(0);
    if (kind == 2) {
        // A whole set-up waited: it runs instead, with the rate the host passed last.
        releaseProcessing();
        // The hold had to be released first, because setSampleRate takes it again and it does not
        // nest.
        setSampleRate(sampleRate);
        return;
    }
    {
        WriterScope writer(*this);
        applyCalcInit();
    }
    releaseProcessing();
}

// Derives every length that follows the beat, in samples, control blocks (times invC) or
// milliseconds. At 120 BPM and 44.1 kHz a beat is 22050 samples, so a four-beat buffer has 88200.
// The beat length, the control length and the divisors must not be 0.
void TQUniClient::computeTempoValues() {
    TQRateDerived& d = rate;
    const float spb = sysInfo.samplesPerBeat;
    const float C = sysInfo.controlLength;
    const float invC = 1.0f / C;
    // The clamp keeps the choice inside the six table entries.
    d.bufferBeats = state.bufferModes.bufferBeats[std::clamp(d.bufferSizeChoice, 0, 5)];
    d.bufferSamples = d.bufferBeats * spb;
    d.bufferUsable = d.bufferSamples - (float)d.bufferMargin;
    d.bufferUsableMs = d.bufferUsable * d.msPerSample;
    d.bufferUsableShort = d.bufferSamples - (float)d.bufferMarginShort;
    d.bufferLastIndex = d.bufferSamples - 1.0f;
    d.maxBufferSamples = 4.0f * spb;
    d.detectorHoldMax = 4.0f * spb;
    d.detectorHoldLength = 4.0f * spb / d.detectorHoldDivisor;
    d.detectorHoldLengthMs = d.detectorHoldLength * d.msPerSample;
    // Four beats divided by 169: 88200 samples give about 522.
    d.shortCycleLength = d.shortCycleScale * 4.0f * spb;
    d.shortCycleSteps = d.shortCycleLength * invC;
    d.shortCycleStepsInv = 1.0f / d.shortCycleSteps;
    d.stepsPerBeat = spb * invC;
    d.beatStepInv = 1.0f / d.stepsPerBeat;
    d.beatStepInv2 = 2.0f * d.beatStepInv;
    // The flag passes only while the record position lies inside the new buffer; a position equal
    // to the length counts as outside.
    d.recordFlagIfFits = d.bufferSamples > d.recordPosition ? d.recorderFlag : 0.0f;
    d.stepsPerBar = 4.0f * spb * invC;
    d.samplesPerSixteenth = 0.25f * spb;
    d.stepsPerSixteenth = d.samplesPerSixteenth * invC;
    d.stepsPerBarCopy = d.stepsPerBar;
    // Holds the requested length between a sixteenth and a bar, in control blocks. With 22050
    // samples per beat and a control length of 16, the limits are about 344.5 and 5512.5.
    d.clampedStepLength = d.stepsPerBar < d.stepLengthRequest ? d.stepsPerBar
                                                              : std::max(d.stepsPerSixteenth, d.stepLengthRequest);
    d.beatDivLength = spb / d.beatDivisor;
    d.beatDivLengthMs = d.beatDivLength * d.msPerSample;
    d.sixteenthStepInv = 1.0f / d.stepsPerSixteenth;
    d.orbitLength = d.moonSpeedDivision * d.samplesPerSixteenth;
    d.orbitSteps = d.orbitLength * invC;
    d.orbitStepsInv = 1.0f / d.orbitSteps;
    d.orbitLengthMs = d.orbitLength * d.msPerSample;
    d.halfBeatSamples = 0.5f * spb;
    // Choice 0 caps at a quarter beat and, on the next line, choice 1 at half a beat; the others
    // keep a whole beat. For 22050 samples per beat that is 5512.5, 11025 and 22050.
    d.bufferBeatCappedA = d.bufferSizeChoice == 0 ? 0.25f * spb : spb;
    d.bufferBeatCapped = d.bufferSizeChoice == 1 ? 0.5f * spb : d.bufferBeatCappedA;
    // The added 2 keeps the inverse finite when the parameter is 0.
    d.dryWetEnvSteps = spb * invC * storedValue(kParamDWEnvDelay) + 2.0f;
    d.dryWetEnvStepsInv = 1.0f / d.dryWetEnvSteps;
    d.delaySamples = d.delayBeats * spb;
    // Delay periods per second: one beat of 22050 samples at 44.1 kHz gives 2.
    d.delayRateRatio = sysInfo.sampleRate / d.delaySamples;
    d.delayQuarterRatio = 0.25f * d.delayRateRatio;
    // A very short delay is raised to 64 samples for this length, while delaySamples and the
    // ratios keep the unclamped value.
    d.delayLengthClamped = std::max(d.delaySamples, 64.0f);
    d.delayLengthThreeQuarter = 0.75f * d.delayLengthClamped;
    d.sixteenBeats = 16.0f * spb;
    const int32_t tenth = (int32_t)(0.1f * sysInfo.sampleRate);
    // A tempo change alone leaves the counter running; only a new rate restarts it.
    if (tenth != d.tenthSecondSamples) {
        d.tenthSecondSamples = tenth;
        d.tenthSecondCounter = 0;
    }
    clockTempoChanged();
}

// Expects the caller to hold processing and the writer scope, because buffers may be reallocated
// while it runs. Later sections use results of earlier ones, such as twoPi, piOverRateApprox and
// lnTen, so moving a section can make it read a stale or zero value. The parameter handlers and
// the note state come last, when all rate values are in place.
void TQUniClient::applyCalcInit() {
    TQRateDerived& d = rate;
    // 1. Rate.
    float rateUsed = sampleRate;
    // A refused rate leaves the last accepted one in force, and everything below is computed from
    // that.
    if (rateAccepted(rateUsed))
        sysInfo.applySampleRate(rateUsed);
    else
        rateUsed = sysInfo.sampleRate;
    // The rate relative to 44.1 kHz, by which buffer lengths given for that rate are scaled: 88200
    // gives 2.
    const float r = rateUsed * 2.2675737e-5f;
    const float C = sysInfo.controlLength;
    const float inv = 1.0f / rateUsed;

    // 2.
    d.bufferMargin = (int32_t)(2.0f * C + 9.0f);
    d.engineSamplesPerMs = 0.001f * rateUsed;
    d.msPerSample = inv * 999.99994f;

    // 3. Detector band-pass filters.
    const float* freqs = state.transient.bandFrequencies;
    for (int k = 0; k < 8; ++k) {
        // Keeps the centre frequency clear of 0 and of half the rate. At 44.1 kHz the limits are
        // about 1.8 Hz and 20753 Hz.
        const float f = std::max(std::min(freqs[k], 0.47058824f * rateUsed), 4.0690105e-5f * rateUsed);
        const float w = f * inv * 6.28319f;
        const float s = std::sin(w);
        const float c = std::sin(w + 1.5707964f);
        // sin(w) / (2Q) with Q = 12.5. The numerator of half the sine gives a gain of Q at the
        // centre, and A1 and A2 carry reversed signs because the filter adds its feedback.
        const float alpha = 0.040000021f * s;
        const float g = 1.0f / (1.0f + alpha);
        d.detectorBandB0[k] = 0.5f * s * g;
        d.detectorBandB2[k] = -0.5f * s * g;
        d.detectorBandA1[k] = 2.0f * c * g;
        d.detectorBandA2[k] = (alpha - 1.0f) * g;
    }

    // 4. Detector delay lines.
    sizeGroup(state.transient.delayLines, 8, (int32_t)(1280.0f * r), d.detectorDelayLength, d.detectorDelayIndex);

    // 5, 6.
    d.bufferMarginShort = (int32_t)(C + 9.0f);
    // Control blocks per second, which turns the two times below, about 1.1 and 6.3 ms, into block
    // counts.
    const float R = rateUsed / C;
    d.controlEnvCoefs[0] = 0.693147f / std::max(0.0011219266f * R, 1.0f);
    d.controlEnvCoefs[1] = 0.693147f / std::max(0.0063091884f * R, 1.0f);
    d.shortCycleScale = 0.0059171598f;
    // About 10 microseconds is 0.44 samples at 44.1 kHz, so the limit of one sample applies and
    // the coefficient is 0.693147.
    d.recordEnvCoefs[0] = 0.693147f / std::max(9.998611e-6f * rateUsed, 1.0f);
    d.recordEnvCoefs[1] = 0.693147f / std::max(0.00794282f * rateUsed, 1.0f);

    // 7. Step grid.
    for (int i = 0; i < 16; ++i) {
        d.gridX[i] = (float)((i % 4) * 64);
        // The cast drops the fraction, so four steps share a row: steps 0 to 3 lie at 144 and
        // steps 12 to 15 at 0.
        d.gridY[i] = (float)((int)(3.75f - 0.25f * (float)i) * 48);
        d.gridRowX[i] = (float)(34 * i);
    }

    // 8. LFO constants.
    d.lfoConstants[0] = 1.3333334f;
    d.lfoConstants[1] = 2.6666667f;
    d.lfoConstants[2] = 0.6666667f;
    d.lfoConstants[3] = 0.33333334f;
    d.lfoConstants[4] = 0.16666667f;
    d.twoPi = 6.2831855f;
    d.lfoOffset = -6899.9995f;
    d.controlStepSeconds = 1.0f / (rateUsed / C);

    // 9. Flight and harvester tables.
    for (int i = 0; i < 12; ++i) {
        d.flightIndexMinusOne[i] = (float)(i - 1);
        // Twelve points 30 degrees apart around (721.5, 500). The cosine of y is written as a
        // shifted sine, so point 0 lies at (721.5, 900).
        d.harvesterCircleX[i] = 721.5f + 388.5f * std::sin(0.5235988f * (float)i);
        d.harvesterCircleY[i] = 500.0f + 400.0f * std::sin(0.5235988f * (float)i + 1.5707964f);
    }
    d.flightTop = 127.0f;

    // 10. Modulation-slot rows.
    static constexpr float kSlotRows[12] = {1, 1, 2, 2, 2, 2, 2, 3, 4, 4, 5, 5};
    for (int j = 0; j < 12; ++j) {
        d.slotRowA[j] = d.slotRowB[j] = d.slotRowC[j] = 34.0f * kSlotRows[j];
        d.slotRowWide[j] = 50.0f * kSlotRows[j];
    }
    d.slotRowOffset = -306.0f;

    // 11.
    const float q = 48000.0f / rateUsed;
    d.rateScaled[0] = 0.00011111111f * q;
    d.rateScaled[1] = 0.45f * q;
    d.rateScaled[2] = 0.027f * q;
    d.dotCount = 630.0f;
    d.invTwoPi = 0.15915494f;

    // 12. Logo dots.
    const LogoPath& logo = logoPath();
    for (int i = 0; i < 128; ++i) {
        const float t = (float)(i <= 508 ? i : 0);
        // Remainder of the division by 127, so dot 127 uses point 0 again and the index stays
        // inside the path.
        const int k = (int)(t - (float)(int)(t * 0.007874016f) * 127.0f);
        d.logoDotX[i] = 0.5f * logo.x[k];
        d.logoDotY[i] = 0.5f * logo.y[k];
    }

    // 13.
    d.grainConstA = 0.057759386f;
    d.controlLengthMinusOne = C - 1.0f;
    const float grainConsts[6] = {9.999998f, 1.1111112f, 0.9f, 10.0f, 1.1111112f, 0.010869565f};
    std::memcpy(d.grainConsts, grainConsts, sizeof grainConsts);

    // 14. Enhance band splitter.
    d.piOverRateFx = 3.1415927f * inv;
    // Each value is pi times a corner frequency: 240, 800 and 2200 Hz.
    static constexpr float kSplit[3] = {753.98224f, 2513.2742f, 6911.504f};
    for (int b = 0; b < 3; ++b) {
        const float x = inv * kSplit[b];
        const float t = tqTanSeriesNested(x, 0.133333f);
        const float k = 1.0f / (t + 1.0f);
        d.enhanceSplitCoefs[b][0] = (1.0f - t) * k;
        d.enhanceSplitCoefs[b][1] = t * k;
    }

    // 15. Enhance band envelopes.
    static constexpr float kEnv[4][2] = {{0.0025117048f, 0.0794304f},
                                         {0.003162058f, 0.09999723f},
                                         {0.0035478934f, 0.14125042f},
                                         {0.0039808066f, 0.19952238f}};
    // Two times per band in seconds, turned into samples. For band 0 at 44.1 kHz the first is
    // about 111 samples, which gives 0.00626.
    for (int b = 0; b < 4; ++b) {
        d.enhanceEnvCoefs[b][0] = 0.693147f / std::max(kEnv[b][0] * rateUsed, 1.0f);
        d.enhanceEnvCoefs[b][1] = 0.693147f / std::max(kEnv[b][1] * rateUsed, 1.0f);
    }
    d.enhanceConst = -1.875f;

    // 16. Output stage.
    d.piOverRateApprox = 3.14159f * inv;
    {
        const float t = tqTanSeriesNested(inv * 153.93791f, 1.333333f);
        d.outputOnePole[0] = 1.0f / (t + 1.0f);
        d.outputOnePole[1] = t - 1.0f;
    }
    // Copied by position into outputConsts, so the order is part of the layout; a new entry in the
    // middle would shift all that follow.
    const float outputConsts[17] = {20.0f * inv,
                                    1.5707964f,
                                    sysInfo.noteFrequencies[36].value,
                                    0.75f,
                                    0.002994012f,
                                    0.70710677f,
                                    4.0f,
                                    0.002915452f * rateUsed,
                                    -0.006f * rateUsed,
                                    0.046029918f,
                                    0.07308378f,
                                    1.4983071f,
                                    0.13620974f,
                                    0.006f * rateUsed,
                                    0.0064092292f,
                                    0.010176223f,
                                    0.018965913f};
    std::memcpy(d.outputConsts, outputConsts, sizeof outputConsts);
    d.lnTen = 2.3025851f;
    d.lnTwo = 0.6931472f;

    // 17. Reverb low shelf.
    {
        const float w = d.twoPi * 74.2758f * inv;
        const float s = std::sin(w);
        const float c = std::cos(w);
        // For small angles w / sin(w) is near 1, so the bandwidth term barely changes until high
        // angles, where quarterTurn limits it. That field has to hold its value before this runs.
        const float g = std::min(w * 0.69314766f / s, state.reverb.quarterTurn);
        const float e = std::exp(0.99999934f * g) - std::exp(-0.99999934f * g);
        const float beta = s * 0.88565713f * e;
        // A shelf at about 74 Hz that lowers the bass by about 4.2 dB. Every coefficient is
        // divided by a0. The last two keep the usual sign of a1 and a2, unlike the detector
        // filters, where they are reversed.
        const float a0 = 1.7843885f - 0.21561146f * c + beta;
        const float n = 1.0f / a0;
        d.reverbShelfCoefs[0] = 0.78438854f * n * (1.7843885f + 0.21561146f * c + beta);
        d.reverbShelfCoefs[1] = n * (-0.33824632f - 2.7993078f * c);
        d.reverbShelfCoefs[2] = 0.78438854f * n * (1.7843885f + 0.21561146f * c - beta);
        d.reverbShelfCoefs[3] = n * (0.43122292f - 3.568777f * c);
        d.reverbShelfCoefs[4] = n * (1.7843885f - 0.21561146f * c - beta);
    }

    // 18.
    d.reverbConstsA[0] = 0.46382192f * rateUsed;
    d.reverbConstsA[1] = 4.0690105e-5f * rateUsed;
    d.reverbConstsA[2] = 3.1415927f / rateUsed;
    d.reverbConstsA[3] = 3.14159f / rateUsed;
    d.reverbConstsA[4] = -6.2831001f;
    d.reverbConstsA[5] = 0.33f * inv;
    {
        // First-order allpass with its corner at 0.33 Hz.
        const float u = std::tan(1.0367256f * inv);
        d.reverbAllpassCoef = (u - 1.0f) / (u + 1.0f);
    }
    d.reverbConstsB[0] = 0.5063291f;
    d.reverbConstsB[1] = 0.8039216f;

    // Reverb line groups; the lines of the groups lie in the reverb's arrays in order.
    TQArray<float>* lines[kRateLines + kFixedLines] = {};
    {
        int n = 0;
        // The visiting order decides which array falls into which group, so it has to match
        // kGroupLines.
        state.forEachReverbArray([&](TQArray<float>& a) { lines[n++] = &a; });
    }
    int firstLine[18];
    for (int g = 0, at = 0; g < 18; at += kGroupLines[g], ++g)
        firstLine[g] = at;
    // The lines are sized one at a time through pointers. The first sets the group's length and
    // position, the others can only shorten the length, and so the position is checked again at
    // the end. A base of 22000 becomes 23945 at 48 kHz.
    auto sizeReverbGroup = [&](int g) {
        TQArray<float>& first = *lines[firstLine[g]];
        sizeGroup(&first, 1, (int32_t)(kGroupBase[g] * r), d.reverbGroupLength[g], d.reverbGroupPosition[g]);
        for (int i = 1; i < kGroupLines[g]; ++i) {
            int32_t len = 0, pos = 0;
            sizeGroup(lines[firstLine[g] + i], 1, (int32_t)(kGroupBase[g] * r), len, pos);
            d.reverbGroupLength[g] = std::min(d.reverbGroupLength[g], len);
        }
        if (d.reverbGroupPosition[g] >= d.reverbGroupLength[g])
            d.reverbGroupPosition[g] = 0;
    };

    // 19.
    sizeReverbGroup(0);
    sizeReverbGroup(1);

    // 20.
    d.reverbConstsC[0] = -32.765438f;
    d.reverbConstsC[1] = 0.618034f;
    d.reverbConstsC[2] = 0.381966f;
    d.reverbConstsC[3] = -d.twoPi;
    d.reverbConstsC[4] = 0.5f * d.lnTwo;
    {
        const float t = tqTanSeriesNested(d.piOverRateApprox * 142.65189f, 1.333333f);
        d.reverbOnePole142[0] = 1.0f / (t + 1.0f);
        d.reverbOnePole142[1] = t - 1.0f;
    }
    d.reverbMinusHalf = -0.5f;

    // 21.
    sizeReverbGroup(2);
    d.reverbRate = d.engineSamplesPerMs * 1000.0f;

    // 22.
    sizeReverbGroup(3);
    d.reverbConstsD[0] = 1.0f / (0.618034f + 1.0f);
    d.reverbConstsD[1] = -0.17f;
    for (int g = 4; g <= 7; ++g)
        sizeReverbGroup(g);
    d.reverbConstsD[2] = -0.7f;
    sizeReverbGroup(8);
    for (int g = 9; g <= 13; ++g)
        sizeReverbGroup(g);

    // 23.
    d.reverbConstsE[0] = 0.15692787f;
    d.reverbConstsE[1] = 0.5962057f;
    d.reverbConstsE[2] = 3.1738625f;
    d.reverbConstsE[3] = 2.9940121f;
    for (int k = 1; k <= 4; ++k) {
        d.oddSteps[k - 1] = (float)(2 * k - 1);
        d.tapConsts[0] = 1.4375f;
        d.tapConsts[1] = 7.0f;
        d.evenSteps[k - 1] = (float)(2 * k - 2);
        d.tapConsts[2] = 0.002994012f;
        d.nyquist = 0.5f * sysInfo.sampleRate;
        // The exponents here are 7, 5, 3 and 1 and those of reverbTapGainsB 6, 4, 2 and 0.
        // Interleaved, they form the same rising series that TQReverbShimmer::setSize uses for its
        // eight allpasses.
        d.reverbTapGainsA[k - 1] = 0.381966f * std::exp(-0.08020189f * (float)(8 - (2 * k - 1)));
    }
    d.reverbConstsF[0] = -0.125f;
    d.reverbConstsF[1] = -0.66666597f;

    // 24.
    sizeReverbGroup(14);
    sizeReverbGroup(15);
    d.reverbConstsG[0] = -3.0f * inv;
    d.reverbConstsG[1] = d.lnTen * -0.15371583f;
    d.reverbConstsG[2] = 44100.0f / sysInfo.sampleRate;
    for (int k = 1; k <= 4; ++k)
        d.reverbTapGainsB[k - 1] = 0.381966f * std::exp(-0.08020189f * (float)(8 - 2 * k));
    d.reverbConstsH = -0.666667f;

    // 25.
    sizeReverbGroup(16);
    d.reverbConstsI[0] = 1.0f / sysInfo.sampleRate;
    // Twelve steps of grainConstA make a factor of about 2, so the result is about 3, the ratio of
    // window to cycle in TQReverbShimmer::control.
    d.reverbConstsI[1] = std::exp(12.0f * d.grainConstA) + 1.0f;
    d.reverbConstsI[2] = 191998.0f;

    // 26. Power-of-two rings: no write position is reset.
    {
        // The rings are indexed with a mask, so the length is rounded up to a power of two: 192000
        // becomes 262144, with mask 262143.
        const int32_t n = nextPow2((int32_t)(192000.0f * r));
        int32_t usable = n;
        for (int i = 0; i < kGroupLines[17]; ++i) {
            TQArray<float>& a = *lines[firstLine[17] + i];
            sizeArray(a, n);
            if ((int32_t)a.size < usable)
                usable = 0;  // a ring that could not grow is not used
        }
        d.reverbGroupLength[17] = usable;
        // Without usable rings the mask is 0, which keeps an index masked with it at slot 0.
        d.shimmerMask = usable > 0 ? usable - 1 : 0;
        d.fxMaskA = d.fxMaskB = n - 1;
    }
    d.shimmerConsts[0] = -0.25f;
    d.shimmerConsts[1] = -0.5f;
    {
        const float t = tqTanSeriesNested(d.piOverRateApprox * 10.0f, 1.333333f);
        d.reverbOnePole10[0] = 1.0f / (t + 1.0f);
        d.reverbOnePole10[1] = t - 1.0f;
    }

    // 27.
    sizeGroup(&state.delay.buffer, 1, (int32_t)(1920000.0f * r), d.delayAuxLength, d.delayAuxPosition);
    d.delayConsts[0] = 0.0f;
    d.delayConsts[1] = 1.0f;
    d.delayConsts[2] = -1.0f;
    {
        const float t = tqTanSeriesNested(d.piOverRateApprox * 128.0f, 1.333333f);
        d.delayOnePole128[0] = 1.0f / (t + 1.0f);
        d.delayOnePole128[1] = t - 1.0f;
    }

    // 28.
    sizeGroup(&state.delay.line, 1, (int32_t)(1920000.0f * r), d.delayRingLength, d.delayRingPosition);

    // The effect chain's lines and rate constants.
    effectsSetup();

    // 29. Waveform overview.
    for (int i = 0; i < 336; ++i) {
        // Entries 333 to 335 fall back to 0. The last real column, 332, has x = 1992 and a
        // position of about 0.997.
        const float v = (float)(i < 333 ? i : 0);
        d.waveColumnX[i] = 6.0f * v;
        d.waveColumnPos[i] = v * 0.003003003f;
    }
    d.waveConst = 50.5f;

    // 30. Level tables.
    for (int j = 1; j <= 12; ++j) {
        // Falls in steps of 0.055 from 0.94 to 0.335, which puts levelY between about 5 and 55.
        d.levelFrac[j - 1] = (0.715f - 0.055f * (float)j) + 0.28f;
        d.levelY[j - 1] = 83.0f - 83.0f * d.levelFrac[j - 1];
        d.slotRowD[j - 1] = 34.0f * kSlotRows[j - 1];
    }
    for (int i = 0; i < 16; ++i) {
        d.stepX16[i] = 16.0f * (float)i;
        d.stepIndex16[i] = i & 15;
    }

    // 31.
    for (auto& pair : d.displayPairs)
        pair[1] = pair[0];

    // 32. LFO previews and pixel rows.
    for (int i = 0; i < 16; ++i) {
        // One cycle in 16 points. All three shapes stay within 0 to 1, and the triangle peaks at
        // point 8.
        const float p = (float)i * 0.0625f;
        d.previewRamp[i] = p;
        d.previewTriangle[i] = 2.0f * (p <= 0.5f ? p : 1.0f - p);
        d.previewSine[i] = 0.5f + 0.5f * std::sin(d.twoPi * p);
        d.pixelRows88a[i] = d.pixelRows88b[i] = 88.0f * (float)i;
    }
    for (int i = 0; i < 8; ++i)
        d.pixelRows40[i] = 40.0f * (float)i;
    for (int i = 0; i < 172; ++i)
        d.pixelRows4[i] = 4.0f * (float)i;

    // 33.
    d.smoothStep676 = 1.0f / (sysInfo.samplesPerMs * 676.0f + 1e-9f);
    d.smoothStep676Copy = d.smoothStep676;

    // 34. Every derived value of the handlers again, through the virtual table.
    for (int i = 0; i < kReapplyCount; ++i) {
        // Handlers keep values that depend on the rate, so they run again with their stored values
        // once the rate part is complete. They run under the hold, so a handler that called
        // holdProcessing would wait for its own caller until it timed out.
        const int id = reapplyIds()[i];
        setParameter(id, storedValue(id));
    }

    // 35.
    refreshNoteState();
}

// Refreshes the note sources first and then the transport values. The fade is set up only when the
// transport state differs from the last one seen, so repeated calls leave a running fade alone.
void TQUniClient::refreshNoteState() {
    refreshNoteSources();
    TQNoteState& s = notes;
    s.transportCell = s.transportBase + sysInfo.transportRunning;
    if (sysInfo.transportRunning != s.lastTransport) {
        s.lastTransport = sysInfo.transportRunning;
        s.fadeLength = sysInfo.controlStepsPerMs * 800.0f;
        // The difference is current value minus target over 800 ms of control steps, so a fade
        // from 0 up to 1 has a negative step.
        s.fadeStep = (s.fadeValue - sysInfo.transportRunning) / s.fadeLength;
    }
}

void TQUniClient::suspend() {
    // Gives a waiting rebuild a chance to run now; on the audio thread the call returns at once.
    runDeferredRebuild();
    memoryManager.reset();
    const int32_t pending = pendingInputCapacity.exchange(0);
    if (pending > inputBufferCapacity && !onAudioThread())
        growInputCopies(pending);
}

// Runs a waiting rebuild before anything else, so that processing starts again with current
// coefficients.
void TQUniClient::resume() {
    runDeferredRebuild();
    if (getHostCallback())
        callHost(audioMasterWantMidi, 0, 0, nullptr, 0.0f);
    // Clears the filter memory, so that the signal from before the pause does not leak into the
    // first block.
    std::memset(dcBlockerState, 0, sizeof dcBlockerState);
    const int32_t n = getBlockSize();
    if (inputBufferCapacity < n) {
        // Never allocate on the audio thread: remember the size for the next call off it.
        if (onAudioThread()) {
            int32_t seen = pendingInputCapacity.load();
            // Keeps the largest size asked for: a smaller request does not replace a pending
            // larger one.
            while (seen < n && !pendingInputCapacity.compare_exchange_weak(seen, n)) {
            }
        } else {
            growInputCopies(n);
        }
    }
    if (getHostVendorCode() == kTQHostAbleton) {
        // The order and widths of the fields are the message layout. The record lives on the
        // stack, so its address is valid only during the call.
        struct {
            int32_t tag;
            int32_t message;
            int64_t size;
            int32_t value;
        } record{0x41624C69, 5, 4, 4};
        callHost(audioMasterVendorSpecific, 0, 0, &record, 0.0f);
    }
}
