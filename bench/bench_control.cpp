// The control-rate work on its own: TQUniClient::controlBlock (MIDI queue, tempo, detector,
// recorder, modulation, orbiter, matrix, grain control, output, effects, flight, editor feed,
// lamps) as the engine runs it every 32 samples, on the engine of the render bench's shimmer case
// after one second of playing.
//   BM_ControlBlock   time per control block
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

VstTimeInfo controlTime{};

VstIntPtr controlHost(AEffect*, int opcode, int, VstIntPtr, void*, float) {
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&controlTime);
    return 0;
}

void BM_ControlBlock(benchmark::State& state) {
    benchsupport::useBenchHome();
    TQUniClient::seedOverride = 1;

    constexpr float kRate = 48000.0f;
    controlTime = VstTimeInfo{};
    controlTime.sampleRate = kRate;
    controlTime.tempo = 120.0;
    controlTime.timeSigNumerator = 4;
    controlTime.timeSigDenominator = 4;
    controlTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    auto e = std::unique_ptr<TQUniClient>(new TQUniClient(controlHost, 1, false));
    e->setSampleRate(kRate);
    // The demo preset's recorder set-up with the "Shimmer" reverb, Density, DMode, Reverb and
    // Delay at 1 and the FX-level envelope off.
    const std::pair<int, float> settings[] = {{229, 0.0f}, {85, 0.0f}, {88, 0.0f}, {67, 0.4f}, {322, 2.0f},
                                              {4, 1.0f},   {5, 1.0f},  {14, 1.0f}, {15, 1.0f}, {62, 0.0f}};
    for (const auto& [id, value] : settings)
        e->setParameter(id, value);

    // One second of a tone, so that the recorder, the grains and the sources are under way.
    constexpr int kBlock = 512;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const double quartersPerSample = controlTime.tempo / 60.0 / kRate;
    double phase = 0.0;
    for (int b = 0; b < (int)kRate / kBlock; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            phase += 2.0 * 3.14159265358979323846 * 220.0 / kRate;
            inL[i] = inR[i] = (float)(0.3 * std::sin(phase));
        }
        e->processReplacing(in, out, kBlock);
        controlTime.samplePos += kBlock;
        controlTime.ppqPos += kBlock * quartersPerSample;
    }

    for (auto _ : state) {
        e->controlBlock();
        benchmark::DoNotOptimize(e->grains.rate);
    }
}
BENCHMARK(BM_ControlBlock);

}  // namespace
