/*
 * Saves and loads an object through a TQChunk, in memory or by way of a preset file. Saving runs
 * the object's write twice, first to count cells and then to fill them; the file version writes
 * the finished cells in one go. Loading from a file takes a backup of the object first and reads
 * it back if the new data is refused. The preset name changes only after success.
 */
#include "foundation/TQChunkableClass.h"

#include "foundation/TQChunk.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQStringHelpers.h"

#include <cerrno>
#include <string>

// Both passes must write the same number of cells, so write may not depend on state that it
// changes itself. The second pass relies on allocate to end counting and rewind the cursor.
bool saveClass(TQChunkableClass* object, TQChunk& chunk) {
    if (object == nullptr)
        return false;
    chunk.setCountOnly(true);
    chunk.setCursor(0);
    chunk.clearError();
    chunk.writeHeader(kTQChunkMagicPlain);
    object->write(chunk);
    const uint32_t n = chunk.getCursor();
    chunk.allocate(n);
    chunk.writeHeader(kTQChunkMagicPlain);
    object->write(chunk);
    return chunk.getCursor() == n && !chunk.readError();
}

// Only a return value of 1 from read counts as success. No backup is taken, so a failed read can
// leave the object partly changed.
bool loadClass(TQChunkableClass* object, TQChunk& chunk) {
    if (object == nullptr || !chunk.readHeader(false))
        return false;
    const int r = object->read(chunk, false);
    return r == 1 && !chunk.readError();
}

bool saveClassWithPath(TQChunkableClass* object, const char* path) {
    if (object == nullptr || path == nullptr)
        return false;
    TQChunk chunk;
    if (!saveClass(object, chunk)) {
        // Its counting and writing passes disagreed: nothing is written.
        TQMSGBOX("saving preset to %s failed: its contents could not be put together", path);
        return false;
    }
    TQStreamableFile file;
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    bool ok = file.openForWrite(path);
    if (ok) {
        ok = file.write(chunk.getCells(), static_cast<int>(chunk.getByteSize()));
        // close comes first in the expression so that it runs even after a failed write; its own
        // failure also fails the save.
        ok = file.close() && ok;
    }
    if (!ok) {
        // The notice names the file and the reason (a pipe or device is refused; the file there, if
        // any, is left as it is).
        const std::string reason = TQSaveFailureReason("the file cannot be written");
        TQMSGBOX("saving preset to %s failed: %s", path, reason.c_str());
        return false;
    }
    const std::string name = getFileNameWithoutExtension(path);
    object->setPresetName(name.c_str());
    return true;
}

bool loadClassWithPath(TQChunkableClass* object, const char* path) {
    if (object == nullptr || path == nullptr)
        return false;
    TQChunk chunk;
    // Happens before the object is touched, so an unreadable file leaves it unchanged.
    if (!chunk.LoadFromFile(path, false))
        return false;
    TQChunk backup;
    const bool backedUp = saveClass(object, backup);
    const int r = object->read(chunk, false);
    if (r != 1 || chunk.readError()) {
        if (backedUp) {
            // saveClass put a header in front of the data, so it has to be passed before read.
            // Without a backup, the object stays as the failed read left it.
            backup.readHeader(true);
            object->read(backup, false);
        }
        return false;
    }
    const std::string name = getFileNameWithoutExtension(path);
    object->setPresetName(name.c_str());
    return true;
}
