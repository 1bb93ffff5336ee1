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

bool rateAccepted(float r) { return r >= kMinRate && r <= kMaxRate; }

// Lines per reverb group, groups 1 to 18.
constexpr int kGroupLines[18] = {1, 1, 4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 4, 4, 4, 4};
// Base length of each group at 44.1 kHz.
constexpr float kGroupBase[18] = {22000.0f,  22000.0f,  4410.0f,   44100.0f, 44100.0f,  192000.0f,
                                  192000.0f, 44100.0f,  4410.0f,   44100.0f, 44100.0f,  192000.0f,
                                  192000.0f, 44100.0f,  44100.0f,  44100.0f, 44100.0f,  192000.0f};
constexpr int kRateLines = 36;
constexpr int kFixedLines = 20;

}  // namespace

bool TQUniClient::onAudioThread() const {
    return audioThreadKnown.load() && audioThreadId.load() == threadNumber();
}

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
            engineLock = 0;
            return false;
        }
        platform::runloop::sleepMs(1);
    }
    return true;
}

void TQUniClient::releaseProcessing() { engineLock = 0; }

void TQUniClient::deferRebuild(int kind) {
    int seen = deferredRebuild.load();
    while (seen < kind && !deferredRebuild.compare_exchange_weak(seen, kind)) {
    }
}

void TQUniClient::runDeferredRebuild() {
    if (onAudioThread())
        return;
    const int kind = deferredRebuild.exchange(0);
    if (kind == 2)
        setSampleRate(sampleRate);
    else if (kind == 1)
        CalcInit(false);
}

void TQUniClient::sizeArray(TQArray<float>& array, int32_t n) {
    const unsigned long want = n > 0 ? (unsigned long)n : 0ul;
    if (array.capacity < want) {
        ++bufferAllocations;
        array.alloc(want);  // a failed allocation keeps the old buffer; lengths are clamped below
        return;
    }
    array.size = want;
}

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
    if (!onAudioThread()) {
        const int32_t pending = pendingInputCapacity.exchange(0);
        if (pending > inputBufferCapacity)
            growInputCopies(pending);
    }
}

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

void TQUniClient::setSampleRate(float newRate) {
    sampleRate = newRate;
    if (!holdProcessing()) {
        deferRebuild(2);
        return;
    }
    // This set-up covers any rebuild that waited.
    deferredRebuild = 0;
    std::optional<WriterScope> writer(std::in_place, *this);
    const float oldRate = sysInfo.sampleRate;
    sysInfo.applySampleRate(newRate);
    if (newRate != oldRate)
        tempoChangeManager.informClientsSRate();
    applyCalcInit();
    computeTempoValues();
    // The 10 ms bypass crossfade, from the rate passed in even when it was refused. A rate below
    // 100 Hz would give a divisor of 0: at least one sample.
    float steps = std::trunc(0.01f * newRate);
    if (!(steps >= 1.0f))
        steps = 1.0f;
    rate.bypassRampStep = 1.0f / steps;
    writer.reset();
    releaseProcessing();
    const int32_t pending = pendingInputCapacity.exchange(0);
    if (pending > inputBufferCapacity)
        growInputCopies(pending);
}

void TQUniClient::CalcInit(bool /*flag*/) {
    if (!holdProcessing()) {
        deferRebuild(1);
        return;
    }
    int kind = deferredRebuild.exchange(0);
    if (kind == 2) {
        // A whole set-up waited: it runs instead, with the rate the host passed last.
        releaseProcessing();
        setSampleRate(sampleRate);
        return;
    }
    {
        WriterScope writer(*this);
        applyCalcInit();
    }
    releaseProcessing();
}

