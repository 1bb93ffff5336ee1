#pragma once
// Buffers that the engine clears (or refills) when it is reset.
#include <vector>

class TQMemoryManager {
public:
    struct TQMemoryEntry {
        void* buffer;
        unsigned long long bytes;
        float resetValue;
    };

    // Appends {buffer, bytes, 0}; no duplicate check. Owners that free or replace a registered
    // buffer erase their own entry from `entries` (see eraseFirst).
    void addResetMemory(void* buffer, unsigned long bytes);

    // Erases the first entry whose buffer is `buffer`, keeping the order of the rest.
    void eraseFirst(void* buffer);

    // Visits the entries in order: reset value 0 (or NaN) zeroes every byte, any other value is
    // written into each of the byte count / 4 whole floats.
    void reset();

    std::vector<TQMemoryEntry> entries;
};
