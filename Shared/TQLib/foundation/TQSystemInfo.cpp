/*
 * Sets up and updates the timing values, pitch tables and per-voice arrays that the rest of the
 * library reads. The constructor starts from 120 bpm and 44100 Hz, picks a random seed, allocates
 * the voice arrays, fills the tables and then derives the rate fields. Later, applySampleRate and
 * applyTempo recompute the dependent fields; each uses the value last stored by the other, and
 * both divide by controlLength, which must not be zero.
 */
#include "foundation/TQSystemInfo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/TQAligned.h"

// The constructor takes its instance number from fetch_add, which returns the count before the
// increment, so numbers start at 0 and stay distinct across threads.
std::atomic<int32_t> TQSystemInfo::instanceCount{0};

int32_t TQSystemInfo::getInstanceCount() { return instanceCount.load(); }

bool TQSystemInfo::fixedSeed(uint32_t& seed) {
    const char* text = std::getenv(kRandomSeedVariable);
    // Requiring a leading digit rejects the blanks and signs that strtoull would accept, as well
    // as empty text.
    if (!text || *text < '0' || *text > '9')
        return false;
    // Cleared first because strtoull sets errno on overflow but does not reset it on success.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // The whole text must be a number that fits 32 bits: "42" is accepted, "42x" and "4294967296"
    // are not, and seed then stays untouched.
    if (errno != 0 || *end != '\0' || v > 0xffffffffull)
        return false;
    seed = (uint32_t)v;
    return true;
}

// Without a fixed seed the clock in whole seconds is used, so objects made within the same second
// start alike.
uint32_t TQSystemInfo::startSeed() {
    uint32_t seed = 0;
    return fixedSeed(seed) ? seed : (uint32_t)std::time(nullptr);
}

TQSystemInfo::TQSystemInfo(int voices, TQMemoryManager* memory, TQBPMChangeManager* tempoChange, TQUndoManager* undo)
    : randomSeed(0), tempo(120.0), samplesPerBeat(22050.0f), samplesPerBeatExact(22050.0), controlLength(200.0f),
      controlLengthInt(200), controlCounter(0), controlLengthInv(0.005f), sampleRate(44100.0f), sampleRateInt(44100),
      blockSize(1024), voiceCount((float)voices), songPosition(0.0f), songPositionExact(0.0),
      samplesPerControl(110.25f), samplesPerControlExact(110.25), voiceOrderCount(1), retriggerFlag(0.0f),
      activeVoiceCount(0.0f), firstBlockFlag(1.0f), programNumber(0.0f), transportRunning(0.0f), pitchBend(0.0f),
      rateRatio(1.0f), refBlockSeconds(0.0232199542f), samplePeriod(1.0f / 44100.0f), twoOverRate(2.0f / 44100.0f),
      twoPiOverRate(6.2831855f / 44100.0f), piOverRate(3.1415927f / 44100.0f), controlPeriod(200.0f / 44100.0f),
      controlStepsPerMs(0.2205f), samplesPerMs(44.1f), rateOverTwoPi(7018.733f), refBlockSecondsAlt(0.0232199542f),
      lastNote(0.0f), lastNotePitch(0.0f), lastVelocity(0.0f), notePhase(0.0f), voiceOrder(nullptr), noteFrequencies{},
      semitoneFactors{}, controllerValues{}, voiceNotes(nullptr), voicePitches(nullptr), voiceVelocities(nullptr),
      lastControllerValue(0.0f), memoryManager(memory), tempoChangeManager(tempoChange), undoManager(undo),
      owner(nullptr), instanceNumber(instanceCount.fetch_add(1)), detectedPeriod(0.0f), detectionError(0.0f),
      randomizeLow(0.0f), randomizeHigh(1.0f), stepCount(-100.0f), redrawRequest(false), sliceLoadFlag(false) {
    // A negative voice count is treated as zero for both the array sizes and voiceCount.
    const unsigned long n = voices > 0 ? (unsigned long)voices : 0ul;
    if (voices < 0)
        voiceCount = 0.0f;

    voiceOrder = new int32_t[n ? n : 1];
    randomSeed = startSeed();
    std::memset(voiceOrder, 0, (n ? n : 1) * sizeof(int32_t));

    voiceNotes = TQAlocAlignedFloat(n);
    voicePitches = TQAlocAlignedFloat(n);
    voiceVelocities = TQAlocAlignedFloat(n);
    if (!voiceNotes || !voicePitches || !voiceVelocities) {
        // The destructor does not run when a constructor throws, so the arrays already allocated
        // are released here.
        freeArrays();
        throw std::bad_alloc();
    }
    std::memset(voiceNotes, 0, n * sizeof(float));
    std::memset(voicePitches, 0, n * sizeof(float));
    std::memset(voiceVelocities, 0, n * sizeof(float));
    std::memset(controllerValues, 0, sizeof controllerValues);

    // Note frequencies by repeated single-precision multiplication.
    TQValueDelta* nf = noteFrequencies;
    nf[0].value = 1.021975f;
    // Each pass derives the semitone and the whole tone above entry 2j, and each delta is the step
    // to the next entry. From 1.021975, entry 1 is about 1.0827 and entry 105 about 440.
    for (int j = 0; j <= 96; ++j) {
        const float x = nf[2 * j].value;
        nf[2 * j + 1].value = x * 1.0594631f;
        nf[2 * j].delta = x * 0.059463143f;
        if (j < 96) {
            nf[2 * j + 2].value = x * 1.1224622f;
            nf[2 * j + 1].delta = x * 0.06299901f;
        }
    }
    // Entry 193 has no successor, so its delta is the semitone step that would follow.
    nf[193].delta = nf[193].value * 0.059463143f;

    // Index 128 is factor 1, with one semitone per index: 140 gives about 2 and 116 about 0.5.
    for (int s = 0; s <= 128; ++s)
        semitoneFactors[128 + s].value = (float)std::pow(1.0594630943592953, (double)s);
    for (int s = 1; s <= 128; ++s)
        semitoneFactors[128 - s].value = (float)std::pow(0.9438743126816934, (double)s);
    for (int i = 0; i < 256; ++i)
        semitoneFactors[i].delta = semitoneFactors[i + 1].value - semitoneFactors[i].value;
    // The top entry has no neighbour above it, so its delta is 0.
    semitoneFactors[256].delta = 0.0f;

    detectedPeriod = 0.0f;
    detectionError = 0.0f;
    // Needs tempo and controlLength, which the initialiser list has already set.
    applyRateFields(44100.0f);
    sliceLoadFlag = false;
}

