// The engine's rebuild for a sample rate and one parameter change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr silentHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

// The temporary folder that holds the benchmark engines' settings; removed at exit.
char benchHome[] = "/tmp/morvelin-bench-XXXXXX";

void removeBenchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(benchHome, ignored);
}

// An engine whose settings live in a fresh temporary folder, never in the user's.
std::unique_ptr<TQUniClient> makeBenchEngine() {
    static const bool made = [] {
        if (!mkdtemp(benchHome))
            std::abort();
        std::atexit(removeBenchHome);
        return true;
    }();
    (void)made;
    const std::string home = benchHome;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("MORVELIN_PREFS_DIR", (home + "/prefs").c_str(), 1);
    TQLIB::setApplicationName("Morvelin");
    return std::unique_ptr<TQUniClient>(new TQUniClient(silentHost, 1, false));
}

void BM_EngineRebuildSameRate(benchmark::State& state) {
    auto engine = makeBenchEngine();
    for (auto _ : state)
        engine->setSampleRate(44100.0f);
}
BENCHMARK(BM_EngineRebuildSameRate);

void BM_EngineSetParameter(benchmark::State& state) {
    auto engine = makeBenchEngine();
    float v = 0.0f;
    for (auto _ : state) {
        engine->setParameter(kParamQuality, v);
        v = v > 0.9f ? 0.0f : v + 0.1f;
    }
}
BENCHMARK(BM_EngineSetParameter);

}  // namespace
