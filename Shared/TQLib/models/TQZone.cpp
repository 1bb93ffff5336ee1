/*
 * Holds a key range, carries it to and from a chunk and reports its changes. The setters store
 * first and then call the listeners in order of registration, on the changing thread, so a
 * callback already reads the new value. A callback must not add or remove listeners of the same
 * zone, because the loop walks the live vector.
 */
#include "models/TQZone.h"

#include <algorithm>

#include "foundation/TQChunk.h"

void TQZoneInformer::addZoneListener(TQZoneListener* listener) { listeners.push_back(listener); }

void TQZoneInformer::removeZoneListener(TQZoneListener* listener) {
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

bool TQZoneInformer::hasZoneListener(const TQZoneListener* listener) const {
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void TQZoneInformer::informListeners(TQZone* zone) {
    for (TQZoneListener* listener : listeners)
        listener->zoneChanged(zone);
}

int TQZone::read(TQChunk& chunk, bool skip) {
    if (chunk.getInt() != kTQZoneVersion)
        return 4;
    const int newLo = chunk.getInt();
    const int newHi = chunk.getInt();
    if (skip)
        return 1;
    lo.store(0, std::memory_order_relaxed);
    hi.store(127, std::memory_order_relaxed);
    // Listeners are told twice: for a record of 36 and 60 they first see [36, 127], then [36, 60].
    setLo(newLo);
    setHi(newHi);
    return 1;
}

void TQZone::write(TQChunk& chunk) {
    chunk.addInt(kTQZoneVersion);
    chunk.addInt(getLo());
    chunk.addInt(getHi());
}

void TQZone::setHiLoKey(int newLo, int newHi) {
    lo.store(newLo, std::memory_order_relaxed);
    hi.store(newHi, std::memory_order_relaxed);
    informListeners(this);
}

void TQZone::setHi(int newHi) {
    hi.store(newHi, std::memory_order_relaxed);
    informListeners(this);
}

void TQZone::setLo(int newLo) {
    lo.store(newLo, std::memory_order_relaxed);
    informListeners(this);
}
