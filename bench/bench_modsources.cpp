// The modulation sources' control step (interval meter, six clock units, both sequencers,
// envelope and LFO) and its end-of-block part (lamps, value-row randomisation), with the
// sequencers' randomize request held and every clock ticking.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQLIB.h"

namespace {

VstIntPtr modSourcesBenchHost(AEffect*, int, int, VstIntPtr, void*, float) { return 0; }

TQUniClient& modSourcesBenchEngine() {
    static std::unique_ptr<TQUniClient> engine = [] {
        benchsupport::useBenchHome();
        TQUniClient::seedOverride = 1;
        auto e = std::unique_ptr<TQUniClient>(new TQUniClient(modSourcesBenchHost, 1, false));
        e->setSampleRate(48000.0f);
        return e;
    }();
    return *engine;
}

// One control block of the sources, the song position moving at 1/64 beat per block and a
// transient every 16 blocks; state 1 holds the randomize request so both rows redraw often.
void BM_ModSourcesBlock(benchmark::State& st) {
    TQUniClient& e = modSourcesBenchEngine();
    for (int id : {70, 72, 90, 91, 92})
        e.setParameter(id, 1.0f);
    e.setParameter(kParamRandomizeClockButton, 1.0f);  // the randomize clock follows transients
    e.setParameter(kParamEnvShape, 1.0f);              // exponential envelope
    e.setParameter(kParamEnvTrigger, 1.0f);            // envelope on "Transient"
    e.setParameter(kParamLfoTrigger, 2.0f);            // LFO reset by "Transient"
    e.setParameter(kParamList, 1.0f);                  // "Rand"
    e.state.sequencers.trigrand.data[0] = 0.0f;
    e.sysInfo.transportRunning = 1.0f;
    int64_t n = 0;
    for (auto _ : st) {
        e.sysInfo.songPosition = (float)(n % 65536) * 0.015625f;
        e.rec.transientPulse = (n % 16) == 0 ? 1.0f : 0.0f;
        if (st.range(0) == 1)
            e.state.sequencers.trigrand.data[0] = (n % 2) == 0 ? 1.0f : 0.0f;
        e.modulationControl();
        e.modSourcesEndOfBlock();
        benchmark::DoNotOptimize(e.envLfo.envelope);
        benchmark::DoNotOptimize(e.sequencer.output);
        ++n;
    }
    st.SetItemsProcessed(st.iterations() * 32);
}
BENCHMARK(BM_ModSourcesBlock)->Arg(0)->Arg(1);

}  // namespace
