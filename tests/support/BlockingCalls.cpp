/*
 * Defines C library locking, waiting, sleeping and file-opening functions in the test program
 * itself, so calls that resolve to them pass through here. Each replacement reports its name to
 * note, then forwards to the next definition found by dlsym. note counts only while a
 * BlockingCalls object has the gate open and the calling thread is marked. Gate, total and first
 * name are process-wide, so only one BlockingCalls should live at a time.
 */
#include "support/BlockingCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
#define TQ_NO_BLOCKING_CALLS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TQ_NO_BLOCKING_CALLS 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> calls{0};
// Holds only string literals made from the function names, so the pointer stays valid without a
// copy.
std::atomic<const char*> firstCall{nullptr};
thread_local bool marked = false;

}  // namespace

#if !defined(TQ_NO_BLOCKING_CALLS)
namespace {

void note(const char* name) {
    if (!marked || !counting.load(std::memory_order_relaxed))
        return;
    // fetch_add returns the old total, so of several threads arriving together just one sees 0 and
    // stores its name.
    if (calls.fetch_add(1, std::memory_order_relaxed) == 0)
        firstCall.store(name, std::memory_order_relaxed);
}

// The next definition of a replaced function (the sanitizer's or the C library's).
template <class F>
F next(const char* name) {
    // RTLD_NEXT starts the search after this program's own definitions; a default lookup could
    // find the replacement again and recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The call is noted before it is forwarded, so one that blocks for long is already counted. The
// real function is looked up on first use and kept in the static: pthread_mutex_lock(m) notes
// "pthread_mutex_lock", then returns what the next pthread_mutex_lock(m) returns.
#define TQ_FORWARD(ret, name, params, args)                  \
    extern "C" ret name params {                             \
        note(#name);                                         \
        static const auto real = next<ret(*) params>(#name); \
        return real args;                                    \
    }

TQ_FORWARD(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
TQ_FORWARD(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
TQ_FORWARD(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
TQ_FORWARD(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
TQ_FORWARD(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
TQ_FORWARD(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
TQ_FORWARD(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
TQ_FORWARD(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
TQ_FORWARD(int, sem_wait, (sem_t * s), (s))
TQ_FORWARD(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
TQ_FORWARD(int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
TQ_FORWARD(int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* r), (c, f, t, r))
TQ_FORWARD(int, usleep, (useconds_t u), (u))
TQ_FORWARD(FILE*, fopen, (const char* p, const char* m), (p, m))
TQ_FORWARD(FILE*, fopen64, (const char* p, const char* m), (p, m))

#undef TQ_FORWARD

// open and openat pass their mode only when they create a file.
#define TQ_FORWARD_OPEN(name)                                                 \
    extern "C" int name(const char* path, int flags, ...) {                   \
        note(#name);                                                          \
        static const auto real = next<int (*)(const char*, int, ...)>(#name); \
        if (flags & (O_CREAT | O_TMPFILE)) {                                  \
            va_list a;                                                        \
            va_start(a, flags);                                               \
            const mode_t mode = va_arg(a, mode_t);                            \
            va_end(a);                                                        \
            return real(path, flags, mode);                                   \
        }                                                                     \
        return real(path, flags);                                             \
    }
TQ_FORWARD_OPEN(open)
TQ_FORWARD_OPEN(open64)
#undef TQ_FORWARD_OPEN

extern "C" int openat(int dir, const char* path, int flags, ...) {
    // Written out by hand because the leading directory argument does not fit the macro above.
    note("openat");
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list a;
        va_start(a, flags);
        const mode_t mode = va_arg(a, mode_t);
        va_end(a);
        return real(dir, path, flags, mode);
    }
    return real(dir, path, flags);
}
#endif

namespace tqtest {

BlockingCalls::BlockingCalls() {
    // The gate stays shut while the totals are cleared. The name is stored only on the step from 0
    // to 1, so both must be reset before counting resumes.
    counting = false;
    calls = 0;
    firstCall = nullptr;
    counting = true;
}

BlockingCalls::~BlockingCalls() { counting = false; }

bool BlockingCalls::available() {
#if defined(TQ_NO_BLOCKING_CALLS)
    // No function is replaced in this build and count() stays 0, so a test must ask here before it
    // reads a zero as proof.
    return false;
#else
    return true;
#endif
}

long BlockingCalls::count() const { return calls.load(); }

const char* BlockingCalls::first() const {
    const char* f = firstCall.load();
    return f ? f : "";
}

BlockingCalls::MarkedThread::MarkedThread() { marked = true; }

// Clears a plain flag, so nested marks on one thread end with the first one destroyed.
BlockingCalls::MarkedThread::~MarkedThread() { marked = false; }

}  // namespace tqtest