void TQUniClient::computeTempoValues() {
    TQRateDerived& d = rate;
    const float spb = sysInfo.samplesPerBeat;
    const float C = sysInfo.controlLength;
    const float invC = 1.0f / C;
    d.bufferBeats = state.bufferModes.bufferBeats[std::clamp(d.bufferSizeChoice, 0, 5)];
    d.bufferSamples = d.bufferBeats * spb;
    d.bufferUsable = d.bufferSamples - (float)d.bufferMargin;
    d.bufferUsableMs = d.bufferUsable * d.msPerSample;
    d.bufferUsableShort = d.bufferSamples - (float)d.bufferMarginShort;
    d.bufferLastIndex = d.bufferSamples - 1.0f;
    d.maxBufferSamples = 4.0f * spb;
    d.detectorHoldMax = 4.0f * spb;
    detectorHoldLengths();
    const float shortCycleSteps = d.shortCycleScale * 4.0f * spb * invC;
    d.shortCycleStepsInv = 1.0f / shortCycleSteps;
    const float stepsPerBeat = spb * invC;
    d.beatStepInv2 = 2.0f * (1.0f / stepsPerBeat);
    d.recordFlagIfFits = d.bufferSamples > d.recordPosition ? d.recorderFlag : 0.0f;
    d.samplesPerSixteenth = 0.25f * spb;
    d.sixteenthStepInv = 1.0f / (d.samplesPerSixteenth * invC);
    applyMoonSpeed();
    const float beatCapped = d.bufferSizeChoice == 0 ? 0.25f * spb : spb;
    d.bufferBeatCapped = d.bufferSizeChoice == 1 ? 0.5f * spb : beatCapped;
    d.dryWetEnvSteps = spb * invC * storedValue(kParamDWEnvDelay) + 2.0f;
    d.dryWetEnvStepsInv = 1.0f / d.dryWetEnvSteps;
    delayLengths();
    const int32_t tenth = (int32_t)(0.1f * sysInfo.sampleRate);
    if (tenth != d.tenthSecondSamples) {
        d.tenthSecondSamples = tenth;
        d.tenthSecondCounter = 0;
    }
    clockTempoChanged();
}

void TQUniClient::applyCalcInit() {
    TQRateDerived& d = rate;
    // 1. Rate.
    float rateUsed = sampleRate;
    if (rateAccepted(rateUsed))
        sysInfo.applySampleRate(rateUsed);
    else
        rateUsed = sysInfo.sampleRate;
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
        const float f = std::max(std::min(freqs[k], 0.47058824f * rateUsed), 4.0690105e-5f * rateUsed);
        const float w = f * inv * 6.28319f;
        const float s = std::sin(w);
        const float c = std::sin(w + 1.5707964f);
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
    const float R = rateUsed / C;
    d.controlEnvCoefs[0] = 0.693147f / std::max(0.0011219266f * R, 1.0f);
    d.controlEnvCoefs[1] = 0.693147f / std::max(0.0063091884f * R, 1.0f);
    d.shortCycleScale = 0.0059171598f;
    d.recordEnvCoefs[0] = 0.693147f / std::max(9.998611e-6f * rateUsed, 1.0f);
    d.recordEnvCoefs[1] = 0.693147f / std::max(0.00794282f * rateUsed, 1.0f);

    // 9. Harvester ring layout and the moon recording step cap.
    for (int i = 0; i < 12; ++i) {
        d.harvesterCircleX[i] = 721.5f + 388.5f * std::sin(0.5235988f * (float)i);
        d.harvesterCircleY[i] = 500.0f + 400.0f * std::sin(0.5235988f * (float)i + 1.5707964f);
    }
    d.flightTop = 127.0f;

    // 11. Panel animation increments.
    const float q = 48000.0f / rateUsed;
    d.rateScaled[0] = 0.00011111111f * q;
    d.rateScaled[1] = 0.45f * q;
    d.rateScaled[2] = 0.027f * q;

    // 14. Enhance band splitter.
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
    for (int b = 0; b < 4; ++b) {
        d.enhanceEnvCoefs[b][0] = 0.693147f / std::max(kEnv[b][0] * rateUsed, 1.0f);
        d.enhanceEnvCoefs[b][1] = 0.693147f / std::max(kEnv[b][1] * rateUsed, 1.0f);
    }

    // 16. Output stage.
    const float piOverRate = 3.14159f * inv;
    {
        const float t = tqTanSeriesNested(inv * 153.93791f, 1.333333f);
        d.outputOnePole[0] = 1.0f / (t + 1.0f);
        d.outputOnePole[1] = t - 1.0f;
    }
    d.cutoffScale = 20.0f * inv;

    // 17. Reverb low shelf, LFO step and quadrature coefficient of the "Reverb" algorithm.
    TQReverbTank::rateConstants(rateUsed, d.reverbShelfCoefs, d.reverbLfoStep, d.reverbAllpassCoef);

    // Reverb line groups; the lines of the groups lie in the reverb's arrays in order.
    TQArray<float>* lines[kRateLines + kFixedLines] = {};
    {
        int n = 0;
        state.forEachReverbArray([&](TQArray<float>& a) { lines[n++] = &a; });
    }
    int firstLine[18];
    for (int g = 0, at = 0; g < 18; at += kGroupLines[g], ++g)
        firstLine[g] = at;
    // The algorithms keep their own write positions (bindLines resets those past a new length).
    auto sizeReverbGroup = [&](int g) {
        int32_t& length = d.reverbGroupLength[g];
        for (int i = 0; i < kGroupLines[g]; ++i) {
            int32_t len = 0, pos = 0;
            sizeGroup(lines[firstLine[g] + i], 1, (int32_t)(kGroupBase[g] * r), len, pos);
            length = i == 0 ? len : std::min(length, len);
        }
    };

    // 19 to 25.
    for (int g = 0; g <= 16; ++g)
        sizeReverbGroup(g);
    TQReverbSpring::highPassConstants(rateUsed, d.reverbOnePole142);

    // 26. Power-of-two rings: no write position is reset.
    {
        const int32_t n = nextPow2((int32_t)(192000.0f * r));
        int32_t usable = n;
        for (int i = 0; i < kGroupLines[17]; ++i) {
            TQArray<float>& a = *lines[firstLine[17] + i];
            sizeArray(a, n);
            if ((int32_t)a.size < usable)
                usable = 0;  // a ring that could not grow is not used
        }
        d.reverbGroupLength[17] = usable;
        d.shimmerMask = usable > 0 ? usable - 1 : 0;
    }
    TQReverbShimmer::highPassConstants(rateUsed, d.reverbOnePole10);

    // 27.
    sizeGroup(&state.delay.buffer, 1, (int32_t)(1920000.0f * r), d.delayAuxLength, d.delayAuxPosition);
    {
        const float t = tqTanSeriesNested(piOverRate * 128.0f, 1.333333f);
        d.delayOnePole128[0] = 1.0f / (t + 1.0f);
        d.delayOnePole128[1] = t - 1.0f;
    }

    // 28.
    sizeGroup(&state.delay.line, 1, (int32_t)(1920000.0f * r), d.delayRingLength, d.delayRingPosition);

    // The effect chain's lines and rate constants.
    effectsSetup();

    // 29. Waveform overview.
    for (int i = 0; i < 336; ++i) {
        const float v = (float)(i < 333 ? i : 0);
        d.waveColumnPos[i] = v * 0.003003003f;
    }

    // 32. LFO previews.
    for (int i = 0; i < 16; ++i) {
        const float p = (float)i * 0.0625f;
        d.previewRamp[i] = p;
        d.previewTriangle[i] = 2.0f * (p <= 0.5f ? p : 1.0f - p);
        d.previewSine[i] = 0.5f + 0.5f * std::sin(6.2831855f * p);
    }

    // 33.
    d.smoothStep676 = 1.0f / (sysInfo.samplesPerMs * 676.0f + 1e-9f);

    // 34. Every derived value of the handlers again, through the virtual table.
    for (int i = 0; i < kReapplyCount; ++i) {
        const int id = reapplyIds()[i];
        setParameter(id, storedValue(id));
    }

    // 35.
    refreshNoteState();
}

