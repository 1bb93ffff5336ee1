#include "foundation/TQUndoManager.h"

#include "foundation/TQChunkableClass.h"
#include "foundation/TQRelaxed.h"

#include "Platform/runloop/MainQueue.h"

#include <algorithm>

TQUndoEntry::TQUndoEntry() : undoChunk(std::make_unique<TQChunk>()) {}

TQUndoEntry::TQUndoEntry(TQChunkableClass* obj) : undoChunk(std::make_unique<TQChunk>()), object(obj) {}

TQUndoEntry::TQUndoEntry(long paramId) : undoChunk(std::make_unique<TQChunk>()), id(static_cast<int32_t>(paramId)) {}

TQUndoManager::TQUndoManager()
    : wake(std::make_unique<platform::runloop::MainSignal>([this] { runRequests(); })),
      guard(std::make_shared<Guard>()) {
    guard->manager = this;
    for (uint32_t i = 0; i < kMaxRequests; ++i)
        requests[i].sequence.store(i, std::memory_order_relaxed);
}

TQUndoManager::~TQUndoManager() {
    close();
    for (TQUndoEntry* e : entries)
        delete e;
}

void TQUndoManager::close() {
    closed.store(true, std::memory_order_relaxed);
    wake->disconnect();
    std::lock_guard<std::mutex> lock(guard->mutex);
    guard->manager = nullptr;
}

void TQUndoManager::createUndo(TQUndoEntry* entry) {
    if (entry == nullptr)
        return;
    if (busy) {
        delete entry;
        return;
    }
    while (entries.size() > position) {
        delete entries.back();
        entries.pop_back();
    }
    entries.push_back(entry);
    if (entries.size() == static_cast<std::size_t>(maxEntries)) {
        delete entries.front();
        entries.erase(entries.begin());
    }
    position = entries.size();
    canUndo = 1.0f;
    canRedo = 0.0f;
}

bool TQUndoManager::saveSnapshot(TQChunk& target, TQCompressedData& packed, bool updateHint) {
    if (pluginBase == nullptr)
        return false;
    if (!compress) {
        pluginBase->save(target, 0, nullptr);
        return true;
    }
    TQChunk temp;
    pluginBase->save(temp, 0, nullptr);
    const uint32_t bytes = static_cast<uint32_t>(temp.getByteSize());
    packed.bytes.reserve(chunkSizeHint);
    compress_memory(temp.getCells(), bytes, packed.bytes);
    packed.uncompressedSize = bytes;
    if (updateHint)
        chunkSizeHint = bytes;
    return true;
}

void TQUndoManager::createUndo() {
    if (disabled || pluginBase == nullptr)
        return;
    auto* entry = new TQUndoEntry();
    saveSnapshot(*entry->undoChunk, entry->undoCompressed, true);
    createUndo(entry);
}

void TQUndoManager::createUndo(long id) {
    const int32_t key = static_cast<int32_t>(id);
    if (std::find(autoIDs.begin(), autoIDs.end(), key) == autoIDs.end()) {
        createUndo();
        return;
    }
    if (pluginBase == nullptr)
        return;
    auto* entry = new TQUndoEntry(id);
    entry->undoValue = pluginBase->getParameter(key);
    createUndo(entry);
}

void TQUndoManager::createUndo(int id, float* value) {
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
    auto* entry = new TQUndoEntry(object);
    saveClass(object, *entry->undoChunk);
    createUndo(entry);
}

void TQUndoManager::createRedo(TQUndoEntry* entry) {
    if (entry == nullptr)
        return;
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
        entry->redoChunk = std::make_unique<TQChunk>();
        saveSnapshot(*entry->redoChunk, entry->redoCompressed, false);
    }
}

bool TQUndoManager::applySnapshot(TQChunk* chunk, const TQCompressedData& packed) {
    if (pluginBase == nullptr)
        return false;
    TQChunk inflated;
    TQChunk* source = chunk;
    // An entry recorded with compression keeps its state packed, whatever the option says now.
    if (packed.uncompressedSize != 0 || !packed.bytes.empty()) {
        unsigned char* bytes = packed.unCompress();
        if (bytes == nullptr)
            return false;  // a damaged snapshot is not loaded; the step is not counted
        inflated.setData(bytes, packed.uncompressedSize);
        delete[] bytes;
        source = &inflated;
    }
    if (source == nullptr)
        return false;
    pluginBase->backupSnapIso();
    // A load the engine refuses (another preset still loading) changed nothing: not counted.
    const bool loaded = pluginBase->loadWithFadeInOut(*source, 0);
    if (loaded)
        pluginBase->TQ_notify(TQ_Notify_SnapshotLoaded);
    pluginBase->restoreSnapIso();
    return loaded;
}

