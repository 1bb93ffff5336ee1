#pragma once
// State of the block frame (transport, control clock, ramp bank, bypass crossfade) and of the
// recorder. Everything is sized once; the audio thread only reads and writes these fields.
#include <cstdint>

// Per-sample smoothed values: every control block aims a slot at a target, every sample adds the
// slot's step. Slots of the output stage: 0 FX level, 15 wet, 16 dry (law 0), 17 dry (law 1),
// 18 reverb add.
struct TQRampBank {
    static constexpr int kSlots = 20;
    static constexpr int kFxLevel = 0;
    static constexpr int kWet = 15;
    static constexpr int kDry = 16;
    static constexpr int kDryLaw1 = 17;
    static constexpr int kReverbAdd = 18;

    alignas(16) float value[kSlots] = {};
    alignas(16) float step[kSlots] = {};

    // step = (target - current) / 32, snapped to the target when it is below 1e-7 in size.
    void aim(int slot, float target) {
        const float s = (target - value[slot]) * 0.03125f;
        if (s > -1e-7f && s < 1e-7f) {
            step[slot] = 0.0f;
            value[slot] = target;
        } else {
            step[slot] = s;
        }
    }
    void advance() {
        for (int i = 0; i < kSlots; ++i)
            value[i] += step[i];
    }
};

struct TQProcessState {
    // Transport decisions of the current block.
    double tempoCandidate = 120.0;
    double positionStep = 0.0;
    bool wrapPending = false;
    float cycleEnd = 0.0f;
    double cycleStart = 0.0;

    // Index of the current sample inside the host block and inside the engine stream.
    int32_t blockSample = 0;
    float mono = 0.0f;

    // The effect chain's output pair and the reverb's parallel pair of the current sample.
    float wetL = 0.0f, wetR = 0.0f;
    float reverbL = 0.0f, reverbR = 0.0f;

    // MIDI gates as seen at the previous control block, and this block's rising-edge triggers.
    float prevNoteOnGate = 0.0f, prevGateAll = 0.0f;
    float noteOnTrigger = 0.0f, triggerAll = 0.0f;
    float envMidiTrigger = 0.0f, lfoMidiTrigger = 0.0f, recMidiTrigger = 0.0f;

    // Called with the host-block sample index at every control block, when set (render logs).
    void (*controlObserver)(void* user, int32_t sample) = nullptr;
    void* observerUser = nullptr;
    int64_t controlBlocks = 0;
};

struct TQRecorderState {
    static constexpr int kSlices = 64;

    // Inputs from the transient detector (its gate and its one-block trigger pulse).
    float detectorGate = 0.0f;
    float transientPulse = 0.0f;

    float writeIndex = 0.0f;    // W: samples since the last restart
    float writtenIndex = 0.0f;  // the array index of the current sample (W capped at 4 beats)
    float mode = 0.0f;          // 0 host sync, 1 transient, 2 MIDI
    int32_t divide = 1;         // N
    float button = 0.0f;        // b
    float armedAfterToggle = 0.0f, armedBeforeToggle = 0.0f;
    bool toggled = false;

    // Recording gate: a pulse of the record length less 73 samples.
    float gate = 0.0f, gateRemaining = 0.0f, gateStep = 0.0f, gatePrevInput = 0.0f;

    float completion = 0.0f;
    float prevButton = 0.0f;
    float requestSum = 0.0f, prevRequestSum = 0.0f;
    float prevGated = 0.0f;
    int32_t count = 0;
    float dividedTrigger = 0.0f;
    float prevBoundary = 0.0f;
    float restart = 0.0f;           // Z, the "Rec Trigger" signal
    float prevRestart = 0.0f;       // Z at its last change
    float prevRestartPulse = 0.0f;  // Z at the previous control block
    float restartPulse = 0.0f;      // P
    float led = 0.0f, ledCounter = 0.0f;
    float envelope = 0.0f;

    float slices[kSlices] = {};
    float sliceCount = 0.0f, sliceSlot = 0.0f;
    float transientsSinceRestart = 0.0f;
    float lastTransientWrite = 0.0f;
    float prevTransientSample = 0.0f;
    float prevTransientBlock = 0.0f;

    // Editor cells of the trigger mode.
    float displayOffset = 0.0f;
    float modeCells[3] = {34.0f, 0.0f, 0.0f};
    int64_t restarts = 0;
};
