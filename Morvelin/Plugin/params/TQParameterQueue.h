#pragma once
// Parameter changes handed from other threads to the audio thread: a bounded lock-free queue with
// any number of producers and one consumer at a time (the audio thread at the start of a block,
// or a thread that holds the engine while no block runs). Changes come out in the order their
// producers reserved their slots, so one thread's changes keep their order.
#include <atomic>
#include <cstdint>

#include "Plugin/editor/TQMouseAreaState.h"

class TQParameterQueue {
public:
    static constexpr uint32_t kSize = 4096;

    struct Change {
        int32_t index;
        float value;
        // A mouse area's command carries the pointer state it was sent with, so that a press and
        // its release queued before the same block each reach the command with their own state.
        bool hasMouse = false;
        TQMouseAreaState mouse;
        // An Undo or Redo press carries the undo history's state when it was pressed, so that a
        // step taken before the block reaches it is not the one it takes back.
        bool hasStamp = false;
        uint32_t stamp = 0;
    };

    TQParameterQueue();
    TQParameterQueue(const TQParameterQueue&) = delete;
    TQParameterQueue& operator=(const TQParameterQueue&) = delete;

    // Any thread; false (nothing queued) when the queue is full.
    bool push(int32_t index, float value, const TQMouseAreaState* mouse = nullptr, const uint32_t* stamp = nullptr);
    // Consumer only: the oldest published change, false when there is none yet.
    bool pop(Change& change);
    // An estimate for producers and tests: changes pushed and not yet taken.
    uint32_t pending() const;

private:
    struct Slot {
        std::atomic<uint32_t> sequence{0};
        Change change;
    };
    Slot slots[kSize];
    // Producers and the consumer write different cache lines (the engine object is only 32-byte
    // aligned, so the gaps are padding rather than alignas).
    char gap0[64] = {};
    std::atomic<uint32_t> head{0};  // next slot to reserve
    char gap1[64] = {};
    std::atomic<uint32_t> tail{0};  // next slot to take
};