void TQUniClient::refreshNoteState() {
    refreshNoteSources();
    TQNoteState& s = notes;
    s.transportCell = s.transportBase + sysInfo.transportRunning;
    if (sysInfo.transportRunning != s.lastTransport) {
        s.lastTransport = sysInfo.transportRunning;
        s.fadeLength = sysInfo.controlStepsPerMs * 800.0f;
        s.fadeStep = (s.fadeValue - sysInfo.transportRunning) / s.fadeLength;
    }
}

void TQUniClient::suspend() {
    runDeferredRebuild();
    memoryManager.reset();
    const int32_t pending = pendingInputCapacity.exchange(0);
    if (pending > inputBufferCapacity && !onAudioThread())
        growInputCopies(pending);
}

void TQUniClient::resume() {
    runDeferredRebuild();
    if (getHostCallback())
        callHost(audioMasterWantMidi, 0, 0, nullptr, 0.0f);
    std::memset(dcBlockerState, 0, sizeof dcBlockerState);
    const int32_t n = getBlockSize();
    if (inputBufferCapacity < n) {
        // Never allocate on the audio thread: remember the size for the next call off it.
        if (onAudioThread()) {
            int32_t seen = pendingInputCapacity.load();
            while (seen < n && !pendingInputCapacity.compare_exchange_weak(seen, n)) {
            }
        } else {
            growInputCopies(n);
        }
    }
    if (getHostVendorCode() == kTQHostAbleton) {
        struct {
            int32_t tag;
            int32_t message;
            int64_t size;
            int32_t value;
        } record{0x41624C69, 5, 4, 4};
        callHost(audioMasterVendorSpecific, 0, 0, &record, 0.0f);
    }
}
