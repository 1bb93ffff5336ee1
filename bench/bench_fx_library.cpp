// Every effect of the library's registry, at its defaults on noise: time per stereo sample at
// 44.1 and 96 kHz with control intervals of 200 (the library's) and 32 (the engine's); and on
// silence at 44.1 kHz, after an impulse and 10 s of silence, where decaying states would reach
// subnormal numbers (compare with noise at 44.1 kHz, control 200). Then the
// building blocks: the direct filter per mode and the dry/wet mixer on aligned and unaligned
// buffers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/TQDirectFilter.h"
#include "effects/TQDryWetMixer.h"
#include "foundation/TQMemoryManager.h"
#include "foundation/TQSystemInfo.h"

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
    st.counters["time/sample"] = benchmark::Counter((double)kFrames * (double)st.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same on silence: an impulse and 10 s of silence first, then silence measured.
void runEffectOnSilence(benchmark::State& st, const char* className) {
    tqfx::FxDriver driver(44100.0f, 120.0, 200);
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
    std::vector<float> left(kFrames, 0.0f), right(kFrames, 0.0f);
    left[0] = right[0] = 1.0f;
    for (std::size_t done = 0; done < 441000; done += kFrames) {
        driver.process(left.data(), right.data(), kFrames);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    for (auto _ : st) {
        st.PauseTiming();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        st.ResumeTiming();
        driver.process(left.data(), right.data(), kFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    st.counters["time/sample"] = benchmark::Counter((double)kFrames * (double)st.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
    for (const tqfx::FxClass& c : tqfx::fxClasses())
        benchmark::RegisterBenchmark((std::string("BM_FxSilence/") + c.className).c_str(), runEffectOnSilence,
                                     c.className);
    for (const tqfx::FxClass& c : tqfx::fxClasses())
        for (float rate : {44100.0f, 96000.0f})
            for (int control : {200, 32}) {
                const std::string name = std::string("BM_Fx/") + c.className + "/rate:" + std::to_string((int)rate) +
                                         "/control:" + std::to_string(control);
                benchmark::RegisterBenchmark(name.c_str(), runEffect, c.className, rate, control);
            }
    return true;
}();

// The direct filter in one mode over 32-sample blocks (the engine's control interval), with the
// cutoff moving every block so that the gliding modes glide.
void directFilter(benchmark::State& st, int mode) {
    TQMemoryManager memory;
    TQSystemInfo info(1, &memory, nullptr, nullptr);
    TQDirectFilter filter(info);
    filter.prepare(mode, 0.5f, 0.6f);
    const std::vector<float> source = tqfx::noise(kFrames, 2, 0.5f);
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : st) {
        st.PauseTiming();
        left = source;
        right = source;
        st.ResumeTiming();
        for (std::size_t at = 0; at < kFrames; at += 32)
            filter.blockprocessWet(left.data() + at, right.data() + at, 32, mode, 0.4f + 0.0001f * (float)(at / 32),
                                   0.6f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    st.counters["time/sample"] = benchmark::Counter((double)kFrames * (double)st.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The mixer at rest (law 1, no glide) over four buffers that start on a 16-byte boundary or one
// float past it.
void dryWetMix(benchmark::State& st, bool aligned) {
    TQDryWetMixer mixer;
    mixer.law = 1;
    mixer.setAmount(0.3f);
    const std::size_t offset = aligned ? 0 : 1;
    std::vector<float> storage(4 * (kFrames + 8), 0.25f);
    float* base = storage.data();
    while (((uintptr_t)base & 15u) != 0)
        ++base;
    float* buffers[4];
    for (int b = 0; b < 4; ++b)
        buffers[b] = base + (std::size_t)b * (kFrames + 4) + offset;
    mixer.doMix(buffers[0], buffers[1], buffers[2], buffers[3], 64);  // the glide is over
    const std::vector<float> fresh(storage.size(), 0.25f);
    for (auto _ : st) {
        st.PauseTiming();
        std::copy(fresh.begin(), fresh.end(), storage.begin());  // no decay into subnormals
        st.ResumeTiming();
        mixer.doMix(buffers[0], buffers[1], buffers[2], buffers[3], (unsigned)kFrames);
        benchmark::DoNotOptimize(buffers[0]);
        benchmark::ClobberMemory();
    }
    st.counters["time/sample"] = benchmark::Counter((double)kFrames * (double)st.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registeredBlocks = [] {
    for (int mode = 0; mode <= 4; ++mode)
        benchmark::RegisterBenchmark(("BM_DirectFilter/mode:" + std::to_string(mode)).c_str(), directFilter, mode);
    benchmark::RegisterBenchmark("BM_DryWetMixer/aligned", dryWetMix, true);
    benchmark::RegisterBenchmark("BM_DryWetMixer/unaligned", dryWetMix, false);
    return true;
}();

}  // namespace
