// The "Shimmer" reverb on its own at 48 kHz with lines sized as the engine sizes them: one second
// of noise per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Plugin/effects/TQUniClientReverbShimmer.h"
#include "foundation/TQSystemInfo.h"

namespace {

// Times the reverb on a fixed second of noise, the same samples going to both inputs. The
// fixture's constructor builds the note table, sizes and binds the lines, sets the controls and
// makes the noise. One of two drivers then runs that second, and both call control once per 32
// samples. The benchmark picks the driver and the processing path, and sets the path back to wide
// before it returns, since that setting outlives the fixture.
struct ShimmerBench {
    static constexpr float kRate = 48000.0f;
    ShimmerBench() {
        // Each entry pairs a frequency with the step up to the next one, so a read between notes
        // needs one entry only. Entry 105 is 440 Hz.
        for (int i = 0; i < TQSystemInfo::kNoteFrequencyCount; ++i) {
            const double f = 440.0 * std::pow(2.0, (i - 36 - 69) / 12.0);
            const double g = 440.0 * std::pow(2.0, (i + 1 - 36 - 69) / 12.0);
            notes[i] = {(float)f, (float)(g - f)};
        }
        const int32_t n = (int32_t)kRate;
        const int32_t pitch = 1 << 18;
        float* ap[8];
        float* mainA[4];
        float* p[4];
        for (int j = 0; j < 8; ++j) {
            allpass[j].assign((size_t)n, 0.0f);
            ap[j] = allpass[j].data();
        }
        for (int k = 0; k < 4; ++k) {
            mains[k].assign((size_t)n, 0.0f);
            pitches[k].assign((size_t)pitch, 0.0f);
            mainA[k] = mains[k].data();
            p[k] = pitches[k].data();
        }
        float highPass[2];
        TQReverbShimmer::highPassConstants(kRate, highPass);
        shimmer.prepare(kRate, highPass);
        shimmer.bindLines(ap, n, mainA, n, p, pitch);
        // The setters read the note table, so it is filled first; blocks already holds its value,
        // as member initialisers run before this body.
        shimmer.setSize(0.8f, notes, blocks);
        shimmer.setTail(0.7f, notes);
        shimmer.setColor(0.5f, blocks);
        uint32_t seed = 12345;
        input.resize((size_t)kRate);
        left.resize(input.size());
        right.resize(input.size());
        for (float& x : input) {
            // The unsigned product wraps, and the fixed seed gives every run the same noise,
            // scaled to within -0.25 to 0.25.
            seed = seed * 1664525u + 1013904223u;
            x = (float)(int32_t)seed * (0.25f / 2147483648.0f);
        }
    }
    // The same second a control block (32 samples) at a time.
    float secondInBlocks() {
        float sum = 0.0f;
        for (size_t i = 0; i < input.size(); i += 32) {
            shimmer.control(blocks);
            const int n = (int)std::min<size_t>(32, input.size() - i);
            shimmer.processBlock(&input[i], &input[i], &left[i], &right[i], n);
            for (int k = 0; k < n; ++k)
                sum += left[i + (size_t)k] + right[i + (size_t)k];
        }
        return sum;
    }
    float second() {
        float sum = 0.0f;
        for (size_t i = 0; i < input.size(); ++i) {
            // The counter carries on between calls; 48000 is a multiple of 32, so each call still
            // starts with a control step.
            if (counter++ % 32 == 0)
                shimmer.control(blocks);
            float l, r;
            shimmer.process(input[i], input[i], l, r);
            sum += l + r;
        }
        return sum;
    }
    TQValueDelta notes[TQSystemInfo::kNoteFrequencyCount];
    std::vector<float> allpass[8], mains[4], pitches[4], input, left, right;
    TQReverbShimmer shimmer;
    // Control blocks per millisecond: 48 samples / 32 = 1.5.
    float blocks = kRate * 0.001f / 32.0f;
    long counter = 0;
};

// Arguments: the AVX2 path (1) or the baseline path (0); sample by sample (0) or a control block
// at a time (1).
void BM_ShimmerProcess(benchmark::State& state) {
    const bool wide = state.range(0) == 1;
    const bool inBlocks = state.range(1) == 1;
    if (tqShimmerWidePath(wide) != wide) {
        state.SkipWithError("no AVX2 on this processor");
        tqShimmerWidePath(true);
        return;
    }
    ShimmerBench b;
    const auto second = [&] { return inBlocks ? b.secondInBlocks() : b.second(); };
    // An untimed second first, so that the timed ones don't start from zeroed lines.
    benchmark::DoNotOptimize(second());
    for (auto _ : state)
        benchmark::DoNotOptimize(second());
    // The inverted rate gives time per sample: 1 ms per iteration would show as about 20.8 ns.
    state.counters["per_sample"] = benchmark::Counter((double)b.input.size() * (double)state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    tqShimmerWidePath(true);
}
BENCHMARK(BM_ShimmerProcess)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
