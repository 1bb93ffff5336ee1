#pragma once
// A key-zone handler that also keeps its zones in float tables an audio or modulation path reads
// without walking the list: the lo and hi key of every zone and, for every MIDI key, the number of
// the zone that holds it. Its zones rebuild the tables on every change of their range. The view
// offset and the state offset pick the zone view's picture frames.
#include <atomic>
#include <cstdint>

#include "models/TQZoneHandler.h"

class TQFloatZoneHandler;

// A zone of a TQFloatZoneHandler: every setter rebuilds the owner's tables after the listeners
// were told.
class TQFloatZone : public TQZone {
public:
    explicit TQFloatZone(TQFloatZoneHandler* owner) : owner(owner) {}

    void setHiLoKey(int lo, int hi) override;
    void setHi(int hi) override;
    void setLo(int lo) override;

    TQFloatZoneHandler* owner;  // not owned
};

class TQFloatZoneHandler : public TQZoneHandler {
public:
    // Keys and zones the tables hold.
    static constexpr int kKeys = 128;
    static constexpr int kMaxZones = 128;

    TQFloatZoneHandler(TQSystemInfo* info, unsigned long initLayer, bool notRegistered);

    bool addZone(TQZone* zone) override;
    void remZone(TQZone* zone) override;
    void clearZones(bool deferred) override;
    TQZone* createZone(int type) override;
    // 1 for the zone at the view offset, else 0.
    int getViewOffset(int zoneIndex) const override { return zoneIndex == viewOffset ? 1 : 0; }
    int getStateOffset() const override { return stateOffset < 0 ? 0 : stateOffset; }
    void setStateOffset(int offset) override { stateOffset = offset; }
    // The number (from 1) of the zone that holds key; 0 for none and for keys beyond 127.
    unsigned long getZoneIdxForKey(unsigned long key) const override;

    // Rebuilds the tables from the list (removed-flagged zones too; later zones win where ranges
    // overlap). Only keys 0 to 127 and the first 128 zones are entered.
    void update();

    // Read by the audio side, rebuilt on the editing thread.
    std::atomic<float> zoneLo[kMaxZones];
    std::atomic<float> zoneHi[kMaxZones];
    std::atomic<float> zoneOfKey[kKeys];
    std::atomic<float> zoneCount{0.0f};
    int32_t viewOffset = 0;
    int32_t stateOffset = 0;
};
