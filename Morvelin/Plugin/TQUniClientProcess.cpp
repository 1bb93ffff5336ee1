// The block frame: early exits, host transport, the per-sample loop with its 32-sample control
// clock, the output DC blocker and the bypass crossfade.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Plugin/TQUniClient.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

// Flush-to-zero for the lifetime of the object; the saved control register is restored after.
class FlushToZero {
public:
    // Subnormal results become zero, which keeps decaying feedback such as the DC blocker's from
    // slowing the processor. On other processors nothing is changed.
    FlushToZero() {
#if defined(__x86_64__) || defined(__i386__)
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8000u);
#elif defined(__aarch64__)
        uint64_t fpcr;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
        saved = fpcr;
        fpcr |= (1ull << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    ~FlushToZero() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr((unsigned)saved);
#elif defined(__aarch64__)
        const uint64_t fpcr = saved;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    // A copy would write the saved register back a second time, possibly outside the scope it
    // belongs to.
    FlushToZero(const FlushToZero&) = delete;
    FlushToZero& operator=(const FlushToZero&) = delete;

private:
    uint64_t saved = 0;
};

// Accepts a null list and null channels, because it also serves the exit for missing buffers.
void writeSilence(float** outputs, int frames) {
    if (!outputs || frames <= 0)
        return;
    for (int c = 0; c < 2; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(float) * (size_t)frames);
}

constexpr int kFilterMask = 0x1e02;
constexpr int kPlaying = 2;
constexpr int kCycleActive = 4;
constexpr int kCycleValid = 0x1000;

}  // namespace

// The thread id is stored before the flag that announces it, so a reader that sees the flag finds
// an id. While an offline render is on, this entry gives only silence; a direct call of
// myprocessReplacing still runs the engine.
void TQUniClient::processReplacing(float** inputs, float** outputs, int frames) {
    audioThreadId.store((unsigned long)pthread_self());
    audioThreadKnown.store(true);
    if (offlineRender.load()) {
        writeSilence(outputs, frames);
        return;
    }
    myprocessReplacing(inputs, outputs, frames);
}

// Runs 32 silent samples through the engine in place. It bypasses processReplacing, so the
// recorded audio thread stays as it was.
void TQUniClient::fakeEngineRun() {
    float left[32] = {};
    float right[32] = {};
    float* io[2] = {left, right};
    myprocessReplacing(io, io, 32);
}

void TQUniClient::myprocessReplacing(float** inputs, float** outputs, int frames) {
    if (frames < 0)
        frames = 0;
    // A change of the bypass request starts a fade from 0. A further change during the fade waits
    // until it has ended, when engineBypass again shows the state reached.
    if (engineBypass != isBypassed() && !fadeRunning) {
        bypassPosition = 0.0f;
        fadeRunning = true;
    }
    // Missing channels cannot be processed: silence, as while the engine is locked.
    const bool channelsMissing = !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1];
    // The worker exit writes silence too: leaving the host's buffers untouched would play stale
    // data while a preset loads.
    // Busy is raised before the holds are read: a loader sets its lock and then waits for busy to
    // fall, so with both flags sequentially consistent one side always sees the other.
    audioBusy = 1;
    if (workerState.load() == 1 || channelsMissing) {
        writeSilence(outputs, frames);
        // Clearing the history keeps the samples from before the gap out of the first output after
        // it.
        std::memset(dcBlockerState, 0, sizeof dcBlockerState);
        audioBusy = 0;
        return;
    }
    if (engineLock.load()) {
        writeSilence(outputs, frames);
        if (engineState == 0)
            workerHelper.setValue(&engineState, 1);
        std::memset(dcBlockerState, 0, sizeof dcBlockerState);
        audioBusy = 0;
        return;
    }
    // Runs once for the whole block, before any split, because the position step is spread over
    // all its frames.
    transportStage(frames);
    {
        FlushToZero ftz;
        // The input copies hold at most their capacity: larger blocks run in parts.
        int done = 0;
        while (done < frames) {
            // Decided again for each part: with 1000 frames and a capacity of 512, a fade gives
            // parts of 512 and 488 frames, while a block without copying runs in one piece.
            const bool copy = engineBypass || fadeRunning;
            int n = frames - done;
            if (copy && n > inputBufferCapacity)
                n = std::max(inputBufferCapacity, 1);
            if (copy) {
                const int c = std::min(n, inputBufferCapacity);
                // Taken before processing, since input and output may be the same memory, as in
                // fakeEngineRun, and the crossfade still needs the dry signal afterwards.
                std::memmove(inputBufferLeft, inputs[0] + done, sizeof(float) * (size_t)c);
                std::memmove(inputBufferRight, inputs[1] + done, sizeof(float) * (size_t)c);
            }
            processRange(inputs, outputs, done, n, copy);
            // Filtering comes before the crossfade, so the bypassed input is passed on unfiltered.
            dcBlock(outputs, done, n);
            if (copy)
                bypassCrossfade(outputs, done, n);
            done += n;
        }
    }
    // Every exit has to lower this, or a loader waiting for it would never go on.
    audioBusy = 0;
}

