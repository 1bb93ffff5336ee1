// MIDI on the audio thread: filing a block of events into the queue, and executing note events.
#include <benchmark/benchmark.h>

#include <memory>

#include "Plugin/midi/TQMidiQueue.h"

namespace {

// 256 events arriving in reverse time order, each filed at the front, then drained in blocks.
void BM_MidiQueueReverseBlock(benchmark::State& state) {
    auto queue = std::make_unique<TQMidiQueue>();
    queue->clear();
    for (auto _ : state) {
        for (int i = 255; i >= 0; --i) {
            TQUserEvent e;
            e.type = 200;
            e.delta = i * 4;
            queue->addEvent(e);
        }
        TQUserEvent due;
        int taken = 0;
        while (queue->pending() > 0) {
            queue->advance(32);
            while (queue->takeDue(due))
                ++taken;
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(BM_MidiQueueReverseBlock);

void BM_MidiInboxPostAndDrain(benchmark::State& state) {
    auto queue = std::make_unique<TQMidiQueue>();
    auto inbox = std::make_unique<TQMidiInbox>();
    queue->clear();
    TQUserEvent e;
    e.type = 202;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i)
            inbox->post(e);
        inbox->drainInto(*queue);
        queue->clear();
    }
}
BENCHMARK(BM_MidiInboxPostAndDrain);

}  // namespace