TQSystemInfo::~TQSystemInfo() { freeArrays(); }

void TQSystemInfo::freeArrays() {
    delete[] voiceOrder;
    voiceOrder = nullptr;
    TQDeAlocAligned(voiceNotes);
    TQDeAlocAligned(voicePitches);
    TQDeAlocAligned(voiceVelocities);
    voiceNotes = voicePitches = voiceVelocities = nullptr;
}

void TQSystemInfo::init() {}

void TQSystemInfo::addInitModule(TQInitInterface* module) { initModules.push_back(module); }

void TQSystemInfo::applySampleRate(float r) {
    // NaN and rates outside 11050 to 196000 are ignored, leaving the previous rate and its fields
    // in place.
    if (!(r >= 11050.0f && r <= 196000.0f))
        return;
    sampleRate = r;
    sampleRateInt = (int32_t)r;
    applyRateFields(r);
}

// Every rate- and tempo-dependent field from rate r and the stored tempo.
void TQSystemInfo::applyRateFields(float r) {
    const float inv = 1.0f / r;
    refBlockSeconds = inv * 1024.0f;
    samplePeriod = inv * 1.0f;
    twoOverRate = inv * 2.0f;
    twoPiOverRate = inv * 6.2831855f;
    piOverRate = inv * 3.1415927f;
    controlPeriod = controlLength * inv;
    rateRatio = 2.2675737e-5f * r;
    samplesPerMs = 0.001f * r;
    controlStepsPerMs = samplesPerMs * (1.0f / controlLength);
    // At 44100 Hz and 120 bpm this is 44100 / 2 = 22050. The fields below build on it, so it has
    // to come first.
    samplesPerBeatExact = (double)r / (tempo * 0.016666666666666666);
    samplesPerBeat = (float)samplesPerBeatExact;
    samplesPerControlExact = samplesPerBeatExact / (double)controlLength;
    // Samples per beat over samples per control step, so 22050 / 200 = 110.25 control steps in a
    // beat.
    samplesPerControl = (1.0f / controlLength) * samplesPerBeat;
    refBlockSecondsAlt = 1024.0f / r;
    rateOverTwoPi = (float)((double)r * 0.15915494309644432);
}

// Needs a positive bpm, since it divides by it: 90 at 44100 Hz gives 29400 samples per beat. The
// tempo is stored for later rate changes.
void TQSystemInfo::applyTempo(double bpm) {
    tempo = bpm;
    samplesPerMs = sampleRate * 0.001f;
    controlStepsPerMs = samplesPerMs * (1.0f / controlLength);
    samplesPerBeatExact = (double)sampleRate * 60.0 / bpm;
    samplesPerBeat = (float)samplesPerBeatExact;
    samplesPerControlExact = samplesPerBeatExact / (double)controlLength;
    samplesPerControl = (1.0f / controlLength) * samplesPerBeat;
    refBlockSecondsAlt = 1024.0f / sampleRate;
    rateOverTwoPi = (float)((double)sampleRate * 0.15915494309644432);
}
