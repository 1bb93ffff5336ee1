// The 64 voices' per-sample work in a grain cloud as the densest settings make it: 13 neighbouring
// voices sound (one grain every 92 samples, each about 1200 samples long), the other 51 rest after
// their grains' end, and the recorder writes (the recording mask runs); and the same cloud with all
// 64 voices sounding. Per window shape and number of sounding voices, with linear interpolation;
// counters rt_factor (seconds of audio per CPU second at 48 kHz) and grain_rt_factor (sounding
// grain-seconds per CPU second).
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
constexpr float kGrain = 1200.0f;

VstIntPtr quietHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

std::unique_ptr<TQUniClient> makeVoicesEngine() {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto engine = std::unique_ptr<TQUniClient>(new TQUniClient(quietHost, 1, false));
    engine->setSampleRate(kRate);
    return engine;
}

// Voices first .. first + sounding - 1 sound, spread evenly over their grains; the others have ended.
void placeCloud(TQGrainState& g, int first, int sounding) {
    for (int v = 0; v < TQGrainState::kVoices; ++v) {
        const int age = (v - first + TQGrainState::kVoices) % TQGrainState::kVoices;
        g.counter[v] = age < sounding ? kGrain * (float)(sounding - age) / (float)(sounding + 1) : 2.0f * kGrain;
    }
    g.voicesChanged();
}

void BM_VoicesCloud(benchmark::State& state) {
    auto e = makeVoicesEngine();
    e->setParameter(kParamGrainPan, 1.0f);
    e->setParameter(kCmdInterpolation, 1.0f);
    e->setParameter(kCmdGrainWindow, (float)state.range(0));
    uint32_t x = 1;
    for (int i = 0; i < kTQRecordLength; ++i) {
        x = x * 1664525u + 1013904223u;
        const float v = (float)(int32_t)x * 4.656613e-10f;
        e->state.recorder.left[i] = v;
        e->state.recorder.right[i] = -v;
    }
    TQGrainState& g = e->grains;
    for (int v = 0; v < TQGrainState::kVoices; ++v) {
        g.latchedLength[v] = kGrain + 1.0f;
        g.start[v] = (float)(v * 997);
        g.reverse[v] = (float)(v % 3 == 0);
        e->voicePanRandom[v] = (float)v / 32.0f - 1.0f;
    }
    float* io[2] = {nullptr, nullptr};
    std::vector<float> l(32, 0.0f), r(32, 0.0f);
    io[0] = l.data();
    io[1] = r.data();
    e->processReplacing(io, io, 32);  // one control block takes the lengths and pans
    g.maskChoice = 2;
    e->rec.writtenIndex = 30000.0f;
    const int sounding = (int)state.range(1);
    int first = 20;
    placeCloud(g, first, sounding);
    double samples = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 92; ++i)
            e->grainAudio();
        // The next grain starts: the cloud moves on by one voice.
        first = (first + 1) % TQGrainState::kVoices;
        placeCloud(g, first, sounding);
        g.nextVoice = (first + sounding) % TQGrainState::kVoices;
        samples += 92;
        benchmark::DoNotOptimize(g.sumL);
    }
    state.counters["rt_factor"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
    state.counters["grain_rt_factor"] = benchmark::Counter(samples * sounding / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoicesCloud)->Args({3, 13})->Args({4, 13})->Args({3, 64})->Args({4, 64});

}  // namespace
