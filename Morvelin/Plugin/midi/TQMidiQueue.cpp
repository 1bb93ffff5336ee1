/*
 * Keeps pending events in one array between readIndex and writeIndex, each delta counting from the
 * event before it. addEvent inserts by time, advance spends elapsed samples from the front, and
 * takeDue hands out what has come due. The inbox is a ring whose per-slot sequence numbers let
 * producers claim and publish slots without a lock; drainInto copies each event out and passes it
 * to addEvent.
 */
#include "Plugin/midi/TQMidiQueue.h"

void TQMidiQueue::clear() {
    for (auto& e : events)
        e = TQUserEvent{};
    readIndex = writeIndex = 0;
}

void TQMidiQueue::addEvent(TQUserEvent& event) {
    int32_t w = writeIndex;
    int32_t r = readIndex;
    // Once the write index reaches 511, up to 255 pending events move to the front to make room;
    // with 256 or more the new event is dropped.
    if (w >= kLastWritable) {
        const uint32_t p = (uint32_t)(w - r);
        if (p > (uint32_t)kMaxKeptOnCompaction)
            return;
        for (uint32_t i = 0; i < p; ++i)
            events[i] = events[r + (int32_t)i];
        r = readIndex = 0;
        w = writeIndex = (int32_t)p;
    }

    int32_t d = event.delta;
    // With pending deltas 10 and 5 and a new 12, the walk spends 10, files the event second with
    // delta 2 and cuts the next delta from 5 to 3, so the due times are 10, 12 and 15.
    int32_t j = r;
    for (; j < w; ++j) {
        if (d < events[j].delta)
            break;
        d -= events[j].delta;
        event.delta = d;
    }
    if (j < w) {
        for (int32_t k = w - 1; k >= j; --k)
            events[k + 1] = events[k];
        events[j] = event;
        ++w;
        if (j + 1 < w)
            events[j + 1].delta -= d;
    } else {
        events[w] = event;
        ++w;
    }
    writeIndex = w;
}

void TQMidiQueue::advance(int32_t samples) {
    int32_t left = samples;
    for (int32_t j = readIndex; j < writeIndex && left > 0; ++j) {
        int32_t& delta = events[j].delta;
        const int32_t absorbed = delta <= 0 ? 0 : (delta < left ? delta : left);
        delta -= absorbed;
        left -= absorbed;
    }
}

bool TQMidiQueue::takeDue(TQUserEvent& out) {
    if (readIndex >= writeIndex || events[readIndex].delta > 0)
        return false;
    out = events[readIndex];
    ++readIndex;
    if (readIndex == writeIndex)
        readIndex = writeIndex = 0;
    return true;
}

TQMidiInbox::TQMidiInbox() {
    for (uint32_t i = 0; i < kSize; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool TQMidiInbox::post(const TQUserEvent& event) {
    uint32_t pos = head.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[pos % kSize];
        const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
        // The signed difference survives counter wrap-around: 0 means the slot is free, negative
        // that it still holds an event from the lap before.
        const int32_t diff = (int32_t)(seq - pos);
        if (diff == 0) {
            if (head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.event = event;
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

void TQMidiInbox::drainInto(TQMidiQueue& queue) {
    for (;;) {
        Slot& slot = slots[tail % kSize];
        const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
        if ((int32_t)(seq - (tail + 1)) < 0)
            return;  // nothing posted here yet
        TQUserEvent event = slot.event;
        // Opens the slot for the post one lap later, so the event has to be copied out first.
        slot.sequence.store(tail + kSize, std::memory_order_release);
        ++tail;
        queue.addEvent(event);
    }
}
