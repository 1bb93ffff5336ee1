#pragma once
// Single-attempt compare-and-swap store and a thread starter.
#include <pthread.h>

// Reads *target, then tries once to swap it from the value read to `value`. False when another
// thread changed the int in between (nothing is stored then).
bool setVolatileInt(volatile int* target, int value);

class TQThreadHelper {
public:
    TQThreadHelper() = default;
    ~TQThreadHelper() = default;

    bool setValue(volatile int* target, int value);

    // Starts routine(argument) on a new thread. The thread is detached: it releases its own
    // resources when the routine returns, as nobody joins it.
    bool startThread(void (*routine)(void*), void* argument);

    pthread_t thread{};
};
