#pragma once
// The engine's queue of MIDI events, held in time order until their control block.
#include <cstdint>

struct TQUserEvent {
    int32_t header[2] = {100, 1};
    int32_t delta = 0;
    int32_t type = -1;  // 200 note on ... 206 channel pressure; -1 empty
    float data[4] = {};
    int32_t channel = 0;
    int32_t spare = 0;
};
static_assert(sizeof(TQUserEvent) == 40);

struct TQMidiQueue {
    static constexpr int kSize = 512;

    // Every event empty, positions and counters 0.
    void clear() {
        for (auto& e : events)
            e = TQUserEvent{};
        readPosition = writePosition = count = dropped = 0;
    }

    TQUserEvent events[kSize];
    int32_t readPosition = 0;
    int32_t writePosition = 0;
    int32_t count = 0;
    int32_t dropped = 0;
};
