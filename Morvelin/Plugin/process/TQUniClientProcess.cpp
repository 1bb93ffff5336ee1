// The block frame: early exits, host transport, the per-sample loop with its 32-sample control
// clock, the output DC blocker and the bypass crossfade.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/runloop/Clock.h"
#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "Plugin/process/TQUniClientAudioStages.h"
#include "foundation/TQDenormalsOff.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// True when every sample is a finite number: NaN and both infinities have every exponent bit
// set. The bits are tested as integers, four samples per vector where SSE2 is there.
bool allFinite(const float* x, int n) {
    constexpr uint32_t kExponent = 0x7f800000u;
    int i = 0;
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi32((int)kExponent);
    __m128i bad = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i e = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(x + i)), exponent);
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(e, exponent));
    }
    if (_mm_movemask_epi8(bad) != 0)
        return false;
#endif
    uint32_t tail = 0;
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        tail |= (bits & kExponent) == kExponent;
    }
    return tail == 0;
}

// Copies n samples, a sample that is not a finite number as 0; returns how many were replaced.
uint32_t copyFinite(float* dst, const float* src, int n) {
    uint32_t replaced = 0;
    for (int i = 0; i < n; ++i) {
        const float x = src[i];
        const bool ok = std::fabs(x) <= 3.4028235e38f;
        dst[i] = ok ? x : 0.0f;
        replaced += ok ? 0u : 1u;
    }
    return replaced;
}

void writeSilence(float** outputs, int frames) {
    if (!outputs || frames <= 0)
        return;
    for (int c = 0; c < 2; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(float) * (size_t)frames);
}

// True when the output DC blocker runs inside the sample loop's output mix for the frames from
// offset on: where the two channels' ranges do not overlap (else it runs after, channel by channel).
bool dcInLoop(float** outputs, int offset, int frames) {
#if defined(__SSE2__)
    // As addresses: the host's two buffers need not belong to one array.
    const uintptr_t l = reinterpret_cast<uintptr_t>(outputs[0] + offset);
    const uintptr_t r = reinterpret_cast<uintptr_t>(outputs[1] + offset);
    const uintptr_t bytes = sizeof(float) * (uintptr_t)frames;
    return l + bytes <= r || r + bytes <= l;
#else
    (void)outputs;
    (void)offset;
    (void)frames;
    return false;
#endif
}

constexpr int kFilterMask = 0x1e02;
constexpr int kPlaying = 2;
constexpr int kCycleActive = 4;
constexpr int kCycleValid = 0x1000;

}  // namespace

void TQUniClient::processReplacing(float** inputs, float** outputs, int frames) {
    audioThreadId.store(threadNumber());
    audioThreadKnown.store(true);
    hostProcessCalls.fetch_add(1);
    if (offlineRender.load()) {
        writeSilence(outputs, frames);
    } else {
        myprocessReplacing(inputs, outputs, frames);
    }
    hostProcessCalls.fetch_sub(1);
}

void TQUniClient::waitForProgramLoad() {
    if (getCurrentProcessLevel() != kVstProcessLevelOffline)
        return;
    for (int i = 0; i < kOfflineLoadWaitMs && workerState.load() == 1; ++i)
        platform::runloop::sleepMs(1);
}

void TQUniClient::fakeEngineRun() {
    float left[32] = {};
    float right[32] = {};
    float* io[2] = {left, right};
    myprocessReplacing(io, io, 32);
}

void TQUniClient::myprocessReplacing(float** inputs, float** outputs, int frames) {
    if (frames < 0)
        frames = 0;
    if (engineBypass != isBypassed() && !fadeRunning) {
        bypassPosition = 0.0f;
        fadeRunning = true;
    }
    // A host rendering offline waits for a program change that is loading, so the new preset
    // sounds from this block on; in real time the block is skipped below.
    if (workerState.load() == 1)
        waitForProgramLoad();
    // Missing channels cannot be processed: silence, as while the engine is locked.
    const bool channelsMissing = !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1];
    // The worker exit writes silence too: leaving the host's buffers untouched would play stale
    // data while a preset loads.
    // Busy is raised before the holds are read: a loader sets its lock and then waits for busy to
    // fall, so with both flags sequentially consistent one side always sees the other.
    audioBusy = 1;
    if (workerState.load() == 1 || channelsMissing) {
        writeSilence(outputs, frames);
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
    {
        // From here to the end of the block this thread writes the engine.
        const BlockScope block(*this);
        lastBlockMs.store((int64_t)(1000.0 * (double)frames / (double)std::max(sysInfo.sampleRate, 1.0f)),
                          std::memory_order_relaxed);
        lastBlockStartMs.store(platform::runloop::nowMs(), std::memory_order_release);
        // Changes from other threads, in order, then a copy of the state for a saver that waits.
        applyQueuedParameters();
        const uint32_t copyWanted = copyRequested.load(std::memory_order_acquire);
        if (copyWanted != copyMade.load(std::memory_order_relaxed)) {
            fillStateCopy(stateCopy);
            copyMade.store(copyWanted, std::memory_order_release);
        }
        transportStage(frames);
        {
            TQDenormalsOff denormalsOff;
            runBlock(inputs, outputs, frames);
        }
        publishParameters();
    }
    audioBusy = 0;
}

