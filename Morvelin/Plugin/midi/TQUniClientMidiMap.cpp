// The MIDI controller map: its payload, controller-map files, removal of bindings.
#include <cerrno>
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/runloop/Sleeper.h"
#include "Plugin/state/TQUniClient.h"
#include "foundation/TQFileio.h"
#include "foundation/TQLIB.h"
#include "foundation/TQMessageBox.h"
#include "plugin/TQFileChooser.h"

namespace {

constexpr int kMapVersion = 101;
constexpr int kMapTag = 210920;
constexpr int kWaitTries = 500;
constexpr const char* kMapKey = "cc savepath";
constexpr const char* kProductName = "Morvelin";

// Keeps the low 16 bits and reads them as signed, so a cell of 0xFFFFFFFF gives -1.
int16_t low16(uint32_t cell) { return (int16_t)(uint16_t)(cell & 0xFFFFu); }

}  // namespace

// learnInto refuses a list that has reached its capacity, so the room reserved here sets how many
// bindings can be learned without allocating on the audio thread.
void TQUniClient::reserveControllerLists() {
    for (auto& list : controllerMap)
        list.reserve(kControllerListCapacity);
    pressureList.reserve(kControllerListCapacity);
}

// Takes engineLock and then waits for blockEnded. After true the caller has to call
// unlockForMapEdit on each way out; after false nothing is held.
bool TQUniClient::lockForMapEdit() {
    for (int i = 0;; ++i) {
        uint8_t open = 0;
        if (engineLock.compare_exchange_strong(open, 1))
            break;
        // Allows 500 sleeps of 1 ms, so a busy engine makes the caller wait about half a second or
        // longer before it fails.
        if (i >= kWaitTries)
            return false;
        platform::runloop::sleepMs(1);
    }
    if (!blockEnded(kWaitTries)) {
        engineLock = 0;
        return false;
    }
    return true;
}

void TQUniClient::unlockForMapEdit() { releaseEngine(); }

// Writes the version, the tag, and for each of the 128 controllers a count followed by param and
// id pairs. An empty map takes 130 integers and each binding adds two. The pressure bindings are
// not part of the payload.
void TQUniClient::exportMidiCCMap(TQChunk& chunk) {
    chunk.addInt(kMapVersion);
    chunk.addInt(kMapTag);
    for (const auto& list : controllerMap) {
        chunk.addInt((int)list.size());
        for (const intshort& b : list) {
            chunk.addInt(b.param);
            chunk.addInt(b.id);
        }
    }
}

bool TQUniClient::importMidiCCMap(TQChunk& chunk) {
    const int version = chunk.getInt();
    if (chunk.readError() || version > kMapVersion)
        return false;
    const int tag = chunk.getInt();
    if (chunk.readError() || tag != kMapTag)
        return false;
    // Payloads older than version 101 hold only the parameter of each binding; their ids become 0.
    const size_t cellsPerBinding = version == kMapVersion ? 2 : 1;

    // The whole payload is read and checked before the map changes: a payload that ends early
    // leaves the map as it was.
    std::vector<intshort> fresh[128];
    for (auto& list : fresh) {
        // Read as unsigned, a negative count turns huge and fails the check. The count is held
        // against the cells left before memory is reserved: with 10 cells left and two per
        // binding, at most 5 pass.
        const uint32_t n = (uint32_t)chunk.getInt();
        if (chunk.readError() || n > chunk.remainingCells() / cellsPerBinding)
            return false;
        // These lists replace the live ones together with their capacity, so a short list still
        // needs the full reserve for later learning.
        list.reserve(std::max<size_t>(n, kControllerListCapacity));
        for (uint32_t i = 0; i < n; ++i) {
            intshort b;
            b.param = low16((uint32_t)chunk.getInt());
            b.id = cellsPerBinding == 2 ? low16((uint32_t)chunk.getInt()) : 0;
            list.push_back(b);
        }
        if (chunk.readError())
            return false;
    }

    // The lock is needed only for the swap, which exchanges buffers without copying bindings, so
    // the engine is held briefly.
    if (!lockForMapEdit())
        return false;
    ccMapEditing = 1;
    for (int c = 0; c < 128; ++c)
        controllerMap[c].swap(fresh[c]);
    ccMapEditing = 0;
    unlockForMapEdit();
    return true;  // the old lists are freed here, outside the lock
}

