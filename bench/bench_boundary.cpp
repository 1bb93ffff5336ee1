// The engine at its boundary: real-time factor of processReplacing (seconds of audio per CPU
// second) with denormal input against silent input, the two should match since blocks run with
// flush-to-zero and denormals-are-zero; and the cost of the last resort's clearing of the effect
// states after a block whose output was not finite.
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
constexpr int kBlock = 512;

VstIntPtr playingHost(AEffect*, int opcode, int, VstIntPtr, void*, float) {
    static VstTimeInfo info = [] {
        VstTimeInfo t{};
        t.tempo = 120.0;
        t.flags = 2 | 0x200 | 0x400;
        return t;
    }();
    if (opcode == audioMasterGetTime) {
        info.ppqPos += (double)kBlock * info.tempo / (60.0 * kRate);
        return (VstIntPtr)&info;
    }
    return 0;
}

// The demo's state: recording on the host's beats, grains, reverb and delay sounding.
std::unique_ptr<TQUniClient> makeEngine() {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto e = std::unique_ptr<TQUniClient>(new TQUniClient(playingHost, 1, false));
    e->setSampleRate(kRate);
    e->setParameter(kParamRecTriggerMode, 0.0f);
    e->setParameter(kParamSlicePosition, 0.0f);
    e->setParameter(kParamMidiSlice, 0.0f);
    e->setParameter(kParamBufferSize, 0.4f);
    return e;
}

void runInput(benchmark::State& state, float value) {
    auto e = makeEngine();
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        inL[i] = (i & 1) ? value : -value;
        inR[i] = -inL[i];
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    // Five seconds first, so that the recording, the grains and the tails hold the input.
    for (int b = 0; b < (int)(5.0f * kRate) / kBlock; ++b)
        e->processReplacing(in, out, kBlock);
    for (auto _ : state) {
        e->processReplacing(in, out, kBlock);
        benchmark::DoNotOptimize(outL.data());
    }
    state.counters["realtime"] =
        benchmark::Counter((double)kBlock / kRate * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_BlockOfDenormalInput(benchmark::State& state) { runInput(state, 1e-39f); }
void BM_BlockOfSilentInput(benchmark::State& state) { runInput(state, 0.0f); }

void BM_LastResortClearsTheEffectStates(benchmark::State& state) {
    auto e = makeEngine();
    for (auto _ : state)
        e->clearEffectStates();
}

}  // namespace

BENCHMARK(BM_BlockOfDenormalInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockOfSilentInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastResortClearsTheEffectStates)->Unit(benchmark::kMillisecond);
