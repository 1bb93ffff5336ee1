/*
 * Holds the program slots in memory and converts them to and from a chunk body: a version, the
 * list name, then for each slot a flag that is followed, when it is 1, by the preset's name, cell
 * count and cells. The path overloads wrap this body in a file and rename the list once everything
 * has succeeded. Each slot keeps a chunk object even when empty, because isFilled() dereferences
 * it without a check.
 */
#include "foundation/TQMidiPrgList.h"

#include <climits>
#include <cstring>
#include <vector>

#include "foundation/TQRegistry.h"
#include "foundation/TQStringHelpers.h"

namespace {

bool validSlot(int n) { return n >= 0 && n < TQMidiPrgList::kNumSlots; }

struct ReadSlot {
    bool flagged = false;
    std::string name;
    std::vector<uint32_t> cells;
};

}  // namespace

int TQMidiPrgList::read(TQChunk& chunk, bool skip) {
    // Everything is read into a staging copy first, so a damaged body changes nothing.
    const int version = chunk.getInt();
    if (chunk.readError())
        return kReadDamaged;
    std::string name;
    // Bodies with a version below kListVersion have no name field; the list then keeps the name it
    // had.
    const bool hasName = version >= kListVersion;
    if (hasName && !chunk.getString(name))
        return kReadDamaged;

    std::vector<ReadSlot> staged(kNumSlots);
    for (ReadSlot& s : staged) {
        const int flag = chunk.getInt();
        if (chunk.readError())
            return kReadDamaged;
        if (flag != 1)
            continue;
        s.flagged = true;
        if (!chunk.getString(s.name))
            return kReadDamaged;
        const int n = chunk.getInt();
        // The count is checked against the cells left before memory is reserved, so a damaged
        // count cannot ask for a huge buffer. The UINT_MAX / 4 limit keeps the byte count n * 4
        // within unsigned.
        if (chunk.readError() || n < 0 || static_cast<size_t>(n) > chunk.remainingCells() ||
            static_cast<size_t>(n) > UINT_MAX / 4)
            return kReadDamaged;
        s.cells.resize(static_cast<size_t>(n));
        if (n > 0)
            chunk.readNextBytes(reinterpret_cast<char*>(s.cells.data()), static_cast<unsigned>(n) * 4);
        if (chunk.readError())
            return kReadDamaged;
    }
    // Skipping still parses the whole body, which leaves the cursor behind it for whatever the
    // chunk holds next.
    if (skip)
        return kReadOk;

    if (hasName)
        listName = name;
    for (int i = 0; i < kNumSlots; ++i) {
        ReadSlot& s = staged[i];
        TQMidiPrgSlot& slot = slots[i];
        slot.chunk->reset();
        slot.name = s.flagged ? s.name : "empty";
        if (!s.cells.empty())
            slot.chunk->setData(s.cells.data(), s.cells.size() * 4);
    }
    return kReadOk;
}

void TQMidiPrgList::write(TQChunk& chunk) {
    chunk.addInt(kListVersion);
    chunk.addString(listName.c_str());
    for (TQMidiPrgSlot& slot : slots) {
        const unsigned n = slot.cellCount();
        // The name of a slot without cells is not written, so such a slot reads back as "empty".
        if (n == 0) {
            chunk.addInt(0);
            continue;
        }
        chunk.addInt(1);
        chunk.addString(slot.name.c_str());
        chunk.addInt(static_cast<int>(n));
        chunk.writeBytes(slot.chunk->getCells(), n * 4);
    }
}

bool TQMidiPrgList::read(const char* path) {
    TQStreamChunk file;
    if (!file.LoadFromFile(path))
        return false;
    if (read(file, false) != kReadOk)
        return false;
    // Replaces the name that the body has just supplied.
    listName = getFileNameWithExtension(path);
    return true;
}

bool TQMidiPrgList::write(const char* path) {
    TQStreamChunk file;
    if (!file.WriteToFile(path, false))
        return false;
    write(file);
    // The list is renamed only after the close succeeds, so the saved body still carries the
    // previous name; reading by path replaces that one.
    if (!file.close())
        return false;
    listName = getFileNameWithExtension(path);
    return true;
}

bool TQMidiPrgList::addChunk(const char* path, int slot) {
    if (!validSlot(slot))
        return false;
    // The preset is loaded into a fresh chunk that replaces the slot's own only on success.
    auto loaded = std::make_unique<TQChunk>();
    if (!path || !loaded->LoadFromFile(path, false)) {
        clearEntry(slot);
        return false;
    }
    slots[slot].chunk = std::move(loaded);
    slots[slot].name = getFileNameWithoutExtension(path);
    return true;
}

void TQMidiPrgList::move(int from, int to) {
    if (!validSlot(from) || !validSlot(to))
        return;
    // Swapping the pointers moves no cells and leaves both slots with a chunk.
    std::swap(slots[from].chunk, slots[to].chunk);
    std::swap(slots[from].name, slots[to].name);
}

bool TQMidiPrgList::hasPrg(int program) const { return validSlot(program) && slots[program].isFilled(); }

bool TQMidiPrgList::clearEntry(int program) {
    if (!validSlot(program))
        return false;
    slots[program].chunk->reset();
    slots[program].name = "empty";
    return true;
}

std::string TQMidiPrgList::getMidiProgramListsFolder() {
    char value[4096] = {0};
    // A failed lookup counts as an empty path, which makes the result the relative folder "Midi
    // Prg List/".
    if (!getkeyvalue("contentpath", value, sizeof value))
        value[0] = 0;
    std::string folder = value;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Midi Prg List/";
}
