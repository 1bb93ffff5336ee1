#pragma once
// The operations of the plug-in base that the undo manager calls. TQPluginBase implements them (the
// engine overrides them), so the undo manager needs nothing above the foundation library.
#include <cstdint>

class TQChunk;
class TQPresetDescription;

enum TQ_Notify_Event : int {
    TQ_Notify_SnapshotLoaded = 0,  // sent by the undo manager after it loaded a whole-state snapshot
};

// What a snapshot load did: loaded it; met another load or a holder of the state and changed
// nothing (the step can be tried again later); refused it for good (it will never load); or found
// the state replaced since the step was asked for and changed nothing (the step is dropped).
enum class TQSnapshotLoad { loaded, busy, refused, overtaken };

class TQUndoClient {
public:
    virtual ~TQUndoClient() = default;
    // Writes the whole state into a fresh chunk (two-pass save).
    virtual void save(TQChunk& chunk, int layer, TQPresetDescription* description) = 0;
    // Loads a whole-state chunk.
    virtual bool loadWithFadeInOut(TQChunk& chunk, int layer) = 0;
    // The undo manager's load of a snapshot for a step asked for when the history's state was
    // askedAt (TQUndoManager::stateNow). A client that can tell a passing obstacle from a refusal
    // for good says which; a client whose loads replace the state (TQUndoManager::stateReplaced)
    // answers overtaken, loading nothing, when under its load guard the state is no longer askedAt.
    virtual TQSnapshotLoad loadSnapshot(TQChunk& chunk, int layer, uint32_t /*askedAt*/) {
        return loadWithFadeInOut(chunk, layer) ? TQSnapshotLoad::loaded : TQSnapshotLoad::refused;
    }
    // True while a step taken now would meet a load or a hold of the state, the calling thread's
    // own or another's: the step then waits in the undo manager's queue for a later drain.
    virtual bool undoStepMustWait() const { return false; }
    virtual void backupSnapIso() = 0;
    virtual void restoreSnapIso() = 0;
    virtual int TQ_notify(TQ_Notify_Event event) = 0;
    virtual float getParameter(int index) = 0;
    virtual void setParameter(int index, float value) = 0;
};
