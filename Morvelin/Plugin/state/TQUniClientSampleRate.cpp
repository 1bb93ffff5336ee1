// Sample-rate set-up, coefficient rebuild, suspend and resume.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQRelaxed.h"

namespace {

constexpr float kMinRate = 11050.0f;
constexpr float kMaxRate = 196000.0f;

// Both ends are inclusive, and a NaN fails both comparisons, so it is refused like a rate outside
// the range.
bool rateAccepted(float r) { return r >= kMinRate && r <= kMaxRate; }

}  // namespace

// The known flag is read before the id, so until an audio thread has been recorded no thread
// counts as being it.
bool TQUniClient::onAudioThread() const { return audioThreadKnown.load() && audioThreadId.load() == threadNumber(); }

// Takes the engine lock first and then waits for a block in progress to end. On a timeout the lock
// goes back to 0, so false means nothing is held, while true must be paired with
// releaseProcessing. The lock is not recursive: a second hold by its owner runs out of tries and
// fails.
bool TQUniClient::holdProcessing() {
    for (int i = 0;; ++i) {
        // Set again on every try, because a failed exchange writes the value it found into this
        // variable.
        uint8_t open = 0;
        if (engineLock.compare_exchange_strong(open, 1))
            break;
        if (i >= kHoldTries)
            return false;
        platform::runloop::sleepMs(1);
    }
    if (!blockEnded(kHoldTries)) {
        engineLock = 0;
        return false;
    }
    return true;
}

// Checks before it sleeps, so 0 tries means a single look without waiting.
bool TQUniClient::blockEnded(int tries) const {
    for (int i = 0; audioBusy.load() != 0; ++i) {
        if (i >= tries)
            return false;
        platform::runloop::sleepMs(1);
    }
    return true;
}

void TQUniClient::releaseProcessing() { releaseEngine(); }

// Requests only go up: 1 asks for CalcInit, 2 for the whole set-up. A stored 2 therefore survives
// a later request for 1. A failed exchange reloads the stored value, and the loop ends once that
// is at least as high.
void TQUniClient::deferRebuild(int kind) {
    int seen = deferredRebuild.load();
    while (seen < kind && !deferredRebuild.compare_exchange_weak(seen, kind)) {}
}

// The work can sleep and allocate, so on the audio thread the request stays stored for a later
// call.
void TQUniClient::runDeferredRebuild() {
    if (onAudioThread())
        return;
    // Fetching and clearing in one step keeps two callers from running the same request. If the
    // hold fails again, the function called below stores it anew.
    const int kind = deferredRebuild.exchange(0);
    if (kind == 2)
        setSampleRate(sampleRate);
    else if (kind == 1)
        CalcInit(false);
}

// A length within the capacity only changes the size, so returning to a lower rate allocates
// nothing and leaves the old samples in place.
void TQUniClient::sizeArray(TQArray<float>& array, int32_t n) {
    const unsigned long want = n > 0 ? (unsigned long)n : 0ul;
    if (array.capacity < want) {
        ++bufferAllocations;
        array.alloc(want);  // a failed allocation keeps the old buffer; lengths are clamped below
        return;
    }
    array.size = want;
}

