/*
 * Passes changes between threads through a ring whose slots each carry a sequence number. A
 * producer claims a position by advancing head, fills the slot, then publishes it; the consumer
 * copies it out and frees it for the next lap.
 */
#include "Plugin/params/TQParameterQueue.h"

TQParameterQueue::TQParameterQueue() {
    for (uint32_t i = 0; i < kSize; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool TQParameterQueue::push(int32_t index, float value, const TQMouseAreaState* mouse, const uint32_t* stamp) {
    uint32_t pos = head.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[pos % kSize];
        const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
        // The signed difference stays right when the 32-bit counters wrap.
        const int32_t diff = (int32_t)(seq - pos);
        if (diff == 0) {
            // A failed exchange reloads pos, so the loop retries with a fresh position.
            if (head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.change.index = index;
                slot.change.value = value;
                slot.change.hasMouse = mouse != nullptr;
                if (mouse)
                    slot.change.mouse = *mouse;
                slot.change.hasStamp = stamp != nullptr;
                slot.change.stamp = stamp ? *stamp : 0;
                // Release order makes the change's fields visible before the consumer sees the
                // slot as ready.
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;  // full
        } else {
            pos = head.load(std::memory_order_relaxed);
        }
    }
}

bool TQParameterQueue::pop(Change& change) {
    const uint32_t t = tail.load(std::memory_order_relaxed);
    Slot& slot = slots[t % kSize];
    const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
    if ((int32_t)(seq - (t + 1)) < 0)
        return false;  // empty, or the next producer has not finished writing
    change = slot.change;
    // Slot 0 goes from 0 to 1 on push and to 4096 here, the position that next maps to it.
    slot.sequence.store(t + kSize, std::memory_order_release);
    tail.store(t + 1, std::memory_order_release);
    return true;
}

uint32_t TQParameterQueue::pending() const {
    return head.load(std::memory_order_acquire) - tail.load(std::memory_order_acquire);
}
