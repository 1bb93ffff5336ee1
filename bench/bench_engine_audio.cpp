// The audio path: real-time factor of processReplacing (seconds of audio per CPU second) at
// 48 kHz stereo, from the start state and with 64 sounding voices (with the editor closed and
// open), and the 64 voices alone per window shape and interpolation mode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

constexpr float kRate = 48000.0f;

VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// An engine at 48 kHz whose settings live in a fresh temporary folder.
std::unique_ptr<TQUniClient> makeAudioEngine() {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto engine = std::unique_ptr<TQUniClient>(new TQUniClient(silentHost, 1, false));
    engine->setSampleRate(kRate);
    return engine;
}

// All 64 voices sounding long grains over a recording of noise, with no new triggers.
void soundAllVoices(TQUniClient& e, int window, int interpolation) {
    e.setParameter(kParamDensity, 0.0f);  // "Density" 0, DMode 0: the stopped host starts no grain
    e.setParameter(kParamDMode, 0.0f);
    e.setParameter(kParamFxLevelEnv, 0.0f);
    e.setParameter(kParamDryWet, 1.0f);
    e.setParameter(kParamGrainPan, 1.0f);
    e.setParameter(kCmdInterpolation, (float)interpolation);
    e.setParameter(kCmdGrainWindow, (float)window);
    uint32_t x = 1;
    for (int i = 0; i < kTQRecordLength; ++i) {
        x = x * 1664525u + 1013904223u;
        const float v = (float)(int32_t)x * 4.656613e-10f;
        e.state.recorder.left[i] = v;
        e.state.recorder.right[i] = -v;
    }
    TQGrainState& g = e.grains;
    g.maskChoice = 1;
    for (int v = 0; v < TQGrainState::kVoices; ++v) {
        g.latchedLength[v] = 1.8e6f;
        g.start[v] = (float)(v * 1000);
        g.counter[v] = (float)(v * 7);
        g.reverse[v] = (float)(v & 1);
        e.voicePanRandom[v] = (float)v / 32.0f - 1.0f;
    }
    float* io[2] = {nullptr, nullptr};
    std::vector<float> l(32, 0.0f), r(32, 0.0f);
    io[0] = l.data();
    io[1] = r.data();
    e.processReplacing(io, io, 32);  // one control block takes the lengths and pans
}

// Keeps the long grains inside their length.
void rewindVoices(TQGrainState& g) {
    if (g.counter[0] > 1.0e6f) {
        for (int v = 0; v < TQGrainState::kVoices; ++v)
            g.counter[v] = (float)(v * 7);
        g.voicesChanged();
    }
}

void reportRealTime(benchmark::State& state, double samples) {
    state.counters["rt_factor"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

void processBlocks(benchmark::State& state, TQUniClient& e, bool voices) {
    const int block = (int)state.range(0);
    std::vector<float> l(block), r(block);
    uint32_t x = 7;
    for (int i = 0; i < block; ++i) {
        x = x * 1664525u + 1013904223u;
        l[i] = (float)(int32_t)x * 2.3e-10f;
        r[i] = -l[i];
    }
    float* in[2] = {l.data(), r.data()};
    std::vector<float> ol(block), orr(block);
    float* out[2] = {ol.data(), orr.data()};
    double samples = 0.0;
    for (auto _ : state) {
        e.processReplacing(in, out, block);
        if (voices)
            rewindVoices(e.grains);
        samples += block;
        benchmark::DoNotOptimize(ol.data());
    }
    reportRealTime(state, samples);
}

void BM_ProcessStartState(benchmark::State& state) {
    auto e = makeAudioEngine();
    processBlocks(state, *e, false);
}
BENCHMARK(BM_ProcessStartState)->Arg(32)->Arg(256)->Arg(1024);

void BM_Process64SineHermite(benchmark::State& state) {
    auto e = makeAudioEngine();
    soundAllVoices(*e, 3, 2);
    processBlocks(state, *e, true);
}
BENCHMARK(BM_Process64SineHermite)->Arg(32)->Arg(256)->Arg(1024);

// The same with the editor open: the audio thread also fills the editor's feed and display cells.
void BM_Process64SineHermiteEditorOpen(benchmark::State& state) {
    auto e = makeAudioEngine();
    e->feed.viewOpen = true;
    soundAllVoices(*e, 3, 2);
    processBlocks(state, *e, true);
}
BENCHMARK(BM_Process64SineHermiteEditorOpen)->Arg(32)->Arg(256)->Arg(1024);

// The voices' per-sample work alone, per window shape (first) and interpolation mode.
void BM_Voices(benchmark::State& state) {
    auto e = makeAudioEngine();
    soundAllVoices(*e, (int)state.range(0), (int)state.range(1));
    double samples = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            e->grainAudio();
        rewindVoices(e->grains);
        samples += 256;
        benchmark::DoNotOptimize(e->grains.sumL);
    }
    reportRealTime(state, samples);
}
BENCHMARK(BM_Voices)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}});

}  // namespace
