// The cycle analysis of a sample load and the grain voices' blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/TQSystemInfo.h"
#include "samples/TQSamplerPlus.h"
#include "samples/TQSamplerPlusData.h"
#include "samples/TQYinPitchDetector.h"

namespace {

std::vector<float> tone(size_t frames) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = 0.5f * std::sin(float(i) * 0.0314f) + 0.2f * std::sin(float(i) * 0.171f);
    return s;
}

// One second at 44.1 kHz, as a load without a cache analyses it.
void BM_YinAnalyseOneSecond(benchmark::State& state) {
    const std::vector<float> s = tone(44100);
    std::vector<int32_t> map(s.size());
    for (auto _ : state) {
        doYinAnalyse(s.data(), map.data(), s.size(), uint32_t(state.range(0)), 44100.0f);
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_YinAnalyseOneSecond)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// Four voices at the defaults, one block of 128 samples each.
void BM_GrainVoicesBlock(benchmark::State& state) {
    TQSystemInfo system(64, nullptr, nullptr, nullptr);
    TQSamplerPlusData data;
    data.init(4);
    const std::vector<float> s = tone(88200);
    float* left = TQSamplerPlusData::allocChannel(s.size());
    std::copy(s.begin(), s.end(), left);
    data.setData(left, nullptr, unsigned(s.size()), 44100);
    TQSamplerPlus voices[4];
    for (int v = 0; v < 4; ++v) {
        voices[v].init(v, &system, &data);
        voices[v].position = uint64_t(10000 * (v + 1));
    }
    float l[128], r[128];
    for (auto _ : state) {
        for (TQSamplerPlus& v : voices)
            v.process(l, r, 128);
        benchmark::DoNotOptimize(l);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4 * 128);
}
BENCHMARK(BM_GrainVoicesBlock);

}  // namespace
