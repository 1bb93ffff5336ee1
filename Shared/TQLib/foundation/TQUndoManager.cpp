/*
 * Keeps a linear history of undo entries and moves one position through it: entries below position
 * can be undone, those from position on can be redone. An entry holds a whole-state snapshot, one
 * parameter value or one object's state, and gets its redo state when it is undone. Steps run
 * directly through doUndo and doRedo, or go through a ring of requests that runRequests drains. A
 * request carries the state serial of the moment it was asked for, and a new undo point raises
 * that serial, so an outdated step is dropped instead of hitting the wrong state.
 */
#include "foundation/TQUndoManager.h"

#include "foundation/TQChunkableClass.h"
#include "foundation/TQMessageBox.h"
#include "foundation/TQRelaxed.h"

#include "Platform/runloop/MainQueue.h"

#include <algorithm>

// The constructors all allocate undoChunk, because the save and load paths dereference it without
// a null check.
TQUndoEntry::TQUndoEntry() : undoChunk(std::make_unique<TQChunk>()) {}

TQUndoEntry::TQUndoEntry(TQChunkableClass* obj) : undoChunk(std::make_unique<TQChunk>()), object(obj) {}

TQUndoEntry::TQUndoEntry(long paramId) : undoChunk(std::make_unique<TQChunk>()), id(static_cast<int32_t>(paramId)) {}

TQUndoManager::TQUndoManager()
    : wake(std::make_unique<platform::runloop::MainSignal>([this] { runRequests(); })),
      guard(std::make_shared<Guard>()) {
    guard->manager = this;
    // A slot whose sequence equals a queue position is free for that position. With 8 slots, say,
    // slot 3 goes from 3 (free) to 4 (filled) to 11 (free for position 11, the next lap).
    for (uint32_t i = 0; i < kMaxRequests; ++i)
        requests[i].sequence.store(i, std::memory_order_relaxed);
}

TQUndoManager::~TQUndoManager() {
    // Requests are shut off first, so that no drain walks the entries while they are deleted.
    close();
    for (TQUndoEntry* e : entries)
        delete e;
}

