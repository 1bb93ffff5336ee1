#pragma once
// Pages of a buffer that are mapped in memory (mincore), counted over the whole pages it lies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tqtest {

inline size_t pageSize() { return (size_t)sysconf(_SC_PAGESIZE); }

// Whole pages that bytes from a page boundary take.
inline size_t pagesOf(size_t bytes) { return (bytes + pageSize() - 1u) / pageSize(); }

inline size_t residentPages(const void* buffer, size_t bytes) {
    const uintptr_t page = pageSize();
    const uintptr_t from = (uintptr_t)buffer & ~(page - 1u);
    const uintptr_t to = ((uintptr_t)buffer + bytes + page - 1u) & ~(page - 1u);
    std::vector<unsigned char> flags((to - from) / page);
    if (mincore((void*)from, to - from, flags.data()) != 0)
        return 0;
    return (size_t)std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return (f & 1u) != 0; });
}

}  // namespace tqtest
