// The orbiter section of a control block (proximity, flight editing, field, moon motion) and the
// flight playback, with all twelve moons moving and a twelve-point path flying.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr quietHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

std::unique_ptr<TQUniClient> makeOrbiterEngine() {
    benchsupport::useBenchHome();
    auto e = std::unique_ptr<TQUniClient>(new TQUniClient(quietHost, 1, false));
    e->setSampleRate(44100.0f);
    e->setParameter(kParamOrbitInit, 1.0f);
    e->setParameter(kParamOrbitInit, 0.0f);
    e->setParameter(kParamFlightRandC, 1.0f);  // a random path of 5 to 11 points
    e->setParameter(kParamFlightRandC, 0.0f);
    e->setParameter(kParamFlightActivate, 1.0f);
    e->setParameter(kParamMoonSpeed, 1.0f);
    for (int i = 0; i < 12; ++i)
        e->state.orbit.maxx.data[i] = 32.0f;
    for (int i = 0; i < TQMoonState::kRecording; ++i) {
        e->moons.recordX[i] = (float)(i % 32) * 10.0f;
        e->moons.recordY[i] = (float)(i % 16) * 5.0f;
    }
    return e;
}

void BM_OrbiterSection(benchmark::State& st) {
    auto e = makeOrbiterEngine();
    for (auto _ : st) {
        e->orbiterControl();
        e->flightControl();
        benchmark::DoNotOptimize(e->orbiter.harvesterValues[0]);
    }
}
BENCHMARK(BM_OrbiterSection);

}  // namespace
