#pragma once
// One key zone: a range of MIDI keys [lo, hi] that an instrument or effect uses to split the
// keyboard, with the flags of the hand-over to an audio reader, and the listeners told of every
// change of its range. Zones live in a TQZoneHandler, which creates, stores and deletes them.
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/TQChunkableClass.h"

class TQZone;

// Told after each change of a zone's lo or hi.
class TQZoneListener {
public:
    virtual ~TQZoneListener() = default;
    virtual void zoneChanged(TQZone* zone) = 0;
};

// The listeners of a zone, not owned. A listener added twice is held (and told) twice.
class TQZoneInformer {
public:
    void addZoneListener(TQZoneListener* listener);
    // Removes the first entry equal to listener, if any.
    void removeZoneListener(TQZoneListener* listener);
    bool hasZoneListener(const TQZoneListener* listener) const;

protected:
    void informListeners(TQZone* zone);

    std::vector<TQZoneListener*> listeners;
};

// Zone record in the handler's chunk: version 0, lo, hi (the handler writes the type before it).
inline constexpr int32_t kTQZoneVersion = 0;

class TQZone : public TQChunkableClass, public TQZoneInformer {
public:
    TQZone() = default;
    TQZone(const TQZone&) = delete;
    TQZone& operator=(const TQZone&) = delete;

    // 1; 4 for a record of another version (nothing more is read). With skip the range is read
    // and dropped; else the range is reset to [0, 127] and set through setLo and setHi.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // The setters store the values as they come (no clamping, lo may exceed hi), then tell the
    // listeners.
    virtual void setHiLoKey(int lo, int hi);
    virtual void setHi(int hi);
    virtual void setLo(int lo);
    virtual int getZoneType() { return 0; }

    int getLo() const { return lo.load(std::memory_order_relaxed); }
    int getHi() const { return hi.load(std::memory_order_relaxed); }

    // Written on the editing thread, read by the audio side too.
    std::atomic<int32_t> lo{0};
    std::atomic<int32_t> hi{0};
    // Set by the audio side while it holds the zone: a removal then only parks the zone.
    std::atomic<bool> inUse{false};
    // Removal was requested: lookups, indexing and drawing skip the zone.
    std::atomic<bool> removed{false};
};
