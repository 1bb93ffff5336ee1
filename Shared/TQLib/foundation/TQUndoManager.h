#pragma once
// Undo and redo history of one plug-in instance: whole-state snapshots, single parameter values or single
// chunkable objects. At most 99 entries: a push that brings the count to 100 removes the oldest. The
// history belongs to the main thread: other threads only ask for a step (requestUndo, requestRedo).
#include "foundation/TQChunk.h"
#include "foundation/TQCompression.h"
#include "foundation/TQUndoClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TQChunkableClass;

namespace platform::runloop {
class MainSignal;
}

class TQUndoEntry {
public:
    TQUndoEntry();                                   // snapshot entry
    explicit TQUndoEntry(TQChunkableClass* object);  // object entry
    explicit TQUndoEntry(long id);                   // value entry

    bool isObject() const { return object != nullptr; }
    bool isValue() const { return object == nullptr && (value != nullptr || id >= 0); }
    bool isSnapshot() const { return !isObject() && !isValue(); }

    std::unique_ptr<TQChunk> undoChunk;
    std::unique_ptr<TQChunk> redoChunk;
    TQChunkableClass* object = nullptr;  // not owned
    TQCompressedData undoCompressed;
    TQCompressedData redoCompressed;
    int32_t id = -1;
    float* value = nullptr;  // not owned
    float undoValue = 0.0f;
    float redoValue = 0.0f;
};

class TQUndoManager {
public:
    TQUndoManager();
    TQUndoManager(const TQUndoManager&) = delete;
    TQUndoManager& operator=(const TQUndoManager&) = delete;
    virtual ~TQUndoManager();

    void setPluginBase(TQUndoClient* base) { pluginBase = base; }
    // The plug-in whose state the manager snapshots (null before setPluginBase).
    TQUndoClient* getPluginBase() const { return pluginBase; }
    void registerAutoID(int id) { autoIDs.push_back(id); }

    // Pushes an entry; the manager takes ownership (a push while busy deletes it). Steps asked for
    // before a push are never carried out on it: the other createUndo forms first carry out, on the
    // main thread, those that can run now; the rest are dropped and told at the next drain.
    void createUndo(TQUndoEntry* entry);
    // Snapshot of the whole plug-in state.
    void createUndo();
    // Value entry when id is registered, else a snapshot.
    void createUndo(long id);
    // Value entry for parameter id whose current value is *value.
    void createUndo(int id, float* value);
    // Object entry.
    void createUndo(TQChunkableClass* object);
    void createRedo(TQUndoEntry* entry);

    // One step back or forth. False when nothing was done: nothing to do, busy, the snapshot's
    // load met another load, or a load replaced the state while the step was under way (the
    // position then stays where it was). An entry whose snapshot can never load (damaged, or
    // empty) is taken out of the history and the step goes on to the next.
    bool doUndo();
    bool doRedo();
    // Deletes the newest entry; the position is clamped to the new count and both flags recomputed.
    void deleteLastUndoPoint();
    // Hand an undo or redo to the main queue, so that requests of the host and of the editor run one
    // after the other on the main thread; there it is asked for as requestUndo and requestRedo do.
    // A request still queued when the manager is destroyed is dropped.
    void postUndo();
    void postRedo();
    // Every request is recorded without locking, waiting or allocating (the audio thread may ask),
    // and carried out by the main thread in the order the requests came: at once when asked on the
    // main thread while no step is in progress and nothing holds the state, otherwise when the main
    // thread next drains its queue. A step that meets a load or a hold (the asking thread's own
    // too) stays first and is tried again at a later drain. A request still waiting when the
    // manager is closed is dropped, as is one that finds kMaxRequests waiting. A request asked for
    // before an undo point was pushed or a load replaced the state (stateReplaced) is dropped, and
    // the user told, when the main thread comes to it; so is a step whose own load finds the state
    // replaced while the step was under way (waiting for its redo state, say).
    void requestUndo();
    void requestRedo();
    // The same for a press that was asked for earlier and handed on (through the engine's parameter
    // queue): `askedAt` is stateNow() when it was asked for, so a push or load since drops it.
    void requestUndo(uint32_t askedAt);
    void requestRedo(uint32_t askedAt);
    // The history's state as a press asked for now would see it (any thread).
    uint32_t stateNow() const { return stateSerial.load(std::memory_order_acquire); }
    // A load replaced the state (any thread; no lock, no wait, no allocation): the requests asked
    // for before it are dropped. Not for the loads of the manager's own steps.
    void stateReplaced() { stateSerial.fetch_add(1, std::memory_order_acq_rel); }
    // Main thread (the main queue's drain calls it): carries out the requests present when it
    // starts; later ones wait for the next drain. Returns how many were carried out.
    int runRequests();
    // From now on requests, waiting or new, posted or recorded, are dropped; a step that the main
    // thread is taking for one is waited for. Called by the destructor, and by an owner whose
    // client is about to go.
    void close();
    std::size_t pendingRequests() const;
    // Requests that found kMaxRequests waiting.
    uint64_t droppedRequests() const { return dropped.load(std::memory_order_relaxed); }
    static constexpr uint32_t kMaxRequests = 64;