int TQUniClient::processRange(float** inputs, float** outputs, int offset, int frames, bool /*copyInputs*/) {
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    const int end = offset + frames;
    for (int i = offset; i < end; ++i) {
        // Both channels are read before either output is written, which makes processing in place
        // possible.
        currentInput[0] = inL[i];
        currentInput[1] = inR[i];
        proc.blockSample = i;
        // The counter outlives the call, so control steps keep their spacing whatever the host's
        // block size. The step runs before the audio of its sample, which therefore already uses
        // the new values.
        if (sysInfo.controlCounter == sysInfo.controlLengthInt)
            controlBlock();

        proc.mono = (currentInput[0] + currentInput[1]) * 0.5f;
        detectorAudio();
        recorderAudio();
        grainAudio();
        ramps.advance();
        float l = grains.sumL * ramps.value[TQRampBank::kFxLevel];
        float r = grains.sumR * ramps.value[TQRampBank::kFxLevel];
        effectAudio(l, r);
        proc.wetL = l;
        proc.wetR = r;
        outputAudio(l, r);
        outL[i] = l;
        outR[i] = r;
        editorAudio();

        // Summed in double: at beat 1024 neighbouring floats lie about 0.00012 apart, so a step of
        // 1/24000 beat would be lost in a float.
        sysInfo.songPositionExact += proc.positionStep;
        sysInfo.songPosition = (float)sysInfo.songPositionExact;
        if (proc.wrapPending && !(sysInfo.songPosition < proc.cycleEnd)) {
            sysInfo.songPositionExact = proc.cycleStart;
            sysInfo.songPosition = (float)proc.cycleStart;
        }
        ++sysInfo.controlCounter;
    }
    return frames;
}

// Without time information the tempo is kept and the position stands still.
void TQUniClient::transportStage(int frames) {
    VstTimeInfo* info = offlineRender.load() ? ownTimeInfo : getTimeInfo(kFilterMask);
    proc.wrapPending = false;
    if (!info) {
        proc.tempoCandidate = sysInfo.tempo;
        proc.positionStep = 0.0;
        return;
    }
    proc.tempoCandidate = std::max(info->tempo, 45.0);
    const bool playing = (info->flags & kPlaying) != 0 || hostIsAcid;
    const double p = info->ppqPos;
    // A negative position, as in a pre-roll, counts as stopped even when the host reports playing.
    if (!playing || p < 0.0) {
        sysInfo.songPositionExact = 0.0;
        sysInfo.songPosition = 0.0f;
        proc.positionStep = 0.0;
        if (sysInfo.transportRunning != 0.0f) {
            sysInfo.transportRunning = 0.0f;
            transportStop();
        }
        return;
    }
    const bool cycleActive = (info->flags & kCycleActive) && (info->flags & kCycleValid);
    const double cycleEnd = info->cycleEndPos;
    // A position less than 0.15 beat beyond the cycle end is taken as a wrap the host has not
    // reported yet: it causes no jump, and the position advances at the plain tempo rate.
    const bool justPast = cycleActive && p > cycleEnd && p - cycleEnd < 0.15;
    // Only an error above half a beat makes the position jump; smaller ones are absorbed by the
    // step below.
    if (std::fabs(sysInfo.songPositionExact - p) > 0.5 && !justPast && p >= 0.0) {
        sysInfo.songPositionExact = p;
        sysInfo.songPosition = (float)p;
    }
    const double spb = sysInfo.samplesPerBeatExact;
    const double e = p + (double)frames / spb;
    // The cycle end falls inside this block, as with an end of 16 and a block from 15.99 to 16.01;
    // processRange then jumps at the sample that reaches it.
    if (cycleActive && p < cycleEnd && cycleEnd <= e && !justPast) {
        proc.wrapPending = true;
        proc.cycleEnd = (float)cycleEnd;
        proc.cycleStart = info->cycleStartPos;
    }
    // The step steers the engine to the host's position at the block's end. With 24000 samples per
    // beat, 480 frames and p = 10, the end is 10.02; an engine at 9.99 steps 0.03 / 480 =
    // 0.0000625 instead of 0.0000417.
    if (justPast)
        proc.positionStep = 1.0 / spb;
    else
        proc.positionStep = frames > 0 ? (e - sysInfo.songPositionExact) / (double)frames : 0.0;
    if (sysInfo.transportRunning == 0.0f) {
        sysInfo.transportRunning = 1.0f;
        transportStart();
    }
}

// The step has the sign of value minus target, as in TQControlGlide: a rise from 0 to 1 over 1200
// control steps gives about -0.00083.
void TQUniClient::transportStart() {
    rec.requestSum = rec.button + 1.0f;
    mix.fadeTarget = 1.0f;
    mix.fadeCount = sysInfo.controlStepsPerMs * 800.0f;
    mix.fadeStep = (mix.fadeValue - mix.fadeTarget) / mix.fadeCount;
}

