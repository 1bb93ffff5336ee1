#include "foundation/TQAligned.h"

#include <cstdint>
#include <cstdlib>
#include <new>

void* _aligned_malloc_impl(long long size, long long alignment) {
    if (size < 0 || alignment < 8 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const unsigned long long total = (unsigned long long)size + (unsigned long long)alignment + 7ull;
    if (total < (unsigned long long)size)
        return nullptr;
    void* raw = std::malloc(total);
    if (!raw)
        return nullptr;
    const std::uintptr_t a = ((std::uintptr_t)raw + (std::uintptr_t)alignment + 7u) & ~((std::uintptr_t)alignment - 1u);
    reinterpret_cast<void**>(a)[-1] = raw;
    return reinterpret_cast<void*>(a);
}

void _aligned_free_impl(void* p) {
    if (!p)
        return;
    std::free(reinterpret_cast<void**>(p)[-1]);
}

namespace {

void* alignedIn(void* raw) {
    if (!raw)
        return nullptr;
    const std::uintptr_t a = ((std::uintptr_t)raw + 23u) & ~(std::uintptr_t)15u;
    reinterpret_cast<void**>(a)[-1] = raw;
    return reinterpret_cast<void*>(a);
}

}  // namespace

void* TQAlocAligned(unsigned long bytes) {
    if (bytes > (unsigned long)-1 - 23u)
        return nullptr;
    return alignedIn(std::malloc(bytes + 23u));
}

float* TQAlocAlignedFloatZeroed(unsigned long count) {
    if (count > ((unsigned long)-1 - 23u) / 4u)
        return nullptr;
    // calloc hands out fresh pages of the system as they are, already zero, without writing them.
    return static_cast<float*>(alignedIn(std::calloc(count * 4u + 23u, 1)));
}

float* TQAlocAlignedFloat(unsigned long count) {
    if (count > ((unsigned long)-1 - 23u) / 4u)
        return nullptr;
    return static_cast<float*>(TQAlocAligned(count * 4u));
}

float* TQAlocAlignedTQFloat(unsigned long count) { return TQAlocAlignedFloat(count); }

void TQDeAlocAligned(void* p) { _aligned_free_impl(p); }

void* TQAligned::operator new(std::size_t size) {
    void* p = _aligned_malloc_impl((long long)size, 32);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void TQAligned::operator delete(void* p) noexcept { _aligned_free_impl(p); }

void* TQAligned::operator new[](std::size_t size) { return TQAligned::operator new(size); }

void TQAligned::operator delete[](void* p) noexcept { _aligned_free_impl(p); }