    void setCompress(bool on) { compress = on; }
    void setDisabled(bool on) { disabled = on; }

    std::size_t getCount() const { return entries.size(); }
    uint64_t getPosition() const { return position; }
    const TQUndoEntry* getEntry(std::size_t i) const { return i < entries.size() ? entries[i] : nullptr; }
    uint32_t getChunkSizeHint() const { return chunkSizeHint; }
    bool isBusy() const { return busy; }

    // Value cells shown by the editor's undo and redo controls: 1.0 when available.
    float canUndo = 0.0f;
    float canRedo = 0.0f;

private:
    // False when the client gave no state (an empty save).
    bool saveSnapshot(TQChunk& target, TQCompressedData& packed, bool updateHint);
    // askedAt: the history's state the step was asked on.
    TQSnapshotLoad applySnapshot(TQChunk* chunk, const TQCompressedData& packed, uint32_t askedAt);
    // A snapshot entry's redo state; false, with none kept, when the client gave no state.
    bool takeRedoState(TQUndoEntry& entry);
    void removeEntry(std::size_t index);
    void updateFlags();

    // dropped: a load replaced the state the step was asked on (askedAt) before its own load.
    enum class StepResult : uint8_t { done, nothing, wait, dropped };
    StepResult undoStep(uint32_t askedAt);
    StepResult redoStep(uint32_t askedAt);

    std::vector<int32_t> autoIDs;
    std::vector<TQUndoEntry*> entries;
    uint32_t chunkSizeHint = 4096;
    uint64_t position = 0;
    TQUndoClient* pluginBase = nullptr;
    int32_t maxEntries = 100;
    bool compress = false;
    bool busy = false;
    bool disabled = false;

    enum class Step : uint8_t { undo, redo };
    void request(Step step, uint32_t askedAt);
    // Before an undo point is taken: on the main thread, outside a step, the waiting requests that
    // can run now are carried out.
    void runRequestsBeforePush();

    // The requests of other threads: a bounded queue with any number of producers and the main
    // thread as its consumer.
    struct RequestSlot {
        std::atomic<uint32_t> sequence{0};
        Step step = Step::undo;
        uint32_t serial = 0;  // stateSerial when it was asked for
    };
    RequestSlot requests[kMaxRequests];
    std::atomic<uint32_t> requestHead{0};
    std::atomic<uint32_t> requestTail{0};
    // The step taken off the queue that waits for a load or a hold to end (the main thread's; read
    // by pendingRequests from any thread).
    static constexpr int kNoStep = -1;
    std::atomic<int> waitingStep{kNoStep};
    uint32_t waitingSerial = 0;  // the waiting step's stateSerial (main thread)
    // Raised by every push and by every load that replaced the state.
    std::atomic<uint32_t> stateSerial{0};
    std::atomic<bool> closed{false};
    std::atomic<uint64_t> dropped{0};
    std::unique_ptr<platform::runloop::MainSignal> wake;

    // Shared with posted requests; cleared by close.
    struct Guard {
        std::mutex mutex;
        TQUndoManager* manager = nullptr;
    };
    std::shared_ptr<Guard> guard;
};
