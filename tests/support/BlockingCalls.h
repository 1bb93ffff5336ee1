#pragma once
// Counts the calls that lock, wait, sleep or open a file, made by the threads that hold a
// BlockingCalls::MarkedThread: mutex and read-write lock acquisitions (tries too), condition and
// semaphore waits, sleeps and file opens. The program that links this file has those C library
// functions replaced by counting ones; not under ThreadSanitizer, whose runtime owns them (the
// counter is then unavailable).
namespace tqtest {

class BlockingCalls {
public:
    // Starts counting from 0.
    BlockingCalls();
    ~BlockingCalls();
    BlockingCalls(const BlockingCalls&) = delete;
    BlockingCalls& operator=(const BlockingCalls&) = delete;

    static bool available();
    long count() const;
    // The function of the first call counted, or "" when none was.
    const char* first() const;

    class MarkedThread {
    public:
        MarkedThread();
        ~MarkedThread();
        MarkedThread(const MarkedThread&) = delete;
        MarkedThread& operator=(const MarkedThread&) = delete;
    };
};

}  // namespace tqtest
