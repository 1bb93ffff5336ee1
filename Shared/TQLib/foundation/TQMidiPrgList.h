#pragma once
// The 128 MIDI program slots of the preset browser: each slot holds a whole preset chunk and the
// preset's name. Saved as "tqmp" files: a plain chunk holding the list body.
#include <array>
#include <memory>
#include <string>

#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"

struct TQMidiPrgSlot {
    std::string name = "empty";
    // The preset's cells, its own header included; empty for an empty slot.
    std::unique_ptr<TQChunk> chunk = std::make_unique<TQChunk>();

    bool isFilled() const { return chunk->getCells() != nullptr && chunk->getCapacityCells() > 0; }
    unsigned cellCount() const { return isFilled() ? static_cast<unsigned>(chunk->getCapacityCells()) : 0; }
};

class TQMidiPrgList : public TQChunkableClass {
public:
    static constexpr int kNumSlots = 128;
    static constexpr int kListVersion = 1010101;
    static constexpr int kReadOk = 1;
    static constexpr int kReadDamaged = 2;

    TQMidiPrgList() = default;

    // Reads a list body at the chunk's cursor. kReadOk on success; kReadDamaged when the body does
    // not fit the chunk, and the list is then unchanged. With skip the cells are only consumed.
    int read(TQChunk& chunk, bool skip) override;
    void write(TQChunk& chunk) override;

    // Loads a "tqmp" file; on success the list takes the file's name. False (list unchanged) when
    // the file is missing, not a plain chunk or damaged.
    bool read(const char* path);
    // Writes a "tqmp" file through a temporary file; on success the list takes the file's name.
    bool write(const char* path);

    // Loads a whole preset file into a slot, named after the file. A file that does not load
    // leaves the slot empty; false then, and for slot numbers outside 0 to 127.
    bool addChunk(const char* path, int slot);
    // Exchanges two slots, names included; numbers outside 0 to 127 do nothing.
    void move(int from, int to);
    bool hasPrg(int program) const;
    bool clearEntry(int program);

    // "<contentpath>/Midi Prg List/".
    static std::string getMidiProgramListsFolder();

    std::array<TQMidiPrgSlot, kNumSlots> slots;
    std::string listName;
};
