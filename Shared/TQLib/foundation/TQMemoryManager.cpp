#include "foundation/TQMemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TQMemoryManager::addResetMemory(void* buffer, unsigned long bytes) { entries.push_back({buffer, bytes, 0.0f}); }

void TQMemoryManager::addAudioMemory(void* buffer, unsigned long bytes) {
    TQMemoryEntry e{buffer, bytes, 0.0f};
    e.audioOnly = true;
    e.clean = true;
    entries.push_back(e);
}

void TQMemoryManager::eraseFirst(void* buffer) {
    auto it =
        std::find_if(entries.begin(), entries.end(), [buffer](const TQMemoryEntry& e) { return e.buffer == buffer; });
    if (it != entries.end())
        entries.erase(it);
}

void TQMemoryManager::reset() {
    const bool audioWritten = audioDirty.exchange(false, std::memory_order_relaxed);
    for (TQMemoryEntry& e : entries) {
        if (!e.buffer)
            continue;
        if (e.audioOnly) {
            if (e.clean && !audioWritten)
                continue;
            e.clean = true;
        }
        if (e.resetValue == 0.0f || std::isnan(e.resetValue)) {
            std::memset(e.buffer, 0, e.bytes);
        } else {
            float* f = static_cast<float*>(e.buffer);
            const unsigned long long n = e.bytes / 4u;
            for (unsigned long long i = 0; i < n; ++i)
                f[i] = e.resetValue;
        }
    }
}
