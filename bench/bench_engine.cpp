// The engine's rebuild for a sample rate and one parameter change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// An engine whose settings live in a fresh temporary folder, never in the user's.
std::unique_ptr<TQUniClient> makeBenchEngine() {
    benchsupport::useBenchHome();
    return std::unique_ptr<TQUniClient>(new TQUniClient(silentHost, 1, false));
}

// An instance built and deleted, as a host's scan does, its settings already on disk (the first
// one writes them): wall time, settings writes included.
void BM_EngineInstance(benchmark::State& state) {
    makeBenchEngine().reset();
    for (auto _ : state)
        makeBenchEngine().reset();
}
BENCHMARK(BM_EngineInstance)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineRebuildSameRate(benchmark::State& state) {
    auto engine = makeBenchEngine();
    for (auto _ : state)
        engine->setSampleRate(44100.0f);
}
BENCHMARK(BM_EngineRebuildSameRate);

void BM_EngineSetParameter(benchmark::State& state) {
    auto engine = makeBenchEngine();
    float v = 0.0f;
    for (auto _ : state) {
        engine->setParameter(kParamQuality, v);
        v = v > 0.9f ? 0.0f : v + 0.1f;
    }
}
BENCHMARK(BM_EngineSetParameter);

}  // namespace
