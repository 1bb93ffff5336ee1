/*
 * Adds up heap allocations and the bytes they ask for in process-wide atomics. Under
 * AddressSanitizer a malloc hook feeds countOne; otherwise the replaced operator new does, and
 * direct malloc calls go uncounted. Constructing a counter installs the hooks, sets the thread
 * filter, then opens the gate through restart. The totals are shared, so a second counter alive at
 * the same time would reset the first one's.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TQ_HAVE_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_HAVE_SANITIZER_HOOKS 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> markedOnly{false};
thread_local bool marked = false;
std::atomic<long> allocations{0};
std::atomic<long long> allocatedBytes{0};

void countOne(std::size_t size) {
    if (counting.load(std::memory_order_relaxed) && (!markedOnly.load(std::memory_order_relaxed) || marked)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        allocatedBytes.fetch_add((long long)size, std::memory_order_relaxed);
    }
}

}  // namespace

#if defined(TQ_HAVE_SANITIZER_HOOKS)
// The sanitizer runtime's allocation hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void onMalloc(const volatile void*, size_t size) { countOne(size); }
void onFree(const volatile void*) {}
bool installHooks() {
    // The static local runs the installation once, however many counters are made, and later calls
    // return the remembered result.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
}
}  // namespace
#else
// Without the sanitizer's allocator, operator new is replaced for the program that uses the counter.
void* operator new(std::size_t n) {
    countOne(n);
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
namespace {
bool installHooks() { return true; }
}  // namespace
#endif

namespace tqtest {

AllocationCounter::AllocationCounter() : installed(installHooks()) {
    markedOnly = false;
    restart();
}

AllocationCounter::AllocationCounter(MarkedThreadsOnly) : installed(installHooks()) {
    // Set before restart opens the gate, so unmarked threads are not counted at the start.
    markedOnly = true;
    restart();
}

AllocationCounter::~AllocationCounter() {
    counting = false;
    markedOnly = false;
}

AllocationCounter::MarkedThread::MarkedThread() { marked = true; }

// The mark is a flag, not a depth: ending an inner MarkedThread also unmarks the thread for an
// outer one.
AllocationCounter::MarkedThread::~MarkedThread() { marked = false; }

long AllocationCounter::count() const { return allocations.load(); }

long long AllocationCounter::bytes() const { return allocatedBytes.load(); }

void AllocationCounter::pause() { counting = false; }

void AllocationCounter::resume() { counting = true; }

void AllocationCounter::restart() {
    counting = false;
    allocations = 0;
    allocatedBytes = 0;
    counting = true;
}

}  // namespace tqtest
