// The stages beside the grain voices and the reverb, one at a time: the delay with its clipped
// feedback, the editor feed with no editor open, the grain latches, and whole blocks of the engine
// fed with denormal input against silence (the two should cost the same).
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

VstIntPtr stagesBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

std::unique_ptr<TQUniClient> makeStagesEngine() {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;
    auto e = std::unique_ptr<TQUniClient>(new TQUniClient(stagesBenchHost, 1, false));
    e->setSampleRate(48000.0f);
    return e;
}

// One control block of the delay at full feedback in the chorus mode, then 32 samples of a tone.
void BM_DelayBlock(benchmark::State& st) {
    auto e = makeStagesEngine();
    e->setParameter(kParamDelayModeC, 5.0f);
    e->setParameter(kParamDelFeedback, 1.0f);
    e->grains.destinations[11] = 1.0f;
    float phase = 0.0f;
    for (auto _ : st) {
        e->delayControl();
        for (int i = 0; i < 32; ++i) {
            phase += 0.07f;
            if (phase > 6.2831855f)
                phase -= 6.2831855f;
            float l = 0.5f * std::sin(phase), r = -l;
            e->ramps.advance();
            e->delayAudio(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_DelayBlock);

// The editor feed's per-sample part and its control step with no editor open (points at rest).
void BM_EditorFeedIdle(benchmark::State& st) {
    auto e = makeStagesEngine();
    for (auto _ : st) {
        e->editorControl();
        for (int i = 0; i < 32; ++i)
            e->editorAudio();
        benchmark::DoNotOptimize(e->feed.meterPeak[0]);
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_EditorFeedIdle);

// The grain latches of one control block with a new trigger cell every block.
void BM_GrainLatch(benchmark::State& st) {
    auto e = makeStagesEngine();
    int cell = 0;
    for (auto _ : st) {
        e->grains.trigger[cell] = 0.0f;
        cell = (cell + 1) & 63;
        e->grains.trigger[cell] = 1.0f;
        e->grainLatch();
        benchmark::DoNotOptimize(e->grains.counter[cell]);
    }
}
BENCHMARK(BM_GrainLatch);

// Whole blocks of 512 samples of a constant input: 0 (arg 0) or the denormal 1e-40 (arg 1).
void BM_ProcessTinyInput(benchmark::State& st) {
    auto e = makeStagesEngine();
    e->setParameter(kParamDryWet, 0.5f);
    const float value = st.range(0) ? 1e-40f : 0.0f;
    std::vector<float> l(512, value), r(512, value), ol(512), orr(512);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    double samples = 0.0;
    for (auto _ : st) {
        e->processReplacing(in, out, 512);
        samples += 512.0;
        benchmark::DoNotOptimize(ol.data());
    }
    st.counters["rt_factor"] = benchmark::Counter(samples / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessTinyInput)->Arg(0)->Arg(1);

}  // namespace
