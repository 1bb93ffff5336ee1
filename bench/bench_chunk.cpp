// Chunk save and load of a state the size of an engine preset, and compression of it.
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQCompression.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A payload of 4000 floats followed by a string. read must take the values in the order write adds
// them, so change both together.
class State : public TQChunkableClass {
public:
    std::vector<float> values = std::vector<float>(4000, 0.25f);
    int read(TQChunk& c, bool) override {
        for (float& v : values)
            v = c.getFloat();
        c.getString(name);
        return 1;
    }
    void write(TQChunk& c) override {
        for (float v : values)
            c.addFloat(v);
        c.addString(name.c_str());
    }
    std::string name = "a preset name";
};

void BM_ChunkSave(benchmark::State& st) {
    State s;
    for (auto _ : st) {
        // A new chunk for each iteration, so its construction and growth are part of the measured
        // time.
        TQChunk chunk;
        saveClass(&s, chunk);
        benchmark::DoNotOptimize(chunk.getCells());
    }
}
BENCHMARK(BM_ChunkSave);

void BM_ChunkLoad(benchmark::State& st) {
    State s;
    TQChunk chunk;
    // Saved once ahead of the loop, which leaves loading as the timed work.
    saveClass(&s, chunk);
    for (auto _ : st)
        benchmark::DoNotOptimize(loadClass(&s, chunk));
}
BENCHMARK(BM_ChunkLoad);

void BM_CompressSnapshot(benchmark::State& st) {
    State s;
    TQChunk chunk;
    saveClass(&s, chunk);
    // Kept across iterations, so storage it already holds can be reused. The input repeats 0.25f
    // 4000 times, so the timing is for very repetitive data.
    std::vector<unsigned char> out;
    for (auto _ : st) {
        compress_memory(chunk.getCells(), chunk.getByteSize(), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CompressSnapshot);

}  // namespace