// All arrays of a group share one length and one position, so the shortest array decides. If 1000
// is asked for and one array stays at 800, the length becomes 800 and a position of 900 restarts
// at 0.
void TQUniClient::sizeGroup(TQArray<float>* arrays, int count, int32_t n, int32_t& length, int32_t& position) {
    int32_t usable = n;
    for (int i = 0; i < count; ++i) {
        sizeArray(arrays[i], n);
        usable =
            std::min<int32_t>(usable, (int32_t)std::min<unsigned long long>(arrays[i].size, (unsigned long long)n));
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

// Both new buffers must exist before the old pair is freed, so a failure leaves the buffers and
// their capacity as they were.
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
    // Stored before the hold is tried, so a deferred set-up uses the rate passed last.
    sampleRate = newRate;
    if (!holdProcessing()) {
        deferRebuild(2);
        return;
    }
    // This set-up covers any rebuild that waited.
    deferredRebuild = 0;
    // Held in an optional so that the writer scope can end before the pages are touched, while the
    // engine lock is still held.
    std::optional<WriterScope> writer(std::in_place, *this);
    // Read before applySampleRate can change it, as the clients are informed only when the new
    // rate differs.
    const float oldRate = sysInfo.sampleRate;
    sysInfo.applySampleRate(newRate);
    if (newRate != oldRate)
        tempoChangeManager.informClientsSRate();
    applyCalcInit();
    // Comes after applyCalcInit, because it reads margins and choices that the rate set-ups and
    // parameter handlers leave in the derived values.
    computeTempoValues();
    // The 10 ms bypass crossfade, from the rate passed in even when it was refused. A rate below
    // 100 Hz would give a divisor of 0: at least one sample.
    float steps = std::trunc(0.01f * newRate);
    // The negated test also catches NaN. 48000 Hz gives 480 steps and 50 Hz gives 0, which becomes
    // 1.
    if (!(steps >= 1.0f))
        steps = 1.0f;
    rate.bypassRampStep = 1.0f / steps;
    writer.reset();
    touchAudioMemory();
    rateSetUp = true;
    releaseProcessing();
    const int32_t pending = pendingInputCapacity.exchange(0);
    if (pending > inputBufferCapacity)
        growInputCopies(pending);
}

void TQUniClient::touchAudioMemory() {
    memoryManager.touch();
    // clearRecording can replace the block, so the last touched address is compared. The range
    // starts at left and spans all three channels, 23,040,000 bytes with 4-byte floats.
    if (touchedRecording != state.recorder.left) {
        TQMemoryManager::touchPages(state.recorder.left, 3ull * kTQRecordLength * sizeof(float));
        touchedRecording = state.recorder.left;
    }
}

void TQUniClient::CalcInit(bool /*flag*/) {
    if (!holdProcessing()) {
        deferRebuild(1);
        return;
    }
    // Taken only once the hold has succeeded; a waiting request of kind 1 is met by this very run.
    int kind = deferredRebuild.exchange(0);
    if (kind == 2) {
        // A whole set-up waited: it runs instead, with the rate the host passed last.
        releaseProcessing();
        // The lock had to be released first, since setSampleRate takes it itself.
        setSampleRate(sampleRate);
        return;
    }
    {
        WriterScope writer(*this);
        applyCalcInit();
    }
    releaseProcessing();
}

// With 24000 samples per beat, choice 5 gives 4 beats: 96000 samples, a last index of 95999, and
// 6000 samples per sixteenth.
void TQUniClient::computeTempoValues() {
    TQRateDerived& d = rate;
    const float spb = sysInfo.samplesPerBeat;
    const float C = sysInfo.controlLength;
    const float invC = 1.0f / C;
    d.bufferBeats = state.bufferModes.bufferBeats[std::clamp(d.bufferSizeChoice, 0, 5)];
    d.bufferSamples = d.bufferBeats * spb;
    tqRelaxedStore(d.bufferUsable, d.bufferSamples - (float)d.bufferMargin);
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
    // The comparison is strict, so a record position equal to the buffer length already clears the
    // flag.
    d.recordFlagIfFits = d.bufferSamples > d.recordPosition ? d.recorderFlag : 0.0f;
    d.samplesPerSixteenth = 0.25f * spb;
    d.sixteenthStepInv = 1.0f / (d.samplesPerSixteenth * invC);
    applyMoonSpeed();
    // The buffer length limited to one beat: choice 0 gives a quarter beat, choice 1 half a beat,
    // and the longer choices one beat.
    const float beatCapped = d.bufferSizeChoice == 0 ? 0.25f * spb : spb;
    d.bufferBeatCapped = d.bufferSizeChoice == 1 ? 0.5f * spb : beatCapped;
    dryWetEnvDelaySteps();
    delayLengths();
    const int32_t tenth = (int32_t)(0.1f * sysInfo.sampleRate);
    // The counter restarts only when its period changes, so a recalculation at the same rate does
    // not disturb it.
    if (tenth != d.tenthSecondSamples) {
        d.tenthSecondSamples = tenth;
        d.tenthSecondCounter = 0;
    }
    clockTempoChanged();
}

// Callers hold the engine lock and a writer scope. A refused rate falls back to the one sysInfo
// holds, and the set-ups run before the parameters are applied again.
void TQUniClient::applyCalcInit() {
    float rateUsed = sampleRate;
    if (rateAccepted(rateUsed))
        sysInfo.applySampleRate(rateUsed);
    else
        rateUsed = sysInfo.sampleRate;
    recorderRateSetup(rateUsed);
    detectorRateSetup(rateUsed);
    editorFeedRateSetup(rateUsed);
    harvesterRateSetup();
    panelAnimationRateSetup(rateUsed);
    filterRateSetup(rateUsed);
    reverbRateSetup(rateUsed);
    delayRateSetup(rateUsed);
    effectsSetup();
    sequencerPreviewSetup();
    // Every derived value of the handlers again, through the virtual table.
    for (int i = 0; i < kReapplyCount; ++i) {
        const int id = reapplyIds()[i];
        setParameter(id, storedValue(id));
    }
    refreshNoteState();
}

void TQUniClient::refreshNoteState() {
    refreshNoteSources();
    TQNoteState& s = notes;
    s.transportCell = s.transportBase + sysInfo.transportRunning;
    // A new fade is set up only when the transport state changes, with a length of 800 ms in
    // control steps. Going from 0 to 1 gives a negative step, so subtracting it moves towards the
    // new state.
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
    // Before the first rate set-up (an instance that is only built, as a host's scan does) the
    // pages stay untouched.
    if (rateSetUp && !onAudioThread() && holdProcessing()) {
        touchAudioMemory();
        releaseProcessing();
    }
    const int32_t n = getBlockSize();
    if (inputBufferCapacity < n) {
        // Never allocate on the audio thread: remember the size for the next call off it.
        if (onAudioThread()) {
            // Keeps the largest size asked for: a smaller request never replaces a bigger one that
            // is waiting.
            int32_t seen = pendingInputCapacity.load();
            while (seen < n && !pendingInputCapacity.compare_exchange_weak(seen, n)) {}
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
        // The record is a local variable, so its address is valid only during this call.
        callHost(audioMasterVendorSpecific, 0, 0, &record, 0.0f);
    }
}
