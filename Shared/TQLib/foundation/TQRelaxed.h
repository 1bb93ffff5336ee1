#pragma once
// Cells that two threads share without a lock (what the audio thread shows the editor, and what
// the editor hands the audio thread): each load and store is one relaxed atomic access, which is
// a plain move on the processors this is built for. A cell so shared is only ever accessed
// through these (or another atomic access) on both sides.
#include <atomic>
#include <type_traits>

template <typename T>
inline T tqRelaxedLoad(const T& cell) {
    return std::atomic_ref<T>(const_cast<T&>(cell)).load(std::memory_order_relaxed);
}

template <typename T>
inline void tqRelaxedStore(T& cell, std::type_identity_t<T> value) {
    std::atomic_ref<T>(cell).store(value, std::memory_order_relaxed);
}

// n cells set to value, one relaxed store each.
template <typename T>
inline void tqRelaxedFill(T* cells, int n, std::type_identity_t<T> value) {
    for (int i = 0; i < n; ++i)
        tqRelaxedStore(cells[i], value);
}

// n cells copied from `from` into `cells`, one relaxed store each (`from` is the writer's own).
template <typename T>
inline void tqRelaxedCopy(const T* from, int n, T* cells) {
    for (int i = 0; i < n; ++i)
        tqRelaxedStore(cells[i], from[i]);
}

// A shared cell whose every read and write is one relaxed access: reads convert, writes assign.
// A compound assignment is a load and a store, not one atomic step: the cell has one writer at a
// time. cell() hands out the address for readers that load it with tqRelaxedLoad.
template <typename T>
class TQRelaxed {
public:
    constexpr TQRelaxed() = default;
    constexpr TQRelaxed(T value) : v(value) {}
    TQRelaxed(const TQRelaxed& other) : v(other.load()) {}
    TQRelaxed& operator=(const TQRelaxed& other) { return *this = other.load(); }
    TQRelaxed& operator=(T value) {
        tqRelaxedStore(v, value);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return tqRelaxedLoad(v); }
    TQRelaxed& operator+=(T d) { return *this = T(load() + d); }
    TQRelaxed& operator-=(T d) { return *this = T(load() - d); }
    T* cell() { return &v; }
    const T* cell() const { return &v; }

private:
    T v{};
};
