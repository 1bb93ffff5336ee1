#include "foundation/TQUndoManager.h"

#include "foundation/TQChunkableClass.h"
#include "foundation/TQRelaxed.h"

#include "Platform/runloop/MainQueue.h"

#include <algorithm>

TQUndoEntry::TQUndoEntry() : undoChunk(std::make_unique<TQChunk>()) {}

TQUndoEntry::TQUndoEntry(TQChunkableClass* obj) : undoChunk(std::make_unique<TQChunk>()), object(obj) {}

TQUndoEntry::TQUndoEntry(long paramId) : undoChunk(std::make_unique<TQChunk>()), id(static_cast<int32_t>(paramId)) {}

TQUndoManager::TQUndoManager() : guard(std::make_shared<Guard>()) { guard->manager = this; }

TQUndoManager::~TQUndoManager() {
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        guard->manager = nullptr;
    }
    for (TQUndoEntry* e : entries)
        delete e;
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
    pluginBase->loadWithFadeInOut(*source, 0);
    pluginBase->TQ_notify(TQ_Notify_SnapshotLoaded);
    pluginBase->restoreSnapIso();
    return true;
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
    createRedo(entry);
    bool done = true;
    if (entry->isObject())
        loadClass(entry->object, *entry->undoChunk);
    else if (entry->isValue()) {
        if (pluginBase != nullptr)
            pluginBase->setParameter(entry->id, entry->undoValue);
    } else
        done = applySnapshot(entry->undoChunk.get(), entry->undoCompressed);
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
