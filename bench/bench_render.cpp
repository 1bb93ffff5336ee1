// Whole renders through processReplacing with a playing transport, as scripts/bench-render runs
// them through the host: real-time factor (seconds of audio per CPU second) of
//   BM_RenderShimmer  the demo preset with the "Shimmer" reverb, Density, DMode, Reverb and Delay
//                     at 1 and the FX-level envelope off (grains and effects sound), at 48 and 96 kHz
//   BM_RenderDemo     the demo preset as it is, at 48 kHz
//   BM_RenderGrains64 the first case with DMode 0.5 and the pitch an octave down ("Free" scale), so
//                     that grains outlast 64 grain periods and all 64 voices sound; counter
//                     sounding_grains (voices sounding at the end of each block, on average)
// The input is two sweeping tones under a tremolo over a little noise, never silent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstTimeInfo renderTime{};

VstIntPtr transportHost(AEffect*, int opcode, int, VstIntPtr, void*, float) {
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&renderTime);
    return 0;
}

std::unique_ptr<TQUniClient> makeRenderEngine(float rate, const std::vector<std::pair<int, float>>& settings) {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto engine = std::unique_ptr<TQUniClient>(new TQUniClient(transportHost, 1, false));
    engine->setSampleRate(rate);
    for (const auto& [id, value] : settings)
        engine->setParameter(id, value);
    return engine;
}

// Ten seconds of input, played in a loop.
void makeInput(float rate, std::vector<float>& left, std::vector<float>& right) {
    const size_t n = (size_t)(10.0f * rate);
    left.resize(n);
    right.resize(n);
    const double pi = 3.14159265358979323846;
    double p1 = 0.0, p2 = 0.0;
    uint32_t x = 1;
    for (size_t i = 0; i < n; ++i) {
        const double t = (double)i / rate;
        p1 += 2.0 * pi * (110.0 + 77.0 * t) / rate;
        p2 += 2.0 * pi * (165.0 + 50.0 * t) / rate;
        const double tremolo = 0.65 + 0.35 * std::sin(2.0 * pi * 3.0 * t);
        x = x * 1664525u + 1013904223u;
        const double noise = (double)(int32_t)x * 4.656613e-10 * 0.02;
        left[i] = (float)(0.3 * tremolo * std::sin(p1) + noise);
        right[i] = (float)(0.3 * tremolo * std::sin(p2) - noise);
    }
}

void render(benchmark::State& state, float rate, const std::vector<std::pair<int, float>>& settings) {
    constexpr int kBlock = 512;
    renderTime = VstTimeInfo{};
    renderTime.sampleRate = rate;
    renderTime.tempo = 120.0;
    renderTime.timeSigNumerator = 4;
    renderTime.timeSigDenominator = 4;
    renderTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    auto e = makeRenderEngine(rate, settings);
    std::vector<float> inL, inR;
    makeInput(rate, inL, inR);
    std::vector<float> outL(kBlock), outR(kBlock);
    float* out[2] = {outL.data(), outR.data()};
    const double quartersPerSample = renderTime.tempo / 60.0 / rate;
    size_t at = 0;
    double samples = 0.0, sounding = 0.0, blocks = 0.0;
    for (auto _ : state) {
        if (at + kBlock > inL.size())
            at = 0;
        float* in[2] = {inL.data() + at, inR.data() + at};
        e->processReplacing(in, out, kBlock);
        at += kBlock;
        renderTime.samplePos += kBlock;
        renderTime.ppqPos += kBlock * quartersPerSample;
        samples += kBlock;
        benchmark::DoNotOptimize(outL.data());
        for (float a : e->grains.amplitude)
            sounding += a != 0.0f ? 1.0 : 0.0;
        blocks += 1.0;
    }
    state.counters["rt_factor"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
    state.counters["sounding_grains"] = blocks > 0.0 ? sounding / blocks : 0.0;
}

// The demo preset's recorder set-up: record in host sync, no slicing, a one-beat buffer.
const std::vector<std::pair<int, float>> kDemo = {{229, 0.0f}, {85, 0.0f}, {88, 0.0f}, {67, 0.4f}};

std::vector<std::pair<int, float>> shimmerSettings() {
    auto settings = kDemo;
    settings.insert(settings.end(), {{322, 2.0f}, {4, 1.0f}, {5, 1.0f}, {14, 1.0f}, {15, 1.0f}, {62, 0.0f}});
    return settings;
}

void BM_RenderShimmer(benchmark::State& state) { render(state, (float)state.range(0), shimmerSettings()); }
BENCHMARK(BM_RenderShimmer)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

void BM_RenderDemo(benchmark::State& state) { render(state, 48000.0f, kDemo); }
BENCHMARK(BM_RenderDemo)->Unit(benchmark::kMillisecond);

void BM_RenderGrains64(benchmark::State& state) {
    auto settings = shimmerSettings();
    settings.insert(settings.end(), {{5, 0.5f}, {317, 1.0f}, {10, 0.25f}});
    render(state, 48000.0f, settings);
}
BENCHMARK(BM_RenderGrains64)->Unit(benchmark::kMillisecond);

}  // namespace
