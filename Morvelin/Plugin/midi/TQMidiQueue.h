#pragma once
// The engine's queue of MIDI events, held in time order until their control block, and the inbox
// through which threads other than the audio thread hand it events.
#include <atomic>
#include <cstdint>

// User event types.
enum : int32_t {
    kTQEventNoteOn = 200,
    kTQEventNoteOff = 201,
    kTQEventAllNotesOff = 202,
    kTQEventController = 203,
    kTQEventPitchBend = 204,
    kTQEventProgramChange = 205,
    kTQEventPressure = 206,
};

struct TQUserEvent {
    int32_t header[2] = {100, 1};
    int32_t delta = 0;  // samples until due; while queued, from the previous queued event
    int32_t type = -1;  // 200 note on ... 206 channel pressure; -1 in an unused slot
    int32_t data1 = 0;
    int32_t data2 = 0;
    uint8_t flag = 0;
    uint8_t channel = 0;
    int32_t reserved = 0;
    int64_t reserved2 = 0;
};
static_assert(sizeof(TQUserEvent) == 40);

// The layout processEvent reads.
using TQEvent = TQUserEvent;

struct TQMidiQueue {
    static constexpr int kSize = 512;
    static constexpr int kLastWritable = kSize - 1;  // a write here compacts first
    static constexpr int kMaxKeptOnCompaction = 255;

    // Every slot empty, both indexes 0.
    void clear();

    // Files one event by its delta (FIFO among equal times); the event's delta is rewritten to be
    // relative to the event before it. A full queue drops the event.
    void addEvent(TQUserEvent& event);

    int pending() const { return writeIndex - readIndex; }

    // Lets `samples` of time pass over the front of the queue: each pending event absorbs what is
    // left, not below 0, until the time is used up or the last pending event is passed.
    void advance(int32_t samples);

    // Takes the event at the read index into out when it is due (delta <= 0). Both indexes return
    // to 0 when that empties the queue.
    bool takeDue(TQUserEvent& out);

    TQUserEvent events[kSize];
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
};

// A bounded lock-free inbox of events from any number of producer threads, drained by the audio
// thread alone. A post to a full inbox is refused.
class TQMidiInbox {
public:
    static constexpr uint32_t kSize = 64;

    TQMidiInbox();
    bool post(const TQUserEvent& event);
    // Moves every posted event into the queue, in posting order.
    void drainInto(TQMidiQueue& queue);

private:
    struct Slot {
        std::atomic<uint32_t> sequence{0};
        TQUserEvent event;
    };
    Slot slots[kSize];
    std::atomic<uint32_t> head{0};  // next slot to post
    uint32_t tail = 0;              // next slot to drain (audio thread only)
};
