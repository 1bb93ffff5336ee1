/*
 * Keeps a list of buffers and walks it for two jobs: writing their reset values and mapping their
 * pages ahead of use. The audio path and reset() share one flag, set by audioWrote() and consumed
 * by reset(), that decides whether clean audio-only buffers may be skipped. touch() marks each
 * entry it has handled and leaves the page work to touchPages(), which needs no list.
 */
#include "foundation/TQMemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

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
    // The flag is taken and cleared before the loop, so a write marked while the buffers are being
    // cleared stays recorded for the next reset.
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
            // The division drops a remainder: 10 bytes give 2 floats, and the last 2 bytes keep
            // their content.
            const unsigned long long n = e.bytes / 4u;
            for (unsigned long long i = 0; i < n; ++i)
                f[i] = e.resetValue;
        }
    }
}

void TQMemoryManager::touch() {
    for (TQMemoryEntry& e : entries) {
        if (e.touched)
            continue;
        touchPages(e.buffer, e.bytes);
        e.touched = true;
    }
}

void TQMemoryManager::touchPages(void* buffer, unsigned long long bytes) {
    if (!buffer || bytes == 0)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = pageSize > 0 ? (std::uintptr_t)pageSize : 4096u;
    const std::uintptr_t first = (std::uintptr_t)buffer;
    const std::uintptr_t end = first + (std::uintptr_t)bytes;
    bool populated = false;
#ifdef MADV_POPULATE_WRITE
    // Whole pages around the buffer: they are mapped, as the buffer is.
    const std::uintptr_t from = first & ~(page - 1u);
    // With 4096-byte pages, a buffer from 5000 to 9000 is widened to 4096 up to 12288.
    const std::uintptr_t to = (end + page - 1u) & ~(page - 1u);
    populated = madvise((void*)from, to - from, MADV_POPULATE_WRITE) == 0;
#endif
#if !defined(__SANITIZE_ADDRESS__)
    if (populated)
        return;
#endif
    // One access per page is enough: for the range 5000 to 9000 it visits 5000 and 8192, and 12288
    // ends the loop. The masks rely on a page size that is a power of two.
    for (std::uintptr_t at = first; at < end; at = (at & ~(page - 1u)) + page) {
        unsigned char& cell = *reinterpret_cast<unsigned char*>(at);
        if (!populated) {
            // Adding 0 writes the page without changing it, even while another thread writes it.
            std::atomic_ref<unsigned char>(cell).fetch_add(0, std::memory_order_relaxed);
        }
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow of the page is mapped by a checked read.
        (void)*static_cast<volatile unsigned char*>(&cell);
#endif
    }
}
