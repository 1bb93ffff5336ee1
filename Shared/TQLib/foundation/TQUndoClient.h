#pragma once
// The operations of the plug-in base that the undo manager calls. TQPluginBase implements them (the
// engine overrides them), so the undo manager needs nothing above the foundation library.
class TQChunk;
class TQPresetDescription;

enum TQ_Notify_Event : int {
    TQ_Notify_SnapshotLoaded = 0,  // sent by the undo manager after it loaded a whole-state snapshot
};

class TQUndoClient {
public:
    virtual ~TQUndoClient() = default;
    // Writes the whole state into a fresh chunk (two-pass save).
    virtual void save(TQChunk& chunk, int layer, TQPresetDescription* description) = 0;
    // Loads a whole-state chunk.
    virtual bool loadWithFadeInOut(TQChunk& chunk, int layer) = 0;
    virtual void backupSnapIso() = 0;
    virtual void restoreSnapIso() = 0;
    virtual int TQ_notify(TQ_Notify_Event event) = 0;
    virtual float getParameter(int index) = 0;
    virtual void setParameter(int index, float value) = 0;
};
