/*
 * Keeps key zones in a list, inserted by ascending lo, that an editing thread changes while an
 * audio reader walks it. Two flags arrange the hand-over: an edit sets editing and then waits for
 * audioLock to clear, while a Reader sets audioLock and then checks editing, taking an empty list
 * if it is set. A zone that can't be freed at once is marked removed and noted in removeList, but
 * stays in the list until a later clean-up deletes it. Pasting, randomizing and chunk reading
 * build new zones and insert them through addZone.
 */
#include "models/TQZoneHandler.h"

#include <algorithm>
#include <cstddef>

#include "Platform/runloop/Sleeper.h"
#include "foundation/TQChunk.h"
#include "foundation/TQLIB.h"
#include "foundation/TQLibStartup.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQSystemInfo.h"

namespace {

constexpr int kLockTries = 1000;  // 1 ms each
// Cells of one zone record in the handler's chunk: type, version, lo, hi.
constexpr std::size_t kZoneRecordCells = 4;

}  // namespace

TQZoneHandler::TQZoneHandler(TQSystemInfo* context, unsigned long initLayer, bool notRegistered)
    : TQInitInterface(initLayer, notRegistered), info(context) {
    // instanceInit walks this global list, so the destructor has to take the handler out again.
    zoneHandlerInstanceList.push_back(this);
    registerWith(context);
}

TQZoneHandler::~TQZoneHandler() {
    auto self = std::find(zoneHandlerInstanceList.begin(), zoneHandlerInstanceList.end(), this);
    if (self != zoneHandlerInstanceList.end())
        zoneHandlerInstanceList.erase(self);
    // A later paste would otherwise follow a pointer to a destroyed handler.
    if (copyHandler == this)
        copyHandler = nullptr;
    for (TQZone* zone : zones)
        delete zone;
    zones.clear();
    removeList.clear();
    unregister();
}

// ---- the list under the hand-over ----------------------------------------------------------------

bool TQZoneHandler::contains(const TQZone* zone) const {
    return std::find(zones.begin(), zones.end(), zone) != zones.end();
}

void TQZoneHandler::eraseFromRemoveList(const TQZone* zone) {
    auto it = std::find(removeList.begin(), removeList.end(), zone);
    if (it != removeList.end())
        removeList.erase(it);
}

void TQZoneHandler::dropZone(TQZone* zone) {
    // The zone must be in the list, since erasing the end iterator is undefined. Callers have set
    // editing and seen audioLock clear before they come here.
    zones.erase(std::find(zones.begin(), zones.end(), zone));
    eraseFromRemoveList(zone);
    deleteZone(zone);
}

void TQZoneHandler::insertIntoRemove(TQZone* zone) {
    if (std::find(removeList.begin(), removeList.end(), zone) == removeList.end())
        removeList.push_back(zone);
}

bool TQZoneHandler::checkAudioLock() const {
    // Callers set editing first, so a reader that starts during the wait gets the empty list and
    // can't reach the zones. The wait lasts about a second at most, and the flag is loaded once
    // more afterwards to count a release during the last sleep.
    for (int i = 0; i < kLockTries && audioLock.load(); ++i)
        platform::runloop::sleepMs(1);
    if (!audioLock.load())
        return true;
    TQMSGBOX("%s", "Can't delete Zone. Reduce CPU Usage and try again.");
    return false;
}

bool TQZoneHandler::addZone(TQZone* zone) {
    if (zone == nullptr)
        return false;
    const int lo = zone->getLo();
    // The new zone goes before the first one with a greater lo, so equal ones keep their order of
    // adding: with lows 10, 20, 30, another 20 lands at index 2. On false the caller still owns
    // the zone.
    const auto at = std::find_if(zones.begin(), zones.end(), [lo](const TQZone* z) { return z->getLo() > lo; });
    const std::ptrdiff_t index = at - zones.begin();
    editing.store(true);
    if (!checkAudioLock()) {
        editing.store(false);
        return false;
    }
    zones.insert(zones.begin() + index, zone);
    editing.store(false);
    return true;
}

void TQZoneHandler::remZone(TQZone* zone) {
    if (zone == nullptr || !contains(zone))
        return;
    zone->removed.store(true);
    // Parking at once spares the wait for the reader; tryCleanUp deletes the zone later.
    if (zone->inUse.load()) {
        insertIntoRemove(zone);
        return;
    }
    editing.store(true);
    if (!checkAudioLock())
        insertIntoRemove(zone);
    else
        dropZone(zone);
    editing.store(false);
}

void TQZoneHandler::clearZones(bool deferred) {
    if (deferred) {
        for (TQZone* zone : zones) {
            zone->removed.store(true);
            insertIntoRemove(zone);
        }
        return;
    }
    // After one failed lock check (a second's wait) the rest is parked without waiting again.
    bool lockFailed = false;
    std::size_t i = 0;
    while (i < zones.size()) {
        TQZone* zone = zones[i];
        zone->removed.store(true);
        if (lockFailed || zone->inUse.load()) {
            insertIntoRemove(zone);
            ++i;
            continue;
        }
        editing.store(true);
        if (!checkAudioLock()) {
            editing.store(false);
            lockFailed = true;
            insertIntoRemove(zone);
            ++i;
            continue;
        }
        dropZone(zone);
        // Starting over gives zones parked earlier in this pass another chance, as the reader may
        // have let go of them. The loop ends because each restart follows a deletion, and parking
        // a zone twice adds no second entry.
        i = 0;
    }
    editing.store(false);
}

