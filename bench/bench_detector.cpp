// The transient detector's audio path (per sample) with its control step, and the modulation
// matrix's control step with every slot drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr detectorBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient& detectorBenchEngine() {
    static std::unique_ptr<TQUniClient> engine = [] {
        benchsupport::useBenchHome();
        TQUniClient::seedOverride = 1;
        auto e = std::unique_ptr<TQUniClient>(new TQUniClient(detectorBenchHost, 1, false));
        e->setSampleRate(48000.0f);
        return e;
    }();
    return *engine;
}

// One control block of the detector: 32 samples of a decaying tone burst, then the decision.
void BM_DetectorBlock(benchmark::State& st) {
    TQUniClient& e = detectorBenchEngine();
    float phase = 0.0f;
    for (auto _ : st) {
        for (int i = 0; i < 32; ++i) {
            phase += 0.13f;
            if (phase > 6.2831855f)
                phase -= 6.2831855f;
            e.proc.mono = 0.5f * std::sin(phase);
            e.detectorAudio();
        }
        e.detectorControl();
        benchmark::DoNotOptimize(e.detector.pulse);
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_DetectorBlock);

// One matrix step with all three lists of every slot on a clock that flips each block.
void BM_MatrixBlock(benchmark::State& st) {
    TQUniClient& e = detectorBenchEngine();
    for (int j = 0; j < 12; ++j) {
        e.state.modMatrix.modassign1.data[j] = 1.0f;
        e.state.modMatrix.modassign2.data[j] = 1.0f;
        e.state.modMatrix.modassign3.data[j] = 1.0f;
        e.setParameter(kParamModOnOff1 + j, 1.0f);
    }
    float pulse = 0.0f;
    for (auto _ : st) {
        pulse = 1.0f - pulse;
        e.matrix.clockPulses[0] = pulse;
        e.matrixControl();
        benchmark::DoNotOptimize(e.matrix.destinations[0]);
    }
}
BENCHMARK(BM_MatrixBlock);

}  // namespace
