/*
 * Mirrors the key ranges of a zone list in arrays of atomic floats, so that a lookup by key is one
 * load. A range setter of a zone changes the zone first and then calls its owner's update, and
 * adding, removing or clearing zones ends there too. update rebuilds the tables from the list, and
 * getZoneIdxForKey reads the result.
 */
#include "models/TQFloatZoneHandler.h"

#include <algorithm>

namespace {
// Each entry is whole by itself, but relaxed stores give no order between entries: a reader during
// update can meet old and new ones mixed.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void TQFloatZone::setHiLoKey(int newLo, int newHi) {
    TQZone::setHiLoKey(newLo, newHi);
    // Comes after the base setter because update reads the range back through getLo and getHi.
    if (owner != nullptr)
        owner->update();
}

void TQFloatZone::setHi(int newHi) {
    TQZone::setHi(newHi);
    if (owner != nullptr)
        owner->update();
}

void TQFloatZone::setLo(int newLo) {
    TQZone::setLo(newLo);
    if (owner != nullptr)
        owner->update();
}

TQFloatZoneHandler::TQFloatZoneHandler(TQSystemInfo* context, unsigned long initLayer, bool notRegistered)
    : TQZoneHandler(context, initLayer, notRegistered) {
    for (int i = 0; i < kMaxZones; ++i) {
        zoneLo[i].store(0.0f, kRelaxed);
        zoneHi[i].store(0.0f, kRelaxed);
    }
    for (std::atomic<float>& entry : zoneOfKey)
        entry.store(0.0f, kRelaxed);
}

bool TQFloatZoneHandler::addZone(TQZone* zone) {
    const bool added = TQZoneHandler::addZone(zone);
    update();
    return added;
}

void TQFloatZoneHandler::remZone(TQZone* zone) {
    TQZoneHandler::remZone(zone);
    update();
}

void TQFloatZoneHandler::clearZones(bool deferred) {
    TQZoneHandler::clearZones(deferred);
    update();
}

TQZone* TQFloatZoneHandler::createZone(int) { return new TQFloatZone(this); }

unsigned long TQFloatZoneHandler::getZoneIdxForKey(unsigned long key) const {
    if (key >= static_cast<unsigned long>(kKeys))
        return 0;
    return static_cast<unsigned long>(zoneOfKey[key].load(kRelaxed));
}

// Zeroes the key table first, so that keys a zone has left fall back to 0.
void TQFloatZoneHandler::update() {
    for (std::atomic<float>& entry : zoneOfKey)
        entry.store(0.0f, kRelaxed);
    const int count = static_cast<int>(std::min<std::size_t>(zones.size(), kMaxZones));
    for (int i = 0; i < count; ++i) {
        const int lo = zones[i]->getLo(), hi = zones[i]->getHi();
        zoneLo[i].store(static_cast<float>(lo), kRelaxed);
        zoneHi[i].store(static_cast<float>(hi), kRelaxed);
        // Clamped to the table: a range of -5 to 3 enters keys 0 to 3, and lo above hi enters
        // none.
        for (int key = std::max(lo, 0); key <= std::min(hi, kKeys - 1); ++key)
            zoneOfKey[key].store(static_cast<float>(i + 1), kRelaxed);
    }
    zoneCount.store(static_cast<float>(count), kRelaxed);
}
