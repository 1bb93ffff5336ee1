#pragma once
// The context an engine owns and hands to every DSP object: time base, song position, pitch
// tables, MIDI note/voice/controller state, the managers and a chord analyser.
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/ChordAnalyse.h"

class TQMemoryManager;
class TQBPMChangeManager;
class TQUndoManager;
class TQInitInterface;

struct TQValueDelta {
    float value;
    float delta;
};

class TQSystemInfo {
public:
    // Throws std::bad_alloc when one of its arrays cannot be allocated.
    TQSystemInfo(int voiceCount, TQMemoryManager* memoryManager, TQBPMChangeManager* tempoChangeManager,
                 TQUndoManager* undoManager);
    TQSystemInfo(const TQSystemInfo&) = delete;
    TQSystemInfo& operator=(const TQSystemInfo&) = delete;
    virtual ~TQSystemInfo();
    virtual void init();

    void addInitModule(TQInitInterface* module);
    void applySampleRate(float rate);  // 11050 to 196000 Hz, otherwise ignored
    void applyTempo(double bpm);

    // Number the next context will take.
    static int32_t getInstanceCount();

    // The seed a new context gives its generator (`randomSeed`). A host that wants repeatable
    // runs sets the environment variable TQ_RANDOM_SEED to a decimal number from 0 to 4294967295
    // before it creates the instance; without it (or with anything else in it) the seed is the
    // current time in seconds.
    static constexpr const char* kRandomSeedVariable = "TQ_RANDOM_SEED";
    static uint32_t startSeed();
    // True, with the seed, when TQ_RANDOM_SEED holds a valid seed.
    static bool fixedSeed(uint32_t& seed);

    static constexpr int kNoteFrequencyCount = 194;  // MIDI notes -36 to 157
    static constexpr int kSemitoneCount = 257;       // -128 to +128 semitones

    uint32_t randomSeed;
    double tempo;
    float samplesPerBeat;
    double samplesPerBeatExact;
    float controlLength;
    int32_t controlLengthInt;
    int32_t controlCounter;
    float controlLengthInv;
    float sampleRate;
    int32_t sampleRateInt;
    int32_t blockSize;
    float voiceCount;
    float songPosition;
    double songPositionExact;
    float samplesPerControl;
    double samplesPerControlExact;
    int32_t voiceOrderCount;
    float retriggerFlag;
    float activeVoiceCount;
    float firstBlockFlag;
    float programNumber;
    float transportRunning;
    float pitchBend;
    float rateRatio;
    float refBlockSeconds;
    float samplePeriod;
    float twoOverRate;
    float twoPiOverRate;
    float piOverRate;
    float controlPeriod;
    float controlStepsPerMs;
    float samplesPerMs;
    float rateOverTwoPi;
    float refBlockSecondsAlt;
    float lastNote;
    float lastNotePitch;
    float lastVelocity;
    float notePhase;
    int32_t* voiceOrder;
    TQValueDelta noteFrequencies[kNoteFrequencyCount];
    TQValueDelta semitoneFactors[kSemitoneCount];
    float controllerValues[128];
    float* voiceNotes;
    float* voicePitches;
    float* voiceVelocities;
    float lastControllerValue;
    TQMemoryManager* memoryManager;
    TQBPMChangeManager* tempoChangeManager;
    TQUndoManager* undoManager;
    ChordAnalyse chordAnalyser;
    void* owner;
    int32_t instanceNumber;
    float detectedPeriod;
    float detectionError;
    float randomizeLow;
    float randomizeHigh;
    float stepCount;
    std::vector<TQInitInterface*> initModules;
    bool redrawRequest;
    bool sliceLoadFlag;

private:
    void applyRateFields(float r);
    void freeArrays();

    static std::atomic<int32_t> instanceCount;
};