void TQUniClient::runBlock(float** inputs, float** outputs, int frames) {
    // Input samples that are not finite numbers count as 0: such a block runs from the input
    // copies, cleaned, in parts no longer than they are.
    const bool cleanInput = allFinite(inputs[0], frames) && allFinite(inputs[1], frames);
    int done = 0;
    while (done < frames) {
        const bool copy = engineBypass || fadeRunning;
        int n = frames - done;
        if ((copy || !cleanInput) && n > inputBufferCapacity)
            n = std::max(inputBufferCapacity, 1);
        const float* inL = inputs[0] + done;
        const float* inR = inputs[1] + done;
        if (copy || !cleanInput) {
            const int c = std::min(n, inputBufferCapacity);
            uint32_t replaced = copyFinite(inputBufferLeft, inL, c);
            replaced += copyFinite(inputBufferRight, inR, c);
            if (replaced)
                nonFiniteInputs.fetch_add(replaced, std::memory_order_relaxed);
            if (!cleanInput) {
                inL = inputBufferLeft;
                inR = inputBufferRight;
            }
        }
        processRange(inL, inR, outputs, done, n);
        if (!dcInLoop(outputs, done, n))
            dcBlock(outputs, done, n);
        if (copy)
            bypassCrossfade(outputs, done, n);
        done += n;
    }
    // The last resort: a block that produced a value that is not a finite number is replaced by
    // silence and the recursive states are cleared, so the next block plays again.
    if (!allFinite(outputs[0], frames) || !allFinite(outputs[1], frames)) {
        writeSilence(outputs, frames);
        clearEffectStates();
        nonFiniteBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    // The voices' amplitudes change every sample: the editor reads them as they stand at the end
    // of the block.
    for (int v = 0; v < TQGrainState::kVoices; ++v)
        tqRelaxedStore(grains.amplitudeShown[v], grains.amplitude[v]);
}

namespace {

// The longest run of samples the stages take at once (the control clock cuts runs shorter).
constexpr int kRun = 64;

// The stages after the detector over n samples between two control blocks, one stage after the
// other. Within a run nothing but the recorder and the grains share state (the grains read what the
// recorder wrote, so the two go sample by sample); the effects, the output and the editor read
// the grains' sums, the inputs and the ramp bank and write only their own state, and the control
// path reads none of it before the next control block. Each stage sees the same operations in the
// same order as one sample at a time. dc: the output DC blocker's state where it runs here (else
// nullptr).
void stagesRun(TQUniClient& e, const float* inL, const float* inR, float* outL, float* outR, int n, float* dc) {
    alignas(16) float in[kRun][2];
    alignas(16) float x[kRun][2];
    alignas(16) float rv[kRun][2];
    alignas(16) float g[kRun][TQRampBank::kSlots];

    // Recorder and grains, sample by sample. The inputs are copied first: the outputs may be the
    // input buffers.
    tqstages::recorderRun(e, inL, inR, in, n, [&e, &x](int j) {
        e.grainAudio();
        x[j][0] = e.grains.sumL;
        x[j][1] = e.grains.sumR;
    });

    // The ramp bank's values, sample by sample (value += step in each slot).
#if defined(__SSE2__)
    {
        static_assert(TQRampBank::kSlots == 20, "five vectors of slots");
        TQRampBank& b = e.ramps;
        __m128 v0 = _mm_load_ps(b.value), v1 = _mm_load_ps(b.value + 4), v2 = _mm_load_ps(b.value + 8);
        __m128 v3 = _mm_load_ps(b.value + 12), v4 = _mm_load_ps(b.value + 16);
        const __m128 s0 = _mm_load_ps(b.step), s1 = _mm_load_ps(b.step + 4), s2 = _mm_load_ps(b.step + 8);
        const __m128 s3 = _mm_load_ps(b.step + 12), s4 = _mm_load_ps(b.step + 16);
        for (int j = 0; j < n; ++j) {
            v0 = _mm_add_ps(v0, s0);
            v1 = _mm_add_ps(v1, s1);
            v2 = _mm_add_ps(v2, s2);
            v3 = _mm_add_ps(v3, s3);
            v4 = _mm_add_ps(v4, s4);
            _mm_store_ps(g[j], v0);
            _mm_store_ps(g[j] + 4, v1);
            _mm_store_ps(g[j] + 8, v2);
            _mm_store_ps(g[j] + 12, v3);
            _mm_store_ps(g[j] + 16, v4);
        }
        _mm_store_ps(b.value, v0);
        _mm_store_ps(b.value + 4, v1);
        _mm_store_ps(b.value + 8, v2);
        _mm_store_ps(b.value + 12, v3);
        _mm_store_ps(b.value + 16, v4);
    }
#else
    for (int j = 0; j < n; ++j) {
        e.ramps.advance();
        std::memcpy(g[j], e.ramps.value, sizeof g[j]);
    }
#endif

    // FX level and filter; without Enhance both channels at once, the filter's state in registers
    // over the run.
    TQFilterState& f = e.filterFx;
    const float samplesPerMs = e.sysInfo.samplesPerMs;
    if (f.enhanceOn == 1) {
        for (int j = 0; j < n; ++j) {
            x[j][0] *= g[j][TQRampBank::kFxLevel];
            x[j][1] *= g[j][TQRampBank::kFxLevel];
        }
        for (int j = 0; j < n; ++j)
            tqstages::filterSample<true>(f, e.rate, samplesPerMs, g[j], x[j][0], x[j][1]);
    } else {
#if defined(__SSE2__)
        tqstages::filterRunPlain(f, e.rate, samplesPerMs, g, x, n);
#else
        for (int j = 0; j < n; ++j) {
            x[j][0] *= g[j][TQRampBank::kFxLevel];
            x[j][1] *= g[j][TQRampBank::kFxLevel];
        }
        TQFilterState s = f;
        for (int j = 0; j < n; ++j)
            tqstages::filterSample<false>(s, e.rate, samplesPerMs, g[j], x[j][0], x[j][1]);
        std::memcpy(f.band, s.band, sizeof f.band);
        std::memcpy(f.low, s.low, sizeof f.low);
        std::memcpy(f.high, s.high, sizeof f.high);
        std::memcpy(f.hp, s.hp, sizeof f.hp);
        f.outL = s.outL;
        f.outR = s.outR;
        f.fadeCounter = s.fadeCounter;
#endif
    }

    // Reverb: its mode and algorithm change only between runs.
    e.memoryManager.audioWrote();
    const bool send = tqstages::reverbIsSend(e);
    if (e.knobs.reverbAlgorithm == 2) {
        // "Shimmer" takes the whole run at once.
#if defined(__SSE2__)
        static_assert(kRun <= 64, "the reverb's run buffers");
        auto shimmer = [&e](const float* inL, const float* inR, float* yL, float* yR, int count) {
            e.reverbFx.shimmer.processBlock(inL, inR, yL, yR, count);
        };
        if (send)
            tqstages::reverbRunAround<true>(g, x, rv, n, shimmer);
        else
            tqstages::reverbRunAround<false>(g, x, rv, n, shimmer);
#else
        alignas(16) float sendL[kRun], sendR[kRun], yL[kRun], yR[kRun];
        for (int j = 0; j < n; ++j)
            tqstages::reverbIn(send, g[j], x[j][0], x[j][1], sendL[j], sendR[j]);
        e.reverbFx.shimmer.processBlock(sendL, sendR, yL, yR, n);
        for (int j = 0; j < n; ++j)
            tqstages::reverbOut(send, g[j], yL[j], yR[j], x[j][0], x[j][1], rv[j]);
#endif
    } else {
        tqstages::withReverbAlgorithm(e, [&](auto& algorithm) {
            for (int j = 0; j < n; ++j)
                tqstages::reverbAround(send, g[j], algorithm, x[j][0], x[j][1], rv[j]);
        });
    }
    e.proc.reverbL = rv[n - 1][0];
    e.proc.reverbR = rv[n - 1][1];

    // Delay, on copies of its per-sample state and write positions.
    tqstages::DelayLines lines;
    if (tqstages::delayLines(e, lines)) {
        e.memoryManager.audioWrote();
        TQDelayState& d = e.delayFx;
        TQDelayState s = d;
        const float hp[2] = {e.rate.delayHighPass[0], e.rate.delayHighPass[1]};
        int32_t pL = e.rate.delayAuxPosition;
        int32_t pR = e.rate.delayRingPosition;
#if defined(__SSE2__)
        tqstages::DelayClipperInRegisters clipper(d.clipper);
#else
        tqstages::DelayClipper clipper{s.clipper};
#endif
        for (int j = 0; j < n; ++j)
            tqstages::delaySample(s, clipper, lines, hp, pL, pR, g[j], x[j][0], x[j][1]);
#if defined(__SSE2__)
        clipper.store(s.clipper);
#endif
        e.rate.delayAuxPosition = pL;
        e.rate.delayRingPosition = pR;
        d.outLeftPrev = s.outLeftPrev;
        d.hpLeft = s.hpLeft;
        d.hpRight = s.hpRight;
        d.hLeftPrev = s.hLeftPrev;
        d.hRightPrev = s.hRightPrev;
        d.crossPrev = s.crossPrev;
        d.colorV = s.colorV;
        d.clipper = s.clipper;
    }

    // Output mix (and the output DC blocker where it runs here).
#if defined(__SSE2__)
    tqstages::outputMixRun(e.mix.law, g, in, rv, x, outL, outR, n, dc);
#else
    (void)dc;
    const int32_t law = e.mix.law;
    for (int j = 0; j < n; ++j) {
        float l = x[j][0];
        float r = x[j][1];
        tqstages::outputMix(law, g[j], in[j], rv[j], l, r);
        outL[j] = l;
        outR[j] = r;
    }
#endif

    // Editor feed: the pixel view (whether it is shown read once for the run), then each wet meter
    // over the run (the editor reads a meter as it stands at the end of the run).
    TQEditorFeed& feed = e.feed;
    const bool plot = feed.pixelsShown.load(std::memory_order_relaxed);
    if (feed.pointsMoving || plot)
        for (int j = 0; j < n; ++j)
            tqstages::editorPixels(feed, plot);
#if defined(__SSE2__)
    tqstages::metersRun(feed.meterPeak, feed.meterDecrement, x, n, e.rate.smoothStep676);
    for (int c = 0; c < 2; ++c)
        tqRelaxedStore(feed.meterDisplay[c], std::min(feed.meterPeak[c], 1.0f));
#else
    for (int c = 0; c < 2; ++c) {
        float peak = feed.meterPeak[c];
        float decrement = feed.meterDecrement[c];
        for (int j = 0; j < n; ++j)
            tqstages::meterSample(peak, decrement, x[j][c], e.rate.smoothStep676);
        feed.meterPeak[c] = peak;
        feed.meterDecrement[c] = decrement;
        tqRelaxedStore(feed.meterDisplay[c], std::min(peak, 1.0f));
    }
#endif
    e.proc.wetL = x[n - 1][0];
    e.proc.wetR = x[n - 1][1];

    // Song position.
    TQProcessState& p = e.proc;
    double position = e.sysInfo.songPositionExact;
    float shown = e.sysInfo.songPosition;
    for (int j = 0; j < n; ++j) {
        position += p.positionStep;
        shown = (float)position;
        if (p.wrapPending && !(shown < p.cycleEnd)) {
            position = p.cycleStart;
            shown = (float)p.cycleStart;
        }
    }
    e.sysInfo.songPositionExact = position;
    e.sysInfo.songPosition = shown;
}

}  // namespace

int TQUniClient::processRange(const float* inL, const float* inR, float** outputs, int offset, int frames) {
    float* dc = dcInLoop(outputs, offset, frames) ? dcBlockerState : nullptr;
    int done = 0;
    while (done < frames) {
        const int i = offset + done;
        currentInput[0] = inL[done];
        currentInput[1] = inR[done];
        proc.blockSample = i;
        if (sysInfo.controlCounter == sysInfo.controlLengthInt)
            controlBlock();
        // A run ends before the next control block: the detector and the stages take it at once.
        int n = std::min(frames - done, kRun);
        const int toControl = sysInfo.controlLengthInt - sysInfo.controlCounter;
        if (toControl > 0 && toControl < n)
            n = toControl;
        detectorAudio(inL + done, inR + done, n);
        stagesRun(*this, inL + done, inR + done, outputs[0] + i, outputs[1] + i, n, dc);
        proc.blockSample = i + n - 1;
        sysInfo.controlCounter += n;
        done += n;
    }
    return frames;
}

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
    const bool justPast = cycleActive && p > cycleEnd && p - cycleEnd < 0.15;
    if (std::fabs(sysInfo.songPositionExact - p) > 0.5 && !justPast && p >= 0.0) {
        sysInfo.songPositionExact = p;
        sysInfo.songPosition = (float)p;
    }
    const double spb = sysInfo.samplesPerBeatExact;
    const double e = p + (double)frames / spb;
    if (cycleActive && p < cycleEnd && cycleEnd <= e && !justPast) {
        proc.wrapPending = true;
        proc.cycleEnd = (float)cycleEnd;
        proc.cycleStart = info->cycleStartPos;
    }
    if (justPast)
        proc.positionStep = 1.0 / spb;
    else
        proc.positionStep = frames > 0 ? (e - sysInfo.songPositionExact) / (double)frames : 0.0;
    if (sysInfo.transportRunning == 0.0f) {
        sysInfo.transportRunning = 1.0f;
        transportStart();
    }
}