// Frees parked zones in the order of parking and stops at the first one still in use. True means
// that a pass was run, not that anything was freed.
bool TQZoneHandler::tryCleanUp() {
    if (audioLock.load() || removeList.empty() || editing.load())
        return false;
    std::size_t i = 0;
    while (i < removeList.size()) {
        TQZone* zone = removeList[i];
        if (zone->inUse.load())
            break;
        editing.store(true);
        if (!checkAudioLock()) {
            editing.store(false);
            break;  // one notice, one second's wait: the rest waits for the next call
        }
        // dropZone needs a zone that is in the list, so other entries are passed over.
        if (!contains(zone)) {
            editing.store(false);
            ++i;
            continue;
        }
        dropZone(zone);
        editing.store(false);
        i = 0;
    }
    editing.store(false);
    return true;
}

// The result points to the live list, so it must not be kept across a change.
std::vector<TQZone*>* TQZoneHandler::getZones() { return editing.load() ? &emptyZones : &zones; }

// ---- lookups -------------------------------------------------------------------------------------

TQZone* TQZoneHandler::createZone(int) { return new TQZone(); }

// Both ends are inclusive, and where zones overlap the first in list order wins: with [10, 60] and
// [40, 80], key 50 gives the former.
TQZone* TQZoneHandler::keyToZone(int key) {
    for (TQZone* zone : zones)
        if (!zone->removed.load() && zone->getLo() <= key && key <= zone->getHi())
            return zone;
    return nullptr;
}

// Tells whether key lies in a gap and sets hiOut to the gap's last key. With zones [0, 23] and
// [60, 80], key 30 gives true and 59, while key 70 gives false. Stopping at the first higher lo
// relies on the list's ascending order.
bool TQZoneHandler::getPossibleRange(int key, int& hiOut) {
    hiOut = 127;
    for (const TQZone* zone : zones) {
        if (zone->getLo() > key) {
            hiOut = zone->getLo() - 1;
            return true;
        }
        if (key <= zone->getHi())
            return false;
    }
    return true;
}

TQZone* TQZoneHandler::IndexToZone(unsigned long index) const {
    unsigned long n = 0;
    for (TQZone* zone : zones) {
        if (zone->removed.load())
            continue;
        // Only zones not marked removed are counted: if the second of three is parked, index 1 is
        // the third.
        if (n == index)
            return zone;
        ++n;
    }
    return nullptr;
}

long TQZoneHandler::zoneToIndex(TQZone* zone) const {
    if (zone == nullptr || editing.load())
        return -1;
    long n = 0;
    for (const TQZone* z : zones) {
        if (z == zone)
            return n;
        if (!z->removed.load())
            ++n;
    }
    return -1;
}

// hiLimit is exclusive: with 36 and 97, a zone [30, 100] becomes [36, 96]. A zone wholly below lo
// ends with lo above hi and matches no key. Raising the lows to a common floor keeps their
// ascending order.
void TQZoneHandler::consolidate(int lo, int hiLimit) {
    for (TQZone* zone : zones)
        if (zone->getLo() < lo)
            zone->setLo(lo);
    for (TQZone* zone : zones)
        if (zone->getHi() >= hiLimit)
            zone->setHi(hiLimit - 1);
}

// ---- whole-list operations -----------------------------------------------------------------------

void TQZoneHandler::instanceInit(unsigned long layer) {
    if (info == nullptr)
        return;
    for (TQZoneHandler* handler : zoneHandlerInstanceList)
        if (handler->initLayer == layer && handler->info != nullptr &&
            handler->info->instanceNumber == info->instanceNumber)
            handler->clearZones(false);
}

// Only the handler is remembered, so paste takes its zones as they are at that later moment.
void TQZoneHandler::copy() { copyHandler = this; }

void TQZoneHandler::paste() {
    if (copyHandler != nullptr)
        copyFrom(copyHandler);
}

void TQZoneHandler::copyFrom(TQZoneHandler* other) {
    if (other == nullptr)
        return;
    struct Range {
        int type, lo, hi;
    };
    // Taken first: the source may be this handler.
    std::vector<Range> ranges;
    for (TQZone* zone : other->zones)
        if (!zone->removed.load())
            ranges.push_back({zone->getZoneType(), zone->getLo(), zone->getHi()});
    clearZones(false);
    for (const Range& r : ranges) {
        TQZone* zone = createZone(r.type);
        // The range has to be set before addZone, which picks the position by lo.
        zone->setHiLoKey(r.lo, r.hi);
        if (!addZone(zone))
            deleteZone(zone);
    }
}

