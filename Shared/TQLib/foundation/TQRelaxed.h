#pragma once
// Cells that two threads share without a lock (what the audio thread shows the editor, and what
// the editor hands the audio thread): each load and store is one relaxed atomic access, which is
// a plain move on the processors this is built for. A cell so shared is only ever accessed
// through these (or another atomic access) on both sides.
#include <atomic>

template <typename T>
inline T tqRelaxedLoad(const T& cell) {
    return std::atomic_ref<T>(const_cast<T&>(cell)).load(std::memory_order_relaxed);
}

template <typename T>
inline void tqRelaxedStore(T& cell, T value) {
    std::atomic_ref<T>(cell).store(value, std::memory_order_relaxed);
}
