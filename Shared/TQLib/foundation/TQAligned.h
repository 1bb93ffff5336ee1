#pragma once
// Aligned blocks: a raw block from malloc with an aligned address A inside it; the 8 bytes just
// before A hold the raw block's address, which the release reads back.
#include <cstddef>

void* _aligned_malloc_impl(long long size, long long alignment);
void _aligned_free_impl(void* p);

// 16-byte aligned blocks, at least 8 bytes after the raw block.
void* TQAlocAligned(unsigned long bytes);
float* TQAlocAlignedFloat(unsigned long count);
// The same with every float +0 (large blocks are mapped pages of their own, released the same way).
float* TQAlocAlignedFloatZeroed(unsigned long count);
float* TQAlocAlignedTQFloat(unsigned long count);
void TQDeAlocAligned(void* p);

// Base of objects that live on a 32-byte boundary. Allocation failure throws std::bad_alloc, as
// an allocation operator must never hand back null.
class TQAligned {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p) noexcept;
};
