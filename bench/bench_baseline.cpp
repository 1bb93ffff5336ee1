// Baseline: the cost of the benchmark loop itself, for comparing the other measurements.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static void BM_CopyBlock(benchmark::State& state) {
    std::vector<float> in(static_cast<size_t>(state.range(0)), 0.25f), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size() * sizeof(float)));
}
BENCHMARK(BM_CopyBlock)->Arg(1024)->Arg(32);