// Fades from the value reached so far, so a stop during the start fade causes no jump.
void TQUniClient::transportStop() {
    rec.requestSum = rec.button;
    mix.fadeTarget = 0.0f;
    mix.fadeCount = sysInfo.controlStepsPerMs * 800.0f;
    mix.fadeStep = (mix.fadeValue - mix.fadeTarget) / mix.fadeCount;
}

void TQUniClient::controlBlock() {
    sysInfo.controlCounter = 0;
    ++proc.controlBlocks;
    // The observer is told the sample index at which the step falls, before any stage has run.
    if (proc.controlObserver)
        proc.controlObserver(proc.observerUser, proc.blockSample);
    advanceMidiQueue();
    tempoStage();
    detectorControl();

    // MIDI-gate triggers of this block.
    const float gate12 = notes.noteOnFlag;
    const float gateAll = notes.velocityFlag;
    // Fires for one control block when the flag has changed to a value above zero: 0 to 1 and 1 to
    // 2 fire, 1 to 1 and 2 to 0 do not.
    proc.trigger12 = (gate12 != proc.prevGate12 && gate12 > 0.0f) ? 1.0f : 0.0f;
    proc.triggerAll = (gateAll != proc.prevGateAll && gateAll > 0.0f) ? 1.0f : 0.0f;
    proc.prevGate12 = gate12;
    proc.prevGateAll = gateAll;
    // For each of the three receivers, step 1 in its record picks the velocity flag's trigger and
    // any other step the note-on flag's.
    proc.envMidiTrigger = recordFor(296)->step == 1 ? proc.triggerAll : proc.trigger12;
    proc.lfoMidiTrigger = recordFor(297)->step == 1 ? proc.triggerAll : proc.trigger12;
    proc.recMidiTrigger = recordFor(298)->step == 1 ? proc.triggerAll : proc.trigger12;
    recorderControl();

    modulationControl();
    orbiterControl();
    matrixControl();
    grainControl();
    outputControl();
    effectControl();
    outputGainRamps();
    flightControl();
    editorControl();
    matrixLamps();
    modSourcesEndOfBlock();
}

void TQUniClient::advanceMidiQueue() { processMidiQueue(); }

// transportStage only leaves a candidate; taking it over here makes a new tempo start on a control
// step.
void TQUniClient::tempoStage() {
    if (proc.tempoCandidate == sysInfo.tempo)
        return;
    if (proc.tempoCandidate < 500.0)
        sysInfo.applyTempo(proc.tempoCandidate);
    tempoChangeManager.informClientsBPM();
    computeTempoValues();
}

// A high-pass with its pole at 0.998: a constant input of 1 gives 1, 0.998, 0.996 and fades
// towards 0. Each channel keeps its last input and output, so the parts of a block join without a
// seam.
void TQUniClient::dcBlock(float** outputs, int offset, int frames) {
    for (int c = 0; c < 2; ++c) {
        float* out = outputs[c] + offset;
        float x1 = dcBlockerState[2 * c];
        float y1 = dcBlockerState[2 * c + 1];
        for (int i = 0; i < frames; ++i) {
            const float x = out[i];
            const float y = x - x1 + 0.998f * y1;
            out[i] = y;
            x1 = x;
            y1 = y;
        }
        dcBlockerState[2 * c] = x1;
        dcBlockerState[2 * c + 1] = y1;
    }
}

// While a fade runs, engineBypass still names the state being left, and it flips only when the
// position reaches 1. The variable from marks the first sample to be replaced by the dry copy; it
// stays at frames when bypass is being left, so the rest remains processed.
void TQUniClient::bypassCrossfade(float** outputs, int offset, int frames) {
    float* outL = outputs[0] + offset;
    float* outR = outputs[1] + offset;
    const float* copyL = inputBufferLeft;
    const float* copyR = inputBufferRight;
    const float step = rate.bypassRampStep;
    int from = frames;
    if (engineBypass && !fadeRunning) {
        from = 0;
    } else if (engineBypass) {
        for (int i = 0; i < frames; ++i) {
            // With a step of 0.25 the processed share is 0, 0.25, 0.5 and 0.75, then the fade
            // ends.
            outL[i] = copyL[i] + (outL[i] - copyL[i]) * bypassPosition;
            outR[i] = copyR[i] + (outR[i] - copyR[i]) * bypassPosition;
            bypassPosition += step;
            if (bypassPosition >= 1.0f) {
                engineBypass = false;
                fadeRunning = false;
                bypassPosition = 1.0f;
                break;
            }
        }
    } else if (fadeRunning) {
        for (int i = 0; i < frames; ++i) {
            outL[i] = outL[i] + (copyL[i] - outL[i]) * bypassPosition;
            outR[i] = outR[i] + (copyR[i] - outR[i]) * bypassPosition;
            bypassPosition += step;
            if (bypassPosition >= 1.0f) {
                engineBypass = true;
                fadeRunning = false;
                bypassPosition = 1.0f;
                // The sample just blended is included, so the loop below makes it fully dry as
                // well.
                from = i;
                break;
            }
        }
    }
    for (int i = from; i < frames; ++i) {
        outL[i] = copyL[i];
        outR[i] = copyR[i];
    }
}
