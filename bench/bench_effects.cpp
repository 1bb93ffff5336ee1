// The effect chain's stages, each alone, per block of 32 samples with its control step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr quietHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// One engine for all effect benchmarks, its settings in a temporary folder.
TQUniClient& engine() {
    // Shared by the benchmarks below and built on first use. Parameters set by one of them stay
    // set for the next, so each sets the ones it depends on itself.
    static std::unique_ptr<TQUniClient> e = [] {
        benchsupport::useBenchHome();
        auto made = std::unique_ptr<TQUniClient>(new TQUniClient(quietHost, 1, false));
        made->grains.destinations[8] = 0.5f;
        made->grains.destinations[10] = 0.5f;
        made->grains.destinations[11] = 0.5f;
        return made;
    }();
    return *e;
}

// Steps a linear congruential generator held in x, whose unsigned overflow wraps modulo 2^32. Read
// as signed and scaled by about 2^-31, the result lies between about -1 and 1: x = 1 becomes
// 1015568748 and returns about 0.473.
float noise(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return (float)(int32_t)x * 4.656613e-10f;
}

void BM_Filter(benchmark::State& st) {
    TQUniClient& e = engine();
    e.setParameter(kParamEnhance, st.range(0) ? 1.0f : 0.0f);
    e.setParameter(kParamFilters, (float)st.range(1));
    // A fixed start value gives the same noise on each call, which keeps runs comparable.
    uint32_t seed = 1;
    for (auto _ : st) {
        // One control step precedes 32 samples, so its cost is spread over the block.
        e.filterControl();
        for (int i = 0; i < 32; ++i) {
            e.ramps.advance();
            // The declarators are evaluated left to right, so l takes one number and r the next,
            // giving two different channels.
            float l = noise(seed), r = noise(seed);
            e.filterAudio(l, r);
            // Marking both results as used keeps the compiler from dropping the work that produced
            // them.
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
// Three cases: type 0 with enhance off and on, then type 2 with enhance off.
BENCHMARK(BM_Filter)->ArgNames({"enhance", "type"})->Args({0, 0})->Args({1, 0})->Args({0, 2});

void BM_ReverbAlgorithm(benchmark::State& st) {
    TQUniClient& e = engine();
    // The mode is held at 1 while the benchmark argument picks menu entry 0, 1 or 2.
    e.setParameter(kParamReverbMode, 1.0f);
    e.setParameter(kParamReverbModeMenu, (float)st.range(0));
    uint32_t seed = 2;
    for (auto _ : st) {
        e.reverbControl();
        for (int i = 0; i < 32; ++i) {
            e.ramps.advance();
            float l = noise(seed), r = noise(seed);
            e.reverbAudio(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_ReverbAlgorithm)->ArgName("algorithm")->Arg(0)->Arg(1)->Arg(2);

void BM_Delay(benchmark::State& st) {
    TQUniClient& e = engine();
    // Set outside the timed loop, so the cost of changing mode is not measured.
    e.setParameter(kParamDelayModeC, (float)st.range(0));
    uint32_t seed = 3;
    for (auto _ : st) {
        e.delayControl();
        for (int i = 0; i < 32; ++i) {
            e.ramps.advance();
            float l = noise(seed), r = noise(seed);
            e.delayAudio(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_Delay)->ArgName("mode")->Arg(0)->Arg(5);

}  // namespace