void TQUniClient::transportStart() {
    rec.requestSum = rec.button + 1.0f;
    mix.fadeTarget = 1.0f;
    mix.fadeCount = sysInfo.controlStepsPerMs * 800.0f;
    mix.fadeStep = (mix.fadeValue - mix.fadeTarget) / mix.fadeCount;
}

void TQUniClient::transportStop() {
    rec.requestSum = rec.button;
    mix.fadeTarget = 0.0f;
    mix.fadeCount = sysInfo.controlStepsPerMs * 800.0f;
    mix.fadeStep = (mix.fadeValue - mix.fadeTarget) / mix.fadeCount;
}

void TQUniClient::controlBlock() {
    sysInfo.controlCounter = 0;
    ++proc.controlBlocks;
    if (proc.controlObserver)
        proc.controlObserver(proc.observerUser, proc.blockSample);
    advanceMidiQueue();
    tempoStage();
    detectorControl();

    // MIDI-gate triggers of this block.
    const float noteOnGate = notes.noteOnFlag;
    const float gateAll = notes.velocityFlag;
    proc.noteOnTrigger = (noteOnGate != proc.prevNoteOnGate && noteOnGate > 0.0f) ? 1.0f : 0.0f;
    proc.triggerAll = (gateAll != proc.prevGateAll && gateAll > 0.0f) ? 1.0f : 0.0f;
    proc.prevNoteOnGate = noteOnGate;
    proc.prevGateAll = gateAll;
    proc.envMidiTrigger = recordFor(kParamMgo)->step == 1 ? proc.triggerAll : proc.noteOnTrigger;
    proc.lfoMidiTrigger = recordFor(kParamMgoC)->step == 1 ? proc.triggerAll : proc.noteOnTrigger;
    proc.recMidiTrigger = recordFor(kParamMgoCC)->step == 1 ? proc.triggerAll : proc.noteOnTrigger;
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

void TQUniClient::tempoStage() {
    if (proc.tempoCandidate == sysInfo.tempo)
        return;
    if (proc.tempoCandidate < 500.0)
        sysInfo.applyTempo(proc.tempoCandidate);
    tempoChangeManager.informClientsBPM();
    computeTempoValues();
}

void TQUniClient::dcBlock(float** outputs, int offset, int frames) {
    float* outL = outputs[0] + offset;
    float* outR = outputs[1] + offset;
    if (outL == outR) {
        // One buffer for both channels: the left filter runs over it, then the right one.
        for (int c = 0; c < 2; ++c) {
            float x1 = dcBlockerState[2 * c];
            float y1 = dcBlockerState[2 * c + 1];
            for (int i = 0; i < frames; ++i) {
                const float x = outL[i];
                y1 = x - x1 + 0.998f * y1;
                outL[i] = y1;
                x1 = x;
            }
            dcBlockerState[2 * c] = x1;
            dcBlockerState[2 * c + 1] = y1;
        }
        return;
    }
    // Both channels in one pass: their recursions are independent and overlap.
    float xL = dcBlockerState[0], yL = dcBlockerState[1];
    float xR = dcBlockerState[2], yR = dcBlockerState[3];
    for (int i = 0; i < frames; ++i) {
        const float l = outL[i];
        const float r = outR[i];
        yL = l - xL + 0.998f * yL;
        yR = r - xR + 0.998f * yR;
        outL[i] = yL;
        outR[i] = yR;
        xL = l;
        xR = r;
    }
    dcBlockerState[0] = xL;
    dcBlockerState[1] = yL;
    dcBlockerState[2] = xR;
    dcBlockerState[3] = yR;
}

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

namespace {

template <typename T, size_t N>
void zero(T (&a)[N]) {
    std::memset(a, 0, sizeof a);
}

// A glide or ramp left holding a value that is not a finite number restarts at its target (or 0).
void settle(TQControlGlide& g) {
    if (std::isfinite(g.current) && std::isfinite(g.step))
        return;
    g.current = std::isfinite(g.last) ? g.last : 0.0f;
    g.last = g.current;
    g.step = 0.0f;
    g.count = 0.0f;
}
template <size_t N>
void settle(TQControlGlide (&g)[N]) {
    for (auto& x : g)
        settle(x);
}
void settle(TQSampleRamp& r) {
    if (std::isfinite(r.value) && std::isfinite(r.step))
        return;
    r.value = 0.0f;
    r.step = 0.0f;
}
template <size_t N>
void settle(TQSampleRamp (&r)[N]) {
    for (auto& x : r)
        settle(x);
}

void clearLine(float* data, int32_t length) {
    if (data && length > 0)
        std::memset(data, 0, sizeof(float) * (size_t)length);
}

}  // namespace

void TQUniClient::clearEffectStates() {
    std::memset(dcBlockerState, 0, sizeof dcBlockerState);

    TQFilterState& f = filterFx;
    zero(f.band);
    zero(f.low);
    zero(f.high);
    f.outL = f.outR = f.heldL = f.heldR = 0.0f;
    zero(f.hp);
    zero(f.xoIn);
    zero(f.xoOut);
    zero(f.envelope);
    f.clipper[0] = TQOversampledClipper{};
    f.clipper[1] = TQOversampledClipper{};
    settle(f.cutoff);

    TQDelayState& d = delayFx;
    d.outLeftPrev = d.hpLeft = d.hpRight = d.hLeftPrev = d.hRightPrev = d.crossPrev = d.colorV = 0.0f;
    d.clipper = TQOversampledClipper{};
    settle(d.amount);
    if (!std::isfinite(d.phase))
        d.phase = 0.0f;
    clearLine(state.delay.buffer.data, (int32_t)state.delay.buffer.size);
    clearLine(state.delay.line.data, (int32_t)state.delay.line.size);

    TQReverbState& r = reverbFx;
    settle(r.amount);
    TQReverbTank& t = r.tank;
    zero(t.diffPrev);
    zero(t.apPrevRead);
    zero(t.apPrevDamped);
    zero(t.shelfIn);
    zero(t.shelfOut);
    zero(t.colorIn);
    zero(t.colorOut);
    t.quadIn = t.quad = t.fbL = t.fbR = 0.0f;
    if (!std::isfinite(t.phase))
        t.phase = 0.0f;
    settle(t.predelayGlide);
    settle(t.diffuserGlide);
    settle(t.tankAllpassGlide);
    settle(t.tankDelayGlide);
    settle(t.ramp);
    TQReverbSpring& s = r.spring;
    zero(s.stagePrevRead);
    zero(s.stagePrevOut);
    zero(s.apPrevRead);
    zero(s.branchOut);
    zero(s.branchIn);
    zero(s.fbV);
    zero(s.fbU);
    zero(s.bpX);
    zero(s.bpY);
    settle(s.size);
    settle(s.lengthGlide);
    settle(s.ap2Glide);
    settle(s.ap3Glide);
    settle(s.ramp);
    TQReverbShimmer& h = r.shimmer;
    zero(h.allpassPrev);
    zero(h.yA);
    zero(h.yB);
    zero(h.fbA);
    zero(h.fbB);
    zero(h.hp);
    for (float& p : h.phase)
        if (!std::isfinite(p))
            p = 0.0f;
    settle(h.mainGlide);
    settle(h.allpassGlide);
    settle(h.windowGlide);
    settle(h.mix);
    settle(h.mainDelay);
    settle(h.allpassDelay);
    settle(h.window);
    settle(h.fixedTap);
    settle(h.dryGain);
    settle(h.wetGain);
    state.forEachReverbArray([](TQArray<float>& a) { clearLine(a.data, (int32_t)a.size); });

    for (int i = 0; i < TQRampBank::kSlots; ++i)
        if (!std::isfinite(ramps.value[i]) || !std::isfinite(ramps.step[i]))
            ramps.value[i] = ramps.step[i] = 0.0f;
}
