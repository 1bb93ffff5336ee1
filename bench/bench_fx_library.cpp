// Every effect of the library's registry, at its defaults on noise: time per stereo sample at
// 44.1 and 96 kHz with control intervals of 200 (the library's) and 32 (the engine's).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/tq-fx/FxDriver.h"
#include "tools/tq-fx/FxRegistry.h"
#include "tools/tq-fx/FxSignals.h"

namespace {

constexpr std::size_t kFrames = 4096;

void runEffect(benchmark::State& st, const char* className, float rate, int control) {
    tqfx::FxDriver driver(rate, 120.0, control);
    std::string error;
    if (!driver.create(className, error)) {
        st.SkipWithError(error.c_str());
        return;
    }
    driver.setDryWet(0.7f);
    if (!driver.prepare()) {
        st.SkipWithError("not ready");
        return;
    }
    const std::vector<float> source = tqfx::noise(kFrames, 1, 0.5f);
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : st) {
        st.PauseTiming();
        left = source;
        right = source;
        st.ResumeTiming();
        driver.process(left.data(), right.data(), kFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // Seconds per stereo sample (printed with an SI prefix: "12.3n" is 12.3 ns).
    st.counters["time/sample"] =
        benchmark::Counter((double)kFrames * (double)st.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    for (const tqfx::FxClass& c : tqfx::fxClasses())
        for (float rate : {44100.0f, 96000.0f})
            for (int control : {200, 32}) {
                const std::string name = std::string("BM_Fx/") + c.className + "/rate:" +
                                         std::to_string((int)rate) + "/control:" + std::to_string(control);
                benchmark::RegisterBenchmark(name.c_str(), runEffect, c.className, rate, control);
            }
    return true;
}();

}  // namespace