void TQZoneHandler::randomize(unsigned long keys) {
    clearZones(false);
    const int32_t x0 = TQLIB::stepRandStart();
    const int32_t count = static_cast<int32_t>(keys);
    if (count <= 0)
        return;
    // For x0 = 0 and 128 keys, base is 1.05 / 128, about 0.0082; a larger key count makes the
    // first zone less likely at each key.
    double base = (static_cast<double>(x0) * 1.05 * 0x1p-31 + 1.05) / static_cast<double>(count);
    double level = base;
    int32_t previous = -1;  // the last key at which a zone was started or extended; -1 none
    bool made = false;
    for (int32_t k = 0; k < count; ++k) {
        const double u = static_cast<double>(TQLIB::stepRandStart()) * 0x1p-32 + 0.5;
        // A key is taken when u falls below the threshold, so every fourth key, starting at 0, has
        // half the chance.
        const double threshold = k % 4 == 0 ? level * 0.5 : level;
        if (u >= threshold) {
            level = made ? level * 0.75 : base;
            continue;
        }
        // A zone that reached the key just before is extended; after a gap a new one is started.
        TQZone* held = previous >= 0 && previous == k - 1 ? keyToZone(previous) : nullptr;
        if (held != nullptr) {
            held->setHi(k);
            level *= 0.9;
            previous = k;
            continue;
        }
        TQZone* zone = createZone(0);
        zone->setHiLoKey(k, k);
        if (!addZone(zone)) {
            deleteZone(zone);
            continue;
        }
        // The first zone lifts the level strongly, later ones less. With base 0.0082 it becomes
        // about 0.75, so the next key probably extends the zone; each extension then multiplies it
        // by 0.9 and each miss by 0.75.
        level = made ? base * 3.0 + 0.4 : base * 6.0 + 0.7;
        base *= 0.93;
        made = true;
        previous = k;
    }
}

// ---- chunk ---------------------------------------------------------------------------------------

void TQZoneHandler::write(TQChunk& chunk) {
    chunk.addInt(kTQZoneHandlerVersion);
    chunk.addInt(kTQZoneListTag);
    chunk.addInt(static_cast<int>(zones.size()));
    for (TQZone* zone : zones) {
        chunk.addInt(zone->getZoneType());
        zone->write(chunk);
    }
}

int TQZoneHandler::read(TQChunk& chunk, bool skip) { return readZones(chunk, skip, false); }

int TQZoneHandler::readZones(TQChunk& chunk, bool skip, bool replace) {
    // The tag is read only after a positive version; otherwise the count follows the first cell
    // directly.
    if (chunk.getInt() > 0 && chunk.getInt() != kTQZoneListTag)
        return 3;
    const int n = chunk.getInt();
    // Dividing the remaining cells bounds the count before anything is created: 10 cells left
    // allow at most 2 records.
    if (n < 0 || static_cast<std::size_t>(n) > chunk.remainingCells() / kZoneRecordCells)
        return 3;
    // Every record is read before the list changes: a bad one leaves the zones as they were.
    std::vector<TQZone*> fresh;
    for (int i = 0; i < n; ++i) {
        // A zone is created even when skipping, because its read is what moves the chunk past the
        // record.
        TQZone* zone = createZone(chunk.getInt());
        const bool ok = zone->read(chunk, skip) == 1;
        if (ok && !skip) {
            fresh.push_back(zone);
            continue;
        }
        deleteZone(zone);
        if (!ok) {
            for (TQZone* z : fresh)
                deleteZone(z);
            return 3;
        }
    }
    if (skip)
        return 1;
    if (replace)
        clearZones(false);
    if (n == 0 && !suppressDefaultZone) {
        TQZone* zone = createZone(0);
        zone->setHiLoKey(0, 3);
        fresh.push_back(zone);
    }
    int result = 1;
    // A failed insertion doesn't stop the loop: the other zones are still tried, and those added
    // stay although the result is 3.
    for (TQZone* zone : fresh)
        if (!addZone(zone)) {
            deleteZone(zone);
            result = 3;
        }
    return result;
}

// ---- the audio side ------------------------------------------------------------------------------

TQZoneHandler::Reader::Reader(TQZoneHandler& h) : handler(h) {
    // The lock must be set before editing is loaded. With the opposite order in the editing code,
    // at least one side sees the other's flag. One bool serves as the lock, so only one Reader may
    // exist per handler at a time.
    handler.audioLock.store(true);
    list = handler.editing.load() ? &handler.emptyZones : &handler.zones;
}

TQZoneHandler::Reader::~Reader() {
    // The reader is the only side that marks zones in use.
    for (TQZone* zone : *list)
        zone->inUse.store(false);
    // Released last, because from here on an edit may delete the zones that the loop has just
    // walked.
    handler.audioLock.store(false);
}

TQZone* TQZoneHandler::Reader::zoneForKey(int key) {
    for (TQZone* zone : *list)
        if (!zone->removed.load() && zone->getLo() <= key && key <= zone->getHi()) {
            // The mark makes remZone park the zone instead of waiting, and it lasts until this
            // Reader is destroyed.
            zone->inUse.store(true);
            return zone;
        }
    return nullptr;
}
