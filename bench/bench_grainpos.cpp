// The per-block grain stages: pitch (64 rates, per "Scale" mode, with jitter), start positions
// (scan, base and 64 candidates) and the "Assign" routing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr grainposHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// The engine is set up completely before it is handed out, so the 48 kHz rate and Jitter at 1
// already hold when the pitch stage is first timed.
std::unique_ptr<TQUniClient> makeGrainposEngine() {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto engine = std::unique_ptr<TQUniClient>(new TQUniClient(grainposHost, 1, false));
    engine->setSampleRate(48000.0f);
    engine->setParameter(kParamJitter, 1.0f);  // "Jitter"
    return engine;
}

// The first call builds the engine and later calls return the same one, so a parameter set by one
// benchmark stays in force for those that run after it. Callers fetch it before their loop, which
// keeps construction out of the measured time.
TQUniClient& engine() {
    static std::unique_ptr<TQUniClient> e = makeGrainposEngine();
    return *e;
}

void BM_GrainPitch(benchmark::State& state) {
    TQUniClient& e = engine();
    e.setParameter(kParamScale, (float)state.range(0));
    for (auto _ : state) {
        e.grainPitch();
        benchmark::DoNotOptimize(e.grains.rate[63]);
    }
}
BENCHMARK(BM_GrainPitch)->Arg(0)->Arg(3)->Arg(7);

void BM_GrainPositions(benchmark::State& state) {
    TQUniClient& e = engine();
    // These are set explicitly because the shared engine keeps earlier values; only the position
    // quantising varies, off for argument 0 and on for 1.
    e.setParameter(kParamSpeed, 1.0f);
    e.setParameter(kParamSlicePosition, 0.0f);
    e.setParameter(kParamMidiSlice, 0.0f);
    e.setParameter(kParamQuantPosition, (float)state.range(0));
    for (auto _ : state) {
        e.grainPositions();
        benchmark::DoNotOptimize(e.grains.startCandidate[63]);
    }
}
BENCHMARK(BM_GrainPositions)->Arg(0)->Arg(1);

// Sets no parameter of its own, so the routing runs with whatever the shared engine holds at that
// point.
void BM_GrainAssign(benchmark::State& state) {
    TQUniClient& e = engine();
    for (auto _ : state) {
        e.grainAssign();
        benchmark::DoNotOptimize(e.grains.panCentreTarget);
    }
}
BENCHMARK(BM_GrainAssign);

}  // namespace
