#pragma once
// Buffers that the engine clears (or refills) when it is reset.
#include <atomic>
#include <vector>

class TQMemoryManager {
public:
    struct TQMemoryEntry {
        void* buffer;
        unsigned long long bytes;
        float resetValue;
        // Written by the audio path only: reset() may pass over it while it is still clean.
        bool audioOnly = false;
        // Holds what reset() writes (fresh from a zeroed allocation, or reset since).
        bool clean = false;
        // Its pages were mapped by touch().
        bool touched = false;
    };

    // Appends {buffer, bytes, 0}; no duplicate check. Owners that free or replace a registered
    // buffer erase their own entry from `entries` (see eraseFirst).
    void addResetMemory(void* buffer, unsigned long bytes);

    // Appends a zeroed buffer that nothing but the audio path writes. Until the audio path marks
    // its writes (audioWrote), reset() leaves such a buffer alone instead of writing zeros over
    // zeros: untouched pages stay untouched.
    void addAudioMemory(void* buffer, unsigned long bytes);

    // The audio path is about to write (or has written) audio-only buffers since the last reset.
    void audioWrote() { audioDirty.store(true, std::memory_order_relaxed); }

    // Erases the first entry whose buffer is `buffer`, keeping the order of the rest.
    void eraseFirst(void* buffer);

    // Visits the entries in order: reset value 0 (or NaN) zeroes every byte, any other value is
    // written into each of the byte count / 4 whole floats. Audio-only buffers that are clean and
    // were not written since are skipped: they hold zeros already.
    void reset();

    // Maps every page of the registered buffers now, off the audio thread, so that the audio
    // path's first read or write of one does not fault. Contents stay as they are, and a buffer
    // may be in use meanwhile. Buffers a call touched before are passed over.
    void touch();

    // The same for one buffer.
    static void touchPages(void* buffer, unsigned long long bytes);

    std::vector<TQMemoryEntry> entries;

private:
    std::atomic<bool> audioDirty{false};
};