// Ends request handling: new requests return at once, a running drain stops at its next loop test,
// and the step held for a retry is forgotten. Taking the guard's mutex waits for a posted call
// that is already inside request(); later ones find a null manager.
void TQUndoManager::close() {
    closed.store(true, std::memory_order_relaxed);
    wake->disconnect();
    waitingStep.store(kNoStep, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(guard->mutex);
    guard->manager = nullptr;
}

// Takes ownership of the entry in all cases, also when it is thrown away. During a step it is
// deleted, since a change made by the step itself must not become a new undo point.
void TQUndoManager::createUndo(TQUndoEntry* entry) {
    if (entry == nullptr)
        return;
    if (busy) {
        delete entry;
        return;
    }
    // A new undo point ends the redo branch: with 5 entries and position 3, the last two are
    // deleted before the push.
    while (entries.size() > position) {
        delete entries.back();
        entries.pop_back();
    }
    entries.push_back(entry);
    // The oldest entry goes as soon as the size reaches maxEntries, so at most maxEntries - 1
    // stay. With a limit of 4, the fourth push leaves 3.
    if (entries.size() == static_cast<std::size_t>(maxEntries)) {
        delete entries.front();
        entries.erase(entries.begin());
    }
    position = entries.size();
    canUndo = 1.0f;
    canRedo = 0.0f;
    // Steps asked for before this point are not carried out on it.
    stateSerial.fetch_add(1, std::memory_order_acq_rel);
}

// Gives queued steps their chance before a push raises the serial, which would make them outdated.
// Off the main thread, or inside a step, they stay queued.
void TQUndoManager::runRequestsBeforePush() {
    if (!busy && platform::runloop::isMainThread() && pendingRequests() > 0)
        runRequests();
}

// Saves the whole state in one of two forms: raw into target, or packed, in which case target
// stays empty. False means the client gave no bytes.
bool TQUndoManager::saveSnapshot(TQChunk& target, TQCompressedData& packed, bool updateHint) {
    if (pluginBase == nullptr)
        return false;
    if (!compress) {
        pluginBase->save(target, 0, nullptr);
        return target.getByteSize() > 0;
    }
    TQChunk temp;
    pluginBase->save(temp, 0, nullptr);
    const uint32_t bytes = static_cast<uint32_t>(temp.getByteSize());
    if (bytes == 0)
        return false;
    packed.bytes.reserve(chunkSizeHint);
    compress_memory(temp.getCells(), bytes, packed.bytes);
    packed.uncompressedSize = bytes;
    // The size of this state is the reserve for the next packing, which spares regrowth while the
    // bytes are appended. Redo snapshots leave it alone.
    if (updateHint)
        chunkSizeHint = bytes;
    return true;
}

void TQUndoManager::createUndo() {
    if (disabled || pluginBase == nullptr)
        return;
    runRequestsBeforePush();
    auto* entry = new TQUndoEntry();
    // No state to keep (the client could not give one): no entry, which could never load.
    if (!saveSnapshot(*entry->undoChunk, entry->undoCompressed, true)) {
        delete entry;
        return;
    }
    createUndo(entry);
}

void TQUndoManager::createUndo(long id) {
    const int32_t key = static_cast<int32_t>(id);
    // Only ids listed in autoIDs are recorded as a single value; any other id costs a whole-state
    // snapshot.
    if (std::find(autoIDs.begin(), autoIDs.end(), key) == autoIDs.end()) {
        createUndo();
        return;
    }
    if (pluginBase == nullptr)
        return;
    runRequestsBeforePush();
    auto* entry = new TQUndoEntry(id);
    entry->undoValue = pluginBase->getParameter(key);
    createUndo(entry);
}

// The pointer is used for reading only: undo and redo write the value back through setParameter
// with the id.
void TQUndoManager::createUndo(int id, float* value) {
    runRequestsBeforePush();
    auto* entry = new TQUndoEntry(static_cast<long>(id));
    entry->value = value;
    // The value's cell may be the audio thread's: one relaxed load.
    if (value != nullptr)
        entry->undoValue = tqRelaxedLoad(*value);
    else if (pluginBase != nullptr)
        entry->undoValue = pluginBase->getParameter(id);
    createUndo(entry);
}

void TQUndoManager::createUndo(TQChunkableClass* object) {
    if (object == nullptr)
        return;
    runRequestsBeforePush();
    auto* entry = new TQUndoEntry(object);
    saveClass(object, *entry->undoChunk);
    createUndo(entry);
}

// In compressed mode redoChunk stays empty but non-null, and that pointer is what marks the redo
// state as present. On failure both parts are cleared, so a half-made state is not mistaken for
// one.
bool TQUndoManager::takeRedoState(TQUndoEntry& entry) {
    entry.redoChunk = std::make_unique<TQChunk>();
    if (saveSnapshot(*entry.redoChunk, entry.redoCompressed, false))
        return true;
    entry.redoChunk.reset();
    entry.redoCompressed = TQCompressedData();
    return false;
}

void TQUndoManager::createRedo(TQUndoEntry* entry) {
    if (entry == nullptr)
        return;
    // An object's redo state is kept from its first undo, while a value is read afresh at each
    // undo.
    if (entry->isObject()) {
        if (!entry->redoChunk) {
            entry->redoChunk = std::make_unique<TQChunk>();
            saveClass(entry->object, *entry->redoChunk);
        }
    } else if (entry->isValue()) {
        if (entry->value != nullptr)
            entry->redoValue = tqRelaxedLoad(*entry->value);
        else if (pluginBase != nullptr)
            entry->redoValue = pluginBase->getParameter(entry->id);
    } else if (!entry->redoChunk) {
        takeRedoState(*entry);
    }
}

TQSnapshotLoad TQUndoManager::applySnapshot(TQChunk* chunk, const TQCompressedData& packed, uint32_t askedAt) {
    // Without a client the entry is not at fault, so the answer is busy, which keeps it in the
    // history.
    if (pluginBase == nullptr)
        return TQSnapshotLoad::busy;
    TQChunk inflated;
    TQChunk* source = chunk;
    // An entry recorded with compression keeps its state packed, whatever the option says now.
    if (packed.uncompressedSize != 0 || !packed.bytes.empty()) {
        unsigned char* bytes = packed.unCompress();
        if (bytes == nullptr)
            return TQSnapshotLoad::refused;  // damaged: it will never load
        inflated.setData(bytes, packed.uncompressedSize);
        delete[] bytes;
        source = &inflated;
    }
    if (source == nullptr || source->getCapacityCells() == 0)
        return TQSnapshotLoad::refused;
    // The backup and restore calls bracket the load whatever its result, and the notification is
    // sent before the restore.
    pluginBase->backupSnapIso();
    const TQSnapshotLoad loaded = pluginBase->loadSnapshot(*source, 0, askedAt);
    if (loaded == TQSnapshotLoad::loaded)
        pluginBase->TQ_notify(TQ_Notify_SnapshotLoaded);
    pluginBase->restoreSnapIso();
    return loaded;
}

void TQUndoManager::removeEntry(std::size_t index) {
    delete entries[index];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

// The flags are derived from position and the entry count, so this must follow any change to
// either.
void TQUndoManager::updateFlags() {
    canUndo = position > 0 ? 1.0f : 0.0f;
    canRedo = position < entries.size() ? 1.0f : 0.0f;
}

// Undoes the newest entry below position. Snapshots that refuse to load are removed on the way:
// with entries A, B, C and position 3, a refused C leaves A, B and position 2, and B is tried
// next. A busy or overtaken load leaves history and position as they were.
TQUndoManager::StepResult TQUndoManager::undoStep(uint32_t askedAt) {
    if (busy)
        return StepResult::wait;
    // Stays set while client code runs, so that undo points, steps and drains started from within
    // it are turned away.
    busy = true;
    StepResult result = StepResult::nothing;
    while (position > 0) {
        TQUndoEntry* entry = entries[position - 1];
        if (entry->isObject()) {
            createRedo(entry);
            loadClass(entry->object, *entry->undoChunk);
        } else if (entry->isValue()) {
            createRedo(entry);
            if (pluginBase != nullptr)
                pluginBase->setParameter(entry->id, entry->undoValue);
        } else {
            // The redo state is the state this undo leaves: taken once, by the undo carried out.
            const bool hadRedoState = entry->redoChunk != nullptr;
            // The redo state has to be read before the load below replaces the state. If that
            // fails nothing is loaded, as the undo could not be redone.
            if (!hadRedoState && !takeRedoState(*entry)) {
                result = StepResult::wait;  // the state could not be read now
                break;
            }
            const TQSnapshotLoad loaded = applySnapshot(entry->undoChunk.get(), entry->undoCompressed, askedAt);
            if (loaded != TQSnapshotLoad::loaded && !hadRedoState) {
                // The state was not left, so the redo state taken for this attempt is discarded. A
                // later retry would otherwise take it for a valid earlier one and keep it,
                // although the state may have changed since.
                entry->redoChunk.reset();
                entry->redoCompressed = TQCompressedData();
            }
            if (loaded == TQSnapshotLoad::busy) {
                result = StepResult::wait;
                break;
            }
            if (loaded == TQSnapshotLoad::overtaken) {
                result = StepResult::dropped;
                break;
            }
            if (loaded == TQSnapshotLoad::refused) {
                // Never loads: stepped over, so the older entries stay in reach.
                removeEntry(position - 1);
                --position;
                continue;
            }
        }
        --position;
        result = StepResult::done;
        break;
    }
    updateFlags();
    busy = false;
    return result;
}

// Mirrors undoStep, but takes no new state: the entry's undo state still describes what lies
// before it.
TQUndoManager::StepResult TQUndoManager::redoStep(uint32_t askedAt) {
    if (busy)
        return StepResult::wait;
    busy = true;
    StepResult result = StepResult::nothing;
    while (position < entries.size()) {
        TQUndoEntry* entry = entries[position];
        if (entry->isObject()) {
            if (entry->redoChunk)
                loadClass(entry->object, *entry->redoChunk);
        } else if (entry->isValue()) {
            if (pluginBase != nullptr)
                pluginBase->setParameter(entry->id, entry->redoValue);
        } else {
            const TQSnapshotLoad loaded = entry->redoChunk
                                              ? applySnapshot(entry->redoChunk.get(), entry->redoCompressed, askedAt)
                                              : TQSnapshotLoad::refused;
            if (loaded == TQSnapshotLoad::busy) {
                result = StepResult::wait;
                break;
            }
            if (loaded == TQSnapshotLoad::overtaken) {
                result = StepResult::dropped;
                break;
            }
            if (loaded == TQSnapshotLoad::refused) {
                removeEntry(position);
                // The following entry has moved into this index, so position stays and the loop
                // tries that one.
                continue;
            }
        }
        ++position;
        result = StepResult::done;
        break;
    }
    updateFlags();
    busy = false;
    return result;
}

// Runs at once, past the queue, stamped with the current state. False covers an empty history as
// well as a step that has to wait or was dropped.
bool TQUndoManager::doUndo() { return undoStep(stateNow()) == StepResult::done; }

bool TQUndoManager::doRedo() { return redoStep(stateNow()) == StepResult::done; }

void TQUndoManager::deleteLastUndoPoint() {
    if (entries.empty())
        return;
    removeEntry(entries.size() - 1);
    // Position moves only if it pointed behind the removed entry: with 3 entries, position 3
    // becomes 2, while position 1 stays.
    position = std::min<uint64_t>(position, entries.size());
    updateFlags();
}

// The posted call holds a shared reference to the guard, not to the manager, so it may run after
// the manager is gone and then does nothing.
void TQUndoManager::postUndo() {
    // Stamped now: an undo point or a load before the main thread runs it drops it.
    platform::runloop::mainQueue().post([g = guard, askedAt = stateNow()] {
        std::lock_guard<std::mutex> lock(g->mutex);
        if (g->manager != nullptr)
            g->manager->request(Step::undo, askedAt);
    });
}

void TQUndoManager::postRedo() {
    // Stamped now: an undo point or a load before the main thread runs it drops it.
    platform::runloop::mainQueue().post([g = guard, askedAt = stateNow()] {
        std::lock_guard<std::mutex> lock(g->mutex);
        if (g->manager != nullptr)
            g->manager->request(Step::redo, askedAt);
    });
}

void TQUndoManager::requestUndo() { request(Step::undo, stateNow()); }

void TQUndoManager::requestRedo() { request(Step::redo, stateNow()); }

void TQUndoManager::requestUndo(uint32_t askedAt) { request(Step::undo, askedAt); }

void TQUndoManager::requestRedo(uint32_t askedAt) { request(Step::redo, askedAt); }

// Puts a step into a ring that several threads may fill without a lock. A producer claims a
// position by advancing requestHead, writes the slot, then publishes it through the slot's
// sequence.
void TQUndoManager::request(Step step, uint32_t askedAt) {
    if (closed.load(std::memory_order_relaxed))
        return;
    uint32_t pos = requestHead.load(std::memory_order_relaxed);
    for (;;) {
        RequestSlot& slot = requests[pos % kMaxRequests];
        const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
        // The signed difference stays right when the counters wrap: zero means free, negative
        // means still occupied from the previous lap, positive means another producer has claimed
        // this position.
        const int32_t diff = static_cast<int32_t>(seq - pos);
        if (diff == 0) {
            // A failed exchange, which may also be spurious, reloads pos, and the loop looks at
            // the slot again.
            if (requestHead.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.step = step;
                slot.serial = askedAt;
                // The release store pairs with the acquire load in runRequests, so the reader sees
                // step and serial complete.
                slot.sequence.store(pos + 1, std::memory_order_release);
                break;
            }
        } else if (diff < 0) {
            dropped.fetch_add(1, std::memory_order_relaxed);  // full: dropped
            return;
        } else {
            pos = requestHead.load(std::memory_order_relaxed);
        }
    }
    // On the main thread, outside a step, the requests are taken now (or wait, raised, when the
    // state is held); elsewhere the main thread is woken.
    if (platform::runloop::isMainThread() && !busy)
        runRequests();
    else
        wake->raise();
}

// Carries out requests in order, one at a time, through a single held step that survives from one
// drain to the next. Returns how many ran, counting those that found nothing to undo or redo.
int TQUndoManager::runRequests() {
    // Inside a step (a drain from within its load) the requests wait for the next drain.
    if (busy) {
        if (pendingRequests() > 0)
            wake->raise();
        return 0;
    }
    // The requests present now; those that come while they run wait for the next drain.
    const uint32_t end = requestHead.load(std::memory_order_acquire);
    int taken = 0;
    bool droppedUndo = false, droppedRedo = false;
    while (!closed.load(std::memory_order_relaxed)) {
        int held = waitingStep.load(std::memory_order_relaxed);
        uint32_t serial = waitingSerial;
        if (held == kNoStep) {
            const uint32_t t = requestTail.load(std::memory_order_relaxed);
            if (t == end)
                break;
            RequestSlot& slot = requests[t % kMaxRequests];
            if (static_cast<int32_t>(slot.sequence.load(std::memory_order_acquire) - (t + 1)) < 0)
                break;  // its producer has not finished writing it (it raises again)
            held = static_cast<int>(slot.step);
            serial = slot.serial;
            // Held here, then taken off the queue: never counted twice nor lost between.
            waitingSerial = serial;
            waitingStep.store(held, std::memory_order_relaxed);
            // Frees the slot for the position one lap later; until then a producer reaching it
            // sees the ring as full.
            slot.sequence.store(t + kMaxRequests, std::memory_order_release);
            requestTail.store(t + 1, std::memory_order_release);
        }
        const Step step = static_cast<Step>(held);
        // Asked for before an undo point or a load that replaced the state: dropped.
        if (serial != stateSerial.load(std::memory_order_acquire)) {
            // For example, a step stamped 7 is dropped here once an undo point has made the serial
            // 8.
            waitingStep.store(kNoStep, std::memory_order_relaxed);
            (step == Step::undo ? droppedUndo : droppedRedo) = true;
            continue;
        }
        // While a load or a hold is in the way, or when the step meets one, it stays first and is
        // tried again at the next drain.
        if (pluginBase != nullptr && pluginBase->undoStepMustWait())
            break;
        // Cleared before the step runs, so that a drain nested in it counts only other requests as
        // pending. If the step has to wait, it is put back below, unless the manager was closed
        // meanwhile.
        waitingStep.store(kNoStep, std::memory_order_relaxed);
        const StepResult result = step == Step::undo ? undoStep(serial) : redoStep(serial);
        if (result == StepResult::wait) {
            if (!closed.load(std::memory_order_relaxed)) {
                waitingSerial = serial;
                waitingStep.store(held, std::memory_order_relaxed);
            }
            break;
        }
        // A load replaced the state while the step was under way: dropped as above.
        if (result == StepResult::dropped) {
            (step == Step::undo ? droppedUndo : droppedRedo) = true;
            continue;
        }
        ++taken;
    }
    // Covers a step still held and requests that arrived after end was read.
    if (!closed.load(std::memory_order_relaxed) && pendingRequests() > 0)
        wake->raise();
    // Drops are gathered over the whole drain, so several of them give one message.
    if (droppedUndo || droppedRedo)
        TQMSGBOX("%s not carried out: something was changed or loaded before %s could run.",
                 droppedUndo && droppedRedo ? "The Undo and the Redo were"
                 : droppedUndo              ? "The Undo was"
                                            : "The Redo was",
                 droppedUndo && droppedRedo ? "they" : "it");
    return taken;
}

// Counts queued requests plus the held step: head 5, tail 4 and one held step give 2. The unsigned
// difference stays correct when the counters wrap.
std::size_t TQUndoManager::pendingRequests() const {
    return requestHead.load(std::memory_order_acquire) - requestTail.load(std::memory_order_acquire) +
           (waitingStep.load(std::memory_order_relaxed) != kNoStep ? 1 : 0);
}
