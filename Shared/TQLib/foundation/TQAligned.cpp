/*
 * Hands out aligned memory from two sources, malloc or calloc and anonymous page mappings, and
 * releases both through _aligned_free_impl(). Each block stores its raw address in the 8 bytes
 * before it, and a mapped block also stores its length and a marker, by which the release tells
 * the two apart. Blocks from here must therefore not go to free() directly.
 */
#include "foundation/TQAligned.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

void* _aligned_malloc_impl(long long size, long long alignment) {
    if (size < 0 || alignment < 8 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const unsigned long long total = (unsigned long long)size + (unsigned long long)alignment + 7ull;
    if (total < (unsigned long long)size)
        return nullptr;
    void* raw = std::malloc(total);
    if (!raw)
        return nullptr;
    // Adding alignment + 7 before rounding down leaves at least 8 bytes for the raw address. With
    // raw 4112 and alignment 32, 4151 rounds down to 4128, 16 bytes in.
    const std::uintptr_t a = ((std::uintptr_t)raw + (std::uintptr_t)alignment + 7u) & ~((std::uintptr_t)alignment - 1u);
    reinterpret_cast<void**>(a)[-1] = raw;
    return reinterpret_cast<void*>(a);
}

namespace {

// Zeroed blocks of 64 KiB and more are pages of their own, mapped zero by the system and only
// touched where they are used (a large calloc from the heap writes every byte). Such a block
// starts 64 bytes into its page-aligned mapping; before it sit the mapping's length and address,
// and a marker that no malloc block carries.
constexpr unsigned long kMappedFrom = 1ul << 16;
// Room for the three 8-byte header entries, while the block stays 64-byte aligned.
constexpr std::uintptr_t kMappedOffset = 64;
constexpr std::uintptr_t kMappedMarker = 0x4d4f5256454c4e5aull;

bool isMapped(void** p) {
    const std::uintptr_t raw = (std::uintptr_t)p[-1];
    // The order of the tests matters: a malloc block may start only 8 bytes after its raw address,
    // so p[-3] could lie before the allocation. It is read only once the distance is known to be
    // 64.
    return (std::uintptr_t)p - raw == kMappedOffset && raw % 4096u == 0 && (std::uintptr_t)p[-3] == kMappedMarker;
}

void* mappedZeroed(unsigned long bytes) {
    if (bytes > (unsigned long)-1 - kMappedOffset)
        return nullptr;
    const std::size_t length = bytes + kMappedOffset;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    void** p = reinterpret_cast<void**>((char*)base + kMappedOffset);
    p[-1] = base;
    // munmap() needs the length of the mapping, which the caller of the release does not pass.
    p[-2] = (void*)length;
    p[-3] = (void*)kMappedMarker;
    return p;
}

}  // namespace

void _aligned_free_impl(void* p) {
    if (!p)
        return;
    void** a = reinterpret_cast<void**>(p);
    if (isMapped(a)) {
        munmap(a[-1], (std::size_t)a[-2]);
        return;
    }
    std::free(a[-1]);
}

namespace {

void* alignedIn(void* raw) {
    if (!raw)
        return nullptr;
    // The result lies 8 to 23 bytes after raw, so callers must allocate 23 bytes more than they
    // need: raw 4104 gives 4112, raw 4096 also gives 4112.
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
    // Keeps count * 4 + 23 from wrapping to a small size.
    if (count > ((unsigned long)-1 - 23u) / 4u)
        return nullptr;
    // From 16384 floats on, the block is a mapping, which needs no clearing.
    if (count * 4u >= kMappedFrom)
        return static_cast<float*>(mappedZeroed(count * 4u));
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

// Goes through the single-object form, so a failed array allocation throws as well.
void* TQAligned::operator new[](std::size_t size) { return TQAligned::operator new(size); }

void TQAligned::operator delete[](void* p) noexcept { _aligned_free_impl(p); }
