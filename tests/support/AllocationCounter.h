#pragma once
// Counts the heap allocations a stretch of code makes: through the sanitizer's allocation hooks in
// sanitised builds (every malloc, new and aligned block), through a replaced operator new
// otherwise. Counting is process-wide, so keep other threads quiet while a counter runs.
namespace tqtest {

class AllocationCounter {
public:
    // Installs the hooks (once per process) and starts counting from 0.
    AllocationCounter();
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