bool TQUndoManager::doUndo() {
    if (busy)
        return false;
    busy = true;
    if (position == 0) {
        busy = false;
        return false;
    }
    TQUndoEntry* entry = entries[position - 1];
    const bool hadRedoState = entry->redoChunk != nullptr;
    createRedo(entry);
    bool done = true;
    if (entry->isObject())
        loadClass(entry->object, *entry->undoChunk);
    else if (entry->isValue()) {
        if (pluginBase != nullptr)
            pluginBase->setParameter(entry->id, entry->undoValue);
    } else
        done = applySnapshot(entry->undoChunk.get(), entry->undoCompressed);
    if (!done && !hadRedoState) {
        // The redo state is taken again by the undo that is carried out.
        entry->redoChunk.reset();
        entry->redoCompressed = TQCompressedData();
    }
    if (done) {
        canRedo = 1.0f;
        --position;
        if (position == 0)
            canUndo = 0.0f;
    }
    busy = false;
    return done;
}

bool TQUndoManager::doRedo() {
    if (busy)
        return false;
    busy = true;
    if (position >= entries.size()) {
        busy = false;
        return false;
    }
    TQUndoEntry* entry = entries[position];
    bool done = true;
    if (entry->isObject()) {
        if (entry->redoChunk)
            loadClass(entry->object, *entry->redoChunk);
    } else if (entry->isValue()) {
        if (pluginBase != nullptr)
            pluginBase->setParameter(entry->id, entry->redoValue);
    } else
        done = applySnapshot(entry->redoChunk.get(), entry->redoCompressed);
    if (done) {
        ++position;
        if (position == entries.size())
            canRedo = 0.0f;
        canUndo = 1.0f;
    }
    busy = false;
    return done;
}

void TQUndoManager::deleteLastUndoPoint() {
    if (entries.empty())
        return;
    delete entries.back();
    entries.pop_back();
    position = std::min<uint64_t>(position, entries.size());
    canUndo = position > 0 ? 1.0f : 0.0f;
    canRedo = position < entries.size() ? 1.0f : 0.0f;
}

void TQUndoManager::postUndo() {
    platform::runloop::mainQueue().post([g = guard] {
        std::lock_guard<std::mutex> lock(g->mutex);
        if (g->manager != nullptr)
            g->manager->doUndo();
    });
}

void TQUndoManager::postRedo() {
    platform::runloop::mainQueue().post([g = guard] {
        std::lock_guard<std::mutex> lock(g->mutex);
        if (g->manager != nullptr)
            g->manager->doRedo();
    });
}

void TQUndoManager::requestUndo() { request(Step::undo); }

void TQUndoManager::requestRedo() { request(Step::redo); }

void TQUndoManager::request(Step step) {
    if (closed.load(std::memory_order_relaxed))
        return;
    // A request that comes while the main thread takes a step (from inside its load) waits for it.
    if (platform::runloop::isMainThread() && !busy) {
        if (step == Step::undo)
            doUndo();
        else
            doRedo();
        return;
    }
    uint32_t pos = requestHead.load(std::memory_order_relaxed);
    for (;;) {
        RequestSlot& slot = requests[pos % kMaxRequests];
        const uint32_t seq = slot.sequence.load(std::memory_order_acquire);
        const int32_t diff = static_cast<int32_t>(seq - pos);
        if (diff == 0) {
            if (requestHead.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.step = step;
                slot.sequence.store(pos + 1, std::memory_order_release);
                break;
            }
        } else if (diff < 0) {
            return;  // full: dropped
        } else {
            pos = requestHead.load(std::memory_order_relaxed);
        }
    }
    wake->raise();
}

int TQUndoManager::runRequests() {
    int taken = 0;
    for (;;) {
        // Inside a step (a drain from within its load) the requests wait for the step's own loop
        // or the next drain.
        if (busy) {
            if (pendingRequests() > 0)
                wake->raise();
            return taken;
        }
        const uint32_t t = requestTail.load(std::memory_order_relaxed);
        RequestSlot& slot = requests[t % kMaxRequests];
        if (static_cast<int32_t>(slot.sequence.load(std::memory_order_acquire) - (t + 1)) < 0)
            return taken;  // none, or one whose producer has not finished writing (it raises again)
        const Step step = slot.step;
        slot.sequence.store(t + kMaxRequests, std::memory_order_release);
        requestTail.store(t + 1, std::memory_order_release);
        ++taken;
        if (step == Step::undo)
            doUndo();
        else
            doRedo();
    }
}

std::size_t TQUndoManager::pendingRequests() const {
    return requestHead.load(std::memory_order_acquire) - requestTail.load(std::memory_order_acquire);
}
