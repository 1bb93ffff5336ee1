// The per-sample stages as the sample loop runs them: the transient detector over the stretch
// between two control blocks, then its control step.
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

VstIntPtr audioBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient& audioBenchEngine() {
    static std::unique_ptr<TQUniClient> engine = [] {
        benchsupport::useBenchHome();
        TQUniClient::seedOverride = 1;
        auto e = std::unique_ptr<TQUniClient>(new TQUniClient(audioBenchHost, 1, false));
        e->setSampleRate(48000.0f);
        return e;
    }();
    return *engine;
}

// One control block of the detector: a stretch of 32 samples of a tone (a different stretch of
// it each time), then the decision. Compare BM_DetectorBlock, one sample at a time.
void BM_DetectorStretch(benchmark::State& st) {
    TQUniClient& e = audioBenchEngine();
    constexpr int kStretches = 64;
    std::vector<float> left(32 * kStretches), right(32 * kStretches);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.5f * std::sin(0.13f * (float)i);
        right[i] = 0.4f * std::sin(0.07f * (float)i);
    }
    int k = 0;
    for (auto _ : st) {
        e.detectorAudio(left.data() + 32 * k, right.data() + 32 * k, 32);
        e.detectorControl();
        k = (k + 1) % kStretches;
        benchmark::DoNotOptimize(e.detector.pulse);
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_DetectorStretch);

}  // namespace
