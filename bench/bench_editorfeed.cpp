// The editor data feed: one control block (recorder display and editor stage with the envelope
// and the three window curves) and 32 samples of pixel plotting and wet meters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr feedBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient& feedBenchEngine() {
    // Built on the first call and then kept, so feed state carries over when the library calls the
    // benchmark again with another iteration count.
    static std::unique_ptr<TQUniClient> engine = [] {
        benchsupport::useBenchHome();
        // Set before the constructor runs, so that the override is already in place while the
        // engine is built.
        TQUniClient::seedOverride = 1;
        auto e = std::unique_ptr<TQUniClient>(new TQUniClient(feedBenchHost, 1, false));
        e->setSampleRate(48000.0f);
        for (int k = 0; k < TQEditorFeed::kEnvelopePoints; ++k)
            e->feed.envelopePositions[k] = (float)k * 1000.0f;
        for (int p = 0; p < TQEditorFeed::kPoints; ++p) {
            // Places the points on a falling diagonal: p = 0 gives (5, 160), p = 1 gives (18,
            // 147).
            e->feed.targetX[p] = 5.0f + 13.0f * (float)p;
            e->feed.targetY[p] = 160.0f - 13.0f * (float)p;
        }
        e->attachPixelView();
        return e;
    }();
    return *engine;
}

void BM_EditorFeedBlock(benchmark::State& st) {
    TQUniClient& e = feedBenchEngine();
    float wet = 0.0f;
    for (auto _ : st) {
        e.recorderDisplay();
        e.editorControl();
        for (int i = 0; i < 32; ++i) {
            // A rising ramp that returns to 0 after passing 0.9. It lives outside the loop, so it
            // continues from block to block and keeps the meter input changing.
            wet = wet > 0.9f ? 0.0f : wet + 0.01f;
            e.proc.wetL = wet;
            e.proc.wetR = -wet;
            e.editorAudio();
        }
        benchmark::DoNotOptimize(e.feed.meterDisplay[0]);
    }
    // Counts samples, so the reported rate also carries the cost of the two control calls per 32
    // samples.
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_EditorFeedBlock);

}  // namespace