bool TQUniClient::exportMidiCCMap(const char* path) {
    TQFileChooser chooser(this, nullptr, nullptr);
    chooser.addFileType("Morvelin CC Map", "tqm");
    std::string file;
    if (!path) {
        if (!chooser.save(file, kMapKey, "Save File", nullptr) || file == "EMPTY" || file.size() < 2)
            return false;
    } else {
        file = path;
    }

    TQChunk chunk;
    if (!lockForMapEdit()) {
        TQMSGBOX("saving cc map to %s failed: the engine is busy", file.c_str());
        return false;
    }
    // The first pass only counts cells, so the size is known before allocate; the second writes
    // the content. Both run under one lock, since a binding learned in between would make the
    // count wrong.
    chunk.setCountOnly(true);
    chunk.setCursor(0);
    chunk.writeHeader(kTQChunkMagicPlain);
    exportMidiCCMap(chunk);
    const uint32_t cells = chunk.getCursor();
    chunk.allocate(cells);
    chunk.setCursor(cells);
    chunk.writeHeader(kTQChunkMagicPlain);
    exportMidiCCMap(chunk);
    // Released before the disk write, so the engine does not wait for the file.
    unlockForMapEdit();

    TQFileio io;
    errno = 0;
    if (!io.writetopath(file.c_str(), chunk.getCells(), (unsigned long)cells * 4)) {
        const std::string reason = TQSaveFailureReason("the file cannot be written");
        TQMSGBOX("saving cc map to %s failed: %s", file.c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool TQUniClient::importMidiCCMap(const char* path) {
    TQFileChooser chooser(this, nullptr, nullptr);
    chooser.addFileType("Morvelin CC Map", "tqm");
    std::string file;
    if (!path) {
        if (!chooser.load(file, kMapKey) || file == "EMPTY")
            return false;
    } else {
        file = path;
    }

    TQFileio io;
    // Only the header is read at first, so a file with the wrong magic or a newer version is
    // refused before its full length is read.
    uint32_t header[kTQChunkHeaderCells] = {};
    if (!io.readfrompath(file.c_str(), header, sizeof header))
        return false;
    if (!isAcceptedChunkMagic(header[4])) {
        TQMSGBOX("\t This is no valid %s format!", TQLIB::getApplicationName());
        return false;
    }
    if ((int32_t)header[1] > TQLIB::getPresetVersion()) {
        TQMSGBOX("midi map was written with a newer version of %s", kProductName);
        return false;
    }
    // Cell 0 holds the total length in cells, header included. The product is taken in 64 bits
    // because 0x40000000 cells times 4 would wrap to 0 in 32. A length shorter than the header or
    // longer than the file is refused before the buffer is allocated.
    const uint64_t bytes = (uint64_t)header[0] * 4;
    if (header[0] < (uint32_t)kTQChunkHeaderCells || bytes > (uint64_t)io.getFileSizeInBytes(file.c_str()))
        return false;
    std::vector<unsigned char> data(bytes);
    if (!io.readfrompath(file.c_str(), data.data(), (unsigned long)bytes))
        return false;
    TQChunk chunk;
    chunk.setData(data.data(), data.size());
    if (!chunk.readHeader(true))
        return false;
    chunk.setCursor(kTQChunkHeaderCells);
    return importMidiCCMap(chunk);
}

// Removes a parameter's bindings from the controller map and the pressure list; a negative id
// matches every id. With onlyLock it changes nothing and just reports whether the engine could be
// held.
bool TQUniClient::clearRemote(long param, long id, bool onlyLock) {
    if (!lockForMapEdit())
        return false;
    if (onlyLock) {
        unlockForMapEdit();
        return true;
    }
    // Bindings store 16-bit values, so the arguments are narrowed the same way before they are
    // compared.
    const int16_t p = (int16_t)param;
    const int16_t q = (int16_t)id;
    ccMapEditing = 1;
    for (auto& list : controllerMap)
        std::erase_if(list, [&](const intshort& b) { return b.param == p && (id < 0 || b.id == q); });
    ccMapEditing = 0;
    // Pressure bindings are matched by parameter alone, so they go even when a particular id was
    // asked for.
    std::erase_if(pressureList, [&](const intshort& b) { return b.param == p; });
    unlockForMapEdit();
    return true;
}

// Returns the lowest controller number bound to this param and id. A result of -1 means either
// that there is none or that the engine could not be held, and callers cannot tell these apart.
int TQUniClient::firstControllerOf(long param, long id) {
    // Learning appends to the lists on the audio thread: read them only while it is held.
    if (!lockForMapEdit())
        return -1;
    int found = -1;
    for (int c = 0; c < 128 && found < 0; ++c)
        for (const intshort& b : controllerMap[c])
            if (b.param == param && b.id == id) {
                found = c;
                break;
            }
    unlockForMapEdit();
    return found;
}

// Unlike clearRemote it leaves the pressure list alone and records what it removed in
// ccMapRevision.
bool TQUniClient::removeControllerBindings(long param, long id) {
    if (!lockForMapEdit())
        return false;
    const int16_t p = (int16_t)param;
    const int16_t q = (int16_t)id;
    ccMapEditing = 1;
    for (auto& list : controllerMap) {
        const size_t removed =
            std::erase_if(list, [&](const intshort& b) { return b.param == p && (id < 0 || b.id == q); });
        // Grows by the number of bindings erased, so a call that matches nothing leaves the
        // revision unchanged.
        ccMapRevision.fetch_add((int32_t)removed);
    }
    ccMapEditing = 0;
    unlockForMapEdit();
    return true;
}

// MIDI-learn parameter objects (snapshot id param + 10000) of the modulation models would keep
// their ids in their owners; this engine registers none, so there is nothing to add or find.
void TQUniClient::addMonsterRemote(unsigned int /*param*/, unsigned long /*id*/) {
    if (lockForMapEdit())
        unlockForMapEdit();
}

bool TQUniClient::hasMonsterConnection(unsigned int /*param*/, unsigned long /*id*/) { return false; }
