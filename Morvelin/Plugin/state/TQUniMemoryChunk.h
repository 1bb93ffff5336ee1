#pragma once
// Owner of one array-valued engine parameter: N values inside the engine, saved in a preset as the
// record {11223344, N, N floats}. Owns neither its array nor its callbacks.
#include <cstdint>

#include "Plugin/state/TQEngineHelpers.h"
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQRelaxed.h"

// A callback with its argument; a null function counts as absent.
struct TQCallbackRecord {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

inline void tqRunCallback(const TQCallbackRecord* record) {
    if (record && record->function)
        record->function(record->argument);
}

// An array owner seen as N floats, for copies of the engine's state and checks of loaded values.
class TQFloatArrayOwner : public TQChunkableClass {
public:
    virtual int arraySize() const = 0;
    virtual float arrayValue(int i) const = 0;
};

template <typename T, int N>
class TQUniMemoryChunk : public TQFloatArrayOwner {
public:
    static constexpr int32_t kTag = 11223344;
    static constexpr int kReadOk = 1;
    static constexpr int kReadWrongTag = 2;
    static constexpr int kReadTruncated = 3;  // the payload runs past the end of the chunk

    explicit TQUniMemoryChunk(T* data_) : data(data_) { kind = kTQOwnerKindMemoryChunk; }

    // Tag, count c, then c values of which the first N are kept (fewer leave the rest as they
    // are). A wrong tag gives 2 after one cell; a tag or count missing, or a count beyond the
    // chunk's remaining cells, gives 3 with nothing changed. Then the after-load and changed
    // callbacks run and the result is 1. The flag is not used.
    int read(TQChunk& chunk, bool) override {
        if (chunk.remainingCells() < 1)
            return kReadTruncated;
        if (chunk.getInt() != kTag)
            return kReadWrongTag;
        if (chunk.remainingCells() < 1)
            return kReadTruncated;
        const uint32_t count = static_cast<uint32_t>(chunk.getInt());
        if (count > chunk.remainingCells())
            return kReadTruncated;
        for (uint32_t i = 0; i < count; ++i) {
            const float v = chunk.getFloat();
            if (i < static_cast<uint32_t>(N)) {
                // The editor reads the cells while a restore writes them: one relaxed store each.
                tqRelaxedStore(data[i], static_cast<T>(v));
                if (intMirror)
                    tqRelaxedStore(intMirror[i], tqTruncInt(v));
            }
        }
        tqRunCallback(afterLoad);
        tqRunCallback(changed);
        return kReadOk;
    }

    void write(TQChunk& chunk) override {
        chunk.addInt(kTag);
        chunk.addInt(N);
        for (int i = 0; i < N; ++i)
            chunk.addFloat(static_cast<float>(data[i]));
    }

    void reset(float value) override {
        for (int i = 0; i < N; ++i)
            data[i] = static_cast<T>(value);
        tqRunCallback(changed);
    }

    static constexpr int count() { return N; }
    int arraySize() const override { return N; }
    float arrayValue(int i) const override { return static_cast<float>(data[i]); }

    T* data;
    int32_t* intMirror = nullptr;
    TQCallbackRecord* changed = nullptr;
    TQCallbackRecord* afterLoad = nullptr;
};
