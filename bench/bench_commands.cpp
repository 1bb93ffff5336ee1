// Editor commands that do the most work per call: the matrix randomiser's press and release (36
// matrix parameters each), one call of the random moon paths (2048 steps), and the panel timers
// of one control block.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr commandsBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient& commandsBenchEngine() {
    static std::unique_ptr<TQUniClient> engine = [] {
        benchsupport::useBenchHome();
        TQUniClient::seedOverride = 1;
        auto e = std::unique_ptr<TQUniClient>(new TQUniClient(commandsBenchHost, 1, false));
        e->setSampleRate(48000.0f);
        return e;
    }();
    return *engine;
}

void BM_MatrixRandomiserPressRelease(benchmark::State& st) {
    TQUniClient& e = commandsBenchEngine();
    for (auto _ : st) {
        e.setParameter(kParamMatrixRand, 1.0f);
        e.setParameter(kParamMatrixRand, 0.0f);
    }
    benchmark::DoNotOptimize(e.matrixList(0)[0]);
}
BENCHMARK(BM_MatrixRandomiserPressRelease);

void BM_RandomMoonPaths(benchmark::State& st) {
    TQUniClient& e = commandsBenchEngine();
    for (auto _ : st)
        e.setParameter(kParamRndC, 1.0f);
    e.setParameter(kParamRndC, 0.0f);
    benchmark::DoNotOptimize(e.moons.recordX[100]);
}
BENCHMARK(BM_RandomMoonPaths);

void BM_PanelTimers(benchmark::State& st) {
    TQUniClient& e = commandsBenchEngine();
    e.setParameter(kCmdPanelSwitch, 1.0f);
    for (auto _ : st)
        e.panelTimers();
    benchmark::DoNotOptimize(e.commands.timers[0]);
    e.setParameter(kCmdPanelSwitch, 0.0f);
}
BENCHMARK(BM_PanelTimers);

}  // namespace
