#pragma once
// Growable float buffer that can register itself with a memory manager for clearing on reset.
#include <cstring>
#include <new>

#include "foundation/TQAligned.h"
#include "foundation/TQMemoryManager.h"

template <typename T>
class TQArray;

template <>
class TQArray<float> {
public:
    TQArray() = default;
    TQArray(const TQArray&) = delete;
    TQArray& operator=(const TQArray&) = delete;
    ~TQArray() { release(); }

    // Replaces the buffer by n zeroed floats. False (and the array left as it was) when the
    // allocation fails.
    bool alloc(unsigned long n) {
        if (n > kMaxCount)
            return false;
        float* fresh = allocateZeroed(n);
        if (!fresh)
            return false;
        release();
        data = fresh;
        capacity = size = n;
        if (memoryManager && registerForReset) {
            if (audioOnly)
                memoryManager->addAudioMemory(data, n * 4u);
            else
                memoryManager->addResetMemory(data, n * 4u);
        }
        return true;
    }

    // Makes at least n floats usable, keeping the contents. A buffer that is large enough keeps
    // its registration with the capacity it had. False (array unchanged) when allocation fails.
    bool resize(unsigned long n) {
        if (capacity == 0)
            return alloc(n);
        if (capacity >= n) {
            size = n;
            return true;
        }
        if (n > kMaxCount)
            return false;
        float* fresh = allocate(n);
        if (!fresh)
            return false;
        std::memcpy(fresh, data, capacity * sizeof(float));
        std::memset(fresh + capacity, 0, (n - capacity) * sizeof(float));
        float* old = data;
        data = fresh;
        capacity = size = n;
        unregister(old);
        free(old);
        if (memoryManager && registerForReset)
            memoryManager->addResetMemory(data, n * 4u);
        return true;
    }

    TQMemoryManager* memoryManager = nullptr;
    float* data = nullptr;
    unsigned long long capacity = 0;
    unsigned long long size = 0;
    bool registerForReset = false;
    // Only the audio path writes the contents (which it marks on the manager): a freshly
    // allocated buffer is registered as clean, see TQMemoryManager::addAudioMemory.
    bool audioOnly = false;
    bool aligned = false;

private:
    static constexpr unsigned long kMaxCount = ((unsigned long)-1 - 64u) / sizeof(float);

    float* allocate(unsigned long n) const {
        if (aligned)
            return TQAlocAlignedFloat(n);
        return new (std::nothrow) float[n ? n : 1];
    }
    float* allocateZeroed(unsigned long n) const {
        if (aligned)
            return TQAlocAlignedFloatZeroed(n);
        return new (std::nothrow) float[n ? n : 1]();
    }
    void free(float* p) const {
        if (aligned)
            TQDeAlocAligned(p);
        else
            delete[] p;
    }
    void unregister(float* p) {
        if (memoryManager && registerForReset)
            memoryManager->eraseFirst(p);
    }
    void release() {
        if (!data)
            return;
        unregister(data);
        free(data);
        data = nullptr;
        capacity = size = 0;
    }
};
