#pragma once
// Objects that write themselves into a TQChunk and read themselves back, and the functions that move a
// whole object between an object and a chunk, a file, or a file the user picks.
#include <cstdint>

class TQChunk;
class TQMorphChunk;

// Owner kinds: the class number a parameter owner carries, which the preset reader switches on.
enum TQOwnerKind : int32_t {
    kTQOwnerKindNone = 0,
    kTQOwnerKindSampleData = 1,
    kTQOwnerKindTable = 4,
    kTQOwnerKindTableXY = 5,
    kTQOwnerKindSetOwnValue = 6,
    kTQOwnerKindBtnLine = 8,
    kTQOwnerKindListLine = 9,
    kTQOwnerKindMemoryChunk = 11,
};

class TQChunkableClass {
public:
    virtual ~TQChunkableClass() = default;
    // Reads the cells that write() lays out from the chunk's cursor; 1 on success, any other value is a
    // failure code of the implementation. With skip set the cells are consumed without being applied.
    virtual int read(TQChunk& chunk, bool skip) = 0;
    // Appends the object's cells. Must lay out the same cells in the counting and the writing pass.
    virtual void write(TQChunk& chunk) = 0;
    virtual void reset(float) {}
    virtual void readMorphChunk(TQMorphChunk&) {}
    virtual void writeMorphChunk(TQChunk&, TQMorphChunk&) {}
    virtual void setPresetName(const char*) {}
    virtual const char* getPresetNamePtr() { return nullptr; }
    virtual const char* getPresetFolderPtr() { return nullptr; }
    virtual void prepareWrite() {}

    // The owner kind (see TQOwnerKind); set by the implementing class.
    int32_t kind = kTQOwnerKindNone;
};

// Two-pass save of one object into chunk (counting, exact allocation, writing). False when the writing
// pass did not lay out exactly the counted cells.
bool saveClass(TQChunkableClass* object, TQChunk& chunk);
// Reads the chunk's header and the object. A foreign magic or a bad size shows a message and stops; true
// when the object's read returned 1 and read nothing beyond the chunk.
bool loadClass(TQChunkableClass* object, TQChunk& chunk);
// Saves the object into the file at path (written under a temporary name, then renamed into place).
// False, with the message "saving preset to %s failed", when the file could not be written.
bool saveClassWithPath(TQChunkableClass* object, const char* path);
// Reads the file at path into the object. When the object refuses what it read it is restored to the
// state it had before. True when the object was loaded.
bool loadClassWithPath(TQChunkableClass* object, const char* path);
// The dialog forms of saveClass and loadClass are declared with the file chooser (plugin/TQFileChooser.h).
