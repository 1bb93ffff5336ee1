#pragma once
// Flush-to-zero and denormals-are-zero for the lifetime of the object (MXCSR bits 15 and 6; FZ on
// AArch64, which flushes inputs and results alike); the caller's mode is restored after. The engine
// sets them around its block, and tools that run the library's effects do the same.
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

class TQDenormalsOff {
public:
    explicit TQDenormalsOff(bool on = true) : active(on) {
        if (!active)
            return;
#if defined(__x86_64__) || defined(__i386__)
        saved = _mm_getcsr();
        _mm_setcsr((unsigned)saved | 0x8040u);
#elif defined(__aarch64__)
        uint64_t fpcr;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
        saved = fpcr;
        fpcr |= (1ull << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    ~TQDenormalsOff() {
        if (!active)
            return;
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr((unsigned)saved);
#elif defined(__aarch64__)
        const uint64_t fpcr = saved;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    TQDenormalsOff(const TQDenormalsOff&) = delete;
    TQDenormalsOff& operator=(const TQDenormalsOff&) = delete;

private:
    bool active;
    uint64_t saved = 0;
};
