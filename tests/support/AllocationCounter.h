#pragma once
// Counts the heap allocations a stretch of code makes: through the sanitizer's allocation hooks in
// sanitised builds (every malloc, new and aligned block), through a replaced operator new
// otherwise. Counting is process-wide, so keep other threads quiet while a counter runs, or count
// only the threads that hold a MarkedThread.
namespace tqtest {

class AllocationCounter {
public:
    // Installs the hooks (once per process) and starts counting from 0.
    AllocationCounter();
    // The same, counting only the allocations of threads while they hold a MarkedThread.
    struct MarkedThreadsOnly {};
    explicit AllocationCounter(MarkedThreadsOnly);

    class MarkedThread {
    public:
        MarkedThread();
        ~MarkedThread();
        MarkedThread(const MarkedThread&) = delete;
        MarkedThread& operator=(const MarkedThread&) = delete;
    };

    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // False when the hooks could not be installed; the count is then meaningless.
    bool active() const { return installed; }
    // Allocations since construction (or the last restart), while not paused.
    long count() const;
    // Bytes those allocations asked for, together (an upper bound of the peak they held).
    long long bytes() const;
    void pause();
    void resume();
    void restart();

private:
    bool installed;
};

}  // namespace tqtest
