/*
 * Stores an int by a single compare-and-swap attempt and starts detached threads, carrying routine
 * and argument to the new thread in a small heap block.
 */
#include "foundation/TQThreadHelper.h"

#include <new>

bool setVolatileInt(volatile int* target, int value) {
    int expected = __atomic_load_n(target, __ATOMIC_RELAXED);
    return __atomic_compare_exchange_n(target, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool TQThreadHelper::setValue(volatile int* target, int value) { return setVolatileInt(target, value); }

namespace {
struct ThreadStart {
    void (*routine)(void*);
    void* argument;
};

void* runThread(void* p) {
    ThreadStart start = *static_cast<ThreadStart*>(p);
    // Freed before the routine runs, so a long-lived routine doesn't keep the block; the local
    // copy serves the call.
    delete static_cast<ThreadStart*>(p);
    start.routine(start.argument);
    return nullptr;
}
}  // namespace

bool TQThreadHelper::startThread(void (*routine)(void*), void* argument) {
    if (!routine)
        return false;
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    if (!start)
        return false;
    pthread_t t;
    if (pthread_create(&t, nullptr, runThread, start) != 0) {
        // No thread exists to free the block, so the starter does.
        delete start;
        return false;
    }
    pthread_detach(t);
    thread = t;
    return true;
}
