#pragma once
// State of the 64 grain voices, the grain scheduler and the output stage (FX level, dry/wet
// envelope, output gains). Per-voice values are parallel arrays of 64 floats.
#include <cstdint>

// The value of window shape 0..7 at phase x, as the voices compute it.
float tqGrainWindow(int shape, float x);

// The voices run in 256-bit vectors where the processor has them (AVX2), else in the baseline
// vectors; both give the same samples. chosen false forces the baseline path (for tests and
// comparisons); returns whether the wide path now runs.
bool tqGrainVoicesWidePath(bool chosen);

struct TQGrainState {
    static constexpr int kVoices = 64;
    // The latches, each with its own copy of the last trigger.
    enum Latch { kPitchRandom, kStartRandom, kLength, kStart, kDirection, kCounter, kPanRandom, kLatches };

    TQGrainState() {
        for (float& w : weight)
            w = 1.0f;
    }

    alignas(32) float trigger[kVoices] = {};
    alignas(32) float lastTrigger[kLatches][kVoices] = {};
    alignas(32) float start[kVoices] = {};
    alignas(32) float reverse[kVoices] = {};
    alignas(32) float latchedLength[kVoices] = {};
    alignas(32) float voiceLength[kVoices] = {};
    alignas(32) float inverseLength[kVoices] = {};
    alignas(32) float counter[kVoices] = {};
    alignas(32) float rate[kVoices] = {};
    alignas(32) float pan[kVoices] = {};
    alignas(32) float fade[kVoices] = {};
    alignas(32) float amplitude[kVoices] = {};  // of the last sample, +0 for a resting voice
    alignas(32) float weight[kVoices] = {};
    alignas(32) float zeros[kVoices] = {};
    // Kept only for the voices of a group of eight that holds a sounding voice.
    alignas(32) float recordingMask[kVoices] = {};
    alignas(32) float startCandidate[kVoices] = {};
    alignas(32) float readPosition[kVoices] = {};
    // Pan law gains of the left source (two left slots) and the right source (two right slots).
    alignas(32) float panL0[kVoices] = {}, panL1[kVoices] = {}, panR0[kVoices] = {}, panR1[kVoices] = {};
    // The pan each voice's gains were computed for; the gains follow only a changed pan.
    alignas(32) float panOfGains[kVoices] = {};
    bool panGainsKnown = false;

    // Destination values D0..D11 of the main knobs after modulation.
    float destinations[12] = {};

    // Scheduler.
    float division = 0.0f;
    float previousStep = 0.0f;
    float sizeFraction = 1.0f;
    float accumulator = 0.0f;
    float increment = 0.0f;
    float lengthValue = 32.0f;
    float boundedLength = 32.0f;  // the length before the jitter shortening
    float jitterAmount = 0.0f;
    float notePeriod = 0.0f;
    int32_t densityMode = 0;

    // Shared voice values.
    int32_t interpolation = 0;  // 0 none, 1 linear, 2 Hermite
    int32_t window = 3;
    int32_t nextVoice = 0;
    int32_t previousNextVoice = -1;
    float retriggerRamp = 0.0f;
    float panCentre = 0.0f, panCentreTarget = 0.0f, panCentreLast = 0.0f, panCentreStep = 0.0f, panCentreCount = 0.0f;
    // Which per-voice gain array serves as the third factor: 0 zeros, 1 ones, 2 recording mask.
    int32_t maskChoice = 0;
    float sumL = 0.0f, sumR = 0.0f;
    // Bit b: the voices 8b .. 8b + 7 rest (their grains ended, their counters cannot come back)
    // until a voice's counter, rate, length, start or direction changes. Whatever writes those
    // arrays calls voicesChanged().
    uint32_t restingGroups = 0;
    void voicesChanged() { restingGroups = 0; }
    // The voice pass for the window, interpolation and mask kind it was chosen for.
    using Pass = void (*)(TQGrainState&, const float*, const float*, int, float, const float*);
    Pass pass = nullptr;
    int32_t passWindow = 0, passInterpolation = 0;
    bool passMask = false, passWide = false;
    // The amplitudes at the end of the last block, for the editor (relaxed stores and loads).
    float amplitudeShown[kVoices] = {};
};

struct TQOutputState {
    float fadeValue = 0.0f, fadeTarget = 0.0f, fadeStep = 0.0f, fadeCount = 0.0f;
    float level = 0.0f;
    float delayPhase = 0.0f, previousTrigger = 0.0f, envelopePhase = 0.0f, previousElapsed = 0.0f;
    float envelope = 0.0f;
    float target = 0.0f;
    float smoothCurrent = 0.0f, smoothStep = 0.0f, smoothLast = 0.0f, smoothCount = 0.0f;
    float dryTarget = 1.0f, wetTarget = 0.0f;
    float reverbAddTarget = 0.0f;
    int32_t law = 0;
    // Editor cells of the trigger source: its indicator, the indicator x 34, the source x 34.
    float sourceCells[3] = {};

    // Inputs from other stages, neutral until those stages feed them.
    float envelopeOutput = 1.0f;   // the modulation envelope's output (full until it runs)
    float sequencerStep = 1.0f;    // the trigger sequencer's current step value
    float sequencerDryWet = 0.0f;  // its "SqDW" switch
    float sequencerEmit = 0.0f;    // its "SqEmit" switch
};
